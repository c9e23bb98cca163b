// Toggle, scroll view, layout rebuilds, the draw list, and the registered
// names and fields of the UI components.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"

namespace engine::testing {

// Notes its layout steps; the horizontal one can size its own rectangle.
class LayoutProbe : public Behaviour, public ILayoutController {
public:
    // Stands before the dot in the journal entries and tells the probes apart.
    std::string label;
    // Negative means that the size is left alone; zero is a width like any other.
    float widthToSet = -1;

    void SetLayoutHorizontal() override {
        // Noted before the resize, so the entry marks when the step began.
        UiJournal().push_back(label + ".H");
        if (widthToSet >= 0)
            GetComponent<RectTransform>()->SetSizeWithCurrentAnchors(
                RectTransform::Axis::Horizontal, widthToSet);
    }
    void SetLayoutVertical() override { UiJournal().push_back(label + ".V"); }
};

}  // namespace engine::testing

// Stands outside the namespace, with both types named in full.
ENGINE_REGISTER_COMPONENT(engine::testing::LayoutProbe, engine::Behaviour);

namespace engine::testing {
namespace {

using Strings = std::vector<std::string>;

// Adds nothing to the shared fixture, which supplies the world; it only gives these tests a suite
// name of their own.
class ControlsTest : public UiTest {};

TEST_F(ControlsTest, ToggleRaisesItsEventOnlyOnChange) {
    Toggle* toggle = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        // The image gives the toggle an area that taps can hit.
        toggle = MakeGraphic<Image>("Toggle", *canvas, {0, 0, 100, 100})
                     ->sceneObject()
                     .AddComponent<Toggle>();
    });
    // Keeps the values in order, so the checks see how often the event came and what it carried.
    std::vector<bool> raised;
    toggle->onValueChanged.Subscribe(toggle, [&](bool on) { raised.push_back(on); });

    toggle->SetIsOn(true);  // already on
    EXPECT_TRUE(raised.empty());
    // The first call turns the toggle off and raises the event; the second finds it off already
    // and stays silent.
    toggle->SetIsOn(false);
    toggle->SetIsOn(false);
    EXPECT_EQ(raised, std::vector<bool>{false});
    // Changes the state without the event, so the count stays at one.
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(raised.size(), 1u);

    Tap(world, {50, 50});
    EXPECT_FALSE(toggle->isOn());
    Tap(world, {50, 50});
    // The first false came from SetIsOn; the two taps then added false and true.
    EXPECT_EQ(raised, (std::vector<bool>{false, false, true}));

    // Blocks the tap entirely: neither the state nor the event count moves.
    toggle->interactable = false;
    Tap(world, {50, 50});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(raised.size(), 3u);
}

TEST_F(ControlsTest, ScrollViewNormalisedPositionMovesTheContent) {
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        RectTransform* view = MakeRect("View", *canvas, {100, 100, 100, 100});
        scroll = view->sceneObject().AddComponent<ScrollRect>();
        content = MakeRect("Content", *view, {});
        // Both anchors lie on the view's top edge and span its width. The size is therefore
        // relative in x, where 0 means as wide as the view, and absolute in y, where it is 300.
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        // With the pivot at the top left, the anchored y is how far the content's top has moved
        // above the view's top.
        content->pivot = {0, 1};
        content->sizeDelta = {0, 300};
        scroll->content = content;
    });
    // Top edges together: scrolled to the top.
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
    // Zero is the bottom. The content is 300 high in a view of 100, so it moves up by the
    // difference, 200.
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 200);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
    // Position counts from the bottom and the offset from the top: (1 - 0.25) x 200 = 150.
    scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 150);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.25f);
    // The view's top is at 100 + 100 = 200, and the content's top lies 150 above it. No frame has
    // run since the call, so the Transform must already be up to date.
    EXPECT_NEAR(content->transform().position().y, 350, 1e-3f);

    // As wide as the view: nothing to scroll.
    scroll->SetHorizontalNormalizedPosition(1);
    EXPECT_EQ(scroll->horizontalNormalizedPosition(), 0);
    EXPECT_EQ(content->anchoredPosition.x, 0);

    // With the axis switched off the content stays put; a position of 1 would otherwise have
    // brought it back to 0.
    scroll->vertical = false;
    scroll->SetVerticalNormalizedPosition(1);
    scroll->SetVerticalNormalizedPosition(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 150);
}

TEST_F(ControlsTest, LayoutRebuildRunsControllersAndAppliesTheirSizes) {
    RectTransform* panel = nullptr;
    RectTransform* child = nullptr;
    LayoutProbe* panelProbe = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        panel = MakeRect("Panel", *canvas, {0, 0, 100, 100});
        panelProbe = panel->sceneObject().AddComponent<LayoutProbe>();
        panelProbe->label = "panel";
        child = MakeRect("Child", *panel, {});
        child->anchorMin = child->anchorMax = {1, 0};  // at the panel's right edge
        child->sceneObject().AddComponent<LayoutProbe>()->label = "child";
        // Made inactive below, so its label must not turn up in the journal.
        RectTransform* hidden = MakeRect("Hidden", *panel, {});
        hidden->sceneObject().AddComponent<LayoutProbe>()->label = "hidden";
        hidden->sceneObject().SetActive(false);
    });
    // Set after loading, so that the rebuild on the next line is what applies it.
    panelProbe->widthToSet = 300;
    LayoutRebuilder::ForceRebuildLayoutImmediate(*panel);
    // The horizontal pass runs through the whole tree, parents first, before the vertical pass
    // begins. A child thus finds its parent's width settled.
    EXPECT_EQ(UiJournal(), (Strings{"panel.H", "child.H", "panel.V", "child.V"}));
    // The child's Transform follows the new size inside the call.
    EXPECT_NEAR(child->transform().position().x, 300, 1e-3f);

    UiJournal().clear();
    // Marking only queues the rebuild for a coming frame, and marking the same rectangle twice
    // queues it once.
    LayoutRebuilder::MarkLayoutForRebuild(*child);
    LayoutRebuilder::MarkLayoutForRebuild(*child);
    EXPECT_TRUE(UiJournal().empty());
    // The second frame shows that a finished rebuild is not run again.
    world.Step(2);
    EXPECT_EQ(UiJournal(), (Strings{"child.H", "child.V"}));
}

TEST_F(ControlsTest, DrawListFollowsCanvasOrderThenHierarchyWithGroupAlpha) {
    Image *back = nullptr, *front = nullptr, *backChild = nullptr, *last = nullptr;
    Image* fill = nullptr;
    world.Load([&] {
        // Made first but sorted last, so creation order alone would give the wrong list.
        Canvas* upper = MakeCanvas("Upper", 1);
        front = MakeGraphic<Image>("Front", *upper, {0, 0, 10, 10});
        Canvas* lower = MakeCanvas("Lower", 0);
        back = MakeGraphic<Image>("Back", *lower, {0, 0, 10, 10});
        back->sceneObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
        backChild = MakeGraphic<Image>("BackChild", *back, {0, 0, 10, 10});
        // Alphas of nested groups multiply: 0.5 x 0.5 = 0.25, and with the image's own 0.8 the
        // item comes out at 0.2.
        backChild->sceneObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
        backChild->color = Color(1, 1, 1, 0.8f);
        MakeGraphic<Image>("Inactive", *lower, {0, 0, 10, 10})->sceneObject().SetActive(false);
        MakeGraphic<Image>("Disabled", *lower, {0, 0, 10, 10})->SetEnabled(false);
        last = MakeGraphic<Image>("Last", *lower, {0, 0, 10, 10});
        fill = MakeGraphic<Image>("Fill", *lower, {0, 0, 10, 10});
        fill->sprite = "bar";
        fill->fillMethod = Image::FillMethod::Radial90;
        // Both this and the origin lie out of range on purpose. The built item carries 1 and 3, so
        // a renderer need not check them.
        fill->fillAmount = 1.5f;
        fill->fillOrigin = 7;
    });
    std::vector<UIDrawItem> items = UIDrawList::Build();
    std::vector<std::string> names;
    for (const UIDrawItem& item : items)
        names.push_back(item.graphic->sceneObject().name());
    EXPECT_EQ(names, (Strings{"Back", "BackChild", "Last", "Fill", "Front"}));
    // Guards the indexing below, which would otherwise run past the end of a shorter list.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_FLOAT_EQ(items[0].color.a, 0.5f);
    EXPECT_FLOAT_EQ(items[1].color.a, 0.8f * 0.25f);
    EXPECT_EQ(items[3].sprite, "bar");
    EXPECT_EQ(items[3].fillMethod, Image::FillMethod::Radial90);
    EXPECT_EQ(items[3].fillAmount, 1.0f);
    EXPECT_EQ(items[3].fillOrigin, 3);
    EXPECT_EQ(items[4].sortingOrder, 1);

    // NaN fails every ordered comparison, so a simple clamp could let it through; the list must
    // show an empty fill instead.
    fill->fillAmount = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(UIDrawList::Build()[3].fillAmount, 0.0f);
}

class FieldNames : public FieldVisitor {
public:
    Strings names;
    // Copies the name, so the list does not depend on how long the viewed text lives.
    void Visit(std::string_view name, const FieldRef&) override { names.emplace_back(name); }
};

TEST_F(ControlsTest, ComponentsAreRegisteredWithTheirFields) {
    struct Case {
        const char* name;
        // Compared in visiting order, so adding, removing or reordering a registered field fails
        // the test until this table follows.
        Strings fields;
    };
    const Case cases[] = {
        {"RectTransform", {"anchorMin", "anchorMax", "anchoredPosition", "sizeDelta", "pivot"}},
        {"Canvas", {"renderMode", "worldCamera", "planeDistance", "sortingOrder"}},
        {"CanvasScaler",
         {"uiScaleMode", "scaleFactor", "referenceResolution", "matchWidthOrHeight"}},
        {"CanvasGroup", {"alpha", "interactable", "blocksRaycasts", "ignoreParentGroups"}},
        {"Image",
         {"color", "raycastTarget", "sprite", "fillMethod", "fillAmount", "fillOrigin",
          "fillClockwise"}},
        {"Text",
         {"color", "raycastTarget", "text", "fontSize", "alignment", "supportRichText",
          "lineSpacing", "horizontalOverflow", "resizeTextForBestFit", "resizeTextMinSize",
          "resizeTextMaxSize"}},
        {"Button", {"interactable"}},
        {"Toggle", {"interactable", "isOn"}},
        {"ScrollRect", {"content", "viewport", "horizontal", "vertical"}},
        {"EventTrigger", {}},
    };
    // A single object collects one component of each listed type, added by name.
    SceneObject* holder = SceneObject::Create("Holder");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TypeInfo* type = TypeRegistry::FindByName(c.name);
        ASSERT_NE(type, nullptr);
        // The short name is enough for the lookup, while the type itself reports its full name
        // with the namespace.
        EXPECT_EQ(type->name(), std::string("engine::") + c.name);
        Component* component = holder->AddComponent(c.name);
        ASSERT_NE(component, nullptr);
        FieldNames visitor;
        // Walks the fields of a live component, so the registered access is run and not just
        // listed.
        type->VisitFields(*component, visitor);
        EXPECT_EQ(visitor.names, c.fields);
    }
}

}  // namespace
}  // namespace engine::testing
