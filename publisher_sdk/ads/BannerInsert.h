// The backdrop behind the banner: a strip that covers the banner and the
// unsafe band below it, and the publisher's logo, which shows where the
// banner will be until it loads. Its canvas works in screen pixels (the UI
// scaler is set to constant pixel size on the first frame), so the sizes
// follow the banner's: the banner size of ScreenUtility and the safe area's
// bottom.
//
// At most one is live: the first registers, a second removes its own
// object. The strip starts hidden; the advertisement manager shows and
// hides it with the banner. Sizes are set again whenever the screen's
// orientation changes (OnOrientationChanged) or the window is resized.
#pragma once

#include "engine/input/Screen.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace publisher_sdk {

class BannerInsert : public engine::Behaviour {
public:
    engine::Ref<engine::RectTransform> UiInsert;
    engine::Ref<engine::RectTransform> ZestoLogo;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("UiInsert", UiInsert);
        v("ZestoLogo", ZestoLogo);
    }

    engine::Ref<engine::CanvasScaler> canvasScaler;
    engine::Event<> OnOrientationChanged;
    engine::ScreenOrientation previousOrientation = engine::ScreenOrientation::Portrait;

    static BannerInsert* Instance();

    void DisplayBannerInsert(bool on);
    void SetInsertHeight();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    int previousWidth_ = 0;
    int previousHeight_ = 0;
};

}  // namespace publisher_sdk
