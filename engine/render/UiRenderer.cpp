// The draw list painted: fill geometry, sprite look-up and text placement.
#include "engine/render/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/base/Log.h"
#include "engine/math/Mathf.h"
#include "engine/render/Font.h"
#include "engine/render/UiPainter.h"
#include "engine/scene/AppStatic.h"

namespace engine {
namespace {

// Turns laid-out UI items into painter calls, in list order. An image's fill is cut into triangles
// in a unit square, then mapped onto the item's quad; a text becomes one call per visible run,
// placed along the quad's own axes. Registration, look-up and the missing-sprite warnings share
// one per-run table, so sprites must be registered again after a new application run starts.
// Measuring and painting round font sizes through the same helper.
struct SpriteTable {
    std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> sprites;
    std::set<std::string, std::less<>> warned;
};

// Don't keep the returned reference across a reset of the per-run statics, which destroys this
// table and makes a new one.
SpriteTable& Sprites() {
    static AppStatic<SpriteTable> table;
    return *table;
}

// Whole pixel sizes for the font, at least 1.
int PixelSize(float size) {
    return std::max(1, static_cast<int>(std::lround(size)));
}

constexpr float kEpsilon = 1e-4f;

// Where a ray from `c` at `degrees` leaves the unit square.
Vector2 Exit(Vector2 c, float degrees) {
    float a = degrees * Mathf::Deg2Rad;
    Vector2 d{std::cos(a), std::sin(a)};
    // t ends as the distance to the nearest side the ray heads for. A direction component within
    // kEpsilon of zero is skipped, which avoids dividing by almost nothing. From (0.5, 0.5) at 45
    // degrees both sides give about 0.707, so the ray leaves at (1, 1).
    float t = 1e9f;
    if (d.x > kEpsilon)
        t = std::min(t, (1 - c.x) / d.x);
    if (d.x < -kEpsilon)
        t = std::min(t, -c.x / d.x);
    if (d.y > kEpsilon)
        t = std::min(t, (1 - c.y) / d.y);
    if (d.y < -kEpsilon)
        t = std::min(t, -c.y / d.y);
    Vector2 p = c + d * t;
    return {std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)};
}

// A fan around `c` from `start` through `span` degrees (negative: clockwise).
std::vector<Vector2> Sweep(Vector2 c, float start, float span) {
    std::vector<Vector2> outline{Exit(c, start)};
    // Square corners inside the sweep, by how far the sweep has come.
    std::vector<std::pair<float, Vector2>> corners;
    for (Vector2 corner : {Vector2{0, 0}, Vector2{0, 1}, Vector2{1, 1}, Vector2{1, 0}}) {
        Vector2 d = corner - c;
        // A centre that sits on a corner, as in Radial90, has no direction to that corner.
        if (d.sqrMagnitude() < kEpsilon)
            continue;
        float angle = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
        float progress = span >= 0 ? angle - start : start - angle;
        // Brings the progress into 0 to 360 whatever the signs. From start 270 counter-clockwise,
        // the corner at -135 gives -405, then -45, then 315.
        progress = std::fmod(std::fmod(progress, 360.0f) + 360.0f, 360.0f);
        // Corners at either end of the sweep are left out because Exit already yields those
        // points; adding them would make empty triangles.
        if (progress > kEpsilon && progress < std::abs(span) - kEpsilon)
            corners.emplace_back(progress, corner);
    }
    std::sort(corners.begin(), corners.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [progress, corner] : corners)
        outline.push_back(corner);
    outline.push_back(Exit(c, start + span));
    std::vector<Vector2> triangles;
    // The winding follows the sweep's direction, and Box winds clockwise, so a painter must accept
    // triangles of either facing.
    for (std::size_t i = 0; i + 1 < outline.size(); ++i)
        triangles.insert(triangles.end(), {c, outline[i], outline[i + 1]});
    return triangles;
}

std::vector<Vector2> Box(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
}

// Unit-square point `p` on the item's quad.
Vector2 OnQuad(const UIDrawItem& item, Vector2 p) {
    const auto& c = item.corners;
    // Corner 0 is the origin, corner 3 ends the x axis and corner 1 the y axis. Corner 2 is not
    // read, so the quad is taken to be a parallelogram.
    return c[0] + (c[3] - c[0]) * p.x + (c[1] - c[0]) * p.y;
}

Vector2 Direction(Vector2 v, Vector2 fallback) {
    float length = v.magnitude();
    // A rectangle with no width or height has no direction of its own; the fallback avoids a
    // division by zero.
    return length > 1e-6f ? v / length : fallback;
}

void PaintImage(const UIDrawItem& item, UiPainter& painter) {
    const Texture2D* texture = nullptr;
    if (!item.sprite.empty()) {
        std::shared_ptr<Texture2D> sprite = UiSprites::Find(item.sprite);
        if (sprite) {
            // The local shared pointer ends with this block, but the table still holds the
            // texture, so the raw pointer stays valid while the sprite is neither replaced nor
            // removed during painting.
            texture = sprite.get();
        } else if (Sprites().warned.insert(item.sprite).second) {
            Log::Warning("UI : no sprite named '" + item.sprite + "'; drawn as a plain colour");
        }
    }
    std::vector<Vector2> unit =
        ImageFillTriangles(item.fillMethod, item.fillAmount, item.fillOrigin, item.fillClockwise);
    // Tested after the look-up, so an unknown sprite is warned about even when the image is empty
    // or transparent.
    if (unit.empty() || item.color.a <= 0)
        return;
    std::vector<UiVertex> vertices;
    vertices.reserve(unit.size());
    // The unit point doubles as the texture coordinate, so a partial fill crops the sprite instead
    // of squeezing it.
    for (Vector2 p : unit)
        vertices.push_back({OnQuad(item, p), p, item.color});
    painter.DrawTriangles(vertices, texture);
}

void PaintText(const UIDrawItem& item, UiPainter& painter) {
    const auto& c = item.corners;
    float ppu = item.pixelsPerUnit > 0 ? item.pixelsPerUnit : 1.0f;
    Vector2 right = Direction(c[3] - c[0], {1, 0});
    Vector2 up = Direction(c[1] - c[0], {0, 1});
    for (const TextLine& line : item.lines) {
        float tallest = 0;
        for (const TextRun& run : line.runs)
            tallest = std::max(tallest, run.fontSize);
        float ascent = Fonts::Metrics(PixelSize(tallest * ppu), false).ascent;
        // Pixels above corner 0: the line's top less the ascent. With y 10, height 20, 2 pixels
        // per unit and an ascent of 30, the baseline is at 60 - 30 = 30.
        float baseline = (line.y + line.height) * ppu - ascent;
        for (const TextRun& run : line.runs) {
            if (run.text.empty() || run.color.a <= 0)
                continue;
            UiTextRun out;
            out.text = run.text;
            out.fontSize = PixelSize(run.fontSize * ppu);
            out.bold = run.bold;
            out.color = run.color;
            out.right = right;
            out.up = up;
            out.baselineStart = c[0] + right * ((line.x + run.x) * ppu) + up * baseline;
            painter.DrawText(out);
        }
    }
}

}  // namespace

float FontTextMeasurer::Width(std::string_view text, float fontSize, bool bold) const {
    if (!(fontSize > 0))
        return 0;
    int size = PixelSize(fontSize);
    // A size of 14.4 is measured at 14 and the width scaled by 14.4 / 14.
    return Fonts::MeasureWidth(text, size, bold) * fontSize / static_cast<float>(size);
}

float FontTextMeasurer::LineHeight(float fontSize) const {
    if (!(fontSize > 0))
        return 0;
    int size = PixelSize(fontSize);
    return Fonts::Metrics(size, false).lineHeight * fontSize / static_cast<float>(size);
}

void UiSprites::Register(std::string name, std::shared_ptr<Texture2D> texture) {
    auto& sprites = Sprites().sprites;
    if (texture) {
        sprites[std::move(name)] = std::move(texture);
    } else {
        sprites.erase(name);
    }
}

std::shared_ptr<Texture2D> UiSprites::Find(std::string_view name) {
    auto& sprites = Sprites().sprites;
    auto it = sprites.find(name);
    return it == sprites.end() ? nullptr : it->second;
}

std::vector<Vector2> ImageFillTriangles(Image::FillMethod method, float amount, int origin,
                                        bool clockwise) {
    // NaN is handled first because std::clamp would pass it through.
    float f = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    if (f <= 0)
        return {};
    using M = Image::FillMethod;
    // The radial cases index four-entry tables with this, so it must stay within 0 to 3.
    int o = std::clamp(origin, 0, method == M::Horizontal || method == M::Vertical ? 1 : 3);
    switch (method) {
        case M::Horizontal:
            // With f 0.25, origin 0 covers x from 0 to 0.25 and origin 1 covers 0.75 to 1.
            return o == 0 ? Box(0, 0, f, 1) : Box(1 - f, 0, 1, 1);
        case M::Vertical:
            return o == 0 ? Box(0, 0, 1, f) : Box(0, 1 - f, 1, 1);
        case M::Radial90: {
            if (f >= 1)
                return Box(0, 0, 1, 1);
            // Corner, and the first angle of its quarter (counter-clockwise).
            const Vector2 centres[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            const float from[] = {0, -90, 180, 90};
            float a0 = from[o];
            // Clockwise starts at the quarter's far end and runs back. Origin 0 at half fill,
            // counter-clockwise, sweeps 0 to 45 degrees: the triangle (0, 0), (1, 0), (1, 1).
            return clockwise ? Sweep(centres[o], a0 + 90, -90 * f) : Sweep(centres[o], a0, 90 * f);
        }
        case M::Radial180: {
            if (f >= 1)
                return Box(0, 0, 1, 1);
            // Each centre is the middle of a side, and its angle points along that side. Origin 0
            // at half fill, counter-clockwise, sweeps 0 to 90 degrees and covers the right half.
            const Vector2 centres[] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            const float from[] = {0, -90, 180, 90};
            float a0 = from[o];
            return clockwise ? Sweep(centres[o], a0 + 180, -180 * f)
                             : Sweep(centres[o], a0, 180 * f);
        }
        case M::Radial360: {
            if (f >= 1)
                return Box(0, 0, 1, 1);
            // Starting toward the bottom, right, top or left.
            const float start[] = {270, 0, 90, 180};
            // Origin 0 at a quarter fill, clockwise, runs from 270 to 180 degrees and covers the
            // bottom left quarter.
            return Sweep({0.5f, 0.5f}, start[o], clockwise ? -360 * f : 360 * f);
        }
    }
    return {};
}

void PaintDrawList(const std::vector<UIDrawItem>& items, UiPainter& painter) {
    for (const UIDrawItem& item : items) {
        if (item.kind == UIDrawItem::Kind::Text) {
            PaintText(item, painter);
        } else {
            PaintImage(item, painter);
        }
    }
}

}  // namespace engine
