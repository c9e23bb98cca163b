// Named activations: a NamedActivation registers its object's name in a
// register while it is enabled; NamedActivation_Activator and
// NamedActivation_BinaryActivator set an activator's index instantly from
// which names are present. A register answers for its own names and then
// asks its parent register, up the chain; a listener hears only its own
// register's changes, so a change in a parent is read at the next update of
// the child register, never announced.
//
// Without an explicit register everything uses NamedActivationsManager, the
// scene-wide register (a second one warns and removes its own object).
// Orders: registers and the manager -32000, NamedActivation -31998 and the
// named activators -31997, so a scene's names are in before the activators
// read them.
#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/SceneObject.h"

namespace UniActivation {

class NamedActivation;

class NamedActivationsRegister : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;

    engine::Event<> onNamedActivationChanged;
    engine::Ref<NamedActivationsRegister> parentRegister;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("parentRegister", parentRegister);
    }

    void Register(NamedActivation& namedActivation, const std::string& activationName);
    // Raises the change even when the name was not registered.
    void Unregister(NamedActivation& namedActivation, const std::string& activationName);
    bool IsActive(const std::string& activationName) const;
    void OnNamedActivationChanged() { onNamedActivationChanged.Raise(); }

private:
    std::map<std::string, std::unordered_set<engine::Ref<NamedActivation>>> activationsByNames_;
};

class NamedActivationsManager : public NamedActivationsRegister {
public:
    static NamedActivationsManager* Instance();

    void Awake() override;
    void OnDestroy() override;
};

class NamedActivation : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -31998;

    engine::Ref<NamedActivationsRegister> localTo;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("localTo", localTo);
    }

    const std::string& ActivationName() const { return sceneObject().name(); }
    NamedActivationsRegister* Register() const { return register_.Get(); }
    // `name` alone without `localTo`; otherwise the decimal identifier of
    // that object followed by `name`.
    static std::string GetActivationName(const std::string& name,
                                         const engine::SceneObject* localTo);

    void OnEnable() override;
    void OnDisable() override;

private:
    std::string registeredActivationName_;
    engine::Ref<NamedActivationsRegister> register_;
};

class NamedActivation_ActivatorBase : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -31997;

    engine::Ref<Activator> activator;
    engine::Ref<NamedActivationsRegister> localTo;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
        v("localTo", localTo);
    }

    // While enabled, with an activator and a register: applies
    // ComputeActivationIndex() instantly.
    void UpdateActivation();
    virtual int ComputeActivationIndex() = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    NamedActivationsRegister* Register() const { return register_.Get(); }

private:
    engine::Ref<NamedActivationsRegister> register_;
    engine::EventToken token_;
};

class NamedActivation_Activator : public NamedActivation_ActivatorBase {
public:
    struct ActivationNameIndex {
        std::string activationName;
        int activationIndex = 0;

        template <class V>
        void Fields(V& v) {
            v("activationName", activationName);
            v("activationIndex", activationIndex);
        }
    };

    std::vector<ActivationNameIndex> activationNames;
    bool editor_autoFill = true;

    template <class V>
    void Fields(V& v) {
        NamedActivation_ActivatorBase::Fields(v);
        v("activationNames", activationNames);
        v("editor_autoFill", editor_autoFill);
    }

    // The index of the first present name, in list order; with none, the
    // activator's current index.
    int ComputeActivationIndex() override;
};

class NamedActivation_BinaryActivator : public NamedActivation_ActivatorBase {
public:
    std::string activationName;

    template <class V>
    void Fields(V& v) {
        NamedActivation_ActivatorBase::Fields(v);
        v("activationName", activationName);
    }

    int ComputeActivationIndex() override;
};

}  // namespace UniActivation
