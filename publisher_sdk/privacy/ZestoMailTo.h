// Data-request mails: a "mailto:" link opened through the platform's URL
// opener. Subject and body are escaped as URI components (every byte but
// the unreserved letters, digits and "-._~" becomes %XX; a space is %20, a
// line break %0A), so text holding "&", "?", "#" or "=" cannot break the
// link's query.
//
// The body may carry the advertising id, so the logged line shows only
// "mailto:" and the address. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace publisher_sdk {

class ZestoMailTo {
public:
    static void SendMail(std::string_view address, std::string_view subject, std::string_view body);
    // "mailto:" + address + "?subject=" + escaped subject + "&body=" +
    // escaped body.
    static std::string MailLink(std::string_view address, std::string_view subject,
                                std::string_view body);
    static std::string EscapeUriString(std::string_view text);
};

}  // namespace publisher_sdk
