// Named activations: names present while enabled, registers with parents,
// and the two named activators.
#include <gtest/gtest.h>

#include "core/activation/ActivationSequence.h"
#include "core/activation/ActivatorFiller_ProgressiveSequence.h"
#include "core/activation/InstanceList.h"
#include "core/activation/NamedActivation.h"
#include "engine/base/Log.h"
#include "engine/scene/TestWorld.h"

namespace core {
namespace {

using namespace UniActivation;

// Helpers for building named activations in a safe order. Enabling a component makes it act at
// once, so AddName sets the register before the name goes live, and AddNamedActivator hands back a
// disabled component whose names the test fills in before enabling it.
class NamedActivationTest : public ::testing::Test {
protected:
    // The group count fixes which indices a test can expect: with 2 groups a binary activator can
    // switch between 0 and 1.
    static Activator* AddActivator(engine::SceneObject* o, int groups) {
        auto* a = o->AddComponent<Activator>();
        a->activationGroups.resize(static_cast<std::size_t>(groups));
        return a;
    }
    // The object's own name serves as the activation name, since no name field is set here. The
    // object is inactive while the component is added, so localTo is in place when reactivation
    // registers the name. With a null localTo the name goes to the manager.
    static NamedActivation* AddName(const char* name, NamedActivationsRegister* localTo) {
        auto* o = engine::SceneObject::Create(name);
        o->SetActive(false);
        auto* n = o->AddComponent<NamedActivation>();
        n->localTo = localTo;
        o->SetActive(true);
        return n;
    }
    template <class T>
    static T* AddNamedActivator(Activator* a, NamedActivationsRegister* localTo) {
        engine::SceneObject& o = a->sceneObject();
        auto* n = o.AddComponent<T>();
        // Disabled straight after being added, because the activator and the names are still
        // unset. The test enables it once they are filled in.
        n->SetEnabled(false);
        n->activator = a;
        n->localTo = localTo;
        return n;
    }

    engine::TestWorld world;
};

TEST_F(NamedActivationTest, ExecutionOrders) {
    using engine::TypeRegistry;
    // These orders form a chain: registers and lists at -32000, names at -31998, named activators
    // at -31997. Changing one can break the start-up sequence, in which a name needs its register
    // and an activator needs the names.
    for (const engine::TypeInfo* t : {&TypeRegistry::Get<InstanceList_Activator>(),
                                      &TypeRegistry::Get<InstanceList_CountAgregator>(),
                                      &TypeRegistry::Get<ActivatorFiller_ProgressiveSequence>(),
                                      &TypeRegistry::Get<NamedActivationsRegister>(),
                                      &TypeRegistry::Get<NamedActivationsManager>()})
        EXPECT_EQ(t->executionOrder(), -32000) << t->name();
    EXPECT_EQ(TypeRegistry::Get<NamedActivation>().executionOrder(), -31998);
    EXPECT_EQ(TypeRegistry::Get<NamedActivation_Activator>().executionOrder(), -31997);
    EXPECT_EQ(TypeRegistry::Get<NamedActivation_BinaryActivator>().executionOrder(), -31997);
    EXPECT_EQ(TypeRegistry::Get<ActivationSequence>().executionOrder(), 32000);
    EXPECT_EQ(TypeRegistry::Get<ActivationStep>().executionOrder(), 0);
}

TEST_F(NamedActivationTest, ANameStaysWhileOneOfItsObjectsIsEnabled) {
    auto* manager = engine::SceneObject::Create("Names")->AddComponent<NamedActivationsManager>();
    Activator* a = AddActivator(engine::SceneObject::Create("Badge"), 2);
    auto* binary = AddNamedActivator<NamedActivation_BinaryActivator>(a, nullptr);
    binary->activationName = "Boost";
    // Enabling applies the current state without waiting for a change: "Boost" is absent, so index
    // 0 is selected.
    binary->SetEnabled(true);
    EXPECT_EQ(a->SelectedIndex(), 0);

    NamedActivation* first = AddName("Boost", nullptr);
    NamedActivation* second = AddName("Boost", nullptr);
    EXPECT_EQ(first->Register(), manager);
    EXPECT_EQ(a->SelectedIndex(), 1);
    // Two objects hold "Boost", so removing one must leave the name present. The second goes away
    // by deactivating its object, which counts the same as disabling the component.
    first->SetEnabled(false);
    EXPECT_EQ(a->SelectedIndex(), 1);
    second->sceneObject().SetActive(false);
    EXPECT_EQ(a->SelectedIndex(), 0);
    EXPECT_FALSE(manager->IsActive(""));

    int changes = 0;
    manager->onNamedActivationChanged.Subscribe(manager, [&] { ++changes; });
    // The first name is already disabled here and "Never" was not registered, yet listeners get
    // one call. They must therefore cope with a notification that brings no change.
    manager->Unregister(*first, "Never");
    EXPECT_EQ(changes, 1) << "unregistering an unknown name still tells";

    engine::LogCapture log;
    engine::SceneObject::Create("Names2")->AddComponent<NamedActivationsManager>();
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "A singleton can only be instantiated once!"));
    EXPECT_EQ(NamedActivationsManager::Instance(), manager);
}

TEST_F(NamedActivationTest, AParentRegisterIsReadButNotHeard) {
    auto* parent = engine::SceneObject::Create("Parent")->AddComponent<NamedActivationsRegister>();
    auto* child = engine::SceneObject::Create("Child")->AddComponent<NamedActivationsRegister>();
    // "Gem" lives in the parent alone, while the activator below listens to the child. Index 1 at
    // enabling shows that the lookup goes on to the parent.
    child->parentRegister = parent;
    NamedActivation* gem = AddName("Gem", parent);

    Activator* a = AddActivator(engine::SceneObject::Create("Badge"), 2);
    auto* binary = AddNamedActivator<NamedActivation_BinaryActivator>(a, child);
    binary->activationName = "Gem";
    binary->SetEnabled(true);
    EXPECT_EQ(a->SelectedIndex(), 1);

    gem->SetEnabled(false);
    EXPECT_FALSE(parent->IsActive("Gem"));
    EXPECT_EQ(a->SelectedIndex(), 1) << "the parent's change is not announced to the child";
    // Any change in the child makes the activator look again. It asks for "Gem" through the
    // parent, where the name is now gone, and falls back to 0.
    AddName("Other", child);
    EXPECT_EQ(a->SelectedIndex(), 0);
}

TEST_F(NamedActivationTest, TheFirstPresentNameInListOrderPicksTheIndex) {
    auto* manager = engine::SceneObject::Create("Names")->AddComponent<NamedActivationsManager>();
    Activator* a = AddActivator(engine::SceneObject::Create("Screen"), 4);
    // Starting at 3 separates "index left alone" from a reset to 0.
    a->SetFirstActiveState(3);
    auto* named = AddNamedActivator<NamedActivation_Activator>(a, nullptr);
    // List position is the priority, not the time of arrival. "Boss" alone gives 1; once "Coin" is
    // present too, its earlier entry wins and gives 2.
    named->activationNames = {{"Coin", 2}, {"Boss", 1}};
    named->SetEnabled(true);
    EXPECT_EQ(a->SelectedIndex(), 3) << "no name present: the current index stays";
    AddName("Boss", nullptr);
    EXPECT_EQ(a->SelectedIndex(), 1);
    AddName("Coin", nullptr);
    EXPECT_EQ(a->SelectedIndex(), 2);

    // Without any register nothing registers and nothing updates.
    manager->sceneObject().SetActive(false);
    engine::DestroyImmediate(&manager->sceneObject());
    NamedActivation* lone = AddName("Coin", nullptr);
    EXPECT_EQ(lone->Register(), nullptr);
    EXPECT_EQ(NamedActivation::GetActivationName("Coin", nullptr), "Coin");
    // With an object passed in, the resulting name differs from the bare text, so code comparing
    // names must build both sides the same way.
    EXPECT_NE(NamedActivation::GetActivationName("Coin", &a->sceneObject()), "Coin");
}

}  // namespace
}  // namespace core
