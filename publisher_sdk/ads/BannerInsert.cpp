// The banner backdrop's sizes and visibility.
#include "publisher_sdk/ads/BannerInsert.h"

#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "publisher_sdk/ads/ScreenUtility.h"

// Keeps a strip and a logo sized to the banner for as long as the object lives. Awake claims the
// single registration and hides the strip, Start sets the canvas scale before the first sizing,
// and Update compares the screen with the last seen orientation and size to decide when
// SetInsertHeight must run again.
ENGINE_REGISTER_COMPONENT(publisher_sdk::BannerInsert, engine::Behaviour);

namespace publisher_sdk {
namespace {

engine::Ref<BannerInsert>& Registered() {
    static engine::AppStatic<engine::Ref<BannerInsert>> instance;
    return *instance;
}

}  // namespace

BannerInsert* BannerInsert::Instance() {
    return Registered().Get();
}

void BannerInsert::Awake() {
    // A duplicate returns before it registers or touches its strip, and OnDestroy clears the
    // registration only for its holder, so removing the duplicate leaves the first one in place.
    if (BannerInsert* live = Instance()) {
        if (live != this)
            engine::Destroy(&sceneObject());
        return;
    }
    Registered() = this;
    canvasScaler = GetComponent<engine::CanvasScaler>();
    DisplayBannerInsert(false);
}

void BannerInsert::Start() {
    if (engine::CanvasScaler* scaler = canvasScaler.Get()) {
        scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
        scaler->scaleFactor = 1.0f;
    }
    previousOrientation = engine::Screen::orientation();
    previousWidth_ = engine::Screen::width();
    previousHeight_ = engine::Screen::height();
    SetInsertHeight();
    OnOrientationChanged.Subscribe(this, &BannerInsert::SetInsertHeight);
}

void BannerInsert::Update() {
    const engine::ScreenOrientation orientation = engine::Screen::orientation();
    // The size is stored along with the orientation, so one rotation isn't taken for a resize on
    // the next frame. If the new size arrives a frame later, the second branch picks it up.
    if (orientation != previousOrientation) {
        previousOrientation = orientation;
        previousWidth_ = engine::Screen::width();
        previousHeight_ = engine::Screen::height();
        OnOrientationChanged.Raise();
    } else if (engine::Screen::width() != previousWidth_ ||
               engine::Screen::height() != previousHeight_) {
        previousWidth_ = engine::Screen::width();
        previousHeight_ = engine::Screen::height();
        SetInsertHeight();
    }
}

void BannerInsert::OnDestroy() {
    if (Registered() == this)
        Registered().Reset();
}

void BannerInsert::DisplayBannerInsert(bool on) {
    if (engine::RectTransform* strip = UiInsert.Get())
        strip->sceneObject().SetActive(on);
}

// With a 960 x 150 pixel banner and a safe area starting at 60, the strip is 210 high and placed
// at 105, half its height. The logo is 960 x 150 and placed at 75 + 60 = 135, which is the middle
// of the banner. The strip's width is left as it was.
void BannerInsert::SetInsertHeight() {
    const engine::Vector2 size = ScreenUtility::GetBannerSize();
    const float y0 = ScreenUtility::GetSafeArea().yMin();
    if (engine::RectTransform* strip = UiInsert.Get()) {
        strip->sizeDelta = {strip->sizeDelta.x, size.y + y0};
        strip->anchoredPosition = {0.0f, (size.y + y0) / 2.0f};
    }
    if (engine::RectTransform* logo = ZestoLogo.Get()) {
        logo->sizeDelta = size;
        logo->anchoredPosition = {0.0f, size.y / 2.0f + y0};
    }
}

}  // namespace publisher_sdk
