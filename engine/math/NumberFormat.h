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

// Parsing accepts surrounding ASCII white space and an optional leading '+'
// or '-'; the rest must be one number in full. Floats take decimal or
// exponent notation and must be finite and within float range. On failure
// the functions return false and leave `out` unchanged.
bool ParseFloat(std::string_view text, float& out);
bool ParseInt(std::string_view text, int32_t& out);
bool ParseInt(std::string_view text, int64_t& out);

}  // namespace engine
