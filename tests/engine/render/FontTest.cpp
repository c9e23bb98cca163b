// Text measuring and rasterising on SDL2_ttf with the DejaVu faces, and a
// missing font file reported once instead of failing.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/Font.h"

namespace engine::testing {
namespace {

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so a machine without the faces
        // reports a skip instead of failures.
        if (!Fonts::Available())
            GTEST_SKIP() << "the DejaVu font is not installed";
    }
    // The font files are set through a static call and the missing-font test points them at paths
    // that do not exist. Restoring the defaults keeps that from reaching later tests.
    void TearDown() override { Fonts::SetFontFiles(Fonts::kDefaultRegular, Fonts::kDefaultBold); }
};

TEST_F(FontTest, WidthsGrowWithTextSizeAndWeight) {
    EXPECT_EQ(Fonts::MeasureWidth("", 20, false), 0);
    float narrow = Fonts::MeasureWidth("iii", 20, false);
    float wide = Fonts::MeasureWidth("WWW", 20, false);
    EXPECT_GT(narrow, 0);
    EXPECT_GT(wide, narrow);
    // Twice the size should give nearly twice the width; 1.8 leaves room for hinting and rounding.
    EXPECT_GT(Fonts::MeasureWidth("WWW", 40, false), 1.8f * wide);
    EXPECT_GT(Fonts::MeasureWidth("WWW", 20, true), wide);
    EXPECT_NEAR(Fonts::MeasureWidth("WWWWWW", 20, false), 2 * wide, 2);
    // Non-ASCII text measures too.
    EXPECT_GT(Fonts::MeasureWidth("Größe €", 20, false), 0);

    FontMetrics m = Fonts::Metrics(20, false);
    EXPECT_GT(m.ascent, 10);
    EXPECT_GT(m.descent, 0);
    EXPECT_GE(m.lineHeight, m.ascent + m.descent - 1);
}

TEST_F(FontTest, RasterisedRunHasInkWithinItsMeasuredWidth) {
    TextBitmap bitmap;
    ASSERT_TRUE(Fonts::Rasterize("Hi", 30, true, bitmap));
    EXPECT_NEAR(bitmap.width, Fonts::MeasureWidth("Hi", 30, true), 1);
    EXPECT_GT(bitmap.ascent, 0);
    // One alpha value per pixel, with no padding between rows.
    ASSERT_EQ(bitmap.alpha.size(), static_cast<std::size_t>(bitmap.width * bitmap.height));
    EXPECT_GT(*std::max_element(bitmap.alpha.begin(), bitmap.alpha.end()), 200);
    EXPECT_FALSE(Fonts::Rasterize("", 30, true, bitmap));
}

TEST_F(FontTest, MissingFontIsReportedOnceAndMeasuresNothing) {
    LogCapture log;
    Fonts::SetFontFiles("/nonexistent/Regular.ttf", "/nonexistent/Bold.ttf");
    EXPECT_EQ(Fonts::MeasureWidth("abc", 20, false), 0);
    // A second size and the Rasterize call below need the same missing file again, yet the log
    // must hold a single error for it.
    EXPECT_EQ(Fonts::MeasureWidth("abc", 24, false), 0);
    TextBitmap bitmap;
    EXPECT_FALSE(Fonts::Rasterize("abc", 20, false, bitmap));
    EXPECT_EQ(log.Count(LogLevel::Error, "/nonexistent/Regular.ttf"), 1u);
    EXPECT_FALSE(Fonts::Available());
}

}  // namespace
}  // namespace engine::testing
