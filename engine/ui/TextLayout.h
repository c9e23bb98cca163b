// Text measuring and line layout for UI texts, shared by the Text component
// (preferred sizes, best fit) and the draw list, so that what is measured is
// exactly what is drawn.
//
// Sizes and positions are in the units of the text's rectangle (canvas
// units); a font size is the height of the em in those units. Widths come
// from the current TextMeasurer: by default the real font (SDL2_ttf, which
// needs no window or GL context), whatever the renderer, so layouts, and
// with them touch areas and replays, are the same on every machine.
//
// Rich text (when enabled) understands <b>...</b>, <color=#RRGGBB[AA]> or a
// colour name ... </color>, and <size=N>...</size>; tags nest, and anything
// else, including malformed tags and closing tags with nothing open, is kept
// as literal text. Sizes given by tags are scaled with the text when best fit
// shrinks or grows it.
//
// Lines break at '\n' and, when wrapping, at spaces (a word longer than the
// width is broken between characters); spaces at a wrap point are dropped.
// Best fit takes the largest size in [minSize, maxSize] at which the block
// fits the extents with no word broken, else minSize.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/scene/Fields.h"

namespace engine {

// Where a text block sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
ENGINE_ENUM_NAMES(TextAnchor, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2},
                  {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6},
                  {"LowerCenter", 7}, {"LowerRight", 8})

enum class HorizontalWrapMode { Wrap, Overflow };
ENGINE_ENUM_NAMES(HorizontalWrapMode, {"Wrap", 0}, {"Overflow", 1})

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // The advance width of `text` (UTF-8, no line break) at `fontSize`.
    virtual float Width(std::string_view text, float fontSize, bool bold) const = 0;
    // The height of one line at `fontSize`.
    virtual float LineHeight(float fontSize) const = 0;

    // The measurer in use.
    static const TextMeasurer& Current();
    // Installs a measurer for the whole process (tests use the
    // approximation below); null restores the default.
    static void Set(std::shared_ptr<const TextMeasurer> measurer);
    // Changes with every Set, so cached layouts can tell they are stale.
    static uint64_t generation();
};

// A font-free approximation: every character (code point) is 0.6 x size
// wide, bold or not, and lines are 1.2 x size high.
class ApproximateTextMeasurer final : public TextMeasurer {
public:
    float Width(std::string_view text, float fontSize, bool bold) const override;
    float LineHeight(float fontSize) const override { return 1.2f * fontSize; }
};

// A stretch of text with one style, as parsed from rich text. Unset values
// take the text's own.
struct TextSpan {
    std::string text;
    bool bold = false;
    std::optional<Color> color;
    std::optional<float> size;

    bool operator==(const TextSpan&) const = default;
};

// Splits `text` into styled spans (one plain span when `richText` is false).
std::vector<TextSpan> ParseRichText(std::string_view text, bool richText);

// One drawn stretch of a line. `x` is its offset from the line's left end.
struct TextRun {
    std::string text;
    Color color;
    float fontSize = 0;
    bool bold = false;
    float x = 0;
    float width = 0;

    bool operator==(const TextRun&) const = default;
};

// One laid-out line; (x, y) is the bottom left of its box, measured from the
// bottom left of the text's rectangle.
struct TextLine {
    std::vector<TextRun> runs;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool operator==(const TextLine&) const = default;
};

struct TextSettings {
    int fontSize = 14;
    Color color = Color::white();
    bool richText = true;
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;
    // The rectangle's size: the wrap width and the room best fit must fit in.
    Vector2 extents;

    bool operator==(const TextSettings&) const = default;
};

struct TextLayoutResult {
    std::vector<TextLine> lines;
    // The size the text was laid out at (the best-fit size when best fit is
    // on; 0 when nothing can be drawn).
    int fontSizeUsed = 0;
    // The widest line and the sum of the line heights.
    float width = 0;
    float height = 0;
};

TextLayoutResult LayoutText(std::string_view text, const TextSettings& settings);
TextLayoutResult LayoutText(std::string_view text, const TextSettings& settings,
                            const TextMeasurer& measurer);

// The width of the text on unwrapped lines, and its height wrapped to the
// settings' width, both at the settings' font size (best fit ignored).
float PreferredTextWidth(std::string_view text, const TextSettings& settings);
float PreferredTextHeight(std::string_view text, const TextSettings& settings);

}  // namespace engine
