// Touch arbitration: the multi-value map, the usage registry, the
// scheduler's priority order and its fallbacks, the touch layers and the
// one-instance rule of the scene services.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "input_ui/touch/MultiValueDictionary.h"
#include "input_ui/touch/TouchLayer.h"
#include "input_ui/touch/TouchUtilityManager.h"
#include "tests/input_ui/TouchTestSupport.h"

namespace input_ui::test {
namespace {

using UniButton::MultiValueDictionary;
using UniButton::TouchButtonController;
using UniButton::TouchControllerScheduler;
using UniButton::TouchLayer;
using UniButton::TouchUsageManager;
using Mode = TouchButtonController;

// Values under a key form a set, so adding "a" twice stores it once and one Remove is enough to
// take it out. Whichever call removes the last value must drop the key as well, because callers
// use ContainsKey to ask whether anyone is left.
TEST(MultiValueDictionaryTest, AKeyExistsExactlyWhileItHasValues) {
    MultiValueDictionary<int, std::string> d;
    d.Add(1, "a");
    d.Add(1, "a");
    d.Add(1, "b");
    EXPECT_EQ(d.GetValues(1)->size(), 2u);
    EXPECT_TRUE(d.ContainsValue(1, "b"));
    d.Remove(1, "a");
    d.Remove(2, "a");  // absent key: nothing
    EXPECT_TRUE(d.ContainsKey(1));
    d.RemoveWhere(1, [](const std::string& v) { return v == "b"; });
    EXPECT_FALSE(d.ContainsKey(1));
    EXPECT_EQ(d.GetValues(1), nullptr);
    // The second argument asks for an empty set in place of a null pointer when the key is absent.
    // It only changes what is returned and must not create the key.
    ASSERT_NE(d.GetValues(1, true), nullptr);
    EXPECT_TRUE(d.GetValues(1, true)->empty());
    EXPECT_FALSE(d.ContainsKey(1));  // the empty set is not stored

    MultiValueDictionary<int, std::string> other;
    other.Add(1, "c");
    other.Add(3, "d");
    // Key 1 was dropped above, so the merge has to create it again as well as add key 3. Merging
    // null changes nothing.
    d.Merge(&other);
    d.Merge(nullptr);
    EXPECT_TRUE(d.ContainsValue(1, "c"));
    EXPECT_TRUE(d.ContainsValue(3, "d"));
    EXPECT_EQ(d.Count(), 2u);
}

class TouchArbitrationTest : public TouchSceneTest {};

// Clearing B's zones lets it take a finger in A's zone, and neither controller is exclusive, so
// both end up registered for touch index 0.
TEST_F(TouchArbitrationTest, TheLastUserLeavingAnIndexRemovesItFromBothMaps) {
    Build([&] {
        b->touchZones.clear();
        b->touchUsageMode = Mode::ETouchUsageMode::DontUseTouchExclusively;
        a->touchUsageMode = Mode::ETouchUsageMode::DontUseTouchExclusively;
    });
    FingerDown(1, {100, 100});
    Frame();
    EXPECT_EQ(usage->usedTouches().GetValues(0)->size(), 2u);
    EXPECT_FALSE(TouchUsageManager::IsTouchUsedExclusively(0));
    // Makes A an exclusive user of an index that B still shares. When A leaves, B's entry must
    // keep the index in the usage map. Only when B leaves too may the index vanish from both maps.
    TouchUsageManager::StartUseTouch(0, a, true);
    EXPECT_TRUE(TouchUsageManager::IsTouchUsedExclusively(0));
    TouchUsageManager::StopUseTouch(0, a);
    EXPECT_TRUE(usage->usedTouches().ContainsKey(0));
    TouchUsageManager::StopUseTouch(0, b);
    EXPECT_FALSE(usage->usedTouches().ContainsKey(0));
    EXPECT_FALSE(usage->usedExclusivelyTouches().ContainsKey(0));
    EXPECT_FALSE(TouchUsageManager::IsTouchUsedExclusively(0));
}

// A higher order is stepped first, so 10, 5 and 0 give B, A, C. The button log shows the order in
// which touches are handled and afterUpdate shows the order of the later callbacks, so both are
// checked separately.
TEST_F(TouchArbitrationTest, ControllersAreSteppedByOrderInBothPassesAndResortedOnChange) {
    // Three controllers of orders 5, 10 and 0 share one finger anywhere.
    TouchButtonController* c = nullptr;
    UniButton::Button* buttonC = nullptr;
    std::vector<std::string> followed;
    Build([&] {
        c = MakeController("C", 0, nullptr, buttonC);
        a->SetTouchSortingOrder(5);
        b->SetTouchSortingOrder(10);
        for (TouchButtonController* x : {a, b, c}) {
            x->touchZones.clear();
            x->touchUsageMode = Mode::ETouchUsageMode::DontUseTouchExclusively;
        }
    });
    // C is created by this test, so its button has to be connected to the shared log here.
    RecordButton(*buttonC, log, "C");
    a->afterUpdate.Subscribe(a, [&] { followed.push_back("A"); });
    b->afterUpdate.Subscribe(b, [&] { followed.push_back("B"); });
    c->afterUpdate.Subscribe(c, [&] { followed.push_back("C"); });

    FingerDown(1, {100, 100});
    EXPECT_EQ(Frame(), (Lines{"B.down", "B.state", "A.down", "A.state", "C.down", "C.state"}));
    EXPECT_EQ(followed, (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(scheduler->touchControllersSortedByPriorities(),
              (std::vector<TouchButtonController*>{b, a, c}));

    // Changing an order only marks the list dirty. The sort must then happen in the next frame
    // before any controller is stepped, since C is expected to handle its release first in that
    // same frame.
    c->SetTouchSortingOrder(20);
    EXPECT_TRUE(scheduler->isSortingDirty());
    followed.clear();
    FingerUp(1, {100, 100});
    EXPECT_EQ(Frame(), (Lines{"C.click", "C.up", "C.state", "B.click", "B.up", "B.state", "A.click",
                              "A.up", "A.state"}));
    EXPECT_EQ(followed, (std::vector<std::string>{"C", "B", "A"}));
}

// A layer's id is its place, so Base is 0 and Top is 1. B comes first in Top although its order 5
// is below A's 10. Once A joins the same layer, the orders decide again and A leads.
TEST_F(TouchArbitrationTest, ALayerRanksAboveTheSortingOrder) {
    Build();
    // Registers both controllers with the scheduler first, so the layer changes below have to
    // resort an existing list.
    Frame();
    TouchLayer::AddLayerOnTop("Base");
    TouchLayer::AddLayerOnTop("Top");
    b->SetTouchSortingLayerName("Top");
    a->SetTouchSortingLayerName("Base");
    EXPECT_EQ(b->TouchSortingLayerID(), 1);
    Frame();
    EXPECT_EQ(scheduler->touchControllersSortedByPriorities(),
              (std::vector<TouchButtonController*>{b, a}));
    a->SetTouchSortingLayerID(1);
    EXPECT_EQ(a->TouchSortingLayerName(), "Top");
    Frame();
    EXPECT_EQ(scheduler->touchControllersSortedByPriorities(),
              (std::vector<TouchButtonController*>{a, b}));
}

// Without a scheduler each controller has to step itself and must give the same lines as a managed
// one. The usage manager is kept so that only the missing scheduler differs.
TEST_F(TouchArbitrationTest, ControllersWithoutASchedulerStepThemselves) {
    Build({}, {.scheduler = false, .usageManager = true});
    FingerDown(1, {100, 100});
    EXPECT_EQ(Frame(), (Lines{"A.down", "A.state"}));
    EXPECT_FALSE(a->manageByScheduler());
    FingerUp(1, {100, 100});
    EXPECT_EQ(Frame(), (Lines{"A.click", "A.up", "A.state"}));
}

TEST_F(TouchArbitrationTest, ControllersOfARemovedSchedulerStepThemselves) {
    Build();
    Frame();
    ASSERT_TRUE(a->manageByScheduler());
    // No frame runs between the removal and the tap, so the controllers must notice the loss in
    // the very frame in which the finger lands, or the tap would be missed.
    engine::DestroyImmediate(&scheduler->sceneObject());
    FingerDown(1, {100, 100});
    EXPECT_EQ(Frame(), (Lines{"A.down", "A.state"}));
    EXPECT_FALSE(a->manageByScheduler());
}

// An id is a position and not a lasting handle. An unknown name gives -1.
TEST(TouchLayerTest, NamesAndIdsFollowTheirPlaces) {
    engine::TestWorld world;
    EXPECT_EQ(TouchLayer::TouchLayerIDToName(-1), "");
    EXPECT_EQ(TouchLayer::TouchLayerNameToID(""), -1);
    // The test creates no TouchLayer itself: Instance() provides one on its own object, starting
    // without layers.
    ASSERT_NE(TouchLayer::Instance(), nullptr);
    EXPECT_EQ(TouchLayer::Instance()->sceneObject().name(), "TouchLayer");
    EXPECT_TRUE(TouchLayer::Instance()->touchLayerNames().empty());

    for (const char* name : {"A", "B", "C"})
        TouchLayer::AddLayerOnTop(name);
    // Adding an existing name moves it instead of duplicating it: A, B, C becomes B, C, A with ids
    // 0, 1, 2.
    TouchLayer::AddLayerOnTop("A");  // moved to the top
    EXPECT_EQ(TouchLayer::TouchLayerNameToID("B"), 0);
    EXPECT_EQ(TouchLayer::TouchLayerNameToID("A"), 2);
    // Removing a layer shifts those above it down by one, so C becomes 0 and A becomes 1, and id 2
    // no longer names a layer. An id kept from before the removal may therefore mean another
    // layer.
    TouchLayer::RemoveLayer("B");
    EXPECT_EQ(TouchLayer::TouchLayerNameToID("B"), -1);
    EXPECT_EQ(TouchLayer::TouchLayerNameToID("C"), 0);
    EXPECT_EQ(TouchLayer::TouchLayerIDToName(1), "A");
    EXPECT_EQ(TouchLayer::TouchLayerIDToName(2), "");
}

// Hides the service type behind two functions, so one test body can run for services that share no
// common Instance() function.
struct DuplicateCase {
    const char* name;
    std::function<engine::Component*(engine::SceneObject*)> add;
    std::function<engine::Component*()> instance;
};

class TouchServiceDuplicateTest : public ::testing::TestWithParam<DuplicateCase> {
protected:
    engine::TestWorld world;
};

// The newcomer gives way and the first instance stays. The whole object carrying the duplicate is
// removed, so a service should not share its object with anything that must survive.
TEST_P(TouchServiceDuplicateTest, ASecondInstanceWarnsAndRemovesItsObject) {
    engine::LogCapture logs;
    engine::Component* first = GetParam().add(engine::SceneObject::Create("First"));
    // Held through a Ref because the test expects the object to be destroyed; the Ref then tests
    // false, where a raw pointer would dangle.
    engine::Ref<engine::SceneObject> second = engine::SceneObject::Create("Second");
    GetParam().add(second.Get());
    world.Step();
    EXPECT_FALSE(second);
    EXPECT_EQ(GetParam().instance(), first);
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "A singleton can only be instantiated once!"),
              1u);
    // A destroyed instance counts as absent; the next one takes its place.
    engine::DestroyImmediate(&first->sceneObject());
    // For these services Instance() only looks up and creates nothing, so it gives null until
    // another one is added. The third instance then registers without needing a frame.
    EXPECT_EQ(GetParam().instance(), nullptr);
    engine::Component* third = GetParam().add(engine::SceneObject::Create("Third"));
    EXPECT_EQ(GetParam().instance(), third);
}

// Builds the case for a service type T, which must be a component with a static Instance(). The
// explicit return types convert T* to the base pointer that the functions hand out.
template <class T>
DuplicateCase Duplicate(const char* name) {
    return {name, [](engine::SceneObject* o) -> engine::Component* { return o->AddComponent<T>(); },
            []() -> engine::Component* { return T::Instance(); }};
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Services, TouchServiceDuplicateTest,
                         ::testing::Values(Duplicate<TouchUsageManager>("UsageManager"),
                                           Duplicate<TouchControllerScheduler>("Scheduler"),
                                           Duplicate<UniButton::TouchUtilityManager>("Utility")),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace input_ui::test
