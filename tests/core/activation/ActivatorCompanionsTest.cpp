// The activator companions: lists, the total index, master and slave, the
// object disabler and the toggle binding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activation/Activator.h"
#include "core/activation/ActivatorController_TotalActivatorIndex.h"
#include "core/activation/Activator_Master.h"
#include "core/activation/Editor_Activator.h"
#include "core/activation/GameObjectDisabler.h"
#include "core/activation/SimpleActivatorList.h"
#include "core/activation/ToggleButton_ControlActivator.h"
#include "engine/base/Log.h"
#include "engine/scene/TestWorld.h"
#include "engine/ui/Selectable.h"
#include "tests/core/activation/ActivationTestSupport.h"

namespace core {
namespace {

using testing::RecordingController;
using UniActivation::ActivationGroup;
using UniActivation::Activator;

class ActivatorCompanionsTest : public ::testing::Test {
protected:
    // An activator on `object` with `groups` empty groups.
    static Activator* AddActivator(engine::SceneObject* object, int groups) {
        Activator* a = object->AddComponent<Activator>();
        a->activationGroups.resize(static_cast<std::size_t>(groups));
        return a;
    }
    // An activator whose groups each switch one controller with the given
    // activation delay.
    Activator* AddControlledActivator(engine::SceneObject* object, int groups, float delay,
                                      std::vector<RecordingController*>& controllers) {
        Activator* a = AddActivator(object, groups);
        for (int i = 0; i < groups; ++i) {
            auto* c = engine::SceneObject::Create("Ctrl" + std::to_string(i))
                          ->AddComponent<RecordingController>();
            c->activeDelay = delay;
            a->activationGroups[static_cast<std::size_t>(i)].activationControllers.emplace_back(c);
            controllers.push_back(c);
        }
        return a;
    }

    engine::TestWorld world;
};

TEST_F(ActivatorCompanionsTest, ExecutionOrders) {
    using engine::TypeRegistry;
    EXPECT_EQ(TypeRegistry::Get<UniActivation::SimpleActivatorList>().executionOrder(), -32000);
    EXPECT_EQ(TypeRegistry::Get<UniActivation::Editor_AutofillActivator>().executionOrder(),
              -32000);
    EXPECT_EQ(TypeRegistry::Get<UniActivation::ActivatorController_TotalActivatorIndex>()
                  .executionOrder(),
              -31997);
    for (const engine::TypeInfo* t : {&TypeRegistry::Get<UniActivation::Activator_Master>(),
                                      &TypeRegistry::Get<UniActivation::Activator_Slave>(),
                                      &TypeRegistry::Get<UniActivation::GameObjectDisabler>(),
                                      &TypeRegistry::Get<UniActivation::Editor_Activator_Link>()}) {
        EXPECT_EQ(t->executionOrder(), 0) << t->name();
    }
    EXPECT_NE(TypeRegistry::FindByName("UniActivation::Editor_Activator_Slave"), nullptr);
}

TEST_F(ActivatorCompanionsTest, SimpleListGivesItsActivatorsAndHandsOutListeners) {
    auto* list =
        engine::SceneObject::Create("L")->AddComponent<UniActivation::SimpleActivatorList>();
    Activator* a = AddActivator(engine::SceneObject::Create("A"), 1);
    list->activators = {a, nullptr};
    UniActivation::IActivatorList& asList = *list;
    EXPECT_EQ(asList.ActivatorCount(), 2);
    EXPECT_EQ(asList.Activators()[0].Get(), a);
    int calls = 0;
    engine::EventToken token = asList.AddListChangeListener(list, [&] { ++calls; });
    list->onListChange.Raise();
    asList.RemoveListChangeListener(token);
    list->onListChange.Raise();
    EXPECT_EQ(calls, 1);
}

TEST_F(ActivatorCompanionsTest, TotalIndexSumsItsSourcesAndFollowsThem) {
    Activator *target = nullptr, *a = nullptr, *b = nullptr;
    std::vector<RecordingController*> controllers;
    world.Load([&] {
        target =
            AddControlledActivator(engine::SceneObject::Create("Target"), 5, 0.5f, controllers);
        a = AddActivator(engine::SceneObject::Create("A"), 3);
        a->selectedIndex = 1;
        b = AddActivator(engine::SceneObject::Create("B"), 3);
        b->selectedIndex = 2;
        auto* total = engine::SceneObject::Create("Total")
                          ->AddComponent<UniActivation::ActivatorController_TotalActivatorIndex>();
        total->activator = target;
        total->activators = {a, nullptr, b};
    });
    // Enabling applies the sum as a first state: no delay.
    EXPECT_EQ(target->SelectedIndex(), 3);
    EXPECT_TRUE(controllers[3]->Active());
    // Source updates are ordinary changes, with the controllers' delays.
    a->SetSelectedIndex(0);
    EXPECT_EQ(target->SelectedIndex(), 2);
    EXPECT_FALSE(controllers[2]->Active());
    world.StepSeconds(0.6);
    EXPECT_TRUE(controllers[2]->Active());
}

TEST_F(ActivatorCompanionsTest, TotalIndexStopsFollowingWhenDisabledAndWarnsWithoutATarget) {
    Activator *target = nullptr, *a = nullptr;
    UniActivation::ActivatorController_TotalActivatorIndex* total = nullptr;
    world.Load([&] {
        target = AddActivator(engine::SceneObject::Create("Target"), 3);
        a = AddActivator(engine::SceneObject::Create("A"), 3);
        total = engine::SceneObject::Create("Total")
                    ->AddComponent<UniActivation::ActivatorController_TotalActivatorIndex>();
        total->activator = target;
        total->activators = {a};
    });
    total->SetEnabled(false);
    a->SetSelectedIndex(2);
    EXPECT_EQ(target->SelectedIndex(), 0);

    engine::LogCapture log;
    total->activator = nullptr;
    total->SetEnabled(true);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "ActivatorController_TotalActivatorIndex : no target activator"));
}

TEST_F(ActivatorCompanionsTest, ASlaveFollowsFirstStatesInstantlyAndChangesWithItsDelays) {
    for (bool onSlaveSide : {false, true}) {
        SCOPED_TRACE(onSlaveSide ? "Activator_Slave" : "Activator_Master");
        engine::TestWorld::NewApplicationRun();
        Activator *master = nullptr, *slave = nullptr;
        std::vector<RecordingController*> controllers;
        world.Load([&] {
            engine::SceneObject* m = engine::SceneObject::Create("Master");
            master = AddActivator(m, 3);
            engine::SceneObject* s = engine::SceneObject::Create("Slave");
            slave = AddControlledActivator(s, 3, 0.5f, controllers);
            if (onSlaveSide) {
                s->AddComponent<UniActivation::Activator_Slave>()->activator_master = master;
            } else {
                m->AddComponent<UniActivation::Activator_Master>()->activator_slave = slave;
            }
        });
        master->SetFirstActiveState(2);
        EXPECT_EQ(slave->SelectedIndex(), 2);
        EXPECT_TRUE(controllers[2]->Active());

        master->SetSelectedIndex(1);
        EXPECT_EQ(slave->SelectedIndex(), 1);
        EXPECT_FALSE(controllers[1]->Active());
        EXPECT_FALSE(controllers[2]->Active());
        world.StepSeconds(0.6);
        EXPECT_TRUE(controllers[1]->Active());

        // -1 reaches the slave unclamped: all of its groups off.
        master->ForceUpdateActivation(-1, true);
        EXPECT_EQ(slave->SelectedIndex(), -1);
        for (RecordingController* c : controllers)
            EXPECT_FALSE(c->Active());
    }
}

TEST_F(ActivatorCompanionsTest, UpdateSlaveAndRemovalOfTheMirror) {
    Activator *master = nullptr, *slave = nullptr;
    UniActivation::Activator_Master* mirror = nullptr;
    world.Load([&] {
        engine::SceneObject* m = engine::SceneObject::Create("Master");
        master = AddActivator(m, 3);
        slave = AddActivator(engine::SceneObject::Create("Slave"), 3);
        mirror = m->AddComponent<UniActivation::Activator_Master>();
        mirror->activator_slave = slave;
    });
    master->selectedIndex = 2;  // stored without an update
    mirror->UpdateSlave();
    EXPECT_EQ(slave->SelectedIndex(), 2);

    engine::DestroyImmediate(mirror);
    master->SetSelectedIndex(0);
    EXPECT_EQ(slave->SelectedIndex(), 2);
}

TEST_F(ActivatorCompanionsTest, AMirrorWithoutMasterOrSlaveWarnsAndDoesNothing) {
    engine::LogCapture log;
    world.Load([&] {
        // The master's object has no activator.
        engine::SceneObject::Create("NoMaster")->AddComponent<UniActivation::Activator_Master>();
        // A slave with its activator, but no master.
        engine::SceneObject* s = engine::SceneObject::Create("NoSlaveMaster");
        AddActivator(s, 1);
        s->AddComponent<UniActivation::Activator_Slave>();
    });
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Activator_Master : no master or no slave"), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Activator_Slave : no master or no slave"), 1u);
}

TEST_F(ActivatorCompanionsTest, GameObjectDisablerHoldsItsObjectOffWhileEnabled) {
    engine::SceneObject* target = engine::SceneObject::Create("Target");
    UniActivation::GameObjectDisabler* disabler = nullptr;
    world.Load([&] {
        disabler =
            engine::SceneObject::Create("D")->AddComponent<UniActivation::GameObjectDisabler>();
        disabler->controlledGameObject = target;
        engine::SceneObject::Create("Empty")->AddComponent<UniActivation::GameObjectDisabler>();
    });
    EXPECT_FALSE(target->activeSelf());
    disabler->SetEnabled(false);
    EXPECT_TRUE(target->activeSelf());
    disabler->SetEnabled(true);
    EXPECT_FALSE(target->activeSelf());
}

TEST_F(ActivatorCompanionsTest, ToggleSelectsIndexOneForOnAndZeroForOff) {
    Activator* a = nullptr;
    engine::Toggle* toggle = nullptr;
    world.Load([&] {
        a = AddActivator(engine::SceneObject::Create("A"), 2);
        engine::SceneObject* o = engine::SceneObject::Create("Toggle");
        toggle = o->AddComponent<engine::Toggle>();
        o->AddComponent<UniActivation::ToggleButton_ControlActivator>()->activator = a;
    });
    // The current value (on) is applied at creation.
    EXPECT_EQ(a->SelectedIndex(), 1);
    toggle->SetIsOn(false);
    EXPECT_EQ(a->SelectedIndex(), 0);
    toggle->SetIsOn(true);
    EXPECT_EQ(a->SelectedIndex(), 1);

    engine::LogCapture log;
    world.Load([&] {
        engine::SceneObject::Create("NoToggle")
            ->AddComponent<UniActivation::ToggleButton_ControlActivator>()
            ->activator = a;
    });
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "ToggleButton_ControlActivator : no toggle"));
}

}  // namespace
}  // namespace core
