// Scene singletons: registration on enable, duplicates, take-over and
// clearing on disable.
#include <gtest/gtest.h>

#include "core/singleton/Singleton.h"
#include "engine/scene/TestWorld.h"

namespace core {
namespace {

// Exercises the instance slot of a singleton component through enabling, duplicates, take-over and
// disabling. Enabling fills an empty slot; while it is taken, a newcomer is removed with its
// object unless its canSwitchInstanceAtRuntime flag is set. Only the registered instance empties
// the slot by being disabled or destroyed.
class Manager : public UniSingleton::Singleton<Manager> {};

}  // namespace
}  // namespace core

ENGINE_REGISTER_COMPONENT(core::Manager, UniSingleton::Singleton<core::Manager>);

namespace core {
namespace {

class SingletonTest : public ::testing::Test {
protected:
    engine::TestWorld world;
};

TEST_F(SingletonTest, ManagersRunAtTheSingletonOrder) {
    EXPECT_EQ(engine::TypeRegistry::Get<Manager>().executionOrder(), -32000);
}

TEST_F(SingletonTest, ASecondInstanceEnabledInTheSameFrameRemovesItsObject) {
    // Ref reads as false once its target is destroyed, where a raw pointer to the duplicate would
    // dangle after the step.
    engine::Ref<Manager> first, second;
    engine::LogCapture log;
    world.Load([&] {
        first = engine::SceneObject::Create("A")->AddComponent<Manager>();
        second = engine::SceneObject::Create("B")->AddComponent<Manager>();
    });
    world.Step();
    EXPECT_EQ(Manager::Instance(), first.Get());
    EXPECT_FALSE(second);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "A singleton can only be instantiated once!"),
              1u);
}

TEST_F(SingletonTest, TakeOverDisableAndDestroy) {
    Manager* first = engine::SceneObject::Create("A")->AddComponent<Manager>();
    engine::SceneObject* b = engine::SceneObject::Create("B");
    // B stays inactive until the flag is set; enabled earlier, second would count as a duplicate.
    b->SetActive(false);
    Manager* second = b->AddComponent<Manager>();
    second->canSwitchInstanceAtRuntime = true;
    b->SetActive(true);
    EXPECT_EQ(Manager::Instance(), second);
    first->SetEnabled(false);  // not the registered one: nothing changes
    EXPECT_EQ(Manager::Instance(), second);
    second->SetEnabled(false);
    EXPECT_EQ(Manager::Instance(), nullptr);
    // The slot is empty, so first registers again without the switch flag.
    first->SetEnabled(true);
    EXPECT_EQ(Manager::Instance(), first);
    engine::Destroy(&first->sceneObject());
    world.Step();
    EXPECT_EQ(Manager::Instance(), nullptr);
}

}  // namespace
}  // namespace core
