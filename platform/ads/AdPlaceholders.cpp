// Building the placeholder and the banner strip. Layout by anchors, so the
// places are the same fractions of any screen.
#include "platform/ads/AdPlaceholders.h"

#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace platform::ads_detail {
namespace {

// Each builder makes its own overlay canvas, hangs coloured images and labels under it, and
// returns the root, which the caller keeps and destroys. Nothing here handles input: the buttons
// are only drawn, at the places MediationSdk tests taps against. The countdown label is built
// empty and found again by this name each time its text changes, so the builder and the setter
// must share the constant.
constexpr const char* kCountdownName = "Countdown";

engine::SceneObject* Root(const char* name, int sortingOrder) {
    engine::SceneObject* root = engine::SceneObject::Create(name);
    // A scene change does not remove the root, so it stays until it is destroyed explicitly.
    engine::DontDestroyOnLoad(root);
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::Canvas::RenderMode::ScreenSpaceOverlay;
    canvas->sortingOrder = sortingOrder;
    auto* scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {360.0f, 640.0f};
    // Matching 0 scales by width alone: the canvas is 360 units wide on any screen. At 1080 x 2400
    // the scale is 3 and the canvas is 800 units high, so font sizes follow the width.
    scaler->matchWidthOrHeight = 0.0f;
    return root;
}

engine::SceneObject* Child(engine::SceneObject& parent, const char* name, engine::Rect anchors) {
    engine::SceneObject* o = engine::SceneObject::Create(name, &parent.transform());
    auto* rect = o->AddComponent<engine::RectTransform>();
    rect->anchorMin = anchors.min();
    rect->anchorMax = anchors.max();
    // With no size added to the anchors, the rectangle is exactly its fraction of the parent:
    // anchors 0.05 to 0.95 on a 360-unit parent span 18 to 342.
    rect->sizeDelta = engine::Vector2::zero();
    rect->anchoredPosition = engine::Vector2::zero();
    return o;
}

void Fill(engine::SceneObject& o, engine::Color color, bool raycastTarget) {
    auto* image = o.AddComponent<engine::Image>();
    image->color = color;
    image->raycastTarget = raycastTarget;
}

void Label(engine::SceneObject& o, const std::string& text, int size, engine::Color color) {
    auto* label = o.AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = size;
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->color = color;
    // Text ignores pointers, leaving them to the image beneath it.
    label->raycastTarget = false;
}

const engine::Rect kWhole = engine::Rect::MinMaxRect(0, 0, 1, 1);

}  // namespace

engine::SceneObject* BuildFullScreenPlaceholder(bool rewarded) {
    // Later children draw over earlier ones, so the backdrop has to be created first.
    engine::SceneObject* root = Root("Advertisement", MediationSdk::kFullScreenSortingOrder);
    // The backdrop hides the whole game and would take any pointer the UI
    // still saw.
    Fill(*Child(*root, "Backdrop", kWhole), {0.08f, 0.08f, 0.1f, 1.0f}, true);
    Label(*Child(*root, "Title", engine::Rect::MinMaxRect(0.05f, 0.62f, 0.95f, 0.75f)),
          "Advertisement", 36, engine::Color::white());
    Label(*Child(*root, kCountdownName, engine::Rect::MinMaxRect(0.05f, 0.45f, 0.95f, 0.58f)), "",
          22, {0.85f, 0.85f, 0.85f, 1.0f});
    if (rewarded) {
        Label(*Child(*root, "Hint", engine::Rect::MinMaxRect(0.05f, 0.36f, 0.95f, 0.44f)),
              "Watch to the end for your reward", 16, {0.7f, 0.7f, 0.7f, 1.0f});
    }
    // Close and Click use the same rectangles as PlaceAt in MediationSdk.cpp, and both are direct
    // children of the full-screen root, so what is drawn and what reacts stay together.
    engine::SceneObject* close = Child(*root, "Close", MediationSdk::kClosePlace);
    Fill(*close, {0.3f, 0.3f, 0.35f, 1.0f}, true);
    Label(*Child(*close, "Label", kWhole), "Close", 18, engine::Color::white());
    engine::SceneObject* click = Child(*root, "Click", MediationSdk::kClickPlace);
    Fill(*click, {0.2f, 0.55f, 0.25f, 1.0f}, true);
    Label(*Child(*click, "Label", kWhole), "Learn more", 20, engine::Color::white());
    return root;
}

void SetPlaceholderCountdown(engine::SceneObject& placeholder, const std::string& text) {
    // Only direct children are searched; moving the countdown under another object would stop its
    // updates.
    for (std::size_t i = 0; i < placeholder.transform().childCount(); ++i) {
        engine::SceneObject& child = placeholder.transform().GetChild(i).sceneObject();
        if (child.name() != kCountdownName)
            continue;
        if (auto* label = child.GetComponent<engine::Text>())
            label->text = text;
    }
}

engine::SceneObject* BuildBannerStrip(BannerPosition position) {
    engine::SceneObject* root = Root("Banner", MediationSdk::kBannerSortingOrder);
    const bool top = position == BannerPosition::TopCenter;
    engine::SceneObject* strip = engine::SceneObject::Create("Strip", &root->transform());
    auto* rect = strip->AddComponent<engine::RectTransform>();
    // Both anchors meet in one point, so sizeDelta below is the whole size in canvas units. The
    // pivot sits on the same edge as the anchor, which keeps the strip flush with the top or
    // bottom and inside the screen.
    rect->anchorMin = rect->anchorMax = {0.5f, top ? 1.0f : 0.0f};
    rect->pivot = {0.5f, top ? 1.0f : 0.0f};
    rect->anchoredPosition = engine::Vector2::zero();
    rect->sizeDelta = {MediationSdk::kBannerWidth, MediationSdk::kBannerHeight};
    // The strip is no raycast target, so UI beneath it still receives pointers.
    Fill(*strip, {0.95f, 0.95f, 0.95f, 1.0f}, false);
    Label(*Child(*strip, "Label", kWhole), "Advertisement banner", 14, {0.2f, 0.2f, 0.2f, 1.0f});
    return root;
}

}  // namespace platform::ads_detail
