// Number text: fixed and shortest formatting, strict parsing, and
// independence from the C locale.
#include "engine/math/NumberFormat.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <limits>
#include <string>

namespace engine {
namespace {

TEST(NumberFormat, FormatFloatWithFixedDecimals) {
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    // A value that rounds to zero loses its minus sign, so -0.001 with two decimals is "0.00". A
    // negative number of decimals counts as 0, which turns 7.25 into "7".
    const Case cases[] = {
        {3.14159f, 2, "3.14"}, {2.6f, 0, "3"},  {-1.5f, 3, "-1.500"}, {1234567.0f, 1, "1234567.0"},
        {-0.001f, 2, "0.00"},  {-0.4f, 0, "0"}, {7.25f, -3, "7"},     {0.0f, 1, "0.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFloat(c.value, c.decimals), c.text) << c.value;
    }
    EXPECT_EQ(FormatFloat(std::numeric_limits<float>::infinity(), 2), "inf");
}

TEST(NumberFormat, ShortestFormRoundTrips) {
    EXPECT_EQ(FormatFloatShortest(0.1f), "0.1");
    EXPECT_EQ(FormatFloatShortest(-3.5f), "-3.5");
    EXPECT_EQ(FormatFloatShortest(1e20f), "1e+20");
    // The values cover both ends of the float range, including the smallest denormal. 16777217 is
    // not a float, so the literal is already 16777216 and that is what must come back.
    for (float v : {0.1f, 1.0f / 3.0f, FLT_MAX, FLT_MIN, std::numeric_limits<float>::denorm_min(),
                    -123456.789f, 16777217.0f}) {
        float back = 0.0f;
        ASSERT_TRUE(ParseFloat(FormatFloatShortest(v), back)) << v;
        EXPECT_EQ(back, v);
    }
    // This is -(2^53 + 1), which a double cannot hold; formatting through one would change the
    // last digit.
    EXPECT_EQ(FormatInt(-9007199254740993LL), "-9007199254740993");
}

TEST(NumberFormat, ParseFloatAcceptsOneWholeNumber) {
    struct Good {
        const char* text;
        float value;
    };
    // Blanks around the number, a leading plus and a missing digit before the point are accepted.
    const Good good[] = {{"1.5", 1.5f},    {" -2.25\n", -2.25f}, {"+3", 3.0f},
                         {"1e3", 1000.0f}, {".5", 0.5f},         {"-0", -0.0f}};
    for (const Good& g : good) {
        float out = 0.0f;
        EXPECT_TRUE(ParseFloat(g.text, out)) << g.text;
        EXPECT_EQ(out, g.value) << g.text;
    }
    // Text that is a number to other parsers is refused too: "nan", "inf" and hexadecimal. "1e50"
    // is too large for a float and fails instead of becoming infinity.
    const char* bad[] = {"", "  ", "1,5", "abc", "1.5x", "nan", "inf", "1e50", "+-1", "0x10", "+"};
    for (const char* text : bad) {
        // The 42 shows that a failed parse leaves the output untouched, so a caller can put a
        // default there first.
        float out = 42.0f;
        EXPECT_FALSE(ParseFloat(text, out)) << text;
        EXPECT_EQ(out, 42.0f) << text;
    }
}

TEST(NumberFormat, ParseIntRespectsItsWidth) {
    int32_t small = 0;
    EXPECT_TRUE(ParseInt(" +8 ", small));
    EXPECT_EQ(small, 8);
    EXPECT_TRUE(ParseInt("-2147483648", small));
    EXPECT_EQ(small, INT32_MIN);
    // One above the largest 32-bit value is refused, not wrapped, and the earlier result stays.
    // The same text fits the 64-bit overload below.
    EXPECT_FALSE(ParseInt("2147483648", small));
    EXPECT_EQ(small, INT32_MIN);
    int64_t wide = 0;
    EXPECT_TRUE(ParseInt("2147483648", wide));
    EXPECT_EQ(wide, 2147483648LL);
    for (const char* text : {"", "1.0", "12a", "--1", "1 2"}) {
        EXPECT_FALSE(ParseInt(text, small)) << text;
    }
}

TEST(NumberFormat, AuthoredFormatStrings) {
    struct Case {
        float value;
        const char* format;
        const char* text;
    };
    // A 0 always writes a digit and a # drops a zero, so 0.5 with "#.##" is ".5" and 0 with "#" is
    // empty. Halves round away from zero, -84.5 to "-85". The float nearest 2.675 is slightly
    // below it, yet "2.68" is expected, so rounding follows the short decimal form. Digits fill
    // the places from the right around any text between them: 7 in "x0y0z" gives "x0y7z".
    const Case cases[] = {
        {84.4f, "0", "84"},
        {84.5f, "0", "85"},
        {-84.5f, "0", "-85"},
        {0.4f, "0", "0"},
        {-0.4f, "0", "0"},
        {3.25f, "00.0s", "03.3s"},
        {123.0f, "00.0s", "123.0s"},
        {0.5f, "#.##", ".5"},
        {0.0f, "#", ""},
        {2.675f, "0.00", "2.68"},
        {9.996f, "0.00", "10.00"},
        {0.06f, "0.0", "0.1"},
        {1.5f, "0.0#", "1.5"},
        {1234.0f, "0 m", "1234 m"},
        {7.0f, "x0y0z", "x0y7z"},
        {1e-30f, "0.000", "0.000"},
        {3e9f, "0", "3000000000"},
        {-0.04f, "0.0", "0.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatNumber(c.value, c.format), c.text) << c.value << " " << c.format;
    }
    EXPECT_EQ(FormatNumber(std::numeric_limits<float>::infinity(), "0"), "inf");
}

TEST(NumberFormat, AnUnreadableFormatWarnsOnceAndWritesThePlainNumber) {
    // The capture has to exist before the first call, as warnings logged earlier would not be
    // counted.
    LogCapture log;
    EXPECT_EQ(FormatNumber(2.5f, "0.0.0"), "2.5");
    EXPECT_EQ(FormatNumber(3.0f, "0.0.0"), "3");
    EXPECT_EQ(FormatNumber(1.25f, "metres"), "1.25");
    // Two calls used this format but one warning is expected, while "metres" gets its own: the
    // memory is kept per format text, so a label drawn each frame does not flood the log.
    EXPECT_EQ(log.Count(LogLevel::Warning, "cannot read the format \"0.0.0\""), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "cannot read the format \"metres\""), 1u);
}

TEST(NumberFormat, IgnoresACommaDecimalLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name has to be copied, because later setlocale calls may overwrite the buffer behind the
    // pointer.
    std::string saved = previous ? previous : "C";
    const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR"};
    const char* chosen = nullptr;
    for (const char* name : candidates) {
        // A locale that is not installed gives null and leaves the current one in place, so the
        // skip below has nothing to restore.
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) {
        GTEST_SKIP() << "no locale with a comma decimal separator is installed";
    }
    // Results are gathered while the comma locale is active and checked after it is restored, so
    // no outcome of the checks can leave the process in the wrong locale.
    float parsed = 0.0f;
    bool ok = ParseFloat("1.25", parsed);
    std::string text = FormatFloat(1.25f, 2);
    std::string shortest = FormatFloatShortest(0.5f);
    // The comma must be refused even where the C library would take it as the decimal point. It
    // reuses the same output, which must still hold 1.25 afterwards.
    bool commaRejected = !ParseFloat("1,25", parsed);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(ok) << chosen;
    EXPECT_EQ(parsed, 1.25f);
    EXPECT_EQ(text, "1.25");
    EXPECT_EQ(shortest, "0.5");
    EXPECT_TRUE(commaRejected);
}

}  // namespace
}  // namespace engine
