// Collision-ignoring windows, component duplication, the depenetration
// window and the body set-up components, on the real physics world.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/physics/DuplicateComponentExtensionMethods.h"
#include "core/physics/IgnoreCollisionForDuration.h"
#include "core/physics/SmoothDepenetration.h"
#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace core {
namespace {

using engine::BoxCollider;
using engine::Physics;
using engine::Rigidbody;
using engine::SceneObject;
using engine::Vector3;

// Tests temporary physics changes and set-up components on a world stepped in frames of 0.02 s.
// Most tests start a window through a static call, check its effect at once, then step the clock
// to either side of its end and check that the earlier state is back. The ignore flag belongs to a
// pair of colliders and the depenetration cap to a body, so other code can change them while a
// window is open, and several tests do so. Objects that a window may destroy are held through Ref,
// which turns false once they are gone.
class PhysicsToolsTest : public ::testing::Test {
protected:
    PhysicsToolsTest() { world.SetFrameDelta(0.02); }

    // A box without a body stays where it is placed. With a body it has no gravity, so it moves
    // only by the velocity a test sets or by contact.
    static BoxCollider* Box(const char* name, Vector3 position, bool body = false) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetPosition(position);
        auto* box = o->AddComponent<BoxCollider>();
        if (body)
            o->AddComponent<Rigidbody>()->SetUseGravity(false);
        return box;
    }

    engine::TestWorld world;
};

TEST_F(PhysicsToolsTest, ATimedIgnoreEndsAfterItsDurationAndRemovesOnlyItself) {
    BoxCollider* a = Box("A", {0, 0, 0});
    BoxCollider* b = Box("B", {5, 0, 0});
    auto* ignore = IgnoreCollisionForDuration::StartIgnoreCollisionForDuration(a, b, 0.5f);
    ASSERT_NE(ignore, nullptr);
    // The component sits on the first collider's object, so that object's life decides what
    // happens to the window.
    EXPECT_EQ(&ignore->sceneObject(), &a->sceneObject());
    EXPECT_TRUE(Physics::GetIgnoreCollision(a, b));
    ignore->StartToIgnoreCollision();  // a second start starts no second window

    // Only scaled time counts: 0.4 s is short of the 0.5 s window, the 2 s at scale 0 add nothing,
    // and 0.15 s more makes 0.55 s, past the end.
    world.StepSeconds(0.4);
    EXPECT_TRUE(Physics::GetIgnoreCollision(a, b));
    engine::Time::SetTimeScale(0);
    world.StepSeconds(2);
    EXPECT_TRUE(Physics::GetIgnoreCollision(a, b)) << "a time scale of 0 holds the window";
    engine::Time::SetTimeScale(1);
    world.StepSeconds(0.15);
    EXPECT_FALSE(Physics::GetIgnoreCollision(a, b));
    // The finished window removes its own component and leaves the collider it was attached
    // beside.
    EXPECT_EQ(a->sceneObject().GetComponent<IgnoreCollisionForDuration>(), nullptr);
    EXPECT_NE(a->sceneObject().GetComponent<BoxCollider>(), nullptr);

    // Ends are guarded too: a late end restores nothing a newer ignore set.
    auto* again = IgnoreCollisionForDuration::StartIgnoreCollisionForDuration(a, b, 10);
    again->IgnoreCollisionEnd();
    // The pair flag does not record who set it, so an end that acted twice would clear this newer
    // setting.
    Physics::IgnoreCollision(a, b);
    again->IgnoreCollisionEnd();
    EXPECT_TRUE(Physics::GetIgnoreCollision(a, b));
}

// The window's end cannot run once its object is inactive or gone; the pair
// is restored there and then, as long as both colliders remain.
TEST_F(PhysicsToolsTest, AnIgnoreWhoseObjectGoesAwayBeforeItsEndRestoresThePair) {
    enum class Gone { Deactivated, Destroyed, ColliderDestroyed };
    // Each way of going away is tried on both kinds of ignore: a timed one hosted by Host and an
    // until-exit one on its own trigger object.
    for (Gone gone : {Gone::Deactivated, Gone::Destroyed, Gone::ColliderDestroyed}) {
        SCOPED_TRACE(static_cast<int>(gone));
        engine::TestWorld::NewApplicationRun();
        BoxCollider* a = Box("A", {0, 0, 0});
        BoxCollider* b = Box("B", {5, 0, 0});
        BoxCollider* h = Box("Host", {9, 0, 0});
        SceneObject* host = &h->sceneObject();
        auto* timed = IgnoreCollisionForDuration::StartIgnoreCollisionForDuration(h, b, 5);
        IgnoreCollisionUntillExit* untilExit =
            IgnoreCollisionUntillExit::StartIgnoreCollisionUntilExist(a, b, 5);
        // Held by Ref, because the trigger object is destroyed during the test and is tested for
        // that afterwards.
        engine::Ref<SceneObject> exitObject = &untilExit->sceneObject();
        world.Step();
        if (gone == Gone::Deactivated) {
            host->SetActive(false);
            exitObject->SetActive(false);
        } else if (gone == Gone::Destroyed) {
            // Only the timed component is destroyed here; Host and its collider stay, so the pair
            // can still be queried.
            engine::Destroy(timed);
            engine::Destroy(exitObject.Get());
        } else {
            engine::DestroyImmediate(b);
        }
        // Destroy is deferred, so a step has to pass before its effects can be checked.
        world.Step();
        if (gone == Gone::ColliderDestroyed) {
            // With b destroyed the pair can no longer be queried. Two single steps and these 5 s
            // make 5.04 s, past both 5 s windows, so their ends run without the collider.
            world.StepSeconds(5);  // nothing to restore: both windows just run out
        } else {
            EXPECT_FALSE(Physics::GetIgnoreCollision(h, b));
            EXPECT_FALSE(Physics::GetIgnoreCollision(a, b));
        }
        EXPECT_FALSE(exitObject) << "the exit trigger object goes with its ignore";
        EXPECT_EQ(host->GetComponent<IgnoreCollisionForDuration>(), nullptr);
        if (gone == Gone::Deactivated) {
            // The old window has already been given up. A new ignore on the same pair must outlast
            // the 5 s the old one would have taken, hence the 6 s.
            host->SetActive(true);
            Physics::IgnoreCollision(h, b);
            world.StepSeconds(6);
            EXPECT_TRUE(Physics::GetIgnoreCollision(h, b)) << "no late end of the old window";
        }
    }
}

TEST_F(PhysicsToolsTest, AnIgnoreUntilExitSitsOnTheSpawneeAndEndsWhenTheSpawnerLeaves) {
    BoxCollider* spawnee = Box("Spawnee", {0, 0, 0});
    spawnee->sceneObject().SetLayer(11);
    // Centre, size and layer are set away from their defaults, so the checks below can tell copied
    // values from untouched ones.
    spawnee->SetCenter({0, 0.5f, 0});
    spawnee->SetSize({2, 1, 3});
    spawnee->SetMaterial(engine::Ref<engine::PhysicMaterial>());
    BoxCollider* spawner = Box("Spawner", {0, 0.5f, 0}, /*body=*/true);
    BoxCollider* passer = Box("Passer", {0, 0.5f, 0}, /*body=*/true);
    // Keeps the overlapping passer and spawnee from pushing each other apart, so the passer leaves
    // only when its velocity is set.
    Physics::IgnoreCollision(passer, spawnee);

    auto* ignore = IgnoreCollisionUntillExit::StartIgnoreCollisionUntilExist(spawner, spawnee);
    ASSERT_NE(ignore, nullptr);
    SceneObject& trigger = ignore->sceneObject();
    engine::Ref<SceneObject> triggerRef = &trigger;
    EXPECT_EQ(trigger.name(), "IgnoreCollisionUntilExit_Spawner_Spawnee");
    EXPECT_EQ(trigger.layer(), 11);
    EXPECT_EQ(trigger.transform().parent(), &spawnee->transform());
    // As a child with no offset and a scale of one, the trigger covers exactly the spawnee's shape
    // and follows it when it moves.
    EXPECT_EQ(trigger.transform().localPosition(), Vector3::zero());
    EXPECT_EQ(trigger.transform().localScale(), Vector3::one());
    auto* copy = trigger.GetComponent<BoxCollider>();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isTrigger());
    EXPECT_EQ(copy->center(), spawnee->center());
    EXPECT_EQ(copy->size(), spawnee->size());
    EXPECT_TRUE(Physics::GetIgnoreCollision(spawner, spawnee));
    // No maximum was passed, so time alone never ends this window; only the spawner's exit does.
    EXPECT_FALSE(ignore->useMaxDuration);

    // The passer leaves first: nothing changes.
    passer->attachedRigidbody()->SetVelocity({0, 0, 50});
    world.StepSeconds(0.2);
    EXPECT_TRUE(Physics::GetIgnoreCollision(spawner, spawnee));
    EXPECT_TRUE(triggerRef);
    spawner->attachedRigidbody()->SetVelocity({0, 0, 50});
    world.StepSeconds(0.2);
    EXPECT_FALSE(Physics::GetIgnoreCollision(spawner, spawnee));
    EXPECT_FALSE(triggerRef);
}

TEST_F(PhysicsToolsTest, AnIgnoreUntilExitEndsAfterItsMaximumDurationAtTheLatest) {
    BoxCollider* spawnee = Box("Spawnee", {0, 0, 0});
    BoxCollider* spawner = Box("Spawner", {0, 0, 0}, /*body=*/true);
    auto* ignore =
        IgnoreCollisionUntillExit::StartIgnoreCollisionUntilExist(spawner, spawnee, 0.3f);
    EXPECT_TRUE(ignore->useMaxDuration);
    // The spawner never moves out, so only the 0.3 s maximum can end the window: it still holds
    // after 0.25 s and is over after 0.35 s.
    world.StepSeconds(0.25);
    EXPECT_TRUE(Physics::GetIgnoreCollision(spawner, spawnee));
    world.StepSeconds(0.1);
    EXPECT_FALSE(Physics::GetIgnoreCollision(spawner, spawnee));
    // Ending by time also removes the trigger object that was placed under the spawnee.
    EXPECT_EQ(spawnee->transform().childCount(), 0u);
}

// A box slides into a wall: during the window it passes through, and once
// the window is over, sliding back, it collides again.
TEST_F(PhysicsToolsTest, AnIgnoredPairPassesThroughInTheWindowAndCollidesAfter) {
    BoxCollider* wall = Box("Wall", {0, 0, 3});
    BoxCollider* box = Box("Box", {0, 0, 0}, /*body=*/true);
    Rigidbody* body = box->attachedRigidbody();
    body->SetVelocity({0, 0, 10});
    IgnoreCollisionForDuration::StartIgnoreCollisionForDuration(box, wall, 1);
    // 10 units/s for 0.6 s brings the box to about z = 6, beyond the wall at 3. It is stopped
    // there with the window still open, and the next 0.6 s take the time to 1.2 s, past the 1 s
    // window.
    world.StepSeconds(0.6);
    EXPECT_GT(body->position().z, 4.5f) << "through the wall";
    body->SetVelocity({0, 0, 0});
    world.StepSeconds(0.6);
    EXPECT_FALSE(Physics::GetIgnoreCollision(box, wall));
    body->SetVelocity({0, 0, -10});
    world.StepSeconds(0.6);
    // Two unit boxes touch at 3 + 0.5 + 0.5 = 4, and 3.9 leaves room for slight overlap. Without a
    // collision the 6 units of travel would end near z = 0.
    EXPECT_GT(body->position().z, 3.9f) << "stopped by the wall on the way back";
}

TEST_F(PhysicsToolsTest, DuplicatesCopyTheConcreteTypesOwnFieldsOnly) {
    SceneObject* source = SceneObject::Create("Source");
    auto* box = source->AddComponent<BoxCollider>();
    box->SetCenter({1, 2, 3});
    box->SetSize({4, 5, 6});
    box->SetIsTrigger(true);
    box->SetEnabled(false);
    auto* sphere = source->AddComponent<engine::SphereCollider>();
    sphere->SetRadius(2.5f);

    SceneObject* target = SceneObject::Create("Target");
    target->transform().SetPosition({0, 0, 20});
    BoxCollider* copy = DuplicateComponentExtensionMethods::AddComponent(*target, *box);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->center(), Vector3(1, 2, 3));
    EXPECT_EQ(copy->size(), Vector3(4, 5, 6));
    // The trigger flag and the enabled state are not among BoxCollider's own fields, so the copy
    // keeps its defaults although the source has both changed.
    EXPECT_FALSE(copy->isTrigger());
    EXPECT_TRUE(copy->enabled());
    engine::RaycastHit hit;
    // The copy's near face lies at 20 + 3 + 6 / 2 = 26. The ray starts at z = 30 and ends at 10,
    // so it cannot reach the source's colliders around the origin.
    EXPECT_TRUE(Physics::Raycast({1, 2, 30}, {0, 0, -1}, hit, 20));
    EXPECT_NEAR(hit.point.z, 26, 1e-3f) << "the copy's shape is rebuilt from the copied fields";

    EXPECT_EQ(DuplicateComponentExtensionMethods::AddComponent(*target, *sphere)->radius(), 2.5f);
    // The casts to Component hide the two types from the compiler, so the mismatch is found at run
    // time. It yields null and leaves the target as it was.
    EXPECT_EQ(
        DuplicateComponentExtensionMethods::GetCopyOf(
            static_cast<engine::Component&>(*copy), static_cast<const engine::Component&>(*sphere)),
        nullptr);
    EXPECT_EQ(copy->size(), Vector3(4, 5, 6));
}

TEST_F(PhysicsToolsTest, OverlappingDepenetrationWindowsRestoreTheOriginalCap) {
    Rigidbody* body = Box("Body", {0, 0, 0}, /*body=*/true)->attachedRigidbody();
    body->SetMaxDepenetrationVelocity(3);
    SmoothDepenetration* first = SmoothDepenetration::StartSmoothDepenetration(body, 1, 0.1f);
    EXPECT_FLOAT_EQ(body->maxDepenetrationVelocity(), 0.1f);
    world.StepSeconds(0.5);
    // The second start moves the end from 1.0 s to 1.5 s and replaces the 0.1 cap with 0.2. The
    // cap to restore must stay the 3 from before the first window, not the 0.1 found now.
    SmoothDepenetration* second = SmoothDepenetration::StartSmoothDepenetration(body, 1, 0.2f);
    EXPECT_EQ(first, second) << "one window per body";
    EXPECT_FLOAT_EQ(body->maxDepenetrationVelocity(), 0.2f);
    engine::Time::SetTimeScale(0);
    world.StepSeconds(3);
    engine::Time::SetTimeScale(1);
    // 0.5 + 0.7 = 1.2 s is past the first end but not the second; the 3 s at scale 0 do not count.
    // Another 0.4 s gives 1.6 s and the window is over.
    world.StepSeconds(0.7);
    EXPECT_FLOAT_EQ(body->maxDepenetrationVelocity(), 0.2f) << "extended by the second start";
    world.StepSeconds(0.4);
    EXPECT_FLOAT_EQ(body->maxDepenetrationVelocity(), 3.0f);
    EXPECT_FALSE(first->IsRunning());
    // Unlike a timed ignore, the component stays on the body after its window.
    EXPECT_NE(body->sceneObject().GetComponent<SmoothDepenetration>(), nullptr);

    SmoothDepenetration::StartSmoothDepenetration(body, 1, 0.1f);
    // No step follows, so the cap has to be restored within the deactivation itself.
    body->sceneObject().SetActive(false);
    EXPECT_FLOAT_EQ(body->maxDepenetrationVelocity(), 3.0f) << "restored when deactivated";
}

TEST_F(PhysicsToolsTest, BodySetUpPlacesTheCentreOfMassAndStartsAsleep) {
    Rigidbody* body = nullptr;
    world.Load([&] {
        SceneObject* o = SceneObject::Create("Body");
        o->transform().SetPosition({10, 0, 0});
        // With the body turned and scaled, the marker's world offset of (1, 0, 0) is not its local
        // offset. A position handed over without conversion would miss the check.
        o->transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));
        o->transform().SetLocalScale({2, 2, 2});
        o->AddComponent<BoxCollider>();
        body = o->AddComponent<Rigidbody>();
        SceneObject* marker = SceneObject::Create("Centre", &o->transform());
        marker->transform().SetPosition({11, 0, 0});
        auto* com = o->AddComponent<SetCenterOfMass_Transform>();
        com->rigidbodyComponent = body;
        com->centerOfMassTransform = &marker->transform();
        o->AddComponent<StartAsleep>()->rigidbodyComponent = body;
    });
    EXPECT_NEAR((body->worldCenterOfMass() - Vector3(11, 0, 0)).magnitude(), 0, 1e-4f);
    // No step is called after the load, so the sleep comes from the set-up component and not from
    // the body settling by itself.
    EXPECT_TRUE(body->IsSleeping());
}

}  // namespace
}  // namespace core
