// Rect edges (min inclusive, max exclusive), Bounds growth and overlap, and
// Color interpolation.
#include <gtest/gtest.h>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"

namespace engine {
namespace {

// Pins the edge rules and arithmetic of Rect, Bounds and Color with small hand-computed values.
// Rect leaves out its maximum edges so that tiles can share a border, while Bounds counts its
// faces as inside and as touching. The cases build on shared locals, notably one Bounds that is
// grown twice, so their order matters.
TEST(Rect, ContainsIncludesMinimumEdgesOnly) {
    // The arguments are corner and size: 10 + 30 = 40 and 20 + 40 = 60.
    Rect r{10, 20, 30, 40};
    EXPECT_EQ(r.xMax(), 40.0f);
    EXPECT_EQ(r.yMax(), 60.0f);
    EXPECT_EQ(r.center(), Vector2(25, 40));
    struct Case {
        Vector2 point;
        bool inside;
    };
    const Case cases[] = {{{10, 20}, true},  {{39.99f, 59.99f}, true}, {{40, 30}, false},
                          {{20, 60}, false}, {{9.99f, 30}, false},     {{25, 40}, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(r.Contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
    }
    // Two tiles sharing an edge never both hold a point on it.
    Rect left{0, 0, 50, 10}, right{50, 0, 50, 10};
    EXPECT_FALSE(left.Contains({50, 5}));
    EXPECT_TRUE(right.Contains({50, 5}));
}

TEST(Bounds, ContainsEncapsulateIntersects) {
    // The second argument is the full size; extents hold half of it.
    Bounds b({0, 0, 0}, {2, 4, 6});
    EXPECT_EQ(b.extents, Vector3(1, 2, 3));
    EXPECT_EQ(b.min(), Vector3(-1, -2, -3));
    EXPECT_TRUE(b.Contains({1, 2, 3}));
    EXPECT_FALSE(b.Contains({1.01f, 0, 0}));

    b.Encapsulate(Vector3{5, 0, 0});
    EXPECT_EQ(b.min(), Vector3(-1, -2, -3));
    EXPECT_EQ(b.max(), Vector3(5, 2, 3));
    // Growing moves the centre too: x now runs from -1 to 5, so its middle is 2.
    EXPECT_EQ(b.center, Vector3(2, 0, 0));
    b.Encapsulate(Bounds({0, 10, 0}, {2, 2, 2}));
    EXPECT_EQ(b.max().y, 11.0f);

    Bounds a({0, 0, 0}, {2, 2, 2});
    EXPECT_TRUE(a.Intersects(Bounds({2, 0, 0}, {2, 2, 2})));  // touching faces
    // The second box starts at 2.1 - 1 = 1.1, past the first one's face at 1.
    EXPECT_FALSE(a.Intersects(Bounds({2.1f, 0, 0}, {2, 2, 2})));
    EXPECT_TRUE(a.Intersects(Bounds({0, 0, 0}, {0.5f, 0.5f, 0.5f})));
}

TEST(Color, LerpClampsAndApproximatelyTolerates) {
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 2.0f), Color::white());
    EXPECT_TRUE(
        Color::Approximately(Color::Lerp(Color::clear(), Color::red(), 0.5f), {0.5f, 0, 0, 0.5f}));
    // Alpha counts as well: a difference of 0.01 fails the default tolerance but passes 0.02.
    EXPECT_FALSE(Color::Approximately(Color::white(), {1, 1, 1, 0.99f}));
    EXPECT_TRUE(Color::Approximately(Color::white(), {1, 1, 1, 0.99f}, 0.02f));
    EXPECT_EQ(Color::white() * Color(0.5f, 0.25f, 1, 1), Color(0.5f, 0.25f, 1, 1));
}

}  // namespace
}  // namespace engine
