// Registers, the scene-wide manager and the named activators.
#include "core/activation/NamedActivation.h"

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"

// Tracks which names are present and turns them into activator indices. An enabled NamedActivation
// enters its object's name in a register, which raises a change event on every entry or removal;
// the named activators subscribed to that register respond by computing their index again and
// applying it as a first state. Both sides choose their register the same way when enabled, either
// the one set on them or the scene-wide manager, and hold on to it until disabled.
ENGINE_REGISTER_COMPONENT(UniActivation::NamedActivationsRegister, engine::Behaviour,
                          UniActivation::NamedActivationsRegister::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(UniActivation::NamedActivationsManager,
                          UniActivation::NamedActivationsRegister,
                          UniActivation::NamedActivationsRegister::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(UniActivation::NamedActivation, engine::Behaviour,
                          UniActivation::NamedActivation::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(UniActivation::NamedActivation_ActivatorBase, engine::Behaviour,
                          UniActivation::NamedActivation_ActivatorBase::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(UniActivation::NamedActivation_Activator,
                          UniActivation::NamedActivation_ActivatorBase,
                          UniActivation::NamedActivation_ActivatorBase::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(UniActivation::NamedActivation_BinaryActivator,
                          UniActivation::NamedActivation_ActivatorBase,
                          UniActivation::NamedActivation_ActivatorBase::kExecutionOrder);

namespace UniActivation {
namespace {

// Returned by reference so that Awake can claim the slot and OnDestroy can clear it.
engine::Ref<NamedActivationsManager>& ManagerInstance() {
    static engine::AppStatic<engine::Ref<NamedActivationsManager>> instance;
    return *instance;
}

// Far deeper than any authored chain; a parent loop stops here.
constexpr int kMaxParentDepth = 64;

// An explicit register wins over the manager. The result is null when neither exists, and callers
// have to allow for that.
NamedActivationsRegister* RegisterFor(const engine::Ref<NamedActivationsRegister>& localTo) {
    if (NamedActivationsRegister* r = localTo.Get())
        return r;
    return NamedActivationsManager::Instance();
}

}  // namespace

void NamedActivationsRegister::Register(NamedActivation& namedActivation,
                                        const std::string& activationName) {
    // Several objects may share a name, so each name maps to a set of its holders: with two
    // holders the name stays present until both have unregistered.
    activationsByNames_[activationName].insert(engine::Ref<NamedActivation>(&namedActivation));
    OnNamedActivationChanged();
}

void NamedActivationsRegister::Unregister(NamedActivation& namedActivation,
                                          const std::string& activationName) {
    auto it = activationsByNames_.find(activationName);
    if (it != activationsByNames_.end()) {
        it->second.erase(engine::Ref<NamedActivation>(&namedActivation));
        // IsActive tests only whether the key exists, so an entry with no holders left must be
        // removed or its name would still read as present.
        if (it->second.empty())
            activationsByNames_.erase(it);
    }
    OnNamedActivationChanged();
}

bool NamedActivationsRegister::IsActive(const std::string& activationName) const {
    if (activationName.empty())
        return false;
    const NamedActivationsRegister* r = this;
    // The starting register is depth 0, so at most 64 registers are asked; a name held further up
    // reads as absent.
    for (int depth = 0; r && depth < kMaxParentDepth; ++depth) {
        if (r->activationsByNames_.count(activationName))
            return true;
        r = r->parentRegister.Get();
    }
    return false;
}

NamedActivationsManager* NamedActivationsManager::Instance() {
    return ManagerInstance().Get();
}

void NamedActivationsManager::Awake() {
    // The first manager to wake keeps the slot; a later one leaves it untouched and has its own
    // object destroyed.
    if (ManagerInstance()) {
        engine::Log::Warning("A singleton can only be instantiated once!");
        engine::Destroy(&sceneObject());
        return;
    }
    ManagerInstance() = this;
}

void NamedActivationsManager::OnDestroy() {
    // A refused duplicate comes through here too, and must not clear the slot held by the first
    // manager.
    if (ManagerInstance().Get() == this)
        ManagerInstance() = nullptr;
}

std::string NamedActivation::GetActivationName(const std::string& name,
                                               const engine::SceneObject* localTo) {
    if (!localTo)
        return name;
    engine::ObjectId id = localTo->id();
    // The generation fills the upper 32 bits and the index the lower: generation 1 with index 5
    // gives 4294967301, so the name Door becomes 4294967301Door.
    uint64_t identifier = (static_cast<uint64_t>(id.generation) << 32) | id.index;
    return std::to_string(identifier) + name;
}

void NamedActivation::OnEnable() {
    NamedActivationsRegister* r = RegisterFor(localTo);
    if (!r)
        return;
    // The register and the name are remembered as they are now, so that OnDisable removes exactly
    // this entry even if the object is renamed or localTo is reassigned meanwhile.
    register_ = r;
    registeredActivationName_ = sceneObject().name();
    r->Register(*this, registeredActivationName_);
}

void NamedActivation::OnDisable() {
    if (NamedActivationsRegister* r = register_.Get())
        r->Unregister(*this, registeredActivationName_);
    register_ = nullptr;
    registeredActivationName_.clear();
}

void NamedActivation_ActivatorBase::OnEnable() {
    NamedActivationsRegister* r = RegisterFor(localTo);
    // Stored even when null: UpdateActivation then returns early, and the activator keeps its
    // index.
    register_ = r;
    if (r)
        token_ = r->onNamedActivationChanged.Subscribe(this, [this] { UpdateActivation(); });
    // The event only reports later changes, so names already present have to be read once here.
    UpdateActivation();
}

void NamedActivation_ActivatorBase::OnDisable() {
    // The register is held as a reference that may have gone null by now, in which case there is
    // nothing to unsubscribe from.
    if (NamedActivationsRegister* r = register_.Get())
        r->onNamedActivationChanged.Unsubscribe(token_);
    token_ = {};
    register_ = nullptr;
}

void NamedActivation_ActivatorBase::UpdateActivation() {
    Activator* a = activator.Get();
    if (!enabled() || !a || !register_)
        return;
    a->SetFirstActiveState(ComputeActivationIndex());
}

int NamedActivation_Activator::ComputeActivationIndex() {
    NamedActivationsRegister* r = Register();
    for (const ActivationNameIndex& entry : activationNames) {
        // With A mapped to 1 and B to 2, in that order, B alone gives 2, while A and B together
        // give 1.
        if (r && r->IsActive(entry.activationName))
            return entry.activationIndex;
    }
    // UpdateActivation applies this result like any other, so with no name present the current
    // index is set again as a first state.
    return activator ? activator->SelectedIndex() : 0;
}

int NamedActivation_BinaryActivator::ComputeActivationIndex() {
    NamedActivationsRegister* r = Register();
    // The condition covers both tests, so a null register gives 0, just as an absent name does.
    return r && r->IsActive(activationName) ? 1 : 0;
}

}  // namespace UniActivation
