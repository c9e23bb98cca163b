// Instance lists, the count aggregator and the progressive fill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activation/ActivatorFiller_ProgressiveSequence.h"
#include "core/activation/InstanceList.h"
#include "engine/base/Log.h"
#include "engine/scene/TestWorld.h"

namespace core {
namespace {

using UniActivation::Activator;
using UniActivation::InstanceList_Activator;

std::vector<std::string>& DestroyedNames() {
    static std::vector<std::string> names;
    return names;
}

// Records its object's name when destroyed (copies record theirs).
class DestroyProbe : public engine::Behaviour {
public:
    void OnDestroy() override { DestroyedNames().push_back(sceneObject().name()); }
};

class InstanceListTest : public ::testing::Test {
protected:
    void SetUp() override { DestroyedNames().clear(); }

    // A list of `count` copies of an inactive "Item" template under "Root".
    InstanceList_Activator* MakeList(const std::string& name, int count) {
        engine::SceneObject* item = engine::SceneObject::Create(name + "Item");
        item->AddComponent<DestroyProbe>();
        auto* prefab = item->AddComponent<Activator>();
        prefab->activationGroups.resize(3);
        auto* list = engine::SceneObject::Create(name)->AddComponent<InstanceList_Activator>();
        list->prefab = prefab;
        list->count = count;
        list->instancesRootTransform = &engine::SceneObject::Create(name + "Root")->transform();
        list->UpdateList();
        return list;
    }

    static std::vector<std::string> ChildNames(const engine::Transform& root) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < root.childCount(); ++i)
            names.push_back(root.GetChild(i).sceneObject().name());
        return names;
    }

    engine::TestWorld world;
};

TEST_F(InstanceListTest, SetCountCreatesNamesAndDestroysLastFirst) {
    InstanceList_Activator* list = MakeList("L", 3);
    const engine::Transform& root = *list->instancesRootTransform;
    int rebuilds = 0;
    list->onUpdateList.Subscribe(list, [&] { ++rebuilds; });

    list->SetCount(5);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"LItem (1)", "LItem (2)", "LItem (3)",
                                                          "LItem (4)", "LItem (5)"}));
    ASSERT_EQ(list->ActivatorCount(), 5);

    engine::Ref<Activator> third = list->instances[2];
    list->SetCount(2);
    EXPECT_EQ(rebuilds, 2);
    EXPECT_EQ(DestroyedNames(), (std::vector<std::string>{"LItem (5)", "LItem (4)", "LItem (3)"}));
    EXPECT_FALSE(third) << "a copy destroyed by a rebuild reads null at once";
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"LItem (1)", "LItem (2)"}));

    list->SetCount(2);
    EXPECT_EQ(rebuilds, 2) << "the same count rebuilds nothing";

    // A copy destroyed by hand comes back at its index.
    engine::DestroyImmediate(&list->instances[0]->sceneObject());
    list->UpdateList();
    ASSERT_TRUE(list->instances[0]);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"LItem (1)", "LItem (2)"}))
        << "every copy is placed again in index order, each at the end";

    list->reverseSiblingOrder = true;
    list->UpdateList();
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"LItem (2)", "LItem (1)"}));
    list->reverseSiblingOrder = false;
    list->UpdateList();
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"LItem (1)", "LItem (2)"}));
}

TEST_F(InstanceListTest, AggregatorSumsItsSourcesAndRefusesToFeedItself) {
    InstanceList_Activator* a = MakeList("A", 2);
    InstanceList_Activator* b = MakeList("B", 1);
    InstanceList_Activator* total = MakeList("T", 0);
    auto* agregator = engine::SceneObject::Create("Agg")
                          ->AddComponent<UniActivation::InstanceList_CountAgregator>();
    agregator->SetEnabled(false);
    agregator->instanceList = total;
    agregator->instanceLists = {a, nullptr, b};
    agregator->SetEnabled(true);
    EXPECT_EQ(total->count, 3);
    a->SetCount(4);
    EXPECT_EQ(total->count, 5);
    EXPECT_EQ(total->ActivatorCount(), 5);

    engine::LogCapture log;
    agregator->SetEnabled(false);
    agregator->instanceLists.emplace_back(total);
    agregator->SetEnabled(true);
    a->SetCount(1);
    a->SetCount(2);
    EXPECT_EQ(total->count, 5) << "a target among its sources is left alone";
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "InstanceList_CountAgregator"), 1u);
}

TEST_F(InstanceListTest, ProgressiveFillOverListsOfThreeAndTwo) {
    InstanceList_Activator* three = MakeList("Three", 3);
    InstanceList_Activator* two = MakeList("Two", 2);
    engine::SceneObject* fillerObject = engine::SceneObject::Create("Filler");
    fillerObject->SetActive(false);
    auto* filled = fillerObject->AddComponent<Activator>();
    auto* filler = fillerObject->AddComponent<UniActivation::ActivatorFiller_ProgressiveSequence>();
    filler->activator = filled;
    // The filled activator's own object is listed too: it is not a list of itself.
    filler->activatorListGameObjects = {&three->sceneObject(), nullptr, &two->sceneObject(),
                                        fillerObject};
    fillerObject->SetActive(true);
    EXPECT_TRUE(filled->activationGroups.empty()) << "it fills only on a list change";

    three->UpdateList();
    ASSERT_EQ(filled->IndexCount(), 4);
    ASSERT_EQ(filled->childrenActivators.size(), 5u);
    EXPECT_EQ(filled->childrenActivators[3], two->instances[0]);
    EXPECT_EQ(filled->activationGroups[0].childrenIndices, (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(filled->activationGroups[2].childrenIndices, (std::vector<int>{1, 1, 0, 1, 1}));
    EXPECT_EQ(filled->activationGroups[3].childrenIndices, (std::vector<int>{2, 2, 2, 2, 2}));

    filled->SetFirstActiveState(2);
    EXPECT_EQ(three->instances[1]->SelectedIndex(), 1);
    EXPECT_EQ(three->instances[2]->SelectedIndex(), 0);
    EXPECT_EQ(two->instances[1]->SelectedIndex(), 1);

    two->SetCount(4);
    EXPECT_EQ(filled->IndexCount(), 5) << "the longest list sets the last index";

    filler->SetEnabled(false);
    two->SetCount(1);
    EXPECT_EQ(filled->IndexCount(), 5) << "a disabled filler does not listen";

    filler->activatorListGameObjects.clear();
    auto* empty = engine::SceneObject::Create("Empty")
                      ->AddComponent<UniActivation::ActivatorFiller_ProgressiveSequence>();
    empty->activator = filled;
    empty->Fill();
    EXPECT_EQ(filled->IndexCount(), 0) << "no list: no group";
}

}  // namespace
}  // namespace core
