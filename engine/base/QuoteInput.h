// Outside input (an option, a recorded line's token, a name from the command
// line) shown inside a message: in double quotes, cut to its first
// characters, with everything a terminal would not show as itself escaped, so
// that a message is one short, readable line whatever the input held.
//
// Kept as is: printable ASCII and well-formed UTF-8 letters and symbols.
// Escaped: quotes and backslashes (\" \\), tabs and line ends (\t \n \r),
// other control bytes, invalid UTF-8 and invisible or direction-changing
// characters (C1 controls, zero-width spaces and joiners, direction marks
// and overrides, the byte-order mark) as \xHH per byte. A NUL shows as \x00
// and does not end the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// At most `maxChars` characters of `text` are shown; a longer text ends in
// "..." after the closing quote.
std::string QuoteInput(std::string_view text, std::size_t maxChars = 40);

}  // namespace engine
