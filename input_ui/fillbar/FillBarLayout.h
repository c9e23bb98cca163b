// Placement of a fill bar's segments, redone whenever the bar rebuilds
// (onUpdateFillContainer; subscribed when created, dropped when destroyed).
//
// - LinearFillBarLayout: the n children of the pivot in a row along local x,
//   the first at the right end: child k at s * partSize * (n / 2 - k) (n / 2
//   a real number) with local scale (s, 1, 1), where s shrinks the row to
//   maxWidth when it is wider, or stretches it to maxWidth when
//   stretchToFillWidth, and is 1 otherwise.
// - RadialFillBarLayout: child k turned beginAngle + k * angleBetweenPart
//   degrees about local z.
// Missing pivots fall back to the layout's own transform.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "input_ui/fillbar/FillBar.h"

namespace UniFillBar {

class FillBarLayoutBase : public engine::Behaviour {
public:
    engine::Ref<FillBar> fillBar;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("fillBar", fillBar);
    }

    virtual void UpdateLayout() = 0;

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Subscription subscription_;
};

class LinearFillBarLayout : public FillBarLayoutBase {
public:
    engine::Ref<engine::Transform> containersPivot;
    float partSize = 0.15f;
    float maxWidth = 1.8f;
    bool stretchToFillWidth = false;

    template <class V>
    void Fields(V& v) {
        FillBarLayoutBase::Fields(v);
        v("containersPivot", containersPivot);
        v("partSize", partSize);
        v("maxWidth", maxWidth);
        v("stretchToFillWidth", stretchToFillWidth);
    }

    void UpdateLayout() override;
};

class RadialFillBarLayout : public FillBarLayoutBase {
public:
    engine::Ref<engine::Transform> containerPivots;
    float beginAngle = -30.0f;
    float angleBetweenPart = -30.0f;

    template <class V>
    void Fields(V& v) {
        FillBarLayoutBase::Fields(v);
        v("containerPivots", containerPivots);
        v("beginAngle", beginAngle);
        v("angleBetweenPart", angleBetweenPart);
    }

    void UpdateLayout() override;
};

}  // namespace UniFillBar
