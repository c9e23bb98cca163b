// UTF-8 is decoded only to decide what to keep; anything not well formed is
// escaped byte by byte.
#include "engine/base/QuoteInput.h"

#include <cstdint>
#include <cstdio>

namespace engine {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `s` and its
// code point, or 0 when the bytes are not one.
std::size_t DecodeUtf8(std::string_view s, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || s.size() < length)
        return 0;
    code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool Invisible(char32_t c) {
    return c <= 0x9F ||                     // C1 controls
           c == 0xAD ||                     // soft hyphen
           (c >= 0x200B && c <= 0x200F) ||  // zero-width spaces, joiners, marks
           (c >= 0x2028 && c <= 0x202E) ||  // line breaks, direction embeddings
           (c >= 0x2060 && c <= 0x206F) ||  // word joiner, invisible operators, isolates
           c == 0xFEFF ||                   // byte-order mark
           (c >= 0xFFF9 && c <= 0xFFFB);    // interlinear annotation
}

void Escape(std::string& out, unsigned char b) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", b);
    out += hex;
}

}  // namespace

std::string QuoteInput(std::string_view text, std::size_t maxChars) {
    std::string out = "\"";
    std::size_t shown = 0;
    std::size_t i = 0;
    while (i < text.size() && shown < maxChars) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        ++shown;
        if (b >= 0x20 && b < 0x7F) {
            if (b == '"' || b == '\\')
                out += '\\';
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (b == '\t' || b == '\n' || b == '\r') {
            out += b == '\t' ? "\\t" : b == '\n' ? "\\n" : "\\r";
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = b >= 0x80 ? DecodeUtf8(text.substr(i), code) : 0;
        if (length == 0) {
            Escape(out, b);
            ++i;
            continue;
        }
        for (std::size_t k = 0; k < length; ++k) {
            if (Invisible(code))
                Escape(out, static_cast<unsigned char>(text[i + k]));
            else
                out += text[i + k];
        }
        i += length;
    }
    out += '"';
    if (i < text.size())
        out += "...";
    return out;
}

}  // namespace engine
