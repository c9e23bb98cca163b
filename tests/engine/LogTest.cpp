// The log's capture hook: tests read what was logged through it.
#include "engine/base/Log.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Opens one capture inside another and logs at each depth. A line goes only to the innermost open
// capture, and when that one leaves its scope the outer one records again, so it ends with two
// lines and never sees the inner ones.
TEST(Log, CaptureRecordsLinesAndNests) {
    LogCapture outer;
    Log::Warning("A singleton can only be instantiated once!");
    {
        LogCapture inner;
        Log::Error("inner line");
        Log::Verbose("quiet line");
        EXPECT_EQ(inner.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(inner.Contains(LogLevel::Verbose, "quiet"));
    }
    Log::Info("after");
    ASSERT_EQ(outer.Entries().size(), 2u);
    EXPECT_EQ(outer.Entries()[0].level, LogLevel::Warning);
    EXPECT_EQ(outer.Entries()[0].text, "A singleton can only be instantiated once!");
    EXPECT_FALSE(outer.Contains(LogLevel::Error, "inner"));
    EXPECT_TRUE(outer.Contains(LogLevel::Info, "after"));
}

}  // namespace
}  // namespace engine
