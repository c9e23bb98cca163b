// Authored JSON parsing and file reading shared by the loaders.
#include "engine/assets/Json.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/base/QuoteInput.h"

namespace engine::detail {
namespace {

// A first, storing-nothing pass that stops at the first value nested deeper
// than kMaxAuthoredDepth and says where it is, as a path of keys and list
// indices.
class DepthCheck final : public nlohmann::json_sax<Json> {
public:
    std::string tooDeepAt;  // set when the limit was passed

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(false); }
    bool key(string_t& name) override {
        frames_.back().key = name;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    struct Frame {
        bool list = false;
        std::size_t count = 0;
        std::string key;
    };

    bool Value() {
        if (!frames_.empty() && frames_.back().list)
            ++frames_.back().count;
        return true;
    }
    bool Open(bool list) {
        Value();
        if (frames_.size() == kMaxAuthoredDepth) {
            tooDeepAt = Path();
            return false;
        }
        frames_.push_back({list, 0, {}});
        return true;
    }
    bool Close() {
        frames_.pop_back();
        return true;
    }
    std::string Path() const {
        std::string path;
        for (const Frame& f : frames_) {
            if (path.size() > 200)
                break;
            if (f.list)
                path += "[" + std::to_string(f.count - 1) + "]";
            else
                path += (path.empty() ? "" : ".") + f.key;
        }
        return path;
    }

    std::vector<Frame> frames_;
};

// A quick byte scan (strings and comments skipped) for brackets nested
// deeper than the limit; only a text that has them pays for DepthCheck's
// full pass, which finds where.
bool MayNestTooDeep(std::string_view text) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string_view::npos)
                break;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            if (i == std::string_view::npos)
                break;
            ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxAuthoredDepth)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

Json ParseAuthoredJson(std::string_view text, std::string& error) {
    // The reader itself takes any depth, but the code that walks a document
    // recurses; a limit here keeps every later walk safe.
    DepthCheck depth;
    if (MayNestTooDeep(text)) {
        Json::sax_parse(text.begin(), text.end(), &depth, nlohmann::detail::input_format_t::json,
                        /*strict=*/false, /*ignore_comments=*/true);
    }
    if (!depth.tooDeepAt.empty()) {
        error = "nested deeper than " + std::to_string(kMaxAuthoredDepth) + " levels at " +
                QuoteInput(depth.tooDeepAt, 60);
        return Json(Json::value_t::discarded);
    }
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
