// Test components that write every lifecycle call they receive into one
// shared journal, so a test can compare call orders with a table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"

namespace engine::testing {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// A component recording every hook under its label. `on` lets a test run
// code inside a given hook ("Awake", "Start", "Update", ...).
class RecorderBase : public Behaviour {
public:
    std::string label;
    std::function<void(RecorderBase&, const std::string& hook)> on;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("label", label);
    }

protected:
    void Note(const std::string& hook) {
        Journal().push_back(label + "." + hook);
        if (on) {
            auto fn = on;  // the callback may replace itself
            fn(*this, hook);
        }
    }
};

// One recorder type per execution order (orders belong to types).
template <int Order>
class Recorder : public RecorderBase {};

// Only the hooks that run once, so journals of frames stay short.
template <int Order>
class QuietRecorder : public RecorderBase {
public:
    void FixedUpdate() override {}
    void Update() override {}
    void LateUpdate() override {}
};

// The journal entries that end with one of the given hooks.
inline std::vector<std::string> Filter(const std::vector<std::string>& all,
                                       std::initializer_list<const char*> hooks) {
    std::vector<std::string> out;
    for (const auto& e : all) {
        for (const char* h : hooks) {
            if (e.size() > std::string(h).size() &&
                e.compare(e.size() - std::string(h).size(), std::string::npos, h) == 0 &&
                e[e.size() - std::string(h).size() - 1] == '.') {
                out.push_back(e);
            }
        }
    }
    return out;
}

template <class T>
T* AddRecorder(SceneObject& o, std::string label, bool enabled = true) {
    T* r = o.AddComponent<T>();
    r->label = std::move(label);
    if (!enabled)
        r->SetEnabled(false);
    return r;
}

}  // namespace engine::testing
