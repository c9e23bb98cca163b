// World settings and the entry points of the physics world. The world and
// its settings belong to one application run: a new run (TestWorld) resets
// them after the old run's objects are torn down.
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/TestWorld.h"

namespace engine {
namespace {

[[maybe_unused]] const bool kResetWithEachRun = [] {
    TestWorld::AddRunResetHook(&Physics::ResetWorld);
    return true;
}();

}  // namespace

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
