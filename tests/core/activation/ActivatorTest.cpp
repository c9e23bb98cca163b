// Activators: clamping and storing the index, the events, the member
// switching order and the sharing rules between groups.
#include "core/activation/Activator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/TestWorld.h"
#include "tests/core/activation/ActivationTestSupport.h"

namespace core {
namespace {

using UniActivation::ActivationGroup;
using UniActivation::Activator;

class ActivatorTest : public ::testing::Test {
protected:
    // An activator with `groups` groups, each switching one scene object of
    // its own ("G0", "G1", ...), created inactive.
    Activator* MakeActivator(int groups) {
        Activator* a = engine::SceneObject::Create("Activator")->AddComponent<Activator>();
        for (int i = 0; i < groups; ++i) {
            engine::SceneObject* o = engine::SceneObject::Create("G" + std::to_string(i));
            o->SetActive(false);
            ActivationGroup g;
            g.gameObjects.emplace_back(o);
            a->activationGroups.push_back(g);
            groupObjects.push_back(o);
        }
        a->onUpdateActivation_withParameters.Subscribe(a, [this](int index, bool first) {
            reported.push_back(index);
            firstFlags.push_back(first);
        });
        a->onUpdateActivation.Subscribe(a, [this] { ++plainEvents; });
        return a;
    }
    std::vector<bool> ActiveGroups() const {
        std::vector<bool> out;
        for (engine::SceneObject* o : groupObjects)
            out.push_back(o->activeSelf());
        return out;
    }

    // Before the world: probes still write to it while the world tears down.
    std::vector<std::string> journal;
    engine::TestWorld world;
    std::vector<engine::SceneObject*> groupObjects;
    std::vector<int> reported;
    std::vector<bool> firstFlags;
    int plainEvents = 0;
};

TEST_F(ActivatorTest, ExecutionOrdersAndClampAtCreation) {
    EXPECT_EQ(engine::TypeRegistry::Get<Activator>().executionOrder(), -31998);
    Activator* a = nullptr;
    world.Load([&] {
        a = engine::SceneObject::Create("A")->AddComponent<Activator>();
        a->activationGroups.resize(2);
        a->selectedIndex = 9;
    });
    EXPECT_EQ(a->SelectedIndex(), 1);
    // Nothing is switched until asked.
    EXPECT_TRUE(reported.empty());

    // A disabled activator keeps its authored index.
    Activator* b = nullptr;
    world.Load([&] {
        b = engine::SceneObject::Create("B")->AddComponent<Activator>();
        b->activationGroups.resize(2);
        b->selectedIndex = 9;
        b->SetEnabled(false);
    });
    EXPECT_EQ(b->SelectedIndex(), 9);
}

struct ClampCase {
    int groups;
    int stored;
    int request;
    int expectedStored;
    std::optional<int> expectedReport;  // none: no update at all
};

TEST_F(ActivatorTest, SelectedIndexClampsStoresAndUpdatesOnlyOnAChange) {
    const ClampCase cases[] = {
        {3, 0, 7, 2, 2},    {3, 2, -4, 0, 0},           {0, 0, 5, -1, -1},
        {0, -1, -4, 0, -1}, {3, 1, 1, 1, std::nullopt},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE("groups " + std::to_string(c.groups) + ", " + std::to_string(c.stored) +
                     " -> " + std::to_string(c.request));
        groupObjects.clear();
        reported.clear();
        plainEvents = 0;
        Activator* a = MakeActivator(c.groups);
        a->selectedIndex = c.stored;
        a->SetSelectedIndex(c.request);
        EXPECT_EQ(a->SelectedIndex(), c.expectedStored);
        if (!c.expectedReport) {
            EXPECT_TRUE(reported.empty());
            EXPECT_EQ(plainEvents, 0);
            continue;
        }
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0], *c.expectedReport);
        EXPECT_EQ(plainEvents, 1);
        for (int i = 0; i < c.groups; ++i)
            EXPECT_EQ(groupObjects[i]->activeSelf(), i == *c.expectedReport) << "group " << i;
    }
}

TEST_F(ActivatorTest, FirstStateAlwaysAppliesAndForcedIndicesAreNotClamped) {
    Activator* a = MakeActivator(3);
    a->SetFirstActiveState(1);
    a->SetFirstActiveState(1);
    EXPECT_EQ(reported, (std::vector<int>{1, 1}));
    EXPECT_EQ(firstFlags, (std::vector<bool>{true, true}));
    EXPECT_EQ(plainEvents, 2);
    EXPECT_EQ(ActiveGroups(), (std::vector<bool>{false, true, false}));

    // Someone switched group 1 off behind the activator's back: the first
    // state puts it back.
    groupObjects[1]->SetActive(false);
    a->SetFirstActiveState(1);
    EXPECT_TRUE(groupObjects[1]->activeSelf());

    a->ForceUpdateActivation(7, false);
    EXPECT_EQ(a->SelectedIndex(), 7);
    EXPECT_EQ(reported.back(), -1);
    EXPECT_EQ(ActiveGroups(), (std::vector<bool>{false, false, false}));

    // ForceActive adds one group without touching the others or the index.
    a->ForceUpdateActivation(0, false);
    a->ForceActive(2);
    a->ForceActive(5);
    EXPECT_EQ(ActiveGroups(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(a->SelectedIndex(), 0);
    // ForceReset brings back the stored state alone.
    a->ForceReset();
    EXPECT_EQ(ActiveGroups(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(a->IndexCount(), 3);
    EXPECT_EQ(a->LastIndex(), 2);
}

TEST_F(ActivatorTest, MembersSharedByTheSelectedGroupStayOn) {
    using testing::EnableProbe;
    using testing::RecordingController;
    Activator* a = MakeActivator(2);
    engine::SceneObject* x = engine::SceneObject::Create("X");
    EnableProbe* component = engine::SceneObject::Create("C")->AddComponent<EnableProbe>();
    RecordingController* controller =
        engine::SceneObject::Create("Ctrl")->AddComponent<RecordingController>();
    for (ActivationGroup& g : a->activationGroups) {
        g.gameObjects.emplace_back(x);
        g.components.emplace_back(component);
        g.activationControllers.emplace_back(controller);
    }
    for (int index : {0, 1, 0}) {
        a->SetFirstActiveState(index);
        EXPECT_TRUE(x->activeSelf()) << index;
        EXPECT_TRUE(component->enabled()) << index;
        EXPECT_TRUE(controller->Active()) << index;
    }
    // The controller was only told to switch on, never off.
    EXPECT_EQ(controller->firstStates, 3);
    EXPECT_EQ(controller->changes, 1);  // the creation state (off)
}

TEST_F(ActivatorTest, ToDeactivateListsAreNeverShared) {
    Activator* a = MakeActivator(2);
    engine::SceneObject* x = engine::SceneObject::Create("X");
    auto* component = engine::SceneObject::Create("C")->AddComponent<testing::EnableProbe>();
    for (ActivationGroup& g : a->activationGroups) {
        g.gameObjectsToDeactivate.emplace_back(x);
        g.componentsToDeactivate.emplace_back(component);
    }
    // Group 0 switches them off, then group 1's deactivation switches them
    // back on.
    a->SetFirstActiveState(0);
    EXPECT_TRUE(x->activeSelf());
    EXPECT_TRUE(component->enabled());

    // Listed by the selected group only: off.
    a->activationGroups[1] = ActivationGroup{};
    a->SetFirstActiveState(0);
    EXPECT_FALSE(x->activeSelf());
    EXPECT_FALSE(component->enabled());
    a->SetFirstActiveState(1);
    EXPECT_TRUE(x->activeSelf());
    EXPECT_TRUE(component->enabled());
}

TEST_F(ActivatorTest, MembersSwitchInOrderAndChildrenGetTheirIndices) {
    Activator* a = engine::SceneObject::Create("Parent")->AddComponent<Activator>();
    auto probeOn = [&](const char* name, bool startEnabled) {
        auto* p = engine::SceneObject::Create(name)->AddComponent<testing::EnableProbe>();
        p->SetEnabled(startEnabled);
        p->journal = &journal;
        return p;
    };
    auto* ctrl = engine::SceneObject::Create("Ctrl")->AddComponent<testing::RecordingController>();
    ctrl->journal = &journal;
    auto* comp = probeOn("Comp", false);
    auto* obj = probeOn("Obj", true);
    obj->sceneObject().SetActive(false);
    auto* compOff = probeOn("CompOff", true);
    auto* objOff = probeOn("ObjOff", true);

    std::vector<Activator*> children;
    for (const char* name : {"Child0", "Child1"}) {
        Activator* child = engine::SceneObject::Create(name)->AddComponent<Activator>();
        child->activationGroups.resize(3);
        child->onUpdateActivation_withParameters.Subscribe(
            child, [this, child](int index, bool first) {
                journal.push_back(child->sceneObject().name() + " " + std::to_string(index) +
                                  (first ? " first" : ""));
            });
        a->childrenActivators.emplace_back(child);
        children.push_back(child);
    }
    ActivationGroup g0;
    g0.activationControllers.emplace_back(ctrl);
    g0.components.emplace_back(comp);
    g0.gameObjects.emplace_back(&obj->sceneObject());
    g0.componentsToDeactivate.emplace_back(compOff);
    g0.gameObjectsToDeactivate.emplace_back(&objOff->sceneObject());
    g0.childrenIndices = {2};  // child 1 has no entry: 0
    a->activationGroups = {g0, ActivationGroup{}};
    a->selectedIndex = 1;
    journal.clear();

    a->SetFirstActiveState(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"Ctrl first on", "Comp enabled", "Obj enabled",
                                                 "Child0 2 first", "Child1 0 first",
                                                 "CompOff disabled", "ObjOff disabled"}));

    // Group 1 hands index 0 to every child (it has no indices); group 0's
    // deactivation reverses its members, without the children.
    journal.clear();
    a->SetSelectedIndex(1);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"Child0 0", "Ctrl change off", "Comp disabled",
                                        "Obj disabled", "CompOff enabled", "ObjOff enabled"}));
    // An ordinary change hands ordinary indices to the children.
    journal.clear();
    a->SetSelectedIndex(0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Child0 2"), 1);
}

TEST_F(ActivatorTest, MissingMembersAreSkipped) {
    Activator* a = MakeActivator(2);
    engine::SceneObject* gone = engine::SceneObject::Create("Gone");
    ActivationGroup& g = a->activationGroups[0];
    g.gameObjects.emplace_back(gone);
    g.gameObjects.emplace_back(nullptr);
    g.components.emplace_back(nullptr);
    g.activationControllers.emplace_back(nullptr);
    g.gameObjectsToDeactivate.emplace_back(nullptr);
    a->childrenActivators.emplace_back(nullptr);
    engine::DestroyImmediate(gone);
    a->SetFirstActiveState(0);
    a->SetSelectedIndex(1);
    EXPECT_EQ(ActiveGroups(), (std::vector<bool>{false, true}));
}

TEST_F(ActivatorTest, ActivatorsThatMirrorEachOtherInALoopAreCutOff) {
    Activator* a = MakeActivator(2);
    Activator* b = engine::SceneObject::Create("B")->AddComponent<Activator>();
    b->activationGroups.resize(2);
    a->onUpdateActivation.Subscribe(
        a, [b, a] { b->ForceUpdateActivation(a->SelectedIndex(), false); });
    b->onUpdateActivation.Subscribe(
        b, [a, b] { a->ForceUpdateActivation(b->SelectedIndex(), false); });
    engine::LogCapture log;
    a->SetSelectedIndex(1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Activator : updates nest without end"));
    EXPECT_EQ(b->SelectedIndex(), 1);
}

TEST_F(ActivatorTest, AnActivatorIsAListOfItself) {
    Activator* a = MakeActivator(1);
    UniActivation::IActivatorList& list = *a;
    EXPECT_EQ(list.ActivatorCount(), 1);
    ASSERT_EQ(list.Activators().size(), 1u);
    EXPECT_EQ(list.Activators()[0].Get(), a);
    EXPECT_FALSE(list.AddListChangeListener(a, [] {}).IsValid());
}

}  // namespace
}  // namespace core
