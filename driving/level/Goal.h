// Goals: the scene's GoalManager keeps the active goals in the order they
// registered (no duplicates); the marker and the distance follow the first
// one, and when it leaves the next takes over at once. A goal registers
// while its Goal_RegisterAsActiveGoalOnEnable is enabled, as long as a
// manager exists (without one, goals simply never register).
//
// Any car whose entering collider's object carries PlayerVehicle_Detectable
// completes the level on entering a Goal_Trigger, a dead one after game over
// included: Game decides whether the call counts.
#pragma once

#include <vector>

#include "core/singleton/Singleton.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/Transform.h"

namespace driving {

class Goal;

class GoalManager : public UniSingleton::Singleton<GoalManager> {
public:
    static constexpr int kExecutionOrder = -32000;

    // Beyond this distance from the camera a goal counts as out of sight.
    float maxVisibilityDistance = 150.0f;

    template <class V>
    void Fields(V& v) {
        UniSingleton::Singleton<GoalManager>::Fields(v);
        v("maxVisibilityDistance", maxVisibilityDistance);
    }

    void RegisterAsActiveGoal(Goal* goal);
    void UnregisterAsActiveGoal(Goal* goal);
    bool HasGoal() const { return !registeredActiveGoals_.empty(); }
    // The earliest registered active goal; HasGoal first.
    Goal* NextGoal() const;
    const std::vector<engine::Ref<Goal>>& registeredActiveGoals() const {
        return registeredActiveGoals_;
    }

private:
    std::vector<engine::Ref<Goal>> registeredActiveGoals_;
};

// The point the marker measures distance and direction to.
class Goal_Body : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> centerTransform;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("centerTransform", centerTransform);
    }

    engine::Vector3 CenterPosition() const;
};

class Goal_Visibility : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> visibilityTransform;
    engine::LayerMask visibilityOccludersLayerMask;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("visibilityTransform", visibilityTransform);
        v("visibilityOccludersLayerMask", visibilityOccludersLayerMask);
    }

    // Seen from `camera`: nearer than maxDistance, inside the view (not
    // behind the camera) and with no occluder of the mask on the camera's ray
    // to it (triggers never occlude).
    bool IsVisibleFrom(const engine::Camera& camera, float maxDistance) const;
};

class Goal : public engine::Behaviour {
public:
    engine::Ref<Goal_Body> body;
    engine::Ref<Goal_Visibility> visibility;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("body", body);
        v("visibility", visibility);
    }
};

class Goal_RegisterAsActiveGoalOnEnable : public engine::Behaviour {
public:
    engine::Ref<Goal> goal;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("goal", goal);
    }

    void OnEnable() override;
    void OnDisable() override;
};

class Goal_Trigger : public engine::Behaviour {
public:
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace driving
