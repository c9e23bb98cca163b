// SDL2_ttf faces, opened per (size, weight) on first use. The faces and the
// library are closed by a static holder at process exit, so leak checks see
// nothing left over.
#include "engine/render/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <utility>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Measures and rasterises UTF-8 text with SDL2_ttf. Measuring and drawing both get their face from
// Face(), which starts the library on demand and caches one face per clamped size and weight in
// the shared FontState. Close() drops the faces and stops the library, after which the next
// request starts it again, so changing the files or shutting down needs no separate restart. When
// no face can be had, callers get zero metrics, zero width or false.
constexpr int kMinSize = 1;
constexpr int kMaxSize = 500;

struct FontState {
    bool initialised = false;
    bool initFailed = false;
    std::string regular = Fonts::kDefaultRegular;
    std::string bold = Fonts::kDefaultBold;
    std::map<std::pair<int, bool>, TTF_Font*> faces;
    // Files already reported as unusable.
    std::map<std::string, bool> reported;

    ~FontState() { Close(); }

    void Close() {
        // Faces must be closed before TTF_Quit, and the map emptied so that no later lookup
        // returns a closed face. Null entries stand for failed opens. A second call finds nothing
        // left to do.
        for (auto& [key, face] : faces) {
            if (face)
                TTF_CloseFont(face);
        }
        faces.clear();
        if (initialised) {
            TTF_Quit();
            initialised = false;
        }
    }
};

FontState& S() {
    static FontState state;
    return state;
}

// Returns a face owned by the cache, valid until the next Close(), or null. Sizes are clamped
// before the lookup, so 600 and 500 share one entry.
TTF_Font* Face(int pixelSize, bool bold) {
    FontState& s = S();
    int size = std::clamp(pixelSize, kMinSize, kMaxSize);
    auto key = std::make_pair(size, bold);
    if (auto it = s.faces.find(key); it != s.faces.end())
        return it->second;
    if (!s.initialised) {
        // A failed start is final for the process: Close() does not reset this flag, so the error
        // is logged once.
        if (s.initFailed)
            return nullptr;
        if (TTF_Init() != 0) {
            s.initFailed = true;
            Log::Error(std::string("text : SDL2_ttf cannot start: ") + TTF_GetError());
            return nullptr;
        }
        s.initialised = true;
    }
    const std::string& file = bold ? s.bold : s.regular;
    TTF_Font* face = TTF_OpenFont(file.c_str(), size);
    // Reported per file, not per size, so a missing font requested at ten sizes logs one error.
    if (!face && !s.reported[file]) {
        s.reported[file] = true;
        Log::Error("text : cannot open the font " + file + ": " + TTF_GetError());
    }
    if (face)
        TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
    // A failed open is remembered too, so it is not retried every frame.
    s.faces.emplace(key, face);
    return face;
}

}  // namespace

void Fonts::SetFontFiles(std::string regular, std::string bold) {
    FontState& s = S();
    // Cached faces belong to the old files and their keys hold no file name, so they have to go
    // before the names change.
    s.Close();
    s.regular = std::move(regular);
    s.bold = std::move(bold);
    s.reported.clear();
}

bool Fonts::Available(int pixelSize) {
    return Face(pixelSize, false) != nullptr;
}

FontMetrics Fonts::Metrics(int pixelSize, bool bold) {
    TTF_Font* face = Face(pixelSize, bold);
    if (!face)
        return {};
    // SDL2_ttf gives the descent as a negative number below the baseline; it is negated here into
    // a positive distance.
    return {static_cast<float>(TTF_FontAscent(face)), static_cast<float>(-TTF_FontDescent(face)),
            static_cast<float>(TTF_FontLineSkip(face))};
}

float Fonts::MeasureWidth(std::string_view utf8, int pixelSize, bool bold) {
    if (utf8.empty())
        return 0;
    TTF_Font* face = Face(pixelSize, bold);
    if (!face)
        return 0;
    // A string_view need not end in a null character, which the C interface requires, hence the
    // copy.
    std::string text(utf8);
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(face, text.c_str(), &w, &h) != 0)
        return 0;
    return static_cast<float>(w);
}

bool Fonts::Rasterize(std::string_view utf8, int pixelSize, bool bold, TextBitmap& out) {
    // Cleared first, so a false return leaves an empty bitmap rather than the previous text.
    out = TextBitmap();
    if (utf8.empty())
        return false;
    TTF_Font* face = Face(pixelSize, bold);
    if (!face)
        return false;
    std::string text(utf8);
    SDL_Surface* rendered =
        TTF_RenderUTF8_Blended(face, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered)
        return false;
    // Converting to a known 32-bit layout puts alpha in the top eight bits of each pixel, which
    // the shift by 24 below relies on. The text is rendered white, and its coverage is the alpha.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!surface)
        return false;
    out.width = surface->w;
    out.height = surface->h;
    out.ascent = TTF_FontAscent(face);
    out.alpha.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    SDL_LockSurface(surface);
    for (int y = 0; y < out.height; ++y) {
        // Rows are stepped by pitch in bytes because a surface may pad them, while the output is
        // packed at exactly width bytes per row.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(surface->pixels) +
            static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < out.width; ++x) {
            out.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                      static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(row[x] >> 24);
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return true;
}

void Fonts::Shutdown() {
    S().Close();
}

}  // namespace engine
