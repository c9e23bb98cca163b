// References, the transform hierarchy, look-ups, the type registry and the
// field-wise copy of Instantiate.
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "Recorder.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneManager.h"

namespace engine::testing {
namespace {

// Has a plain value, single references and a list of references, so one Instantiate covers each
// way a field is copied.
class Target : public Behaviour {
public:
    int hits = 0;
    float speed = 1.5f;
    int runtimeOnly = 0;  // not a field: a copy starts at the default
    Ref<SceneObject> other;
    Ref<Target> peer;
    std::vector<Ref<Transform>> points;

    template <class V>
    void Fields(V& v) {
        // The base lists its own fields; without this call they would not be visited for a Target.
        Behaviour::Fields(v);
        // Each field is handed over by name and by reference, so one list serves a visitor that
        // reads and one that writes.
        v("hits", hits);
        v("speed", speed);
        v("other", other);
        v("peer", peer);
        v("points", points);
    }
};

// Dereferences a reference that reads null, in its Update.
class NullUser : public Behaviour {
public:
    // Never set by a test, so the first Update dereferences null.
    Ref<Transform> target;

    void Update() override { target->SetLocalPosition({1, 2, 3}); }
};

// Makes an object by code in its Awake (as a persistent manager does) and,
// once, runs a load of its own from there.
class AwakeMaker : public Behaviour {
public:
    // Awake clears it before it starts the inner load, so setting it once gives exactly one load
    // from Awake.
    static inline bool loadFromAwake = false;

protected:
    void Awake() override;
};

}  // namespace
}  // namespace engine::testing

// Written outside the namespaces with the full name. The types sit in an unnamed namespace, whose
// members can still be named through engine::testing within this file.
ENGINE_REGISTER_COMPONENT(engine::testing::Target, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(engine::testing::AwakeMaker, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(engine::testing::NullUser, engine::Behaviour);

namespace engine::testing {
namespace {

class SceneObjectTest : public ::testing::Test {
protected:
    TestWorld world;
};

bool Near(Vector3 a, Vector3 b) {
    // Compares the length of the difference, not each component. A NaN anywhere makes the
    // comparison false, so a broken result cannot pass.
    return (a - b).magnitude() < 1e-4f;
}

TEST_F(SceneObjectTest, RefsReadNullAfterRemovalAndNeverMatchAReusedSlot) {
    SceneObject* a = SceneObject::Create("A");
    Ref<SceneObject> ra = a;
    Ref<Transform> rt = &a->transform();
    // Kept as a bare id, to show further down that the old id finds nothing even after a new
    // object has been made.
    ObjectId old = ra.id();
    DestroyImmediate(a);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rt);
    world.Step();  // storage released
    // Made once the storage is released, so it may get the slot A had; the old reference must
    // still read null and differ from the new one.
    SceneObject* b = SceneObject::Create("B");
    Ref<SceneObject> rb = b;
    EXPECT_FALSE(ra);
    EXPECT_NE(ra, rb);
    EXPECT_EQ(Ref<SceneObject>::FromId(old), nullptr);
    // The dead reference stays a key of its own and the doubled rb counts once, which makes 2
    // entries out of 3.
    std::unordered_set<Ref<SceneObject>> set{ra, rb, rb};
    EXPECT_EQ(set.size(), 2u);
}

TEST_F(SceneObjectTest, RefCastsAreCheckedAgainstTheTargetType) {
    SceneObject* o = SceneObject::Create("O");
    Target* t = o->AddComponent<Target>();
    // Going to a base type needs no cast; going back goes through Cast, which gives null when the
    // object is of another type.
    Ref<Component> asComponent = t;
    EXPECT_EQ(Ref<Target>::Cast(asComponent).Get(), t);
    EXPECT_FALSE(Ref<Transform>::Cast(asComponent));
    Ref<Behaviour> asBehaviour = Ref<Target>(t);
    EXPECT_EQ(asBehaviour.Get(), t);
}

TEST_F(SceneObjectTest, TransformsComposeAndReparentKeepingWorldOrLocalPose) {
    SceneObject* parent = SceneObject::Create("Parent");
    // Worked through: the child's (0,0,1) is scaled to (0,0,2), turned to (2,0,0) and moved by 10
    // to (12,0,0). InverseTransformPoint undoes these steps in reverse order.
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    parent->transform().SetLocalScale({2, 2, 2});
    SceneObject* child = SceneObject::Create("Child", &parent->transform());
    child->transform().SetLocalPosition({0, 0, 1});
    Transform& c = child->transform();
    // Left-handed: a quarter turn about up takes forward to right.
    EXPECT_TRUE(Near(c.position(), {12, 0, 0}));
    EXPECT_TRUE(Near(c.forward(), {1, 0, 0}));
    EXPECT_TRUE(Near(c.lossyScale(), {2, 2, 2}));
    EXPECT_TRUE(Near(parent->transform().InverseTransformPoint(c.position()), {0, 0, 1}));
    // A vector takes the scale and the turn, so its length becomes 2; a direction takes only the
    // turn and keeps length 1.
    EXPECT_TRUE(Near(c.TransformVector({1, 0, 0}), {0, 0, -2}));
    EXPECT_TRUE(Near(c.TransformDirection({1, 0, 0}), {0, 0, -1}));

    // Without a parent the local pose is the world pose, so the inherited scale of 2 has to move
    // into the local scale.
    c.SetParent(nullptr);
    EXPECT_TRUE(Near(c.position(), {12, 0, 0}));
    EXPECT_TRUE(Near(c.localScale(), {2, 2, 2}));
    // Here the local numbers stay and the world pose changes: (12,0,0) scaled is (24,0,0), turned
    // is (0,0,-24), and moved gives (10,0,-24).
    c.SetParent(&parent->transform(), /*worldPositionStays=*/false);
    EXPECT_TRUE(Near(c.localPosition(), {12, 0, 0}));
    EXPECT_TRUE(Near(c.position(), {10, 0, -24}));
}

TEST_F(SceneObjectTest, SettingUpTurnsWorldUpOntoTheDirection) {
    Transform& t = SceneObject::Create("Arrow")->transform();
    // The length of the argument does not matter; the resulting up vector has length 1.
    t.SetUp({3, 0, 0});
    EXPECT_TRUE(Near(t.up(), {1, 0, 0}));
    // Straight against world up, many turn axes are equally good, and the cross product that would
    // normally give one is zero.
    t.SetUp({0, -2, 0});
    EXPECT_TRUE(Near(t.up(), {0, -1, 0}));
    t.SetUp({1, 1, 0});
    Quaternion kept = t.rotation();
    // Neither a zero vector nor one with a NaN names a direction. Both calls must leave the
    // rotation exactly as it was, so it is compared without a tolerance.
    t.SetUp({0, 0, 0});
    t.SetUp({std::nanf(""), 1, 0});
    EXPECT_EQ(t.rotation(), kept);
    EXPECT_TRUE(Near(t.up(), Vector3(1, 1, 0).normalized()));
}

TEST_F(SceneObjectTest, SiblingOrderAndLookUps) {
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* a = SceneObject::Create("A", &root->transform());
    SceneObject* b = SceneObject::Create("B", &root->transform());
    SceneObject* deep = SceneObject::Create("Deep", &b->transform());
    Target* inDeep = deep->AddComponent<Target>();
    Target* inA = a->AddComponent<Target>();
    EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
    // Moves B in front of A, which changes what the pre-order look-ups below find first.
    b->transform().SetAsFirstSibling();
    EXPECT_EQ(&root->transform().GetChild(0), &b->transform());
    // The path starts below the object asked, so "Root" is not part of it, while Path() further
    // down does include the root.
    EXPECT_EQ(root->transform().Find("B/Deep"), &deep->transform());
    EXPECT_EQ(root->GetComponentInChildren<Target>(), inDeep);  // pre-order, B first now
    // Look-ups skip inactive objects unless asked for them with true, so the Target on A drops out
    // of the plain counts.
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentsInChildren<Target>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Target>(true).size(), 2u);
    // The search upwards begins with the object itself, so Deep finds its own transform.
    EXPECT_EQ(deep->GetComponentInParent<Transform>(), &deep->transform());
    EXPECT_EQ(FindObjectOfType<Target>(), inDeep);
    EXPECT_EQ(FindObjectsOfType<Target>(true).size(), 2u);
    EXPECT_EQ(deep->Path(), "Root/B/Deep");
    (void)inA;
}

TEST_F(SceneObjectTest, FindObjectByNameTakesActiveObjectsOfBothScenes) {
    SceneObject* hidden = SceneObject::Create("Target");
    // Created first and of the same name, so a search that ignored the active flag would return
    // this one.
    hidden->SetActive(false);
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* nested = SceneObject::Create("Target", &root->transform());
    EXPECT_EQ(FindObjectByName("Target"), nested);
    nested->SetActive(false);
    EXPECT_EQ(FindObjectByName("Target"), nullptr);
    SceneObject* kept = SceneObject::Create("Target");
    // Moves the object to the persistent scene, so that finding it shows that this scene is
    // searched too.
    DontDestroyOnLoad(kept);
    EXPECT_EQ(FindObjectByName("Target"), kept);
    EXPECT_EQ(FindObjectByName("Nobody"), nullptr);
}

TEST_F(SceneObjectTest, AddComponentByNameUsesTheRegistry) {
    SceneObject* o = SceneObject::Create("O");
    // A type is found by its full name and also by the last part alone.
    EXPECT_NE(dynamic_cast<Target*>(o->AddComponent("engine::testing::Target")), nullptr);
    EXPECT_NE(dynamic_cast<Target*>(o->AddComponent("Target")), nullptr);
    LogCapture log;
    EXPECT_EQ(o->AddComponent("NoSuchType"), nullptr);
    EXPECT_EQ(o->AddComponent("engine::Transform"), nullptr);
    // One error for the unknown name and one for the transform, which cannot be added by name;
    // both calls return null.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    const TypeInfo& info = TypeRegistry::Get<Target>();
    EXPECT_EQ(info.base(), &TypeRegistry::Get<Behaviour>());
    EXPECT_FALSE(info.overrides(kHookUpdate));
    // The template argument is the execution order. Recorder overrides Update and Target does not,
    // so both answers of overrides() are seen.
    EXPECT_TRUE(TypeRegistry::Get<Recorder<-1000>>().overrides(kHookUpdate));
    EXPECT_EQ(TypeRegistry::Get<Recorder<-1000>>().executionOrder(), -1000);
}

TEST_F(SceneObjectTest, InstantiateCopiesFieldsAndPointsInternalReferencesIntoTheCopy) {
    SceneObject* outside = SceneObject::Create("Outside");
    SceneObject* car = SceneObject::Create("Car");
    SceneObject* wheel = SceneObject::Create("Wheel", &car->transform());
    wheel->transform().SetLocalPosition({1, 0, 2});
    Target* hub = car->AddComponent<Target>();
    Target* wheelPart = wheel->AddComponent<Target>();
    // Disabled, so that the copy has a state other than the default to take over.
    wheelPart->SetEnabled(false);
    hub->hits = 7;
    hub->runtimeOnly = 99;
    hub->other = outside;
    hub->peer = wheelPart;
    // One entry points into the copied tree and one out of it: the first must lead to the copy's
    // wheel, the second still to the original Outside.
    hub->points = {&wheel->transform(), &outside->transform()};

    SceneObject* copy = Instantiate(*car);
    Target* copyHub = copy->GetComponent<Target>();
    Target* copyWheel = copy->transform().GetChild(0).sceneObject().GetComponent<Target>();
    ASSERT_NE(copyHub, nullptr);
    ASSERT_NE(copyWheel, nullptr);
    EXPECT_EQ(copyHub->hits, 7);
    EXPECT_EQ(copyHub->runtimeOnly, 0);
    // Outside is not below Car, so there is no copy of it to point to.
    EXPECT_EQ(copyHub->other.Get(), outside);
    EXPECT_EQ(copyHub->peer.Get(), copyWheel);
    ASSERT_EQ(copyHub->points.size(), 2u);
    EXPECT_EQ(copyHub->points[0].Get(), &copyWheel->transform());
    EXPECT_EQ(copyHub->points[1].Get(), &outside->transform());
    EXPECT_FALSE(copyWheel->enabled());
    EXPECT_TRUE(Near(copyWheel->transform().localPosition(), {1, 0, 2}));
}

TEST_F(SceneObjectTest, LoadChecksSeeTheCreatedObjectsInCreationOrderBeforeTheyGoLive) {
    // Static because the check is added for good and is called by later loads too, when this
    // test's locals are gone.
    static std::vector<std::string> seen;
    static bool anyAwoken = false;
    static bool registered = false;
    if (!registered) {
        registered = true;
        SceneLoader::AddCheck([](std::span<SceneObject* const> objects) {
            // The check runs on each load; clearing first leaves just the names of the latest one.
            seen.clear();
            for (SceneObject* o : objects) {
                seen.push_back(o->name());
                // Any entry at this point would mean that an object had woken before the checks
                // ran.
                anyAwoken |= !Journal().empty();
            }
        });
    }
    Journal().clear();
    anyAwoken = false;
    world.Load([] {
        SceneObject* a = SceneObject::Create("A");
        SceneObject::Create("A1", &a->transform());
        AddRecorder<QuietRecorder<0>>(*SceneObject::Create("B"), "b");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "A1", "B"}));
    EXPECT_FALSE(anyAwoken);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"b.Awake", "b.OnEnable"}));
}

void AwakeMaker::Awake() {
    // Made while the loaded objects are waking, after that load's checks have run, so its name
    // must turn up in no list.
    SceneObject::Create("MadeInAwake");
    if (loadFromAwake) {
        loadFromAwake = false;
        // Opens a second load inside the Awake of the first; EndLoad must follow so that Nested is
        // checked and woken by its own load.
        Lifecycle::BeginLoad();
        AddRecorder<QuietRecorder<0>>(*SceneObject::Create("Nested"), "nested");
        Lifecycle::EndLoad();
    }
}

// A plain TEST, not the fixture: the statement runs in a child process and makes its world there,
// so the parent has no second one.
TEST(SceneObjectDeathTest, ANullRefDereferencedNamesItsTypeAndTheCodeThatHeldIt) {
    EXPECT_DEATH(
        {
            TestWorld world;
            world.Load([] {
                SceneObject* root = SceneObject::Create("Level");
                SceneObject::Create("Robber", &root->transform())->AddComponent<NullUser>();
            });
            world.Step();
        },
        "Null reference dereferenced: Ref<engine::Transform> in the code of Level/Robber "
        "\\(engine::testing::NullUser\\)");
}

TEST_F(SceneObjectTest, EachLoadsChecksGetExactlyTheObjectsThatLoadCreated) {
    static std::vector<std::vector<std::string>> checked;
    static bool registered = false;
    if (!registered) {
        registered = true;
        SceneLoader::AddCheck([](std::span<SceneObject* const> objects) {
            std::vector<std::string> names;
            for (SceneObject* o : objects)
                names.push_back(o->name());
            // Adds one list for each load, so the order of the lists is the order in which the
            // checks ran.
            checked.push_back(names);
        });
    }
    checked.clear();
    Journal().clear();
    AwakeMaker::loadFromAwake = true;
    world.Load([] { SceneObject::Create("First")->AddComponent<AwakeMaker>(); });
    world.Load([] { SceneObject::Create("Second"); });
    // First is checked before its Awake begins the inner load, so Nested comes second; the later
    // load must not pick up anything left over from either.
    EXPECT_EQ(checked, (std::vector<std::vector<std::string>>{{"First"}, {"Nested"}, {"Second"}}));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"nested.Awake", "nested.OnEnable"}));
}

}  // namespace
}  // namespace engine::testing
