// Offset setters: left and bottom move the lower-left corner, right and top
// the upper-right one (measured inwards).
#include "publisher_sdk/android/RectTransformExtensions.h"

namespace publisher_sdk {

void RectTransformExtensions::SetLeft(engine::RectTransform& rect, float left) {
    rect.SetOffsetMin({left, rect.offsetMin().y});
}

void RectTransformExtensions::SetRight(engine::RectTransform& rect, float right) {
    rect.SetOffsetMax({-right, rect.offsetMax().y});
}

void RectTransformExtensions::SetTop(engine::RectTransform& rect, float top) {
    rect.SetOffsetMax({rect.offsetMax().x, -top});
}

void RectTransformExtensions::SetBottom(engine::RectTransform& rect, float bottom) {
    rect.SetOffsetMin({rect.offsetMin().x, bottom});
}

void RectTransformExtensions::FillParent(engine::RectTransform& rect) {
    SetLeft(rect, 0);
    SetRight(rect, 0);
    SetTop(rect, 0);
    SetBottom(rect, 0);
}

}  // namespace publisher_sdk
