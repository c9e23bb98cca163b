// Number text through std::to_chars / std::from_chars, which never consult
// the locale.
#include "engine/math/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace engine {
namespace {

constexpr int kMaxDecimals = 20;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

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
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            return {};
        }
    }
    return text;
}

template <typename Int>
bool ParseInteger(std::string_view text, Int& out) {
    text = StripPlus(Trim(text));
    if (text.empty()) {
        return false;
    }
    Int value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return false;
    }
    out = value;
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

bool ParseFloat(std::string_view text, float& out) {
    text = StripPlus(Trim(text));
    if (text.empty()) {
        return false;
    }
    float value = 0.0f;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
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
