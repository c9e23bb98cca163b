// A temporary cap on how fast the solver may push a body out of an overlap,
// so a body spawned or dropped into another separates smoothly. One window
// per body: the component is added once and reused, the body's own cap is
// saved when no window runs, a new start sets the new cap and ends no sooner
// than the running window would, and the saved cap comes back when the
// window ends or the component is disabled, deactivated or destroyed. Waits
// are in scaled time (a time scale of 0 holds the window).
//
// SetCenterOfMass_Transform places a body's centre of mass at a marker when
// created; StartAsleep puts its body to sleep on every enable.
#pragma once

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Transform.h"

namespace core {

class SmoothDepenetration : public engine::Behaviour {
public:
    engine::Ref<engine::Rigidbody> rigidbodyComponent;
    float duration = 1.0f;
    float maxDepenetrationVelocity = 0.1f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("rigidbodyComponent", rigidbodyComponent);
        v("duration", duration);
        v("maxDepenetrationVelocity", maxDepenetrationVelocity);
    }
    template <class M>
    static void Methods(M& m) {
        m("Initialize", &SmoothDepenetration::Initialize);
    }

    // Sets the values on the body's component and starts (or extends) its
    // window; null (with a warning) without a body or on an inactive object.
    static SmoothDepenetration* StartSmoothDepenetration(engine::Rigidbody* rigidbodyComponent,
                                                         float duration,
                                                         float maxDepenetrationVelocity);
    // The body's component, added when it has none.
    static SmoothDepenetration* CreateSmoothDepenetration(engine::Rigidbody* rigidbodyComponent);

    // Starts or extends the window with the values already set.
    void Initialize();
    bool IsRunning() const { return running_; }

    void OnDisable() override;

private:
    engine::Routine Window();
    void Restore();

    bool running_ = false;
    float savedMaxDepenetrationVelocity_ = 0.0f;
    double endTime_ = 0.0;
    engine::RoutineHandle routine_;
};

class SetCenterOfMass_Transform : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> centerOfMassTransform;
    engine::Ref<engine::Rigidbody> rigidbodyComponent;
    // Authoring only.
    bool debug_UpdateInEditorRuntime = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("centerOfMassTransform", centerOfMassTransform);
        v("rigidbodyComponent", rigidbodyComponent);
        v("debug_UpdateInEditorRuntime", debug_UpdateInEditorRuntime);
    }
    template <class M>
    static void Methods(M& m) {
        m("SetCenterOfMass", &SetCenterOfMass_Transform::SetCenterOfMass);
    }

    // The marker's world position in the body's frame; nothing without both.
    void SetCenterOfMass();
    void Awake() override;
};

class StartAsleep : public engine::Behaviour {
public:
    engine::Ref<engine::Rigidbody> rigidbodyComponent;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("rigidbodyComponent", rigidbodyComponent);
    }

    void OnEnable() override;
};

}  // namespace core
