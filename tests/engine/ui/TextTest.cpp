// Text: the rich-text subset, line breaking and alignment, best fit,
// preferred sizes, the measurer hook, and what the draw list carries.
// Measured with the font-free approximation (0.6 x size per character,
// lines 1.2 x size) unless a test installs its own measurer.
#include <gtest/gtest.h>

#include <memory>

#include "UiTestSupport.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TextLayout.h"

namespace engine::testing {
namespace {

// An unset colour or size means that no tag chose one, which differs from a tag naming the text's
// own value.
TextSpan Span(std::string text, bool bold = false, std::optional<Color> color = std::nullopt,
              std::optional<float> size = std::nullopt) {
    return TextSpan{std::move(text), bold, color, size};
}

// The arithmetic of these layouts is easiest to follow with the
// approximation; the default, the real font, is checked on its own below.
class ApproximateMeasure {
public:
    // The measurer is global state. Installing it in the constructor and clearing it in the
    // destructor ties it to the owner's lifetime, so it does not leak into later tests.
    ApproximateMeasure() { TextMeasurer::Set(std::make_shared<ApproximateTextMeasurer>()); }
    ~ApproximateMeasure() { TextMeasurer::Set(nullptr); }
};

class TextLayoutTest : public ::testing::Test {
    // googletest builds a new fixture for each test, so this member installs the measurer before
    // the body runs and removes it afterwards.
    ApproximateMeasure measure_;
};

// Uses no fixture on purpose: either of the text fixtures would replace the default measurer that
// is checked here.
TEST(TextMeasurerTest, TheDefaultIsTheRealFontWithoutAnyRenderer) {
    const TextMeasurer& m = TextMeasurer::Current();
    // A pointer dynamic_cast yields null for any other type, so null shows that the approximation
    // is not in use.
    EXPECT_EQ(dynamic_cast<const ApproximateTextMeasurer*>(&m), nullptr);
    // Proportional glyphs: the approximation would make these equal.
    EXPECT_GT(m.Width("WWWW", 20, false), 1.5f * m.Width("iiii", 20, false));
    EXPECT_GT(m.Width("Wide", 20, true), m.Width("Wide", 20, false));
    EXPECT_GT(m.LineHeight(20), 20);
}

TEST(RichTextTest, ParsesTheSubsetAndKeepsEverythingElseLiteral) {
    const Color red(1, 0, 0, 1);
    struct Case {
        const char* text;
        bool rich;
        std::vector<TextSpan> spans;
    };
    // Tags nest, and an unclosed one holds to the end of the text. Unknown tags, stray closing
    // tags and bad values stay as literal text together with their closing tags, in one span.
    // After a literal "<" parsing resumes at the next character, so "<<b>" still opens bold. Alpha
    // 80 in hex is 128, hence 128 / 255.
    const Case cases[] = {
        {"plain", true, {Span("plain")}},
        {"<b>bold</b> rest", true, {Span("bold", true), Span(" rest")}},
        {"<color=#ff000080>x</color>", true, {Span("x", false, Color(1, 0, 0, 128 / 255.0f))}},
        {"<color=red><size=20>x</size>y</color>",
         true,
         {Span("x", false, red, 20.0f), Span("y", false, red)}},
        {"<color=\"#F00\">x</color>", true, {Span("x", false, red)}},
        {"<b>open", true, {Span("open", true)}},
        {"<i>x</i>", true, {Span("<i>x</i>")}},
        {"a</b>", true, {Span("a</b>")}},
        {"1 < 2 > 0", true, {Span("1 < 2 > 0")}},
        {"<color=nope>x</color>", true, {Span("<color=nope>x</color>")}},
        {"<size=-3>x</size>", true, {Span("<size=-3>x</size>")}},
        {"<<b>x</b>", true, {Span("<"), Span("x", true)}},
        {"<b>x</b>", false, {Span("<b>x</b>")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing whole vectors also catches empty spans and literal text split into several
        // pieces.
        EXPECT_EQ(ParseRichText(c.text, c.rich), c.spans);
    }
}

// Fields not set here keep their defaults; tests that need wrapping, colour or best fit change
// them on the returned value.
TextSettings Settings(int size, Vector2 extents, TextAnchor alignment = TextAnchor::UpperLeft) {
    TextSettings s;
    s.fontSize = size;
    s.extents = extents;
    s.alignment = alignment;
    return s;
}

// Joins the runs of each line, so a style change inside a word does not affect the comparison. A
// blank line comes out as an empty string.
std::vector<std::string> LineTexts(const TextLayoutResult& r) {
    std::vector<std::string> out;
    for (const TextLine& line : r.lines) {
        std::string text;
        for (const TextRun& run : line.runs)
            text += run.text;
        out.push_back(text);
    }
    return out;
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndBreaksOverlongWords) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        float width;
        HorizontalWrapMode mode;
        Lines lines;
    };
    // At size 10 a character is 6 wide, so "hello world" needs 66: it fits 70 but not 50. A width
    // of 25 holds four characters, 24 wide. The space at a wrap is dropped, leading spaces stay, a
    // double newline keeps its blank line, and empty text has no lines at all.
    const Case cases[] = {
        {"hello world", 50, HorizontalWrapMode::Wrap, {"hello", "world"}},
        {"hello world", 70, HorizontalWrapMode::Wrap, {"hello world"}},
        {"hello world", 50, HorizontalWrapMode::Overflow, {"hello world"}},
        {"abcdefghij", 25, HorizontalWrapMode::Wrap, {"abcd", "efgh", "ij"}},
        {"a\n\nb", 100, HorizontalWrapMode::Wrap, {"a", "", "b"}},
        {"  lead", 100, HorizontalWrapMode::Wrap, {"  lead"}},
        {"<b>he</b>llo wor<b>ld</b>", 50, HorizontalWrapMode::Wrap, {"hello", "world"}},
        {"", 100, HorizontalWrapMode::Wrap, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextSettings s = Settings(10, {c.width, 100});
        s.horizontalOverflow = c.mode;
        EXPECT_EQ(LineTexts(LayoutText(c.text, s)), c.lines);
    }
}

TEST_F(TextLayoutTest, AlignsTheBlockAndEachLine) {
    struct Case {
        TextAnchor alignment;
        float x;
        float firstY;
    };
    // Two lines 30 wide and 12 high in a 50 x 100 rectangle.
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, 88},
        {TextAnchor::MiddleCenter, 10, 50},
        {TextAnchor::LowerRight, 20, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        // Line y is the line's lower edge, measured up from the bottom of the rectangle. The block
        // is 24 high: at the top the first line is at 100 - 12 = 88; in the middle the block
        // starts at (100 - 24) / 2 = 38, so the first line is at 50; at the bottom it is at 12,
        // above a second line at 0.
        TextLayoutResult r = LayoutText("hello world", Settings(10, {50, 100}, c.alignment));
        // Fatal, because the checks below index both lines.
        ASSERT_EQ(r.lines.size(), 2u);
        EXPECT_FLOAT_EQ(r.width, 30);
        EXPECT_FLOAT_EQ(r.height, 24);
        EXPECT_FLOAT_EQ(r.lines[0].x, c.x);
        EXPECT_FLOAT_EQ(r.lines[0].y, c.firstY);
        EXPECT_FLOAT_EQ(r.lines[1].y, c.firstY - 12);
    }
}

TEST_F(TextLayoutTest, RunsCarryTheirStyleAndTallestRunSetsTheLineHeight) {
    TextSettings s = Settings(10, {200, 100});
    // Blue is the base colour, returned by runs outside a colour tag; the red tag overrides it for
    // "b" alone.
    s.color = Color(0, 0, 1, 1);
    TextLayoutResult r = LayoutText("<size=20>A</size><b><color=red>b</color></b>c", s);
    ASSERT_EQ(r.lines.size(), 1u);
    const std::vector<TextRun>& runs = r.lines[0].runs;
    // Fatal, because the loop below uses the run count to index the three expected entries.
    ASSERT_EQ(runs.size(), 3u);
    struct Expected {
        const char* text;
        Color color;
        float size;
        bool bold;
        float x;
        float width;
    };
    // Each run starts where the previous one ends: "A" at size 20 is 12 wide, so "b" starts at 12,
    // and "c" at 12 + 6 = 18.
    const Expected expected[] = {
        {"A", Color(0, 0, 1, 1), 20, false, 0, 12},
        {"b", Color(1, 0, 0, 1), 10, true, 12, 6},
        {"c", Color(0, 0, 1, 1), 10, false, 18, 6},
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(runs[i].text, expected[i].text);
        EXPECT_EQ(runs[i].color, expected[i].color);
        EXPECT_EQ(runs[i].bold, expected[i].bold);
        EXPECT_FLOAT_EQ(runs[i].fontSize, expected[i].size);
        EXPECT_FLOAT_EQ(runs[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(runs[i].width, expected[i].width);
    }
    // The size 20 run decides: 1.2 x 20 = 24, against 12 for its neighbours.
    EXPECT_FLOAT_EQ(r.lines[0].height, 24);
}

TEST_F(TextLayoutTest, BestFitTakesTheLargestSizeThatFitsWithWholeWords) {
    struct Case {
        const char* name;
        const char* text;
        Vector2 extents;
        int min;
        int max;
        int expected;
    };
    // At 12 the first case is 36 wide and 28.8 high inside 40 x 30; at 13 the height is 31.2. The
    // ten-letter word is 6s wide, so 30 allows size 5. When nothing fits, or the limits are
    // crossed, the minimum is the answer.
    const Case cases[] = {
        // Two lines of 3s each, 2.4s high: 12 fits 30 high, 13 does not.
        {"wraps to fit", "hello world", {40, 30}, 5, 40, 12},
        {"the maximum when everything fits", "hi", {400, 300}, 5, 40, 40},
        {"the minimum when nothing fits", "hello world", {4, 3}, 5, 40, 5},
        // Breaking the word would allow 12; a whole word on one line needs 5.
        {"never breaks a word", "abcdefghij", {30, 100}, 1, 40, 5},
        {"minimum above maximum", "hi", {400, 300}, 20, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The authored size 14 is not among the expected results, so a pass cannot come from best
        // fit being ignored.
        TextSettings s = Settings(14, c.extents);
        s.bestFit = true;
        s.minSize = c.min;
        s.maxSize = c.max;
        EXPECT_EQ(LayoutText(c.text, s).fontSizeUsed, c.expected);
    }
}

// Every character as wide as the size.
class WideMeasurer : public TextMeasurer {
public:
    // Counts bytes, which equals characters for the ASCII text used here, and gives bold no extra
    // width.
    float Width(std::string_view text, float size, bool) const override {
        return size * static_cast<float>(text.size());
    }
    float LineHeight(float size) const override { return 2 * size; }
};

class TextComponentTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Installed after the base set-up and cleared before the base tear-down, so the two nest.
        TextMeasurer::Set(std::make_shared<ApproximateTextMeasurer>());
    }
    void TearDown() override {
        TextMeasurer::Set(nullptr);
        UiTest::TearDown();
    }
};

TEST_F(TextComponentTest, PreferredSizesBestFitAndTheMeasurerHook) {
    Text* text = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        text = MakeGraphic<Text>("Label", *canvas, {0, 0, 50, 100});
        text->text = "hello world";
        text->fontSize = 10;
    });
    // The preferred width is that of the unwrapped text, 11 x 6 = 66, even though the label is 50
    // wide. The preferred height does wrap at 50: two lines of 12.
    EXPECT_FLOAT_EQ(text->preferredWidth(), 66);
    EXPECT_FLOAT_EQ(text->preferredHeight(), 24);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(*text->rectTransform()), 66);
    // With best fit off, this is simply the authored size.
    EXPECT_EQ(text->fontSizeUsedForBestFit(), 10);

    text->resizeTextForBestFit = true;
    text->resizeTextMinSize = 1;
    text->resizeTextMaxSize = 100;
    // Two lines: 3s wide fits 50 up to 16, 2.4s high fits 100 up to 41.
    EXPECT_EQ(text->fontSizeUsedForBestFit(), 16);
    // The preferred sizes stay at the authored size.
    EXPECT_FLOAT_EQ(text->preferredWidth(), 66);

    // Swapping the measurer must show up in the very next query, although nothing on the text
    // itself has changed.
    TextMeasurer::Set(std::make_shared<WideMeasurer>());
    EXPECT_EQ(text->fontSizeUsedForBestFit(), 10);  // "hello" 5s wide
    // Still at the authored size: 11 characters x 10.
    EXPECT_FLOAT_EQ(text->preferredWidth(), 110);

    text->rectTransform()->sizeDelta = {100, 100};
    // "hello" is 5 x 20 = 100 wide and two lines are 2 x 40 = 80 high, so the width is the limit.
    // On a single line the text would only reach size 9.
    EXPECT_EQ(text->fontSizeUsedForBestFit(), 20);
}

TEST_F(TextComponentTest, DrawItemCarriesLinesWithTheGroupsAlpha) {
    Text* text = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        // The group sits on the canvas object, above the label, so its alpha has to reach the
        // label through the hierarchy.
        canvas->sceneObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
        text = MakeGraphic<Text>("Label", *canvas, {10, 20, 200, 100});
        text->text = "ab <color=#00ff0080>c</color>";
        text->fontSize = 10;
        text->color = Color(1, 0, 0, 1);
        text->alignment = TextAnchor::LowerRight;
    });
    std::vector<UIDrawItem> items = UIDrawList::Build();
    // The canvas draws nothing itself, so the label is the one item. Fatal, because the item is
    // indexed next.
    ASSERT_EQ(items.size(), 1u);
    const UIDrawItem& item = items[0];
    EXPECT_EQ(item.kind, UIDrawItem::Kind::Text);
    EXPECT_EQ(item.fontSize, 10);
    EXPECT_EQ(item.alignment, TextAnchor::LowerRight);
    EXPECT_EQ(item.rect, (Rect{10, 20, 200, 100}));
    EXPECT_FLOAT_EQ(item.pixelsPerUnit, 1);
    // The text's alpha of 1 times the group's 0.5; the colour channels are untouched.
    EXPECT_EQ(item.color, Color(1, 0, 0, 0.5f));
    ASSERT_EQ(item.lines.size(), 1u);
    const TextLine& line = item.lines[0];
    // Line positions are relative to the item's rectangle. Four characters including the space
    // take 24, so right alignment starts at 176, and the bottom line rests at 0.
    EXPECT_FLOAT_EQ(line.x, 200 - 24);
    EXPECT_FLOAT_EQ(line.y, 0);
    ASSERT_EQ(line.runs.size(), 2u);
    EXPECT_EQ(line.runs[0].text, "ab ");
    EXPECT_EQ(line.runs[0].color, Color(1, 0, 0, 0.5f));
    // The tag's colour replaces the text's, alpha included, and the group's alpha is then
    // multiplied in: 128 / 255 x 0.5, about 0.25.
    EXPECT_EQ(line.runs[1].color, Color(0, 1, 0, 128 / 255.0f * 0.5f));
}

}  // namespace
}  // namespace engine::testing
