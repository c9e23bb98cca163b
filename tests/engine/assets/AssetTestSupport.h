// Shared test support for the authored-data tests: a throw-away game
// directory on disk, a fixture that points Resources at it and starts every
// test with a fresh application run, and probe types covering every field
// kind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/assets/Asset.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"

namespace engine::testing::assets {

enum class Mode { Slow = 0, Fast = 1, Turbo = 5 };
ENGINE_ENUM_NAMES(Mode, {"Slow", 0}, {"Fast", 1}, {"Turbo", 5})

struct Gear {
    float ratio = 1.0f;
    int teeth = 10;
    template <class V>
    void Fields(V& v) {
        v("ratio", ratio);
        v("teeth", teeth);
    }
};

class ProbeSettings : public Asset {
public:
    float maxSpeed = 10.0f;
    std::vector<Gear> gears;
    Ref<ProbeSettings> fallback;
    template <class V>
    void Fields(V& v) {
        Asset::Fields(v);
        v("maxSpeed", maxSpeed);
        v("gears", gears);
        v("fallback", fallback);
    }
};

class TurboSettings : public ProbeSettings {
public:
    float boost = 2.0f;
    template <class V>
    void Fields(V& v) {
        ProbeSettings::Fields(v);
        v("boost", boost);
    }
};

// One field of every kind.
class AssetProbe : public Behaviour {
public:
    bool flag = false;
    int count = 0;
    float speed = 0.0f;
    double precise = 0.0;
    std::string label;
    Mode mode = Mode::Slow;
    Vector2 v2;
    Vector3 v3;
    Vector4 v4;
    Quaternion rotation = Quaternion::identity();
    Color color;
    AnimationCurve curve;
    LayerMask mask;
    std::vector<int> numbers;
    Gear gear;
    std::vector<Gear> gears;
    Ref<SceneObject> object;
    Ref<Transform> point;
    Ref<AssetProbe> peer;
    std::vector<Ref<Component>> parts;
    Ref<ProbeSettings> settings;
    Ref<Template> prefab;

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("flag", flag);
        v("count", count);
        v("speed", speed);
        v("precise", precise);
        v("label", label);
        v("mode", mode);
        v("v2", v2);
        v("v3", v3);
        v("v4", v4);
        v("rotation", rotation);
        v("color", color);
        v("curve", curve);
        v("mask", mask);
        v("numbers", numbers);
        v("gear", gear);
        v("gears", gears);
        v("object", object);
        v("point", point);
        v("peer", peer);
        v("parts", parts);
        v("settings", settings);
        v("prefab", prefab);
    }
};

// A plain component (no enabled switch) with one reference.
class AssetLink : public Component {
public:
    Ref<AssetProbe> probe;
    template <class V>
    void Fields(V& v) {
        Component::Fields(v);
        v("probe", probe);
    }
};

class TempGameDir {
public:
    TempGameDir() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("getaway-assets-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_ / "resources");
    }
    ~TempGameDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempGameDir(const TempGameDir&) = delete;
    TempGameDir& operator=(const TempGameDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `text` to `rel` under the game directory.
    void Write(const std::string& rel, const std::string& text) const {
        std::filesystem::path file = path_ / rel;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    void WriteResource(const std::string& rel, const std::string& text) const {
        Write("resources/" + rel, text);
    }

private:
    std::filesystem::path path_;
};

// Each test runs in a fresh application run with Resources pointed at its own
// game directory and default project settings.
class AuthoredDataTest : public ::testing::Test {
protected:
    AuthoredDataTest() {
        Resources::Reset();
        ProjectSettings::SetCurrent(ProjectSettings());
        Resources::SetGameDirectory(dir.path());
    }
    ~AuthoredDataTest() override {
        TestWorld::NewApplicationRun();
        Resources::Reset();
        ProjectSettings::SetCurrent(ProjectSettings());
        Resources::SetGameDirectory({});
    }

    // Prepares and builds a scene file inside one load; false when Prepare
    // refused it (the error is in `lastError`).
    bool LoadScene(const std::string& rel) {
        FileSceneSource source(rel);
        if (!source.Prepare(lastError))
            return false;
        world.Load([&] { source.Build(); });
        return true;
    }

    // The first root object of the active scene with that name.
    static SceneObject* Root(std::string_view name) {
        for (SceneObject* r : Lifecycle::ActiveScene().rootObjects()) {
            if (r->name() == name)
                return r;
        }
        return nullptr;
    }
    static SceneObject* Find(std::string_view path) {
        std::size_t slash = path.find('/');
        SceneObject* root = Root(path.substr(0, slash));
        if (!root || slash == std::string_view::npos)
            return root;
        Transform* t = root->transform().Find(path.substr(slash + 1));
        return t ? &t->sceneObject() : nullptr;
    }

    TempGameDir dir;
    TestWorld world;
    std::string lastError;
};

}  // namespace engine::testing::assets
