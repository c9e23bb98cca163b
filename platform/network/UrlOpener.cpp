// The URL opener stand-in: scheme check, the redacted log line, the record
// and, on the real clocks, SDL's opener.
#include "platform/network/UrlOpener.h"

#include <SDL.h>

#include <cctype>

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/time/Clock.h"

namespace platform {
namespace {

// Filters addresses by scheme, then logs, records and possibly opens those that pass. OpenURL sets
// the order: Scheme decides first, and LoggedForm runs only on accepted addresses because it
// counts on a scheme and its colon being there.
std::vector<std::string>& Record() {
    static engine::AppStatic<std::vector<std::string>> opened;
    return *opened;
}

bool IsSchemeChar(char c, bool first) {
    // The character functions are undefined for negative values, which a plain char above 127 may
    // have.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u))
        return true;
    // Digits and signs count only after the first letter: "a1:" has a scheme, "1a:" has none.
    return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

}  // namespace

std::string UrlOpener::Scheme(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(url[i], i == 0))
            return {};
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    }
    return scheme;
}

std::string UrlOpener::LoggedForm(std::string_view url) {
    const std::string scheme = Scheme(url);
    // Skips the scheme and its colon, 5 + 1 characters for "https:".
    std::string_view rest = url.substr(scheme.size() + 1);
    if (scheme == "mailto")
        return "mailto:" + std::string(rest.substr(0, rest.find_first_of("?#")));
    if (rest.starts_with("//"))
        rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    return scheme + "://" + std::string(authority);
}

bool UrlOpener::OpenURL(std::string_view url) {
    const std::string scheme = Scheme(url);
    if (scheme != "http" && scheme != "https" && scheme != "mailto") {
        engine::Log::Warning(
            "UrlOpener : OpenURL : refused an address with " +
            (scheme.empty() ? std::string("no scheme") : "the scheme \"" + scheme + "\"") +
            " (only http, https and mailto are opened)");
        return false;
    }
    engine::Log::Info("UrlOpener : OpenURL : " + LoggedForm(url));
    // Recorded before the system is asked, so a failed open stays in the record and still returns
    // true.
    Record().emplace_back(url);
    if (!engine::Clock::IsSimulated()) {
        // SDL needs a terminated string, which a view does not promise.
        const std::string text(url);
        if (SDL_OpenURL(text.c_str()) != 0)
            engine::Log::Warning("UrlOpener : OpenURL : the system could not open " +
                                 LoggedForm(url) + " : " + SDL_GetError());
    }
    return true;
}

const std::vector<std::string>& UrlOpener::Opened() {
    return Record();
}

}  // namespace platform
