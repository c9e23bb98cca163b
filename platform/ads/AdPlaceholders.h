// The pictures of the stand-in advertisements: the full-screen placeholder
// and the banner strip, built from UI components on objects that survive
// scene loads. Only what they look like lives here; MediationSdk decides
// when they show and reads the taps.
#pragma once

#include <string>

#include "engine/scene/SceneObject.h"
#include "platform/ads/MediationSdk.h"

namespace platform::ads_detail {

// "Advertisement", the countdown line, Close and the click button, at the
// SDK's fixed places.
engine::SceneObject* BuildFullScreenPlaceholder(bool rewarded);
void SetPlaceholderCountdown(engine::SceneObject& placeholder, const std::string& text);

engine::SceneObject* BuildBannerStrip(BannerPosition position);

}  // namespace platform::ads_detail
