// Authored JSON parsing and file reading shared by the loaders.
#include "engine/assets/Json.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine::detail {

Json ParseAuthoredJson(std::string_view text, std::string& error) {
    Json out = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                           /*ignore_comments=*/true);
    if (out.is_discarded()) {
        // Parse again with exceptions only to get the parser's message.
        try {
            Json ignored = Json::parse(text.begin(), text.end(), nullptr, true, true);
            (void)ignored;
            error = "not valid JSON";
        } catch (const Json::exception& e) {
            error = e.what();
        }
    }
    return out;
}

bool ReadTextFile(const std::string& path, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        return false;
    out = std::move(buffer).str();
    return true;
}

std::string_view JsonKindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

}  // namespace engine::detail
