// Game-side switches on the A/B cohort the SDK assigned to this install.
//
// A ZestoSDK_ABTest_Cohort names one cohort; a ZestoSDK_ABTest_Behaviour
// pointing at it runs OnCohortActive when created, if that cohort is the
// player's (ABTest_Template is the empty pattern to copy). A
// ZestoSDK_ABTest_CohortActivator shows group k of its activator for cohort
// k, and group 0 when no cohort is assigned.
//
// The cohort is read once, when each component is created at order -31999:
// the SDK root settles it before ordinary components wake, and it stays
// fixed for the install.
#pragma once

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace TarvoGameKit {

class ZestoSDK_ABTest_Cohort : public engine::Behaviour {
public:
    int cohortIndex = 1;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("cohortIndex", cohortIndex);
    }

    bool IsCohortActive() const;
};

class ZestoSDK_ABTest_Behaviour : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -31999;

    engine::Ref<ZestoSDK_ABTest_Cohort> cohort;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("cohort", cohort);
    }

    void Awake() override;

protected:
    virtual void OnCohortActive() = 0;
};

class ABTest_Template : public ZestoSDK_ABTest_Behaviour {
protected:
    void OnCohortActive() override {}
};

class ZestoSDK_ABTest_CohortActivator : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -31999;

    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
    }

    // The cohort, or 0 when none is assigned.
    static int ActivationIndex();

    void Awake() override;
};

}  // namespace TarvoGameKit
