// Number text through std::to_chars / std::from_chars, which never consult
// the locale.
#include "engine/math/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_set>

#include "engine/base/Log.h"

namespace engine {
namespace {

// With at most 20 decimals the longest finite float in fixed form needs 61 characters (sign, 39
// integer digits, point, 20 decimals), so the 128-byte buffer in FormatFloat holds it.
constexpr int kMaxDecimals = 20;

// Spelled out instead of calling std::isspace, whose answer depends on the C locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Each loop tests for empty before touching an end character, so text made of white space alone
// shrinks to an empty view, which the parsers reject.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Drops one leading '+' (from_chars only knows '-'); a sign after it is an
// error and left for from_chars to reject.
std::string_view StripPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this test "+-5" would lose its plus and parse as -5. The empty view returned
        // instead makes the callers fail.
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            return {};
        }
    }
    return text;
}

// Parses into a local and assigns `out` last, so a failed call leaves it unchanged. The range
// checked is that of Int, since from_chars reports overflow for the type it is given.
template <typename Int>
bool ParseInteger(std::string_view text, Int& out) {
    text = StripPlus(Trim(text));
    if (text.empty()) {
        return false;
    }
    Int value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // A stop before the end means trailing characters, so "12px" fails although from_chars itself
    // reads 12.
    if (ec != std::errc() || ptr != end) {
        return false;
    }
    out = value;
    return true;
}

bool IsDigitPlace(char c) {
    return c == '0' || c == '#';
}

// Reports an unreadable format the first time this process meets its text.
void WarnUnreadableFormat(std::string_view format) {
    static std::mutex mutex;
    static std::unordered_set<std::string> reported;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // emplace reports false when the text is already in the set, which silences repeats. The
        // lock covers the set only and is released before logging.
        if (!reported.emplace(format).second) {
            return;
        }
    }
    Log::Warning("NumberFormat : cannot read the format \"" + std::string(format) +
                 "\"; the number is written in its shortest form");
}

// Adds one unit in the last place of a string of decimal digits; true when
// it carries out of the first digit.
bool IncrementDigits(std::string& digits) {
    // Walks from the last digit, turning each 9 into 0 until one digit can absorb the carry: "199"
    // becomes "200" and returns false, "99" becomes "00" and returns true. An empty string also
    // returns true, which FormatNumber relies on when there are no fraction places.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

}  // namespace

std::string FormatFloat(float value, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    char buffer[128];
    auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) {
        return std::string();
    }
    std::string text(buffer, ptr);
    // Text built only from '-', '0' and '.' is a zero after rounding: -0.04 with 1 decimal arrives
    // as "-0.0" and leaves as "0.0".
    if (!text.empty() && text.front() == '-' && std::isfinite(value) &&
        text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

std::string FormatFloatShortest(float value) {
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) {
        return std::string();
    }
    return std::string(buffer, ptr);
}

std::string FormatInt(int64_t value) {
    char buffer[32];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) {
        return std::string();
    }
    return std::string(buffer, ptr);
}

// Works on decimal digit strings, not on float arithmetic: count the places, split the shortest
// digits at the point, round, trim, then copy into the format. For 3.46 and "0.0" the digits are
// "346" with exponent 0, giving integer "3" and fraction "4"; the dropped 6 rounds that to "3.5".
std::string FormatNumber(float value, std::string_view format) {
    int integerPlaces = 0;
    int integerZeros = 0;
    int fractionPlaces = 0;
    int fractionZeros = 0;
    int points = 0;
    for (char c : format) {
        if (c == '.') {
            ++points;
        } else if (IsDigitPlace(c)) {
            (points == 0 ? integerPlaces : fractionPlaces) += 1;
            if (c == '0') {
                (points == 0 ? integerZeros : fractionZeros) += 1;
            }
        }
    }
    if (points > 1 || integerPlaces + fractionPlaces == 0) {
        WarnUnreadableFormat(format);
        return FormatFloatShortest(value);
    }
    if (!std::isfinite(value)) {
        return FormatFloatShortest(value);
    }

    // The shortest decimal form as digits d1 d2 ... and the power of ten of
    // d1, so that |value| = 0.d1d2... x 10^(exponent + 1).
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                   std::chars_format::scientific);
    if (ec != std::errc()) {
        return FormatFloatShortest(value);
    }
    std::string_view scientific(buffer, static_cast<std::size_t>(ptr - buffer));
    std::size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    std::string_view exponentText = scientific.substr(e + 1);
    // from_chars does not accept a leading '+', and to_chars writes one for exponents of zero and
    // above; left in place, the exponent would stay 0.
    if (!exponentText.empty() && exponentText.front() == '+') {
        exponentText.remove_prefix(1);
    }
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    // Integer digits and exactly `fractionPlaces` fraction digits, rounded
    // half away from zero on the first digit dropped.
    int integerCount = exponent + 1;
    std::string integer;
    std::string fraction;
    // Places past the last known digit are filled with zeros, as for 1e+20. Below 1 the count is
    // zero or negative and the integer stays empty.
    for (int i = 0; i < integerCount; ++i) {
        integer += i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
    }
    for (int i = 0; i < fractionPlaces; ++i) {
        // A negative index is a zero between the point and the first digit: 0.05 has digits "5"
        // and integerCount -1, so two places read indexes -1 and 0 and give "05".
        int at = integerCount + i;
        fraction += at >= 0 && at < static_cast<int>(digits.size())
                        ? digits[static_cast<std::size_t>(at)]
                        : '0';
    }
    int dropped = integerCount + fractionPlaces;
    // A negative index means the first dropped digit is a leading zero, so nothing rounds up.
    if (dropped >= 0 && dropped < static_cast<int>(digits.size()) &&
        digits[static_cast<std::size_t>(dropped)] >= '5') {
        // The integer is incremented only if the fraction carries out. For 9.96 and "0.0", "9" and
        // "9" become "0" and "0", and the inserted 1 makes "10.0".
        if (IncrementDigits(fraction) && IncrementDigits(integer)) {
            integer.insert(integer.begin(), '1');
        }
    }
    // Decided after rounding but before zeros are trimmed, so a value rounded to zero gets no
    // sign.
    bool negative = std::signbit(value) && (integer.find_first_not_of('0') != std::string::npos ||
                                            fraction.find_first_not_of('0') != std::string::npos);
    // For all zeros the search returns npos, and the min turns that into erasing the whole string;
    // the padding below then restores as many zeros as the format demands.
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
    if (static_cast<int>(integer.size()) < integerZeros) {
        integer.insert(0, static_cast<std::size_t>(integerZeros) - integer.size(), '0');
    }
    while (static_cast<int>(fraction.size()) > fractionZeros && !fraction.empty() &&
           fraction.back() == '0') {
        fraction.pop_back();
    }

    // Digits go into their places right-aligned; the first place takes what
    // the others cannot hold.
    std::string out = negative ? "-" : "";
    int integerIndex = 0;
    int fractionIndex = 0;
    bool inFraction = false;
    // Positive when there are more digits than places, negative when leading places stay empty.
    int extra = static_cast<int>(integer.size()) - integerPlaces;
    for (char c : format) {
        if (c == '.') {
            inFraction = true;
            if (!fraction.empty()) {
                out += '.';
            }
        } else if (IsDigitPlace(c) && !inFraction) {
            // With 1234 and "00", extra is 2: the first place writes "123" and the second reads
            // index 1 + 2, the "4".
            if (integerIndex == 0 && extra > 0) {
                out.append(integer, 0, static_cast<std::size_t>(extra) + 1);
            } else {
                int at = integerIndex + extra;
                // With 5 and "##0", extra is -2, so the first two places write nothing and the
                // third writes "5".
                if (at >= 0) {
                    out += integer[static_cast<std::size_t>(at)];
                }
            }
            ++integerIndex;
        } else if (IsDigitPlace(c)) {
            if (fractionIndex < static_cast<int>(fraction.size())) {
                out += fraction[static_cast<std::size_t>(fractionIndex)];
            }
            ++fractionIndex;
        } else {
            out += c;
        }
    }
    return out;
}

bool ParseFloat(std::string_view text, float& out) {
    text = StripPlus(Trim(text));
    if (text.empty()) {
        return false;
    }
    float value = 0.0f;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan"; the isfinite test turns them down.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

bool ParseInt(std::string_view text, int32_t& out) {
    return ParseInteger(text, out);
}

bool ParseInt(std::string_view text, int64_t& out) {
    return ParseInteger(text, out);
}

}  // namespace engine
