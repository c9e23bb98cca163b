// Activation controllers: requests, delayed carrying-out, end reports and the
// hub's child counting.
#include "core/activation/ActivationControllerBase.h"

#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"

// Carries a switch request for a controller through an optional delay to a state change, and
// passes the end of a deactivation up to the hub that waits for it. A request goes from SetActive
// to a cancel-and-schedule step and then to one of the two carrying-out methods, which set the
// flags before they run the subclass hook and raise the event. Hubs use the same path, but their
// hook switches the listed children and counts them. The children's end reports bring that count
// down again, and the hub's own end follows from it.
ENGINE_REGISTER_COMPONENT(UniActivation::ActivationControllerBase, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniActivation::ActivationControllerHub,
                          UniActivation::ActivationControllerBase);

namespace UniActivation {

namespace {
// Delayed calls are found by name, so both strings must match the names registered in Methods.
constexpr const char* kDoRuntimeActive = "DoRuntimeActive";
constexpr const char* kDoRuntimeDeactive = "DoRuntimeDeactive";
constexpr int kMaxSwitchDepth = 8;
}  // namespace

void ActivationControllerBase::SetActive(bool value) {
    ++applyingState_;
    // The first request runs even when it equals `active`, so the authored state gets applied
    // once. Later equal requests stop here.
    if (firstActive_ || value != active) {
        if (value) {
            RuntimeActivation();
        } else {
            RuntimeDeactivation();
        }
    }
    firstActive_ = false;
    --applyingState_;
}

void ActivationControllerBase::Activate(bool activate, bool setFirstState) {
    if (setFirstState) {
        SetFirstActiveState(activate);
    } else {
        SetActive(activate);
    }
}

void ActivationControllerBase::SetFirstActiveState(bool value) {
    ++applyingState_;
    active = value;
    // An inactive first state still owes an end report, so a hub that counted this controller can
    // close on it.
    deactivationEndPending_ = !value;
    OnSetFirstActiveState();
    onActiveChange.Raise(this);
    --applyingState_;
}

void ActivationControllerBase::RuntimeActivation() {
    CancelInvoke(kDoRuntimeDeactive);
    // A repeated request restarts the delay instead of adding a second call: with a delay of 2,
    // requests at 0 and 1 run once, at 3.
    CancelInvoke(kDoRuntimeActive);
    // A NaN delay counts as none.
    if (activeDelay > 0) {
        Invoke(kDoRuntimeActive, activeDelay);
    } else {
        DoRuntimeActive();
    }
}

void ActivationControllerBase::RuntimeDeactivation() {
    CancelInvoke(kDoRuntimeActive);
    CancelInvoke(kDoRuntimeDeactive);
    if (deactiveDelay > 0) {
        Invoke(kDoRuntimeDeactive, deactiveDelay);
    } else {
        DoRuntimeDeactive();
    }
}

void ActivationControllerBase::DoRuntimeActive() {
    ++applyingState_;
    active = true;
    // The flags are set before the hook because a subclass may report its end from inside it; set
    // afterwards, they would overwrite that report.
    activationInProgress_ = true;
    deactivationEndPending_ = false;
    OnActiveChange();
    onActiveChange.Raise(this);
    --applyingState_;
}

void ActivationControllerBase::DoRuntimeDeactive() {
    ++applyingState_;
    active = false;
    deactivationEndPending_ = true;
    OnActiveChange();
    onActiveChange.Raise(this);
    --applyingState_;
}

void ActivationControllerBase::NotifyRuntimeActivationEnd() {
    activationInProgress_ = false;
    OnActivationEnd();
    onActivationEnd.Raise(this);
}

void ActivationControllerBase::NotifyRuntimeDeactivationEnd() {
    // A controller that reports its end again (an animation resting at its
    // start reports every frame) must not count twice towards its hub.
    bool counts = deactivationEndPending_;
    // Cleared before the hub is told, so a report nested in that call cannot count again. The hook
    // and event below still run for repeated reports.
    deactivationEndPending_ = false;
    if (counts) {
        if (ActivationControllerHub* hub = hub_.Get())
            hub->NotifyRuntimeChildDeactivationEnd();
    }
    OnDeactivationEnd();
    onDeactivationEnd.Raise(this);
}

ActivationControllerHub* ActivationControllerBase::activationControllerHub() const {
    return hub_.Get();
}

void ActivationControllerBase::SetActivationControllerHub(ActivationControllerHub* hub) {
    hub_ = hub;
}

void ActivationControllerBase::Awake() {
    // Runs before the initial request so that a hub has linked its children when that request
    // reaches them.
    OnAwake();
    if (applyingState_ == 0)
        SetActive(active);
}

void ActivationControllerBase::OnDisable() {
    CancelInvoke();
}

// --- hub ---

void ActivationControllerHub::OnAwake() {
    for (const auto& ref : controllers) {
        if (ActivationControllerBase* c = ref.Get(); c && c != this)
            c->SetActivationControllerHub(this);
    }
}

void ActivationControllerHub::OnSetFirstActiveState() {
    // A first state switches the object both ways at once, without waiting for any child to end.
    if (controlGameObjectActivation)
        sceneObject().SetActive(active);
    SwitchChildren(true);
}

void ActivationControllerHub::OnActiveChange() {
    // Only switching on happens here. Switching off is left to OnDeactivationEnd, so the object
    // stays up while children finish.
    if (controlGameObjectActivation && active)
        sceneObject().SetActive(true);
    SwitchChildren(false);
}

void ActivationControllerHub::SwitchChildren(bool setFirstState) {
    // Hubs that list each other would switch each other without end.
    if (switchDepth_ >= kMaxSwitchDepth) {
        engine::Log::Error("ActivationControllerHub : controllers form a loop through " +
                           DebugName());
        return;
    }
    ++switchDepth_;
    // Each switch counts afresh: two children that end later bring the count to 2, and their
    // reports take it to 1 and then 0, where the hub closes.
    activatedChildrenCount_ = 0;
    // By index: a child's listeners may edit the list.
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        ActivationControllerBase* c = controllers[i].Get();
        if (!c || c == this)
            continue;
        // A hub switched before its own Awake has not linked its children
        // yet; their ends must still reach it.
        c->SetActivationControllerHub(this);
        ++activatedChildrenCount_;
        c->Activate(active, setFirstState);
    }
    --switchDepth_;
}

void ActivationControllerHub::NotifyRuntimeChildDeactivationEnd() {
    --activatedChildrenCount_;
    // A child switched on its own can end several times under an active hub and push the count
    // below zero, hence `<=` and the test of `active`.
    if (activatedChildrenCount_ <= 0 && !active && DeactivationEndPending())
        NotifyRuntimeDeactivationEnd();
}

void ActivationControllerHub::OnDeactivationEnd() {
    if (controlGameObjectActivation)
        sceneObject().SetActive(false);
}

}  // namespace UniActivation
