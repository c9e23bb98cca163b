// The drawing side of the UI: what reaches the renderer after the cameras.
//
// After every camera has drawn, the renderer paints the UI through a
// UiPainter, back to front (what is painted last is on top). By default
// that is the UI toolkit's draw list (engine/ui/DrawList.h, painted by
// engine/render/UiRenderer.cpp); a test or tool may install its own source
// instead. Everything is in screen pixels from the bottom left, already
// placed and faded (canvas-group alpha folded into the colours); the painter
// only rasterises. An axis-aligned quad covers exactly the pixels whose
// centres lie inside its rectangle.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector.h"

namespace engine {

class Texture2D;

// A rectangle filled with a colour, or with the part `uv` of a texture
// tinted by the colour.
struct UiQuad {
    Rect rect;
    Color color = Color::white();
    const Texture2D* texture = nullptr;
    Rect uv{0, 0, 1, 1};
};

struct UiVertex {
    Vector2 position;
    Vector2 uv;
    Color color;
};

// One line of text in one style. `baselineStart` is the left end of the
// baseline; `right` and `up` are the directions of the text's x and y axes
// on the screen (unit length; rotated UI turns them). `clip`, when its size
// is positive, cuts off what falls outside it (upright text only).
struct UiTextRun {
    std::string text;
    Vector2 baselineStart;
    int fontSize = 14;  // pixels
    bool bold = false;
    Color color = Color::black();
    Vector2 right{1, 0};
    Vector2 up{0, 1};
    Rect clip;
};

class UiPainter {
public:
    virtual ~UiPainter() = default;
    virtual void DrawQuad(const UiQuad& quad) = 0;
    // Three vertices per triangle, textured with `texture` (white when null).
    virtual void DrawTriangles(const std::vector<UiVertex>& vertices, const Texture2D* texture) = 0;
    virtual void DrawText(const UiTextRun& run) = 0;
};

// Replaces what the UI pass paints; an empty function goes back to the UI
// toolkit's draw list.
void SetUiDrawSource(std::function<void(UiPainter&)> source);
// Paints the UI through `painter`.
void PaintUi(UiPainter& painter);

}  // namespace engine
