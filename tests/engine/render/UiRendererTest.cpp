// The UI toolkit's draw list turned into painter calls, without GL: fill
// shapes, where text runs land, sprite look-up, and the font measurer.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/Font.h"
#include "engine/render/UiPainter.h"
#include "engine/render/UiRenderer.h"
#include "engine/scene/TestWorld.h"

namespace engine::testing {
namespace {

// Tests the path from UI draw items to painter calls in separate stages: the triangles a fill
// amount is turned into, what PaintDrawList hands to a painter, and the widths the font measurer
// returns. Fill shapes are judged by their area and by sample points in the unit square, so the
// cases do not depend on how a shape is cut into triangles. The painter tests build items by hand,
// paint them into a recorder and then inspect what it kept. The tests that need real glyph metrics
// are skipped when no font is available.
float Area(const std::vector<Vector2>& t) {
    float area = 0;
    // Comparing i + 2 with the size, rather than i with size - 2, keeps an empty list from
    // wrapping the unsigned subtraction.
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        Vector2 a = t[i + 1] - t[i], b = t[i + 2] - t[i];
        // The absolute value makes either winding count as positive. Overlapping triangles are
        // counted twice, so an overlap shows up as too large an area.
        area += std::abs(a.x * b.y - a.y * b.x) * 0.5f;
    }
    return area;
}

// A point is inside when its three edge cross products do not mix signs, whichever way the
// triangle winds. A point on an edge gives a zero, which has neither sign and counts as covered,
// so the outside samples must stay off the fill's border.
bool Covers(const std::vector<Vector2>& t, Vector2 p) {
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        auto side = [&](Vector2 a, Vector2 b) {
            return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        };
        float d1 = side(t[i], t[i + 1]), d2 = side(t[i + 1], t[i + 2]), d3 = side(t[i + 2], t[i]);
        bool negative = d1 < 0 || d2 < 0 || d3 < 0;
        bool positive = d1 > 0 || d2 > 0 || d3 > 0;
        if (!(negative && positive))
            return true;
    }
    return false;
}

TEST(UiFillTest, FillsCoverTheirShareFromTheirOrigin) {
    using M = Image::FillMethod;
    struct Case {
        M method;
        float amount;
        // The numbering depends on the method: for Horizontal 0 is the left and 1 the right, while
        // for Radial360 0 is the bottom and 2 the top.
        int origin;
        bool clockwise;
        float area;
        // One point the fill must cover and one it must not. A full fill leaves no uncovered point
        // in the unit square, so those cases use {2, 2}.
        Vector2 in, out;
    };
    // The y axis points up. A horizontal 0.3 from origin 1 spans x from 0.7 to 1, so 0.9 is
    // covered and 0.5 is not.
    const Case cases[] = {
        {M::Horizontal, 0.3f, 0, true, 0.3f, {0.1f, 0.5f}, {0.5f, 0.5f}},
        {M::Horizontal, 0.3f, 1, true, 0.3f, {0.9f, 0.5f}, {0.5f, 0.5f}},
        {M::Vertical, 0.5f, 1, true, 0.5f, {0.5f, 0.9f}, {0.5f, 0.1f}},
        // Radial 360 from the bottom: clockwise reaches the left side first.
        {M::Radial360, 0.25f, 0, true, 0.25f, {0.25f, 0.25f}, {0.75f, 0.25f}},
        {M::Radial360, 0.25f, 0, false, 0.25f, {0.75f, 0.25f}, {0.25f, 0.25f}},
        {M::Radial360, 0.75f, 2, true, 0.75f, {0.75f, 0.75f}, {0.25f, 0.75f}},
        // Radial 90 from the bottom left corner: clockwise starts up the left
        // edge, so half is the upper left triangle.
        {M::Radial90, 0.5f, 0, true, 0.5f, {0.1f, 0.9f}, {0.9f, 0.1f}},
        {M::Radial90, 0.5f, 2, false, 0.5f, {0.1f, 0.9f}, {0.9f, 0.1f}},
        // Radial 180 from the bottom edge: clockwise starts on the left.
        {M::Radial180, 0.5f, 0, true, 0.5f, {0.1f, 0.5f}, {0.9f, 0.5f}},
        {M::Radial180, 1.0f, 3, true, 1.0f, {0.01f, 0.01f}, {2, 2}},
        // Out of range: clamped.
        {M::Horizontal, 7.0f, 9, true, 1.0f, {0.99f, 0.5f}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.method)) + " " + std::to_string(c.amount) +
                     " origin " + std::to_string(c.origin) + (c.clockwise ? " cw" : " ccw"));
        std::vector<Vector2> t = ImageFillTriangles(c.method, c.amount, c.origin, c.clockwise);
        EXPECT_NEAR(Area(t), c.area, 1e-4f);
        EXPECT_TRUE(Covers(t, c.in));
        EXPECT_FALSE(Covers(t, c.out));
    }
    EXPECT_TRUE(ImageFillTriangles(M::Radial360, 0, 0, true).empty());
    // NaN fails every ordered comparison, so a plain clamp could let it through; it has to give no
    // triangles, like zero.
    EXPECT_TRUE(ImageFillTriangles(M::Radial360, std::nanf(""), 0, true).empty());
}

// Records what reaches the painter.
class RecordingPainter : public UiPainter {
public:
    void DrawQuad(const UiQuad&) override { ++quads; }
    // Both lists grow together, so one index gives the vertices and the texture of the same call.
    void DrawTriangles(const std::vector<UiVertex>& v, const Texture2D* t) override {
        triangles.push_back(v);
        textures.push_back(t);
    }
    void DrawText(const UiTextRun& run) override { texts.push_back(run); }

    int quads = 0;
    std::vector<std::vector<UiVertex>> triangles;
    std::vector<const Texture2D*> textures;
    std::vector<UiTextRun> texts;
};

class UiRendererTest : public ::testing::Test {
protected:
    // Corners run from the minimum corner up the left side and round: {100, 200, 50, 20} gives
    // (100,200), (100,220), (150,220), (150,200). The fill amount is set to 1 so that a test which
    // does not set it gets a whole image.
    static UIDrawItem Item(UIDrawItem::Kind kind, Rect r, float pixelsPerUnit = 1) {
        UIDrawItem item;
        item.kind = kind;
        item.rect = r;
        item.corners = {Vector2{r.xMin(), r.yMin()}, Vector2{r.xMin(), r.yMax()},
                        Vector2{r.xMax(), r.yMax()}, Vector2{r.xMax(), r.yMin()}};
        item.pixelsPerUnit = pixelsPerUnit;
        item.color = Color::white();
        item.fillAmount = 1;
        return item;
    }

    TestWorld world;
};

TEST_F(UiRendererTest, ImagesMapTheirFillOntoTheirQuadWithTheirSprite) {
    auto texture = std::make_shared<Texture2D>(4, 4);
    UiSprites::Register("coin", texture);
    UIDrawItem item = Item(UIDrawItem::Kind::Image, {100, 200, 50, 20});
    item.sprite = "coin";
    item.fillMethod = Image::FillMethod::Horizontal;
    item.fillAmount = 0.5f;
    UIDrawItem missing = Item(UIDrawItem::Kind::Image, {0, 0, 10, 10});
    missing.sprite = "nowhere";
    LogCapture log;
    RecordingPainter painter;
    // The item with the unknown sprite is listed twice: both are still drawn, without a texture,
    // but the warning appears once.
    PaintDrawList({item, missing, missing}, painter);
    ASSERT_EQ(painter.triangles.size(), 3u);
    EXPECT_EQ(painter.textures[0], texture.get());
    EXPECT_EQ(painter.textures[1], nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning, "nowhere"), 1u);
    float maxX = 0;
    for (const UiVertex& v : painter.triangles[0]) {
        maxX = std::max(maxX, v.position.x);
        // Position and uv must stay in step, so a half fill crops the sprite instead of squeezing
        // it: uv 0.5 lands at 100 + 0.5 x 50 = 125.
        EXPECT_NEAR(v.position.x, 100 + v.uv.x * 50, 1e-3f);
        EXPECT_NEAR(v.position.y, 200 + v.uv.y * 20, 1e-3f);
    }
    EXPECT_NEAR(maxX, 125, 1e-3f);
    // The test still holds the texture, so a failed look-up here means the registration itself
    // ended with the run.
    TestWorld::NewApplicationRun();
    EXPECT_EQ(UiSprites::Find("coin"), nullptr);
}

TEST_F(UiRendererTest, TextRunsSitOnTheirLinesBaselineInPixels) {
    if (!Fonts::Available())
        GTEST_SKIP() << "the DejaVu font is not installed";
    // Canvas units twice the size of pixels.
    UIDrawItem item = Item(UIDrawItem::Kind::Text, {10, 20, 200, 100}, 2);
    TextLine line;
    line.x = 5;
    line.y = 10;
    line.height = 12;
    line.runs.push_back({"Go", Color::red(), 10, false, 0, 11});
    // Starts at 11 within the line, where the first run ends.
    line.runs.push_back({"!", Color::blue(), 10, true, 11, 3});
    item.lines.push_back(line);
    RecordingPainter painter;
    PaintDrawList({item}, painter);
    ASSERT_EQ(painter.texts.size(), 2u);
    // Size 10 at two pixels per unit is drawn at 20, so the ascent has to come from the 20 pixel
    // font.
    float ascent = Fonts::Metrics(20, false).ascent;
    EXPECT_EQ(painter.texts[0].fontSize, 20);
    EXPECT_FLOAT_EQ(painter.texts[0].baselineStart.x, 10 + 5 * 2);
    // The line's top is y plus height, (10 + 12) x 2 = 44 pixels above the item's 20, so 64; the
    // baseline lies one ascent below it.
    EXPECT_FLOAT_EQ(painter.texts[0].baselineStart.y, 20 + (10 + 12) * 2 - ascent);
    EXPECT_FLOAT_EQ(painter.texts[1].baselineStart.x, 10 + (5 + 11) * 2);
    EXPECT_TRUE(painter.texts[1].bold);
    EXPECT_EQ(painter.texts[1].color, Color::blue());
}

TEST_F(UiRendererTest, FontMeasurerScalesFromTheNearestPixelSize) {
    if (!Fonts::Available())
        GTEST_SKIP() << "the DejaVu font is not installed";
    FontTextMeasurer measurer;
    EXPECT_FLOAT_EQ(measurer.Width("Score", 20, false), Fonts::MeasureWidth("Score", 20, false));
    // 20.4 is measured at 20 pixels and the width scaled by 20.4 / 20 = 1.02.
    EXPECT_FLOAT_EQ(measurer.Width("Score", 20.4f, false),
                    Fonts::MeasureWidth("Score", 20, false) * 20.4f / 20);
    EXPECT_GT(measurer.Width("Score", 20, true), measurer.Width("Score", 20, false));
    EXPECT_EQ(measurer.Width("Score", 0, false), 0);
    EXPECT_FLOAT_EQ(measurer.LineHeight(16), Fonts::Metrics(16, false).lineHeight);
}

}  // namespace
}  // namespace engine::testing
