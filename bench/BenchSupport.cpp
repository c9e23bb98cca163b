// The benchmarks' shared reporter and level set-up.
#include "BenchSupport.h"

#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace bench {

// Captures benchmark times while the library reports them, and sets up the engine's game data and
// ground for programs that need them. Each reported batch goes to the console first, then its
// successful runs are appended to one list. The lookups scan that list to the end, so they answer
// only for runs already reported, and a later match replaces an earlier one.
void TimesReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
        if (!r.error_occurred)
            kept_.push_back({r.benchmark_name(),
                             r.run_type == Run::RT_Aggregate ? r.aggregate_name : std::string(),
                             r.GetAdjustedRealTime()});
    }
}

double TimesReporter::Named(const std::string& name) const {
    double time = 0;
    for (const Kept& k : kept_) {
        if (k.name == name)
            time = k.time;
    }
    return time;
}

// With repetitions, the mean, median and deviation rows share the benchmark's name, so `aggregate`
// is what picks one; left empty, whichever matching row came last wins.
double TimesReporter::Containing(const std::string& part, const std::string& aggregate) const {
    double time = 0;
    for (const Kept& k : kept_) {
        if (k.name.find(part) != std::string::npos &&
            (aggregate.empty() || k.aggregate == aggregate))
            time = k.time;
    }
    return time;
}

void UseGameProject(const char* gameDir) {
    engine::ProjectSettings::Load(gameDir);
    engine::Resources::SetGameDirectory(gameDir);
    engine::RegisterProjectScenes();
}

void AddWideGround(engine::Vector3 size) {
    constexpr int kGroundLayer = 8;
    engine::SceneObject* ground = engine::SceneObject::Create("Wide ground");
    ground->SetLayer(kGroundLayer);
    // The centre is fixed, so the top lies at y = 0 only for a height of 1: -0.5 + 1/2 = 0.
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->SetSize(size);
}

}  // namespace bench
