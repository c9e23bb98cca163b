// The phone's URL opener, as a stand-in: hands a web or mail address to the
// system. Only http, https and mailto addresses are opened (scheme letters
// in any case); anything else, and an empty address, is refused with a
// warning naming its scheme, and nothing is opened, so authored links can
// never start a file or a script.
//
// A run on the real clocks (the windowed game) hands the address to SDL's
// opener (the desktop's browser or mail program); a simulated run
// (headless, tests) opens nothing outside. Every opened address is recorded
// for the run either way. The information line written for each one shows
// the scheme and host only (for mailto, the address): a query may carry a
// mail body or an id and never reaches the log.
//
// The record is a per-run static. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class UrlOpener {
public:
    // False (with the warning) when the address was refused.
    static bool OpenURL(std::string_view url);
    // The addresses opened in this run, in order.
    static const std::vector<std::string>& Opened();

    // The address's scheme in lower case; "" when it has none.
    static std::string Scheme(std::string_view url);
    // What the log may show of an opened address: "scheme://host" (user
    // information dropped), or "mailto:" + the address.
    static std::string LoggedForm(std::string_view url);
};

}  // namespace platform
