// The goal registry, the goal's parts and the goal trigger.
#include "driving/level/Goal.h"

#include <algorithm>

#include "driving/cars/PlayerVehicle.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"
#include "game_flow/game/Game.h"

// Keeps an ordered list of active goals, tests whether a goal can be seen and reports the level as
// completed when a car arrives. Enabling and disabling the registering component adds its goal to
// the manager's list and removes it; the front entry is the current goal. The trigger works
// independently of that list, so entering it counts even if its goal is not the current one.
ENGINE_REGISTER_COMPONENT(driving::GoalManager, UniSingleton::Singleton<driving::GoalManager>);
ENGINE_REGISTER_COMPONENT(driving::Goal_Body, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Goal_Visibility, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Goal, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Goal_RegisterAsActiveGoalOnEnable, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Goal_Trigger, engine::Behaviour);

namespace driving {

void GoalManager::RegisterAsActiveGoal(Goal* goal) {
    engine::Ref<Goal> ref = goal;
    // Null is refused as well as a duplicate. A goal registered twice keeps its first place, and
    // one removal is then enough.
    if (ref && std::find(registeredActiveGoals_.begin(), registeredActiveGoals_.end(), ref) ==
                   registeredActiveGoals_.end())
        registeredActiveGoals_.push_back(ref);
}

void GoalManager::UnregisterAsActiveGoal(Goal* goal) {
    // The remaining goals keep their order, and removing a goal that is not listed changes
    // nothing.
    std::erase(registeredActiveGoals_, engine::Ref<Goal>(goal));
}

Goal* GoalManager::NextGoal() const {
    return registeredActiveGoals_.empty() ? nullptr : registeredActiveGoals_.front().Get();
}

engine::Vector3 Goal_Body::CenterPosition() const {
    const engine::Transform* center = centerTransform.Get();
    return center ? center->position() : transform().position();
}

bool Goal_Visibility::IsVisibleFrom(const engine::Camera& camera, float maxDistance) const {
    const engine::Transform* point = visibilityTransform.Get();
    engine::Vector3 p = point ? point->position() : transform().position();
    float d = engine::Vector3::Distance(p, camera.transform().position());
    // The cheap distance test comes first; the same distance later limits the ray.
    if (d >= maxDistance)
        return false;
    engine::Vector3 v = camera.WorldToViewportPoint(p);
    // The depth test is needed because a point behind the camera can still project to x and y
    // within 0..1.
    if (v.z < 0 || v.y > 1 || v.y < 0 || v.x < 0 || v.x > 1)
        return false;
    engine::RaycastHit hit;
    // The ray's length is d, so geometry beyond the goal cannot hide it.
    return !engine::Physics::Raycast(camera.ViewportPointToRay(v), hit, d,
                                     visibilityOccludersLayerMask,
                                     engine::QueryTriggerInteraction::Ignore);
}

void Goal_RegisterAsActiveGoalOnEnable::OnEnable() {
    if (GoalManager* manager = GoalManager::Instance())
        manager->RegisterAsActiveGoal(goal.Get());
}

void Goal_RegisterAsActiveGoalOnEnable::OnDisable() {
    if (GoalManager* manager = GoalManager::Instance())
        manager->UnregisterAsActiveGoal(goal.Get());
}

void Goal_Trigger::OnTriggerEnter(engine::Collider& other) {
    // Looks on the entering collider's own object, so a marker elsewhere on the car does not
    // count.
    if (!other.sceneObject().GetComponent<PlayerVehicle_Detectable>())
        return;
    // Nothing here remembers an earlier entry: each marked collider that enters calls Game again.
    if (GameFramework::Game* game = GameFramework::Game::Instance())
        game->LevelCompleted(true);
}

}  // namespace driving
