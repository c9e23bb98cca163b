// Shared pieces of the activation tests: a controller that records what it
// is told and can switch its own object and report its deactivation end at
// once, and a probe that records when it is enabled or disabled.
#pragma once

#include <string>
#include <vector>

#include "core/activation/ActivationControllerBase.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace core::testing {

class RecordingController : public UniActivation::ActivationControllerBase {
public:
    bool controlObject = false;
    bool endDeactivationAtOnce = false;
    int firstStates = 0;
    int changes = 0;
    std::vector<std::string>* journal = nullptr;

    using ActivationControllerBase::DeactivationEndPending;

protected:
    void OnSetFirstActiveState() override {
        ++firstStates;
        Record("first");
        Apply();
    }
    void OnActiveChange() override {
        ++changes;
        Record("change");
        Apply();
        if (!active && endDeactivationAtOnce)
            NotifyRuntimeDeactivationEnd();
    }

private:
    void Record(const char* what) {
        if (journal)
            journal->push_back(sceneObject().name() + " " + what + (active ? " on" : " off"));
    }
    void Apply() {
        if (controlObject)
            sceneObject().SetActive(active);
    }
};

class EnableProbe : public engine::Behaviour {
public:
    std::vector<std::string>* journal = nullptr;
    void OnEnable() override { Record(" enabled"); }
    void OnDisable() override { Record(" disabled"); }

private:
    void Record(const char* what) {
        if (journal)
            journal->push_back(sceneObject().name() + what);
    }
};

}  // namespace core::testing
