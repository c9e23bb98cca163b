// Locale-independent number text: always '.' as the decimal separator and no
// digit grouping, whatever the C or C++ locale is set to. Used wherever
// numbers are written to or read from saved keys, files, command lines or the
// screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Fixed notation with exactly `decimals` digits after the point (clamped to
// 0..20; 0 gives no point), rounded to nearest. A result that rounds to zero
// carries no minus sign ("-0.001" with 2 decimals gives "0.00"). Non-finite
// values give "nan", "inf" or "-inf".
std::string FormatFloat(float value, int decimals);

// The shortest text that parses back to exactly the same float ("0.1",
// "1e+20", "-3.5").
std::string FormatFloatShortest(float value);

std::string FormatInt(int64_t value);

// A number through an authored format string: '0' is a digit that is always
// written, '#' one written only when it is significant, one '.' separates the
// fraction, and every other character is written as it stands ("0" gives
// "84", "00.0s" gives "03.5s", "#.##" gives ".5"). The integer part takes at
// least as many digits as it has '0's, and the first digit place takes any
// digits beyond the places; the fraction has as many digits as places, its
// trailing '#' places dropped when zero. Rounding is half away from zero on
// the shortest decimal form of the value, and a minus sign leads the text
// unless the result rounds to zero. A format without any digit place or with
// more than one '.' cannot be read: it is reported once per format text and
// the value is written in its shortest form, as is a non-finite value.
std::string FormatNumber(float value, std::string_view format);

// Parsing accepts surrounding ASCII white space and an optional leading '+'
// or '-'; the rest must be one number in full. Floats take decimal or
// exponent notation and must be finite and within float range. On failure
// the functions return false and leave `out` unchanged.
bool ParseFloat(std::string_view text, float& out);
bool ParseInt(std::string_view text, int32_t& out);
bool ParseInt(std::string_view text, int64_t& out);

}  // namespace engine
