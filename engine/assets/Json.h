// Internal to engine/assets: the JSON library as the authored-data code uses
// it. Authored files may hold // and /* */ comments; parsing never throws.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace engine::detail {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Parses authored JSON text; on failure returns a discarded value and sets
// `error` to the parser's message (with the byte position).
Json ParseAuthoredJson(std::string_view text, std::string& error);

// Reads a whole file; false when it cannot be read.
bool ReadTextFile(const std::string& path, std::string& out);

// "a number", "a string", ... for messages.
std::string_view JsonKindName(const Json& value);

}  // namespace engine::detail
