// The shine's fade and its record of calls.
#include "platform/ui_shine/UiShine.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

// Brightens a graphic and lets it fade over unscaled time. Play saves the base colour and sets the
// remaining time, Update recolours from both, and Restore ends the shine.
ENGINE_REGISTER_COMPONENT(platform::UiShine, engine::Behaviour);

namespace platform {

engine::Graphic* UiShine::Target() const {
    if (engine::Graphic* g = graphic.Get())
        return g;
    return GetComponent<engine::Graphic>();
}

void UiShine::Play(bool resetFromStart) {
    plays_.push_back({resetFromStart, engine::Time::unscaledTime()});
    engine::Graphic* g = Target();
    if (!g || duration <= 0)
        return;
    if (IsPlaying() && !resetFromStart)
        return;
    // Taken only when idle, as a restart would otherwise save the brightened colour as the base.
    if (!IsPlaying())
        baseColor_ = g->color;
    remaining_ = duration;
    // Shows the peak at once instead of at the next update.
    Update();
}

void UiShine::Update() {
    if (!IsPlaying())
        return;
    engine::Graphic* g = Target();
    if (!g) {
        remaining_ = 0;
        return;
    }
    // Halfway through, with brightness 0.6, k is 0.3 and a channel of 0.5 becomes 0.65.
    const float k = std::clamp(remaining_ / duration, 0.0f, 1.0f) * brightness;
    engine::Color c = baseColor_;
    c.r += (1 - c.r) * k;
    c.g += (1 - c.g) * k;
    c.b += (1 - c.b) * k;
    g->color = c;
    remaining_ -= static_cast<float>(engine::Time::unscaledDeltaTime());
    if (remaining_ <= 0)
        Restore();
}

void UiShine::Restore() {
    remaining_ = 0;
    if (engine::Graphic* g = Target())
        g->color = baseColor_;
}

void UiShine::OnDisable() {
    if (IsPlaying())
        Restore();
}

}  // namespace platform
