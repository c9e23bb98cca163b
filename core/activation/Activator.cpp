// Activator updates and the group switching order.
#include "core/activation/Activator.h"

#include <algorithm>
#include <string>

#include "engine/base/Log.h"

// Turns a selected index into switched members: the chosen group goes on first, then the others go
// off, sparing what the chosen group shares with them. The public operations differ in whether
// they clamp, whether they skip an unchanged index and whether controllers may use their delays,
// but most end in the same update. An activated group also hands indices to the child activators,
// so one selection can run down a tree of them. Listeners are told once the groups have been
// switched.
ENGINE_REGISTER_COMPONENT(UniActivation::Activator, engine::Behaviour,
                          UniActivation::Activator::kExecutionOrder);

namespace UniActivation {

namespace {

// Deep enough for any sane chain of mirrored activators.
constexpr int kMaxUpdateDepth = 16;

template <class T>
bool Holds(const std::vector<engine::Ref<T>>& list, const engine::Ref<T>& member) {
    return std::find(list.begin(), list.end(), member) != list.end();
}

}  // namespace

void ActivationGroup::Activate(bool activate,
                               const std::vector<engine::Ref<Activator>>& childrenActivators,
                               const ActivationGroup* selected, bool setFirstState) const {
    // With groups {A, B} and {B, C}, selecting the second turns B and C on, then turns only A off.
    // B is spared rather than switched off after it was switched on.
    const ActivationGroup* keep = activate ? nullptr : selected;

    for (const auto& ref : activationControllers) {
        ActivationControllerBase* c = ref.Get();
        if (!c || (keep && Holds(keep->activationControllers, ref)))
            continue;
        c->Activate(activate, setFirstState);
    }
    for (const auto& ref : components) {
        engine::Behaviour* c = ref.Get();
        if (!c || (keep && Holds(keep->components, ref)))
            continue;
        c->SetEnabled(activate);
    }
    for (const auto& ref : gameObjects) {
        engine::SceneObject* o = ref.Get();
        if (!o || (keep && Holds(keep->gameObjects, ref)))
            continue;
        if (o->activeSelf() != activate)
            o->SetActive(activate);
    }
    // Only activation reaches the children. The other groups run after the selected one, so their
    // indices would otherwise replace the ones it gave.
    if (activate) {
        for (std::size_t j = 0; j < childrenActivators.size(); ++j) {
            Activator* child = childrenActivators[j].Get();
            if (!child)
                continue;
            // With indices {2} and two children, the first child gets 2 and the second gets 0.
            int index = j < childrenIndices.size() ? childrenIndices[j] : 0;
            if (setFirstState) {
                child->SetFirstActiveState(index);
            } else {
                child->SetSelectedIndex(index);
            }
        }
    }
    // The inverted lists come last, so an object listed in both kinds of list of one group ends
    // off when that group is activated.
    for (const auto& ref : componentsToDeactivate) {
        if (engine::Behaviour* c = ref.Get())
            c->SetEnabled(!activate);
    }
    for (const auto& ref : gameObjectsToDeactivate) {
        if (engine::SceneObject* o = ref.Get())
            o->SetActive(!activate);
    }
}

void Activator::SetSelectedIndex(int index) {
    int clamped = ClampIndex(index);
    // An index equal to the stored one switches nothing, even if no group has been applied yet;
    // SetFirstActiveState is the call that applies it regardless.
    if (clamped == selectedIndex)
        return;
    selectedIndex = clamped;
    UpdateActivation(clamped, false);
}

void Activator::SetFirstActiveState(int index) {
    selectedIndex = ClampIndex(index);
    UpdateActivation(selectedIndex, true);
}

// With three groups, index 5 is stored as it is, all three groups go off with no member spared,
// and -1 is reported.
void Activator::ForceUpdateActivation(int index, bool setFirstState) {
    selectedIndex = index;
    UpdateActivation(index, setFirstState);
}

void Activator::ForceActive(int index) {
    if (index < 0 || index >= IndexCount())
        return;
    // The stored index stays as it was and no event is raised, so the next full update can switch
    // this group off again.
    ActivationGroup group = activationGroups[static_cast<std::size_t>(index)];
    group.Activate(true, {}, nullptr, false);
}

void Activator::ForceReset() {
    // A copy: members' listeners may edit the groups while they switch.
    std::vector<ActivationGroup> groups = activationGroups;
    // Without a selected group nothing is spared, so members shared with the current group are
    // switched off too before it is applied again.
    for (const ActivationGroup& group : groups)
        group.Activate(false, childrenActivators, nullptr, false);
    UpdateActivation(selectedIndex, false);
}

void Activator::UpdateActivation() {
    UpdateActivation(selectedIndex, false);
}

void Activator::UpdateActivation(int index, bool setFirstState) {
    // The seventeenth nested update is refused. The index its caller stored remains, but no group
    // is switched and no event is raised for it.
    if (updateDepth_ >= kMaxUpdateDepth) {
        engine::Log::Error(
            "Activator : updates nest without end (activators mirroring each "
            "other in a loop?) : " +
            DebugName());
        return;
    }
    ++updateDepth_;
    // Copies: members' listeners may edit the groups or the children while
    // they switch.
    std::vector<ActivationGroup> groups = activationGroups;
    std::vector<engine::Ref<Activator>> children = childrenActivators;
    const int count = static_cast<int>(groups.size());

    const ActivationGroup* selected = nullptr;
    int reported = -1;
    if (index >= 0 && index < count) {
        // Points into the local copy, so it stays valid when a listener changes the activator's
        // own list.
        selected = &groups[static_cast<std::size_t>(index)];
        reported = index;
        selected->Activate(true, children, nullptr, setFirstState);
    }
    for (int i = 0; i < count; ++i) {
        // The stored index: callers store before they update.
        if (i == selectedIndex)
            continue;
        groups[static_cast<std::size_t>(i)].Activate(false, children, selected, setFirstState);
    }
    // Raised while the depth is still counted, so activators that answer each other from these
    // events also reach the limit.
    onUpdateActivation_withParameters.Raise(reported, setFirstState);
    onUpdateActivation.Raise();
    --updateDepth_;
}

int Activator::ClampIndex(int index) const {
    if (index < 0)
        return 0;
    if (index > LastIndex())
        return LastIndex();
    return index;
}

const std::vector<engine::Ref<Activator>>& Activator::Activators() {
    // Filled on the first call and then reused; the returned reference is valid only while this
    // activator exists.
    if (self_.empty())
        self_.emplace_back(this);
    return self_;
}

void Activator::Awake() {
    // Writes the field directly, since SetSelectedIndex would switch groups if clamping changed
    // the index.
    if (isActiveAndEnabled())
        selectedIndex = ClampIndex(selectedIndex);
}

}  // namespace UniActivation
