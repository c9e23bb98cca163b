// The UI shine effect package, as a stand-in: a component that, when played,
// briefly brightens its graphic towards white and fades back over
// `duration` seconds of unscaled time. Every Play call is recorded (with its
// restart flag and the unscaled time) so tests can read what was asked.
//
// Play(false) while a shine runs lets it go on; Play(true) restarts it from
// full brightness. The graphic's own colour is taken when a shine starts and
// put back when it ends or the component is disabled.
#pragma once

#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Graphic.h"

namespace platform {

class UiShine : public engine::Behaviour {
public:
    struct PlayCall {
        bool resetFromStart;
        double unscaledTime;
    };

    // The graphic brightened; the one on this object when empty.
    engine::Ref<engine::Graphic> graphic;
    float duration = 0.3f;
    // How far towards white the colour goes at the peak (0 to 1).
    float brightness = 0.6f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("graphic", graphic);
        v("duration", duration);
        v("brightness", brightness);
    }

    void Play(bool resetFromStart);
    bool IsPlaying() const { return remaining_ > 0; }
    const std::vector<PlayCall>& Plays() const { return plays_; }

    void Update() override;
    void OnDisable() override;

private:
    engine::Graphic* Target() const;
    void Restore();

    std::vector<PlayCall> plays_;
    engine::Color baseColor_;
    float remaining_ = 0;
};

}  // namespace platform
