// World settings and the entry points of the physics world.
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

Vector3 Physics::gravity() {
    return detail::PhysicsWorld::Gravity();
}

void Physics::SetGravity(Vector3 gravity) {
    detail::PhysicsWorld::Gravity() = gravity;
}

void Physics::SyncTransforms() {
    if (detail::PhysicsWorld* w = detail::PhysicsWorld::Current())
        w->Sync(false);
}

void Physics::ResetWorld() {
    detail::PhysicsWorld::Reset();
}

}  // namespace engine
