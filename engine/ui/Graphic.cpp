// Graphics and images.
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/RectTransform.h"

// Makes sure a graphic has a rectangle when it wakes, finds its canvas, and copies its look into a
// draw item. Image overrides the last step to add its sprite and a fill brought into range.
ENGINE_REGISTER_COMPONENT(engine::Graphic, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(engine::Image, engine::Graphic);

namespace engine {

void Graphic::Awake() {
    if (!GetComponent<RectTransform>())
        sceneObject().AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

// Climbs to the top of the hierarchy instead of stopping at the first canvas, so nested canvases
// yield the outermost one.
Canvas* Graphic::canvas() const {
    Canvas* outermost = nullptr;
    for (const SceneObject* o = &sceneObject(); o; o = o->parentObject()) {
        if (Canvas* c = o->GetComponent<Canvas>())
            outermost = c;
    }
    return outermost;
}

void Graphic::PopulateDrawItem(UIDrawItem& item) const {
    item.kind = UIDrawItem::Kind::Image;
}

void Image::PopulateDrawItem(UIDrawItem& item) const {
    item.kind = UIDrawItem::Kind::Image;
    item.sprite = sprite;
    item.fillMethod = fillMethod;
    // NaN is tested first because clamping works by comparisons, which NaN fails.
    item.fillAmount = std::isnan(fillAmount) ? 0.0f : Mathf::Clamp01(fillAmount);
    bool linear = fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical;
    // An origin of 3 becomes 1 for Horizontal but stays 3 for Radial90.
    item.fillOrigin = std::clamp(fillOrigin, 0, linear ? 1 : 3);
    item.fillClockwise = fillClockwise;
}

}  // namespace engine
