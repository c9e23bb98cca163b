// Graphics: the drawn UI elements, and what the event system hits.
//
// A graphic draws its RectTransform's rectangle (it adds one to its object
// when it wakes without one) in its colour, times the alpha of its groups.
// It is hit by a pointer when it is a raycast target, active and enabled, no
// group above it blocks raycasts and the point is inside its rectangle;
// its alpha and fill play no part in that.
//
// Image: a sprite (by name; the renderer resolves it, an empty name draws a
// plain colour) with a fill: `fillAmount` in [0, 1] of the picture is shown,
// growing from `fillOrigin`:
//   Horizontal: 0 left, 1 right;        Vertical: 0 bottom, 1 top;
//   Radial90:   the corner 0 bottom left, 1 top left, 2 top right,
//               3 bottom right;
//   Radial180:  the edge centre 0 bottom, 1 left, 2 top, 3 right;
//   Radial360:  from the centre, starting toward 0 bottom, 1 right, 2 top,
//               3 left;
// radial fills sweep clockwise when `fillClockwise`. A fill amount outside
// [0, 1] is clamped when drawn (one that is not a number counts as 0), and so
// is an origin outside its method's range.
#pragma once

#include <string>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

class Canvas;
class RectTransform;
struct UIDrawItem;

class Graphic : public Behaviour {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("color", color);
        v("raycastTarget", raycastTarget);
    }

    void Awake() override;

    RectTransform* rectTransform() const;
    // The root canvas it is drawn on, if any.
    Canvas* canvas() const;

    // Fills in what this kind of graphic adds to its draw item (the draw list
    // has set the common part). The base draws a plain rectangle.
    virtual void PopulateDrawItem(UIDrawItem& item) const;
};

class Image : public Graphic {
public:
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    std::string sprite;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;

    template <class V>
    void Fields(V& v) {
        Graphic::Fields(v);
        v("sprite", sprite);
        v("fillMethod", fillMethod);
        v("fillAmount", fillAmount);
        v("fillOrigin", fillOrigin);
        v("fillClockwise", fillClockwise);
    }

    void PopulateDrawItem(UIDrawItem& item) const override;
};
ENGINE_ENUM_NAMES(Image::FillMethod, {"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2},
                  {"Radial180", 3}, {"Radial360", 4})

}  // namespace engine
