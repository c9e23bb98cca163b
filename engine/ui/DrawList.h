// The UI as the renderer draws it: one item per active and enabled graphic
// of the drawn canvases, in draw order (see Canvas.h), back to front.
//
// Building the list runs the frame's UI layout first (pending rebuilds, then
// every canvas), so it reflects every change made before the call.
//
// Positions are screen pixels from the bottom left. Text line and run
// offsets are in the element's own rectangle units from its bottom-left
// corner; `pixelsPerUnit` turns them (and font sizes) into pixels, and the
// corners give the rectangle's placement when it is rotated.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector.h"
#include "engine/render/Camera.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextLayout.h"

namespace engine {

struct UIDrawItem {
    enum class Kind { Image, Text };

    Kind kind = Kind::Image;
    Ref<Graphic> graphic;
    Ref<Canvas> canvas;  // the root canvas
    Ref<Camera> camera;  // null for an overlay canvas
    int sortingOrder = 0;

    // Bottom left, top left, top right, bottom right, and their bounds.
    std::array<Vector2, 4> corners{};
    Rect rect;
    float pixelsPerUnit = 1.0f;

    // The combined alpha of the groups above the graphic, and the graphic's
    // colour with it.
    float groupAlpha = 1.0f;
    Color color;

    // Images (and plain graphics).
    std::string sprite;
    Image::FillMethod fillMethod = Image::FillMethod::Radial360;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;

    // Texts: the laid-out lines, each run's colour already carrying the
    // groups' alpha; the font size after best fit.
    std::vector<TextLine> lines;
    int fontSize = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
};

class UIDrawList {
public:
    static std::vector<UIDrawItem> Build();
};

}  // namespace engine
