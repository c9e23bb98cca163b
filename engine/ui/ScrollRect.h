// A scroll view: a content rectangle moved inside a viewport rectangle.
//
// The normalised position along an axis is where the viewport sits over the
// part of the content it cannot show: 0 with the content's left (bottom)
// edge at the viewport's, 1 with its right (top) edge at the viewport's.
// Setting it moves the content's anchored position; an axis that is turned
// off does not move. Along an axis where the content is not larger than the
// viewport the position reads 0 and does not move. The viewport is the own
// rectangle when none is set.
#pragma once

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class ScrollRect : public Behaviour {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("content", content);
        v("viewport", viewport);
        v("horizontal", horizontal);
        v("vertical", vertical);
    }

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 value);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float value);
    void SetVerticalNormalizedPosition(float value);

private:
    RectTransform* Viewport() const;
    float NormalizedAlong(int axis) const;
    void SetNormalizedAlong(int axis, float value);
};

}  // namespace engine
