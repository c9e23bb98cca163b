// Outside input in messages: quoted, cut short, and never able to hide,
// break or flood the line it is shown in.
#include "engine/base/QuoteInput.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// Passes each input through QuoteInput and compares the whole result, so the quotes, the escapes
// and the cut mark are checked together. The default limit of 40 counts input characters and not
// output: 100 bytes of 0x01 come back as 40 four-character escapes. The three dots stand outside
// the closing quote, so input that itself ends in dots can't pass for cut input.
TEST(QuoteInput, EscapesWhatATerminalWouldNotShowAndCutsLongInput) {
    using namespace std::string_literals;
    struct Case {
        std::string input;
        std::string shown;
    };
    // The s suffix keeps all 10 characters of the NUL case, where a plain literal would end at the
    // NUL. The "bom" literals are split because a hex escape would swallow the following b as
    // another digit.
    const Case cases[] = {
        {"--bogus", "\"--bogus\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
        {"nul\0inside"s, "\"nul\\x00inside\""},
        {"\x1b[2Jbell\x07\x7f", "\"\\x1b[2Jbell\\x07\\x7f\""},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},  // letters and symbols stay
        {"\xef\xbb\xbf"
         "bom",
         "\"\\xef\\xbb\\xbf"
         "bom\""},
        {"rtl\xe2\x80\xaeoverride", "\"rtl\\xe2\\x80\\xaeoverride\""},
        {"bad \xff\xc3(", "\"bad \\xff\\xc3(\""},        // invalid UTF-8
        {"over\xc0\xaflong", "\"over\\xc0\\xaflong\""},  // an overlong '/'
        {std::string(40, 'x'), "\"" + std::string(40, 'x') + "\""},
        {std::string(1 << 20, 'x'), "\"" + std::string(40, 'x') + "\"..."},
        {std::string(100, '\x01'), "\"" +
                                       [] {
                                           std::string s;
                                           for (int i = 0; i < 40; ++i)
                                               s += "\\x01";
                                           return s;
                                       }() +
                                       "\"..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(QuoteInput(c.input), c.shown);
    }
    EXPECT_EQ(QuoteInput("abcdef", 3), "\"abc\"...");
}

}  // namespace
}  // namespace engine
