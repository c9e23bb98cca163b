// Contact and trigger reports: what a collision carries on each side, who
// receives it and in what order, triggers under moving bodies, the layer
// matrix, ignored pairs, removed colliders and material swaps on touching
// pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "PhysicsTestSupport.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/base/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/scene/Lifecycle.h"

namespace engine::testing {
namespace {

// Writes every contact callback of its object to a shared log as
// "Receiver.Event(OtherObject)" and keeps a copy of each collision.
class Recorder : public Behaviour {
public:
    // While this is null, Write drops the line, but enters and onStay still work. Listen sets it.
    std::vector<std::string>* log = nullptr;
    // Copies, so a test can check a collision after the step that produced it. Clearing the shared
    // log leaves them in place.
    std::vector<Collision> enters;
    // Optional hook that runs inside the stay callback, which lets a test change the scene in the
    // middle of contact dispatch.
    std::function<void(const Collision&)> onStay;

    void OnCollisionEnter(const Collision& c) override {
        enters.push_back(c);
        Write("CollisionEnter", c.sceneObject->name());
    }
    void OnCollisionStay(const Collision& c) override {
        Write("CollisionStay", c.sceneObject->name());
        // The line is written before the hook runs, because the hook may destroy the object that c
        // names.
        if (onStay)
            onStay(c);
    }
    void OnCollisionExit(const Collision& c) override {
        Write("CollisionExit", c.sceneObject->name());
    }
    // The name logged is that of the object holding the collider. A trigger on a child therefore
    // shows up under the child's name, not under its body's.
    void OnTriggerEnter(Collider& other) override {
        Write("TriggerEnter", other.sceneObject().name());
    }
    void OnTriggerStay(Collider& other) override {
        Write("TriggerStay", other.sceneObject().name());
    }
    void OnTriggerExit(Collider& other) override {
        Write("TriggerExit", other.sceneObject().name());
    }

private:
    void Write(const char* event, const std::string& other) {
        // The receiver's name is read when the event arrives, so an object may be renamed after
        // Listen. A typical line is "Body.CollisionEnter(Ground)".
        if (log)
            log->push_back(sceneObject().name() + "." + event + "(" + other + ")");
    }
};

// Consecutive repeats collapsed: enter, stay, stay, exit reads enter, stay, exit.
std::vector<std::string> Phases(const std::vector<std::string>& log, const std::string& receiver) {
    std::vector<std::string> out;
    for (const std::string& line : log) {
        // rfind from position 0 can match only at the start of the line, which makes it a prefix
        // test. The added dot keeps receiver "Car" from also matching a name such as "Cart".
        if (line.rfind(receiver + ".", 0) != 0)
            continue;
        // The comparison is with the last line kept for this receiver, so lines of other receivers
        // in between do not break a run. Enter, exit, enter would still read as three phases, so a
        // flickering contact is not hidden.
        if (out.empty() || out.back() != line)
            out.push_back(line);
    }
    return out;
}

// Counts lines that contain the fragment, not occurrences within a line. The match may fall
// anywhere: "Exit" covers collision and trigger exits of all receivers, and "(Car)" finds lines
// where Car is the other object but not those it received.
int Count(const std::vector<std::string>& log, const std::string& fragment) {
    int n = 0;
    for (const std::string& line : log)
        n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

// Fixture whose recorders all write to one log, so the order of callbacks across different objects
// can be compared as well as their number.
class ContactTest : public PhysicsTest {
protected:
    std::vector<std::string> log;

    // The layer matrix test replaces the current project settings. Restoring the defaults in the
    // destructor also covers a test that stopped at a failed ASSERT.
    ~ContactTest() override { ProjectSettings::SetCurrent(ProjectSettings()); }

    // Each call adds another Recorder. Calling it twice for one object would log each of that
    // object's events twice.
    Recorder* Listen(SceneObject& o) {
        Recorder* r = o.AddComponent<Recorder>();
        r->log = &log;
        return r;
    }
    Recorder* Listen(Component& c) { return Listen(c.sceneObject()); }
};

// The expected relative velocity is the other side's velocity minus the receiver's own, taken
// before the hit changes either. With the mover at 5 along z and the target at rest, the mover
// sees 0 - 5 = -5 and the target sees 5 - 0 = 5. Normals point towards the receiver, so the two
// sides have opposite signs.
TEST_F(ContactTest, EachSideSeesTheOthersStartOfStepVelocityAndNormalsIntoItself) {
    struct Side {
        const char* name;
        Vector3 relativeVelocity;
        Vector3 normal;
    };
    struct Case {
        const char* name;
        bool staticTarget;
        Vector3 moverAt, moverVelocity;
        Side mover, target;
    };
    // Both cases start with a gap of 1 between faces. At 5 units per second it closes in 0.2 s,
    // about 10 steps of 0.02 s, and at 4 units per second in 0.25 s, about 13 steps, so 20 steps
    // include the hit.
    const Case cases[] = {
        {"a moving box hits a resting box",
         false,
         {0, 0, -2},
         {0, 0, 5},
         {"Mover", {0, 0, -5}, {0, 0, -1}},
         {"Target", {0, 0, 5}, {0, 0, 1}}},
        {"a box falls on static ground",
         true,
         {0, 1.5f, 0},
         {0, -4, 0},
         {"Mover", {0, 4, 0}, {0, 1, 0}},
         {"Ground", {0, -4, 0}, {0, -1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        log.clear();
        Collider* target = c.staticTarget
                               ? static_cast<Collider*>(MakeGround({0, -0.5f, 0}, {10, 1, 10}))
                               : MakeBox({0, 0, 0}, Vector3::one(), 1, false, "Target")
                                     ->GetComponent<BoxCollider>();
        Rigidbody* mover = MakeBox(c.moverAt, Vector3::one(), 1, false, "Mover");
        mover->SetVelocity(c.moverVelocity);
        Recorder* moverLog = Listen(*mover);
        Recorder* targetLog = Listen(*target);
        world.Step(20);
        // Exactly one enter per side is required before enters[0] is read below.
        ASSERT_EQ(moverLog->enters.size(), 1u);
        ASSERT_EQ(targetLog->enters.size(), 1u);
        // Runs the same checks from both ends. The third element is the receiver's own collider,
        // from which the loop works out which collider and body the other side should be.
        for (auto [recorder, side, self] :
             {std::tuple{moverLog, c.mover, mover->GetComponent<Collider>()},
              std::tuple{targetLog, c.target, target}}) {
            SCOPED_TRACE(side.name);
            const Collision& hit = recorder->enters[0];
            EXPECT_TRUE(Close(hit.relativeVelocity, side.relativeVelocity, 0, 1e-4f));
            ASSERT_GT(hit.contactCount(), 0);
            EXPECT_EQ(hit.collider, self == target ? mover->GetComponent<Collider>() : target);
            // For the target side the expected value is whatever attachedRigidbody returns, so the
            // static ground needs no branch of its own.
            EXPECT_EQ(hit.rigidbody, self == target ? mover : target->attachedRigidbody());
            for (int i = 0; i < hit.contactCount(); ++i) {
                const ContactPoint& p = hit.GetContact(i);
                EXPECT_TRUE(Close(p.normal, side.normal, 0, 1e-3f));
                EXPECT_LE(p.separation, 0.001f);
                EXPECT_EQ(p.thisCollider, self);
                EXPECT_EQ(p.otherCollider, hit.collider);
            }
        }
    }
}

// A component sees each event once: on the object that is both collider and
// body, and on a body's object and its collider child alike.
TEST_F(ContactTest, EveryReceiverGetsOneEnter) {
    for (bool childCollider : {false, true}) {
        SCOPED_TRACE(childCollider ? "collider on a child" : "collider on the body's object");
        TestWorld::NewApplicationRun();
        log.clear();
        MakeGround({0, -0.5f, 0}, {10, 1, 10});
        SceneObject* body = SceneObject::Create("Body");
        body->transform().SetPosition({0, 1, 0});
        // Without a child, part and body are the same object, and the collider and the Rigidbody
        // sit side by side.
        SceneObject* part = body;
        if (childCollider)
            part = SceneObject::Create("Part", &body->transform());
        part->AddComponent<BoxCollider>();
        Rigidbody* rb = body->AddComponent<Rigidbody>();
        rb->SetVelocity({0, -2, 0});
        Listen(*body);
        // Skipped when part is the body itself, since a second Recorder there would double the
        // count and fail the test.
        if (childCollider)
            Listen(*part);
        // The gap of 0.5 closes within 0.25 s at 2 units per second, about 13 steps. The remaining
        // steps have the box at rest, where a false exit would show.
        world.Step(40);
        EXPECT_EQ(Count(log, "Body.CollisionEnter(Ground)"), 1);
        EXPECT_EQ(Count(log, "Part.CollisionEnter(Ground)"), childCollider ? 1 : 0);
        EXPECT_EQ(Count(log, "Exit"), 0) << "a resting box keeps touching";
    }
}

// Two grounds and two boxes, made in that order; the box over the second
// ground is dropped from lower down in the second case, so its pair begins
// first and stays first although its ground was made later.
TEST_F(ContactTest, PairsReportInTheOrderTheyBeganThenByCreation) {
    struct Case {
        const char* name;
        // B1 stands over G2 and B2 over G1, so the order in which the boxes were made is the
        // reverse of the order of their grounds.
        float firstBoxGap, secondBoxGap;
        std::vector<std::string> expected;  // the step after both landed
    };
    // With equal gaps the pairs begin together and G1's pair comes first because G1 is older than
    // G2, although B2 is younger than B1. Within a pair the older object, here the ground, is
    // called first. With gaps of 0.1 and 0.6 the falls take about 0.14 s and 0.35 s, so G2's pair
    // begins some ten steps earlier, and both have landed within 25 steps.
    const Case cases[] = {
        {"landing together",
         0.3f,
         0.3f,
         {"G1.CollisionStay(B2)", "B2.CollisionStay(G1)", "G2.CollisionStay(B1)",
          "B1.CollisionStay(G2)"}},
        {"the later ground's pair first",
         0.1f,
         0.6f,
         {"G2.CollisionStay(B1)", "B1.CollisionStay(G2)", "G1.CollisionStay(B2)",
          "B2.CollisionStay(G1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> first;
        for (int run = 0; run < 3; ++run) {
            TestWorld::NewApplicationRun();
            log.clear();
            // Different amounts of other objects move everything in memory.
            for (int i = 0; i < run * 7; ++i)
                MakeGround({100.0f + 3 * i, 0, 0}, Vector3::one());
            // Renaming after Listen is fine because Recorder looks the name up for each event.
            Listen(*MakeGround({0, -0.5f, 0}, {4, 1, 4}))->sceneObject().SetName("G1");
            Listen(*MakeGround({10, -0.5f, 0}, {4, 1, 4}))->sceneObject().SetName("G2");
            Listen(*MakeBox({10, 0.5f + c.firstBoxGap, 0}, Vector3::one(), 1, true, "B1"));
            Listen(*MakeBox({0, 0.5f + c.secondBoxGap, 0}, Vector3::one(), 1, true, "B2"));
            world.Step(25);
            // Drops the landing phase, so the log holds just the single step that follows, with
            // one stay for each side of each pair.
            log.clear();
            world.Step();
            if (run == 0)
                first = log;
            EXPECT_EQ(log, c.expected);
            EXPECT_EQ(log, first) << "the same on every run";
        }
    }
}

// The body's child trigger overlaps the body's own box and sweeps past a
// post: only the post is reported, the body is neither slowed nor heavier.
TEST_F(ContactTest, AChildTriggerOfAMovingBodyReportsEnterStayExit) {
    enum class Drive { Dynamic, Kinematic };
    struct Case {
        const char* name;
        Drive drive;
        bool postIsTrigger;
    };
    const Case cases[] = {
        {"dynamic body", Drive::Dynamic, false},
        {"kinematic body", Drive::Kinematic, false},
        {"against a static trigger", Drive::Dynamic, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        log.clear();
        // The post covers z from 0.7 to 1.7. The car's own box reaches z = 0.5 and misses it by
        // 0.2, while the sensor reaches z = 1 and overlaps it by 0.3. Moving the post closer would
        // turn this into a real collision.
        BoxCollider* post = MakeGround({3, 0, 1.2f}, Vector3::one());
        post->sceneObject().SetName("Post");
        post->SetIsTrigger(c.postIsTrigger);
        Rigidbody* car = MakeBox({-3, 0, 0}, Vector3::one(), 2.0f, false, "Car");
        SceneObject* sensor = SceneObject::Create("Sensor", &car->transform());
        auto* trigger = sensor->AddComponent<BoxCollider>();
        trigger->SetSize({2, 2, 2});
        trigger->SetIsTrigger(true);
        // The Probe is added in all cases, but its hook is set just for the kinematic one.
        Probe* driver = car->sceneObject().AddComponent<Probe>();
        if (c.drive == Drive::Kinematic) {
            car->SetIsKinematic(true);
            driver->onFixedUpdate = [&] {
                // 0.1 per fixed step of 0.02 s is 5 units per second, the same speed as the
                // dynamic car, so one end position check serves both.
                car->MovePosition(car->position() + Vector3{0.1f, 0, 0});
            };
        } else {
            car->SetVelocity({5, 0, 0});
        }
        // The car listens too, because trigger events of a child collider are also expected on the
        // object of its body.
        Listen(*car);
        Listen(*sensor);
        Listen(*post);
        world.Step(120);

        for (const char* receiver : {"Sensor", "Car"}) {
            EXPECT_EQ(Phases(log, receiver),
                      (std::vector<std::string>{std::string(receiver) + ".TriggerEnter(Post)",
                                                std::string(receiver) + ".TriggerStay(Post)",
                                                std::string(receiver) + ".TriggerExit(Post)"}));
        }
        // The post is told about the sensor's collider, not about the car that carries it.
        EXPECT_EQ(Phases(log, "Post"),
                  (std::vector<std::string>{"Post.TriggerEnter(Sensor)", "Post.TriggerStay(Sensor)",
                                            "Post.TriggerExit(Sensor)"}));
        EXPECT_EQ(Count(log, "(Car)"), 0) << "the trigger never reports its own body";
        EXPECT_EQ(Count(log, "Collision"), 0);
        // 120 steps of 0.1 from x = -3 end near 9. The sensor leaves the post at x = 4.5, so the
        // exit lies well inside the run.
        EXPECT_GT(car->position().x, 8.5f);
        if (c.drive == Drive::Dynamic) {
            EXPECT_TRUE(Close(car->velocity(), {5, 0, 0}, 1e-5f)) << "no contact response";
            // A solid unit cube of mass 2 has an inertia of 2 / 12 * (1 + 1) = 2 / 6 about each
            // axis. If the larger trigger counted towards the mass properties, this would differ.
            EXPECT_TRUE(Close(car->inertiaTensor(), Vector3::one() * (2.0f / 6), 1e-4f))
                << "no mass";
        }
    }
}

TEST_F(ContactTest, ATriggerOnALayerTheMatrixExcludesNeverFires) {
    enum class Exclude { No, InProjectSettings, AtRunTime };
    for (Exclude exclude : {Exclude::No, Exclude::InProjectSettings, Exclude::AtRunTime}) {
        SCOPED_TRACE(static_cast<int>(exclude));
        // Starts from default settings in each round, so the exclusion made in one round does not
        // carry over into the next.
        ProjectSettings settings;
        if (exclude == Exclude::InProjectSettings)
            settings.SetLayersCollide(8, 9, false);
        // The settings are put in place before the new run begins, while the run-time exclusion
        // below is made once it has begun.
        ProjectSettings::SetCurrent(settings);
        TestWorld::NewApplicationRun();
        log.clear();
        if (exclude == Exclude::AtRunTime)
            Physics::IgnoreLayerCollision(9, 8);
        // The run-time call names the layers as 9, 8 and this query as 8, 9, so it also checks
        // that the order of a pair does not matter.
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(8, 9), exclude != Exclude::No);
        BoxCollider* post = MakeGround({3, 0, 0}, Vector3::one());
        post->sceneObject().SetLayer(9);
        SceneObject* sensor = SceneObject::Create("Sensor");
        sensor->SetLayer(8);
        sensor->transform().SetPosition({-3, 0, 0});
        sensor->AddComponent<SphereCollider>()->SetIsTrigger(true);
        Rigidbody* rb = sensor->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetVelocity({5, 0, 0});
        Listen(*sensor);
        world.Step(80);
        EXPECT_EQ(Count(log, "TriggerEnter"), exclude == Exclude::No ? 1 : 0);
        // Shows that the sensor really went past the post, which ends at x = 3.5. Without this, a
        // sensor that never arrived would pass as a trigger that stayed silent.
        EXPECT_GT(rb->position().x, 4.0f);
    }
}

TEST_F(ContactTest, BadLayersAndMissingCollidersAreSkippedWithAWarning) {
    // Must exist before the calls below, whose warnings it counts.
    LogCapture capture;
    Physics::IgnoreLayerCollision(40, 8);
    Physics::IgnoreLayerCollision(-1, 0);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "layers 0 to 31"), 2u);
    // 40 cut down to five bits is 8, so an index that was masked instead of rejected would have
    // switched off the pair 8, 8.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 8)) << "40 is not read as 8";
    // In the same way -1 masked to five bits is 31, which would have hit the pair 31, 0.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(31, 0));
    Collider* ground = MakeGround({0, 0, 0}, Vector3::one());
    Physics::IgnoreCollision(ground, nullptr);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "IgnoreCollision needs two colliders"));
    // Asking about a missing collider gives false, matching the request that was skipped above.
    EXPECT_FALSE(Physics::GetIgnoreCollision(ground, nullptr));
}

// A box resting on the ground stops being able to touch it: its points go
// at once (it falls freely in the next step), one exit follows that step,
// and undoing the change makes it touch again.
TEST_F(ContactTest, APairThatCanNoLongerTouchExitsOnceAndKeepsNoStaleContact) {
    struct Case {
        const char* name;
        std::function<void(Rigidbody&, Collider& ground)> stop;
        std::function<void(Rigidbody&, Collider& ground)> restore;  // null: not undone
        // False for the removed body: the Rigidbody is gone by then, so its velocity must not be
        // read.
        bool falls;
    };
    const Case cases[] = {
        {"IgnoreCollision",
         [](Rigidbody& box, Collider& ground) {
             Physics::IgnoreCollision(box.GetComponent<Collider>(), &ground);
         },
         [](Rigidbody& box, Collider& ground) {
             Physics::IgnoreCollision(box.GetComponent<Collider>(), &ground, false);
         },
         true},
        {"IgnoreLayerCollision", [](Rigidbody&, Collider&) { Physics::IgnoreLayerCollision(8, 0); },
         [](Rigidbody&, Collider&) { Physics::IgnoreLayerCollision(8, 0, false); }, true},
        {"a layer change", [](Rigidbody& box, Collider&) { box.sceneObject().SetLayer(9); },
         [](Rigidbody& box, Collider&) { box.sceneObject().SetLayer(8); }, true},
        {"the body removed", [](Rigidbody& box, Collider&) { DestroyImmediate(&box); }, nullptr,
         false},
    };
    for (const Case& c : cases) {
        for (bool compound : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (compound ? ", a body of two parts" : ""));
            TestWorld::NewApplicationRun();
            log.clear();
            // Excluded from the start, so that moving the box from layer 8 to layer 9 is by itself
            // enough to part it from the ground on layer 0.
            Physics::IgnoreLayerCollision(9, 0);
            BoxCollider* ground = MakeGround({0, -0.5f, 0}, {10, 1, 10});
            Rigidbody* box = MakeBox({0, 0.5f, 0}, Vector3::one(), 1, /*gravity=*/true, "Box");
            box->sceneObject().SetLayer(8);
            // Taken now because one case destroys the Rigidbody. The object and its collider
            // outlive it.
            SceneObject& boxObject = box->sceneObject();
            if (compound) {
                // The mast hangs 3 above the box's centre and never reaches the ground. It gives
                // the body a second part, and the exit must still name the part that was touching.
                SceneObject* mast = SceneObject::Create("Mast", &box->transform());
                mast->SetLayer(8);
                mast->transform().SetLocalPosition({0, 3, 0});
                mast->AddComponent<BoxCollider>()->SetSize(Vector3::one() * 0.5f);
            }
            Listen(*ground);
            Listen(boxObject);
            world.Step(10);
            // One enter for each side. If the box were not resting here, the exits below would
            // prove nothing.
            ASSERT_EQ(Count(log, "CollisionEnter"), 2);
            log.clear();

            c.stop(*box, *ground);
            world.Step();
            EXPECT_EQ(log, (std::vector<std::string>{"Ground.CollisionExit(Box)",
                                                     "Box.CollisionExit(Ground)"}));
            if (c.falls) {
                // One step of free fall gives 9.81 * 0.02 = 0.196, so the limit of 0.19 leaves
                // almost no room for a leftover contact that brakes the box.
                EXPECT_LT(box->velocity().y, -0.19f) << "no stale contact holds it";
            }
            world.Step(2);
            // The log was not cleared after the exits, so its size stays 2 unless a late stay or a
            // second exit arrives.
            EXPECT_EQ(log.size(), 2u) << "nothing more while apart";

            if (c.restore) {
                log.clear();
                c.restore(*box, *ground);
                // After three steps of falling the box has sunk about 0.024 into the ground. The
                // two overlap, and one step is enough for a new enter.
                world.Step();
                EXPECT_EQ(log, (std::vector<std::string>{"Ground.CollisionEnter(Box)",
                                                         "Box.CollisionEnter(Ground)"}));
            }
        }
    }
}

// A kinematic platform of a triangle-mesh deck and a box rail: a box landing
// on the deck's second triangle touches the deck, not the compound's second
// child.
TEST_F(ContactTest, ContactsNameTheCompoundPartTheyTouch) {
    Rigidbody* platform = MakeBox({0, 0, 0}, Vector3::one(), 1, false, "Platform");
    // Takes away the box that MakeBox put on the body, so the compound consists of just the deck
    // and the rail.
    DestroyImmediate(platform->GetComponent<BoxCollider>());
    platform->SetIsKinematic(true);
    SceneObject* deck = SceneObject::Create("Deck", &platform->transform());
    // The deck's two triangles meet along the diagonal x = z. The box at x = 3, z = -3 lies in the
    // second one, index 1, which is also the index of the rail among the children. Taking a
    // triangle index for a child index would therefore name the rail.
    deck->AddComponent<MeshCollider>()->SetSharedMesh(
        {{{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3}});
    SceneObject* rail = SceneObject::Create("Rail", &platform->transform());
    // Far beyond the deck's edge at z = 5, so the box cannot touch it, and any mention of "Rail"
    // comes from a wrong lookup.
    rail->transform().SetLocalPosition({0, 0.5f, 20});
    rail->AddComponent<BoxCollider>();
    Rigidbody* box = MakeBox({3, 1, -3}, Vector3::one(), 1, /*gravity=*/true, "Box");
    Recorder* boxLog = Listen(*box);
    Listen(*deck);
    Listen(*platform);
    world.Step(30);
    ASSERT_EQ(boxLog->enters.size(), 1u);
    EXPECT_EQ(boxLog->enters[0].collider, deck->GetComponent<MeshCollider>());
    // The collider names the part, while the rigidbody names the platform that owns it.
    EXPECT_EQ(boxLog->enters[0].rigidbody, platform);
    EXPECT_EQ(Count(log, "Deck.CollisionEnter(Box)"), 1);
    EXPECT_EQ(Count(log, "Platform.CollisionEnter(Box)"), 1) << "the deck's body's object";
    EXPECT_EQ(Count(log, "Rail"), 0);
}

TEST_F(ContactTest, AColliderRemovedWhileTouchingSendsNoExit) {
    struct Case {
        const char* name;
        std::function<void(SceneObject& box)> remove;
        bool inCallback;
    };
    const Case cases[] = {
        {"Destroy", [](SceneObject& box) { Destroy(box.GetComponent<BoxCollider>()); }, false},
        {"deactivated", [](SceneObject& box) { box.SetActive(false); }, false},
        {"DestroyImmediate in the other side's callback",
         [](SceneObject& box) { DestroyImmediate(&box); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        log.clear();
        // Made before the box so that the ground's callback comes first in the pair. The
        // in-callback case relies on this: the box is gone before its own side is due.
        Recorder* ground = Listen(*MakeGround({0, -0.5f, 0}, {10, 1, 10}));
        Rigidbody* box = MakeBox({0, 0.5f, 0}, Vector3::one(), 1, /*gravity=*/true, "Box");
        SceneObject* boxObject = &box->sceneObject();
        Listen(*boxObject);
        world.Step(5);
        if (c.inCallback) {
            bool removed = false;
            // The lambda holds its own copy of removed, and mutable lets that copy persist between
            // calls. The removal then happens once, and boxObject is not touched again after it
            // has been destroyed.
            ground->onStay = [&c, boxObject, removed](const Collision&) mutable {
                if (!removed)
                    c.remove(*boxObject);
                removed = true;
            };
        } else {
            c.remove(*boxObject);
        }
        world.Step(5);
        EXPECT_EQ(Count(log, "Exit"), 0);
        if (c.inCallback) {
            // The ground's stay is the last line for good: neither the box's half of that step nor
            // the four steps that follow add anything.
            EXPECT_EQ(log.back(), "Ground.CollisionStay(Box)") << "the box's side is skipped";
        }
    }
}

// A box at rest on a triangle-mesh slope keeps its contact points from step
// to step; a frictionless material swapped in lets it slide in the very next
// step (an old point keeping the old friction would hold it).
TEST_F(ContactTest, AMaterialSwapChangesTheFrictionOfAPersistingContact) {
    constexpr float kSlope = 20.0f;
    // Declared outside the loop so that it outlives the steps in which the box's collider uses it.
    PhysicMaterial slick("Slick");
    slick.dynamicFriction = 0;
    // With Minimum, the zero of this material wins whatever friction the slope has.
    slick.frictionCombine = PhysicMaterialCombine::Minimum;
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "kept");
        TestWorld::NewApplicationRun();
        Quaternion tilt = Quaternion::AngleAxis(kSlope, Vector3::forward());
        SceneObject* slope = SceneObject::Create("Slope");
        slope->transform().SetRotation(tilt);
        slope->AddComponent<MeshCollider>()->SetSharedMesh(
            {{{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3}});
        // Offset by half the box's height along the slope's normal and given the same tilt below,
        // so its bottom face starts flush with the surface and the box does not drop or tip.
        Rigidbody* box = MakeBox(tilt * Vector3{0, 0.5f, 0}, Vector3::one(), 1, /*gravity=*/true);
        box->transform().SetRotation(tilt);
        world.Step(40);
        // The box must be at rest first, otherwise the speed measured after the swap would include
        // an earlier slide.
        ASSERT_LT(box->velocity().magnitude(), 0.01f) << "held by friction";
        if (swap)
            box->GetComponent<BoxCollider>()->SetMaterial(&slick);
        world.Step();
        // Without friction, one step gains 9.81 * sin(20°) * 0.02, about 0.067. The tolerance is
        // about 0.02, so a box that is still held, near 0, fails the swapped case.
        float expected = swap ? 9.81f * std::sin(kSlope * Mathf::Deg2Rad) * kDt : 0.0f;
        EXPECT_NEAR(box->velocity().magnitude(), expected, 0.1f * 9.81f * kDt);
    }
}

}  // namespace
}  // namespace engine::testing
