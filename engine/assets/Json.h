// Internal to engine/assets: the JSON library as the authored-data code uses
// it. Authored files may hold // and /* */ comments; parsing never throws.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace engine::detail {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Lists and objects may nest this deep in authored data; deeper is an error.
// Above twice the depth at which an object tree is cut (with a warning), so
// that cut stays reachable.
inline constexpr std::size_t kMaxAuthoredDepth = 1024;

// Parses authored JSON text; on failure returns a discarded value and sets
// `error` to the parser's message (with the byte position), or for nesting
// beyond kMaxAuthoredDepth, to where it goes too deep.
Json ParseAuthoredJson(std::string_view text, std::string& error);

// Reads a whole file; false when it cannot be read.
bool ReadTextFile(const std::string& path, std::string& out);

// A JSON number as a float; false for anything else, a non-finite number or
// one beyond the float range.
inline bool ReadFloat(const Json& v, float& out) {
    if (!v.is_number())
        return false;
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(d);
    return true;
}

// "a number", "a string", ... for messages.
std::string_view JsonKindName(const Json& value);

}  // namespace engine::detail
