// The A/B cohort switches.
#include "publisher_sdk/gamekit/ZestoSDK_ABTest.h"

#include "engine/scene/TypeRegistry.h"
#include "publisher_sdk/facade/ZestoSDK.h"

// Switches scene content by comparing configured cohorts with the index the SDK facade returns.
// Each switch acts in its own Awake and does not react to later changes. Unset references are
// skipped, so an unconfigured component does nothing.
ENGINE_REGISTER_COMPONENT(TarvoGameKit::ZestoSDK_ABTest_Cohort, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(TarvoGameKit::ZestoSDK_ABTest_Behaviour, engine::Behaviour,
                          TarvoGameKit::ZestoSDK_ABTest_Behaviour::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(TarvoGameKit::ABTest_Template, TarvoGameKit::ZestoSDK_ABTest_Behaviour);
ENGINE_REGISTER_COMPONENT(TarvoGameKit::ZestoSDK_ABTest_CohortActivator, engine::Behaviour,
                          TarvoGameKit::ZestoSDK_ABTest_CohortActivator::kExecutionOrder);

namespace TarvoGameKit {

using publisher_sdk::ZestoSDK;

bool ZestoSDK_ABTest_Cohort::IsCohortActive() const {
    // Without an assigned cohort the facade answers -1, which matches no cohortIndex of 0 or
    // above.
    return cohortIndex == ZestoSDK::ABTestCohortVariantIndex();
}

void ZestoSDK_ABTest_Behaviour::Awake() {
    const ZestoSDK_ABTest_Cohort* c = cohort.Get();
    if (c && c->IsCohortActive())
        OnCohortActive();
}

int ZestoSDK_ABTest_CohortActivator::ActivationIndex() {
    const int cohort = ZestoSDK::ABTestCohortVariantIndex();
    // Cohort 2 selects group 2, while -1 becomes 0, so unassigned players see the same group as
    // cohort 0.
    return cohort < 0 ? 0 : cohort;
}

void ZestoSDK_ABTest_CohortActivator::Awake() {
    if (UniActivation::Activator* a = activator.Get())
        a->SetFirstActiveState(ActivationIndex());
}

}  // namespace TarvoGameKit
