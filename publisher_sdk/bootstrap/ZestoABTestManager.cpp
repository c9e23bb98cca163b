// The A/B cohort manager.
#include "publisher_sdk/bootstrap/ZestoABTestManager.h"

#include <string>

#include "engine/math/Random.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Application.h"
#include "engine/scene/Lifecycle.h"
#include "engine/time/Clock.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

// Decides at creation which cohort the player belongs to and keeps the answer in memory for the
// rest of the run. Awake compares the saved first-install version with the running one, lets
// OnFirstInstall or OnVersionUpdate change the saved index, and then loads that index into
// currentCohortIndex_. The static draw and save functions work without an instance, but changes
// made through them after Awake do not reach CohortIndex().
ENGINE_REGISTER_COMPONENT(publisher_sdk::ZestoABTestManager, engine::Behaviour,
                          publisher_sdk::ZestoABTestManager::kExecutionOrder);

namespace publisher_sdk {
namespace {

struct Statics {
    engine::Ref<ZestoABTestManager> instance;
    std::optional<float> drawnValue;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

constexpr const char* kUndefinedVersion = "undefined";

float Draw() {
    // A fixed value bypasses the clock and leaves the engine's generator alone.
    if (S().drawnValue)
        return *S().drawnValue;
    engine::Random::State saved = engine::Random::GetState();
    auto ticks = static_cast<uint64_t>(engine::Clock::LocalNow().Ticks());
    // Going through uint32_t keeps just the low 32 bits before the value becomes signed, so the
    // seed may be negative.
    engine::Random::InitState(static_cast<int32_t>(static_cast<uint32_t>(ticks)));
    float v = engine::Random::value();
    engine::Random::SetState(saved);
    return v;
}

}  // namespace

ZestoABTestManager* ZestoABTestManager::Instance() {
    return S().instance.Get();
}

int ZestoABTestManager::CurrentCohortIndex() {
    ZestoABTestManager* m = Instance();
    return m ? m->CohortIndex() : -1;
}

int ZestoABTestManager::CohortFor(float v, int populationPercent, int amount) {
    const float p = static_cast<float>(populationPercent) / 100.0f;
    // The bound is inclusive, so `amount` 2 gives three cohorts. With a population of 10 the
    // limits are about 0.1, 0.2 and 0.3: a v of 0.25 fails the first two and returns 1 + 1 = 2,
    // while 0.35 passes them all and returns -1.
    for (int i = 0; i <= amount; ++i) {
        if (v < p * static_cast<float>(i + 1))
            return i;
    }
    return -1;
}

int ZestoABTestManager::GetCohortIndex() {
    const ZestoSDKSettings& settings = ZestoSDKSettings::Instance();
    if (!settings.EnableAbTest())
        return -1;
    return CohortFor(Draw(), settings.AbTestVariantPopulation(), settings.abTestVariantAmount);
}

int ZestoABTestManager::cohortIndexSave() {
    return ZestoSavekeep::GetInt(ZestoSavekeep::CohortIndex, -1);
}

void ZestoABTestManager::SetCohortIndexSave(int index) {
    ZestoSavekeep::SetInt(ZestoSavekeep::CohortIndex, index);
}

void ZestoABTestManager::OnFirstInstall() {
    SetCohortIndexSave(GetCohortIndex());
}

void ZestoABTestManager::OnVersionUpdate() {
    const ZestoSDKSettings& settings = ZestoSDKSettings::Instance();
    // Keeping the index takes both settings; switching the test off clears it even when the
    // variant is meant to be kept.
    if (!(settings.EnableAbTest() && settings.AbTestKeepVariantIndex()))
        SetCohortIndexSave(-1);
}

void ZestoABTestManager::Awake() {
    if (ZestoABTestManager* live = Instance()) {
        // A second manager removes its whole scene object and never touches the saved index. The
        // live one just returns, so waking again cannot cause another draw.
        if (live != this)
            engine::Destroy(&sceneObject());
        return;
    }
    S().instance = this;
    std::string firstVersion =
        ZestoSavekeep::GetString(ZestoSavekeep::FirstInstallAppVersion, kUndefinedVersion);
    if (firstVersion == kUndefinedVersion) {
        OnFirstInstall();
    } else if (firstVersion != engine::Application::version()) {
        OnVersionUpdate();
    }
    currentCohortIndex_ = cohortIndexSave();
    ZestoSDKLog::Log("ZestoAbTestManager : Awake : CohortIndex : " +
                     std::to_string(currentCohortIndex_));
}

void ZestoABTestManager::OnDestroy() {
    // A duplicate destroyed by Awake also ends up here and must not clear the live manager's
    // registration.
    if (S().instance == this)
        S().instance.Reset();
}

void ZestoABTestManager::OverrideDrawnValue(std::optional<float> value) {
    S().drawnValue = value;
}

}  // namespace publisher_sdk
