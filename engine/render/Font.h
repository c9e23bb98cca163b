// Text on SDL2_ttf: measuring and rasterising single-line runs of UTF-8 text
// in the regular or bold face of one font family (DejaVu Sans by default).
//
// Sizes are in pixels (a face opened at n points at 72 DPI is n pixels
// tall from its highest ascender to its lowest descender region); they are
// clamped to [1, 500]. Faces open on first use and stay open, one per size
// and weight, until Shutdown() or the end of the process. A font file that
// cannot be opened is reported once; measuring then gives zero widths and
// rasterising nothing, so text is missing but nothing fails.
//
// Needs no window or GL context. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct FontMetrics {
    // Pixels above the baseline (positive) and below it (positive).
    float ascent = 0;
    float descent = 0;
    // Recommended distance between baselines.
    float lineHeight = 0;
};

// A rasterised run: coverage in alpha, top row first, `width` x `height`
// bytes; the baseline is `ascent` rows below the top.
struct TextBitmap {
    int width = 0;
    int height = 0;
    int ascent = 0;
    std::vector<std::uint8_t> alpha;
};

class Fonts {
public:
    static constexpr const char* kDefaultRegular =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kDefaultBold =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // Changes the font files (closing the open faces).
    static void SetFontFiles(std::string regular, std::string bold);
    // True when the regular face opens at the given size.
    static bool Available(int pixelSize = 16);

    static FontMetrics Metrics(int pixelSize, bool bold);
    // The advance width of the run in pixels (0 for empty text).
    static float MeasureWidth(std::string_view utf8, int pixelSize, bool bold);
    // False (and an empty bitmap) for empty text or when the font is missing.
    static bool Rasterize(std::string_view utf8, int pixelSize, bool bold, TextBitmap& out);

    // Closes every face and SDL2_ttf itself.
    static void Shutdown();
};

}  // namespace engine
