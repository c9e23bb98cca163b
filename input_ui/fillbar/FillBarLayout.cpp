// The linear and radial segment layouts.
#include "input_ui/fillbar/FillBarLayout.h"

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/scene/TypeRegistry.h"

// Places the child transforms of a pivot in a row or a fan whenever the bar announces a rebuilt
// container. The base class holds the subscription and the derived classes compute the placement
// from the current child count, so nothing is cached between rebuilds. A layout with no bar at
// Awake subscribes to nothing.
ENGINE_REGISTER_COMPONENT(UniFillBar::FillBarLayoutBase, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniFillBar::LinearFillBarLayout, UniFillBar::FillBarLayoutBase);
ENGINE_REGISTER_COMPONENT(UniFillBar::RadialFillBarLayout, UniFillBar::FillBarLayoutBase);

namespace UniFillBar {

void FillBarLayoutBase::Awake() {
    if (FillBar* bar = fillBar.Get())
        subscription_.Set(bar, bar->onUpdateFillContainer, this, [this] { UpdateLayout(); });
}

void FillBarLayoutBase::OnDestroy() {
    subscription_.Reset();
}

void LinearFillBarLayout::UpdateLayout() {
    engine::Transform& pivot = containersPivot.Get() ? *containersPivot.Get() : transform();
    const std::size_t count = pivot.childCount();
    if (count == 0)
        return;
    const float n = static_cast<float>(count);
    // With partSize 0.15 and maxWidth 1.8, 20 children would take 3.0, so s is 0.6; 4 children
    // take 0.6 and keep s at 1.
    const float s =
        partSize * n > maxWidth || stretchToFillWidth ? maxWidth / (partSize * n) : 1.0f;
    for (std::size_t k = 0; k < count; ++k) {
        engine::Transform& child = pivot.GetChild(k);
        // Four children at s 1 and partSize 0.15 land at x = 0.3, 0.15, 0 and -0.15.
        child.SetLocalPosition({s * partSize * (n / 2 - static_cast<float>(k)), 0, 0});
        child.SetLocalScale({s, 1, 1});
    }
}

void RadialFillBarLayout::UpdateLayout() {
    engine::Transform& pivot = containerPivots.Get() ? *containerPivots.Get() : transform();
    for (std::size_t k = 0; k < pivot.childCount(); ++k) {
        pivot.GetChild(k).SetLocalRotation(
            engine::Quaternion::Euler(0, 0, beginAngle + static_cast<float>(k) * angleBetweenPart));
    }
}

}  // namespace UniFillBar
