// Layout helpers on a rectangle's offsets from its anchors, used by the SDK's
// pop-ups: with stretched anchors, FillParent makes a rectangle fill its
// parent.
#pragma once

#include "engine/ui/RectTransform.h"

namespace publisher_sdk {

class RectTransformExtensions {
public:
    static void SetLeft(engine::RectTransform& rect, float left);
    static void SetRight(engine::RectTransform& rect, float right);
    static void SetTop(engine::RectTransform& rect, float top);
    static void SetBottom(engine::RectTransform& rect, float bottom);
    static void FillParent(engine::RectTransform& rect);
};

}  // namespace publisher_sdk
