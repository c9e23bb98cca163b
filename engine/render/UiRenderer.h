// The UI toolkit's draw list on the renderer: images (plain or with a
// registered sprite, with their fill), texts on the real font, and the text
// measurer the toolkit lays out with while the GL renderer runs.
//
// - Images fill their rectangle's quad (rotated UI included); the fill is
//   cut in the rectangle's own unit square, so a radial fill's diagonal runs
//   corner to corner whatever the aspect.
// - Sprites are textures registered by name for the application run; an
//   unknown sprite name draws the plain colour (one warning per name).
// - Texts draw each laid-out run at the pixel size of its font size times
//   the canvas scale, on the baseline of its line (the line's tallest run
//   sets the ascent).
// - Canvases seen through a camera are drawn with the rest of the UI, after
//   every camera, in the draw list's order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class UiPainter;

// Widths and line heights from Fonts (engine/render/Font.h). Sizes are
// measured at the nearest whole pixel size and scaled to the exact one.
class FontTextMeasurer final : public TextMeasurer {
public:
    float Width(std::string_view text, float fontSize, bool bold) const override;
    float LineHeight(float fontSize) const override;
};

class UiSprites {
public:
    // Replaces any sprite of that name; a null texture removes it.
    static void Register(std::string name, std::shared_ptr<Texture2D> texture);
    static std::shared_ptr<Texture2D> Find(std::string_view name);
};

// The triangles (three points each) of an image's fill in its unit square
// (0, 0 bottom left to 1, 1 top right); empty for nothing to draw.
std::vector<Vector2> ImageFillTriangles(Image::FillMethod method, float amount, int origin,
                                        bool clockwise);

// Paints the items in order.
void PaintDrawList(const std::vector<UIDrawItem>& items, UiPainter& painter);

}  // namespace engine
