// Activation controllers: components that an activation group switches on
// and off and that carry the change out themselves, after an optional delay
// and possibly through an animation (the subclasses decide what "on" means).
//
// A change is requested through SetActive and carried out by the registered
// methods "DoRuntimeActive" / "DoRuntimeDeactive", at once or as a delayed
// call on scaled time. `active` changes only when a change is carried out,
// so a request that equals the current state while the opposite change is
// still pending is ignored and the pending change runs. SetFirstActiveState
// applies a state instantly and leaves pending delayed calls alone. Delayed
// calls fire on inactive objects too (that is how a delayed activation
// brings back an object that was switched off); disabling a controller
// cancels all of its own pending calls.
//
// A hub (ActivationControllerHub) switches its children with itself and
// turns its own scene object off only once its children have reported the
// end of their deactivation: it counts each child just before switching
// it, so a child that ends at once already closes the hub, and a hub with no
// children never closes. Each controller's end counts once per deactivation
// towards its hub, and a hub closes once per deactivation, only while it is
// inactive.
//
// Subclasses override the On... operations; an override of Awake or
// OnDisable calls the base first.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"

namespace UniActivation {

class ActivationControllerHub;

class ActivationControllerBase : public engine::Behaviour {
public:
    engine::Event<ActivationControllerBase*> onActiveChange;
    engine::Event<ActivationControllerBase*> onDeactivationEnd;
    engine::Event<ActivationControllerBase*> onActivationEnd;

    // Authored: the initial state (afterwards the current one) and the delays
    // in seconds before an activation or a deactivation is carried out.
    bool active = false;
    float activeDelay = 0;
    float deactiveDelay = 0;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("active", active);
        v("activeDelay", activeDelay);
        v("deactiveDelay", deactiveDelay);
    }
    template <class M>
    static void Methods(M& m) {
        engine::Behaviour::Methods(m);
        m("DoRuntimeActive", &ActivationControllerBase::DoRuntimeActive);
        m("DoRuntimeDeactive", &ActivationControllerBase::DoRuntimeDeactive);
    }

    bool Active() const { return active; }
    // Requests a change; carried out only when it differs from `active` or
    // while no request has been made yet.
    void SetActive(bool value);
    // SetFirstActiveState(activate) when `setFirstState`, else SetActive.
    void Activate(bool activate, bool setFirstState);
    // Applies a state instantly, without delay and without touching pending
    // delayed calls or FirstActive.
    void SetFirstActiveState(bool value);

    // Reported by subclasses when their activation or deactivation finished.
    void NotifyRuntimeActivationEnd();
    void NotifyRuntimeDeactivationEnd();

    bool ActivationInProgress() const { return activationInProgress_; }
    bool FirstActive() const { return firstActive_; }
    ActivationControllerHub* activationControllerHub() const;
    void SetActivationControllerHub(ActivationControllerHub* hub);

    // Carry out a change (called by the delayed calls, or at once).
    void DoRuntimeActive();
    void DoRuntimeDeactive();

    void Awake() override;
    void OnDisable() override;

protected:
    virtual void OnSetFirstActiveState() = 0;
    virtual void OnActiveChange() = 0;
    virtual void OnActivationEnd() {}
    virtual void OnDeactivationEnd() {}
    virtual void OnAwake() {}

    // True from a carried-out deactivation (or an inactive first state) until
    // its end is reported.
    bool DeactivationEndPending() const { return deactivationEndPending_; }

private:
    void RuntimeActivation();
    void RuntimeDeactivation();

    bool activationInProgress_ = false;
    bool firstActive_ = true;
    bool deactivationEndPending_ = false;
    // Non-zero while this controller applies a state: an Awake that the
    // change itself causes (the subclass activates its own object) must not
    // apply the creation state on top of it.
    int applyingState_ = 0;
    engine::Ref<ActivationControllerHub> hub_;
};

class ActivationControllerHub : public ActivationControllerBase {
public:
    // Authored: whether the hub switches its own scene object, and its
    // children.
    bool controlGameObjectActivation = true;
    std::vector<engine::Ref<ActivationControllerBase>> controllers;

    template <class V>
    void Fields(V& v) {
        ActivationControllerBase::Fields(v);
        v("controlGameObjectActivation", controlGameObjectActivation);
        v("controllers", controllers);
    }

    // Children whose deactivation has not ended yet.
    int ActivatedChildrenCount() const { return activatedChildrenCount_; }
    void NotifyRuntimeChildDeactivationEnd();

protected:
    void OnAwake() override;
    void OnSetFirstActiveState() override;
    void OnActiveChange() override;
    void OnDeactivationEnd() override;

private:
    // Switches every child to `active`, counting each one first.
    void SwitchChildren(bool setFirstState);

    int activatedChildrenCount_ = 0;
    int switchDepth_ = 0;
};

}  // namespace UniActivation
