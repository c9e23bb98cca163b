// Mail links for data requests.
#include "publisher_sdk/privacy/ZestoMailTo.h"

#include "platform/network/UrlOpener.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"

namespace publisher_sdk {
namespace {

// Builds the link in layers: this test picks the bytes that pass unchanged, EscapeUriString
// encodes the others, MailLink joins the parts, and SendMail logs the address before handing the
// link to the URL opener. No state is kept between calls.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string ZestoMailTo::EscapeUriString(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned first: where char is signed, a byte above 0x7F would be negative and c >> 4
        // would index before the start of kHex. The UTF-8 bytes C3 A9 give "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string ZestoMailTo::MailLink(std::string_view address, std::string_view subject,
                                  std::string_view body) {
    return "mailto:" + std::string(address) + "?subject=" + EscapeUriString(subject) +
           "&body=" + EscapeUriString(body);
}

void ZestoMailTo::SendMail(std::string_view address, std::string_view subject,
                           std::string_view body) {
    ZestoSDKLog::Log("mailto:" + std::string(address));
    platform::UrlOpener::OpenURL(MailLink(address, subject, body));
}

}  // namespace publisher_sdk
