// The URL opener stand-in: which schemes open, the warning for the others,
// and that no logged line ever holds a query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/TestWorld.h"
#include "platform/network/UrlOpener.h"

namespace platform {
namespace {

// Runs a table of addresses through the opener and checks three outcomes for each: the returned
// flag, the log line and the absence of any query text in the log. The opened addresses are also
// gathered and compared with the opener's own record, which lasts until a new run.
TEST(UrlOpener, OpensWebAndMailAddressesOnlyAndLogsNoQuery) {
    engine::TestWorld world;
    engine::LogCapture log;
    struct Case {
        const char* url;
        bool opened;
        const char* logged;  // the info line's address, or the warning's scheme text
    };
    // The second address shows what the log drops: the user part, path and fragment go and the
    // scheme is lower-cased, while the host's case and port 8443 stay.
    const Case cases[] = {
        {"http://example.com/a?id=secret-1", true, "UrlOpener : OpenURL : http://example.com"},
        {"HTTPS://user:pw@Example.com:8443/p#frag?x=secret-2", true,
         "UrlOpener : OpenURL : https://Example.com:8443"},
        {"mailto:privacy@example.com?subject=a&body=secret-3", true,
         "UrlOpener : OpenURL : mailto:privacy@example.com"},
        {"", false, "with no scheme"},
        {"file:///etc/passwd", false, "the scheme \"file\""},
        {"javascript:alert(1)", false, "the scheme \"javascript\""},
        {"not a url?x=secret-4", false, "with no scheme"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Without this, a line from an earlier case could satisfy this one.
        log.Clear();
        EXPECT_EQ(UrlOpener::OpenURL(c.url), c.opened);
        if (c.opened) {
            expected.push_back(c.url);
            EXPECT_TRUE(log.Contains(engine::LogLevel::Info, c.logged));
        } else {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.logged));
        }
        for (const engine::LogEntry& e : log.Entries())
            EXPECT_EQ(e.text.find("secret"), std::string::npos) << e.text;
    }
    // Unlike the log, the record holds each opened address whole and in call order.
    EXPECT_EQ(UrlOpener::Opened(), expected);
    engine::TestWorld::NewApplicationRun();
    EXPECT_TRUE(UrlOpener::Opened().empty());
}

}  // namespace
}  // namespace platform
