// The clocks: the simulated clock's time, tick count and dates, the real
// clocks against the system, and the ISO 8601 reading and writing of dates.
#include "engine/time/Clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Checks the clock and the date type against exact expected values: simulated time moved by hand,
// real time held within tolerances, and tables of texts and tick counts. Parse turns a date text
// into a value for the tests; an unreadable text is recorded as a failure but still yields a
// default date, so the calling test runs on. The clock is static state shared by the whole
// process, so the fixture puts it back to simulated mode around its tests. Tests that need another
// start time or real time then switch it themselves as their first clock change.
DateTime Parse(const char* text) {
    std::optional<DateTime> t = DateTime::ParseIso8601(text);
    EXPECT_TRUE(t.has_value()) << text;
    return t.value_or(DateTime{});
}

// Every test leaves the clock as a new application run finds it.
class ClockTest : public testing::Test {
protected:
    // Called without arguments, this gives zero elapsed time and an epoch at offset zero, which
    // several tests below rely on without setting it.
    void SetUp() override { Clock::UseSimulated(); }
    // Needed after the real mode test above all: without it, later code in the same process would
    // go on reading the system clocks.
    void TearDown() override { Clock::UseSimulated(); }
};

TEST_F(ClockTest, SimulatedClockStartsAtZeroAndMovesOnlyByAdvance) {
    const DateTime epoch = Parse("2010-06-15T12:00:00Z");
    // The second argument seeds the tick count. Ticks are the seed plus the elapsed milliseconds,
    // so 1.5 seconds later the count is 42 + 1500 = 1542.
    Clock::UseSimulated(epoch, 42);
    EXPECT_TRUE(Clock::IsSimulated());
    EXPECT_EQ(Clock::RealtimeSinceStartup(), 0.0);
    EXPECT_EQ(Clock::TickCount(), 42);
    EXPECT_EQ(Clock::UtcNow(), epoch);

    Clock::Advance(1.5);
    EXPECT_EQ(Clock::RealtimeSinceStartup(), 1.5);
    EXPECT_EQ(Clock::TickCount(), 42 + 1500);
    EXPECT_EQ(Clock::UtcNow().UnixMillis(), epoch.UnixMillis() + 1500);
    // Parts of a millisecond are dropped, not rounded.
    Clock::Advance(0.0009);
    // 1.5009 seconds are 1500.9 milliseconds, which count as 1500.
    EXPECT_EQ(Clock::TickCount(), 42 + 1500);
    EXPECT_EQ(Clock::UtcNow().ToIso8601(), "2010-06-15T12:00:01.500Z");

    {
        // The negative, NaN and infinite steps are each refused with one warning, and the elapsed
        // time stays as it was.
        LogCapture log;
        Clock::Advance(-1.0);
        Clock::Advance(std::numeric_limits<double>::quiet_NaN());
        Clock::Advance(std::numeric_limits<double>::infinity());
        EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
    }
    // The dropped fraction is missing only from the millisecond readings. The elapsed seconds keep
    // it, so small steps add up instead of being lost.
    EXPECT_EQ(Clock::RealtimeSinceStartup(), 1.5009);

    // A restart begins again at zero with the new seed.
    Clock::UseSimulated(Clock::kDefaultEpoch, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Clock::RealtimeSinceStartup(), 0.0);
    EXPECT_EQ(Clock::TickCount(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Clock::UtcNow().ToIso8601(), "2000-01-01T00:00:00Z");
    Clock::Advance(2.0);
    // The lowest seed is an ordinary starting point: -2147483648 + 2000 = -2147481648. The sum is
    // formed in 64 bits to match the width of the count.
    EXPECT_EQ(Clock::TickCount(), std::int64_t{std::numeric_limits<std::int32_t>::min()} + 2000);
}

// The frame time is n x dt; the clock must read the same, not a drifting sum.
TEST_F(ClockTest, EqualStepsReadExactlyTheirCountTimesTheStep) {
    // 1/60 has no exact binary form, so adding it again and again gathers rounding errors that a
    // single multiplication does not.
    const double dt = 1.0 / 60.0;
    for (int n = 1; n <= 600; ++n) {
        Clock::Advance(dt);
        // Compared exactly on purpose, since a tolerance would hide the drift. ASSERT stops at the
        // first differing step instead of reporting hundreds.
        ASSERT_EQ(Clock::RealtimeSinceStartup(), n * dt) << "after " << n << " steps";
        if (n == 60) {
            // Milliseconds are truncated, so a sum falling just short of one second would read 999
            // here.
            EXPECT_EQ(Clock::TickCount(), 1000);
        }
    }
    // A different step breaks the run of equal ones, and the old step then follows it. The time
    // gathered so far must be kept across both changes; here a few units of rounding are allowed.
    Clock::Advance(0.25);
    Clock::Advance(dt);
    EXPECT_DOUBLE_EQ(Clock::RealtimeSinceStartup(), 600 * dt + 0.25 + dt);
}

TEST_F(ClockTest, LocalTimeIsUtcUnlessTheEpochCarriesAnOffset) {
    // Equality covers the offset as well as the instant, so this also shows that the default epoch
    // is at offset zero.
    EXPECT_EQ(Clock::LocalNow(), Clock::UtcNow());

    // The offset of the epoch becomes the simulated local zone: 10:00 at +02:00 is 08:00 UTC.
    Clock::UseSimulated(Parse("2024-05-01T10:00:00+02:00"));
    DateTime utc = Clock::UtcNow();
    DateTime local = Clock::LocalNow();
    EXPECT_EQ(utc.UnixMillis(), local.UnixMillis());
    EXPECT_EQ(utc.OffsetMinutes(), 0);
    EXPECT_EQ(local.OffsetMinutes(), 120);
    EXPECT_EQ(utc.ToIso8601(), "2024-05-01T08:00:00Z");
    EXPECT_EQ(local.ToIso8601(), "2024-05-01T10:00:00+02:00");

    // Fifteen hours take UTC from 08:00 to 23:00 on the same day, but local time from 10:00 past
    // midnight to 01:00 on the next.
    Clock::Advance(15 * 3600.0);
    utc = Clock::UtcNow();
    local = Clock::LocalNow();
    EXPECT_EQ(utc.Day(), 1);
    EXPECT_EQ(utc.Hour(), 23);
    EXPECT_EQ(local.Day(), 2);
    EXPECT_EQ(local.Hour(), 1);
}

TEST_F(ClockTest, RealModeReadsTheSystemClocks) {
    // A fixed zone without daylight saving, spelt so no zone database is needed.
    const char* savedTz = getenv("TZ");
    // Copied because the setenv call below may invalidate the text that getenv returned.
    const std::string saved = savedTz != nullptr ? savedTz : "";
    // POSIX counts zone offsets westwards, so the minus sign means ahead of UTC: 5 x 60 + 30 = 330
    // minutes.
    setenv("TZ", "XYZ-05:30", 1);
    tzset();

    Clock::UseReal();
    EXPECT_FALSE(Clock::IsSimulated());
    const auto system = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const DateTime utc = Clock::UtcNow();
    EXPECT_EQ(utc.OffsetMinutes(), 0);
    EXPECT_LT(std::abs(utc.UnixMillis() - system), 5000);
    const DateTime local = Clock::LocalNow();
    EXPECT_EQ(local.OffsetMinutes(), 330);
    EXPECT_LT(std::abs(local.UnixMillis() - system), 5000);

    const double start = Clock::RealtimeSinceStartup();
    const std::int64_t tick = Clock::TickCount();
    // Real time must ignore this step. Had it counted, the reading would be at least 100, which
    // the bound of 50 below catches.
    Clock::Advance(100.0);
    EXPECT_GE(start, 0.0);
    EXPECT_LT(Clock::RealtimeSinceStartup(), 50.0);
    EXPECT_GE(Clock::RealtimeSinceStartup(), start);
    EXPECT_GE(Clock::TickCount(), tick);

    // The checks above are all EXPECT, since a failing ASSERT would return before the zone is
    // restored. An unset variable is removed again, not set to empty, as the two can mean
    // different zones.
    if (savedTz != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(ClockTest, MonotonicSecondsRunsWhileTheSimulatedClockStands) {
    const double start = Clock::MonotonicSeconds();
    double now = start;
    // Spins until two milliseconds have passed. The limit on the count makes a standing clock fail
    // the check below instead of hanging the run.
    for (int i = 0; i < 100'000'000 && now - start < 0.002; ++i)
        now = Clock::MonotonicSeconds();
    EXPECT_GE(now - start, 0.002);
    EXPECT_EQ(Clock::RealtimeSinceStartup(), 0.0);
}

TEST(DateTime, ParsesAndWritesIso8601) {
    struct Case {
        const char* text;
        // The instant in UTC, whatever the offset. Midnight at +14:00 comes 14 hours before
        // midnight UTC: 946684800000 - 50400000 = 946634400000.
        std::int64_t unixMillis;
        std::int32_t offset;
        // The one normal form: the time is written out, offset zero becomes Z, and a fraction
        // appears with three digits when the milliseconds are not zero, so .5 becomes .500.
        const char* written;
    };
    const Case cases[] = {
        {"2000-01-01", 946684800000, 0, "2000-01-01T00:00:00Z"},
        {"2000-01-01T00:00:00Z", 946684800000, 0, "2000-01-01T00:00:00Z"},
        {"2000-01-01T00:00:00", 946684800000, 0, "2000-01-01T00:00:00Z"},
        {"2000-01-01T00:00:00-00:00", 946684800000, 0, "2000-01-01T00:00:00Z"},
        {"2024-05-01T10:00:00+02:00", 1714550400000, 120, "2024-05-01T10:00:00+02:00"},
        {"2000-01-01T00:00:00+14", 946634400000, 840, "2000-01-01T00:00:00+14:00"},
        {"2019-03-10 07:05:09.5-05:30", 1552221309500, -330, "2019-03-10T07:05:09.500-05:30"},
        {"2019-03-10T07:05:09.123456+0545", 1552180809123, 345, "2019-03-10T07:05:09.123+05:45"},
        {"2000-02-29t12:30z", 951827400000, 0, "2000-02-29T12:30:00Z"},
        {"1969-12-31T23:59:59.999Z", -1, 0, "1969-12-31T23:59:59.999Z"},
        {"1900-03-01", -2203891200000, 0, "1900-03-01T00:00:00Z"},
        {"0001-01-01T00:00:00Z", -62135596800000, 0, "0001-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59,999Z", 253402300799999, 0, "9999-12-31T23:59:59.999Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<DateTime> t = DateTime::ParseIso8601(c.text);
        // Must come before the value is used, since an empty optional may not be dereferenced.
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->UnixMillis(), c.unixMillis);
        EXPECT_EQ(t->OffsetMinutes(), c.offset);
        EXPECT_EQ(t->ToIso8601(), c.written);
        // Reading the written text back must give the same instant and the same offset.
        EXPECT_EQ(DateTime::ParseIso8601(t->ToIso8601()), t);
    }
}

TEST(DateTime, RefusesMalformedAndImpossibleDates) {
    // The fields have fixed widths, a time needs at least hours and minutes, and an offset needs a
    // time before it. 1900 was no leap year, being a century not divisible by 400, while the table
    // above accepts 29 February 2000.
    const char* bad[] = {
        "",
        "2000",
        "20000101",
        "2000-1-01",
        "2000-01-1",
        " 2000-01-01",
        "2000-01-01x",
        "+2000-01-01",
        "2000-13-01",
        "2000-00-10",
        "2000-01-00",
        "2000-04-31",
        "2001-02-29",
        "1900-02-29",
        "2000-01-01T",
        "2000-01-01T12",
        "2000-01-01T1:00:00Z",
        "2000-01-01T24:00:00Z",
        "2000-01-01T12:60Z",
        "2000-01-01T12:00:60Z",
        "2000-01-01T12:00:00.Z",
        "2000-01-01T12:00:00Zjunk",
        "2000-01-01T12:00:00+2:00",
        "2000-01-01T12:00:00+02:",
        "2000-01-01T12:00:00+020",
        "2000-01-01T12:00:00+24:00",
        "2000-01-01T12:00:00+02:60",
        "2000-01-01T12:00:00 +02:00",
        "2000-01-01Z",
    };
    for (const char* text : bad) {
        // The quotes make the empty text and the leading space visible in a failure message.
        EXPECT_FALSE(DateTime::ParseIso8601(text).has_value()) << '"' << text << '"';
    }
}

TEST(DateTime, FieldsAreReadAtTheValuesOwnOffset) {
    const DateTime local = Parse("2024-05-01T00:30:15.250+02:00");
    EXPECT_EQ(local.Year(), 2024);
    EXPECT_EQ(local.Month(), 5);
    EXPECT_EQ(local.Day(), 1);
    EXPECT_EQ(local.Hour(), 0);
    EXPECT_EQ(local.Minute(), 30);
    EXPECT_EQ(local.Second(), 15);
    EXPECT_EQ(local.Millisecond(), 250);

    // Keeps the instant and changes the offset: 00:30 at +02:00 is 22:30 of the day before, which
    // here also falls in the month before.
    const DateTime utc = local.WithOffset(0);
    EXPECT_EQ(utc.UnixMillis(), local.UnixMillis());
    EXPECT_NE(utc, local);
    EXPECT_EQ(utc.ToIso8601(), "2024-04-30T22:30:15.250Z");
    EXPECT_EQ(utc.Month(), 4);
    EXPECT_EQ(utc.Day(), 30);
    EXPECT_EQ(utc.Hour(), 22);

    // Fields of instants before 1970 must be rounded down. Division that truncates towards zero
    // would give a millisecond of -1 instead of 999.
    const DateTime beforeEpoch = DateTime::FromUnixMillis(-1);
    EXPECT_EQ(beforeEpoch.Year(), 1969);
    EXPECT_EQ(beforeEpoch.Month(), 12);
    EXPECT_EQ(beforeEpoch.Day(), 31);
    EXPECT_EQ(beforeEpoch.Millisecond(), 999);
}

TEST(DateTimeTicks, CountHundredNanosecondsOfTheWallClockSinceYearOne) {
    struct Case {
        const char* iso;
        // One millisecond is 10,000 ticks, and two hours are 72,000,000,000, the distance that the
        // +02:00 case lies ahead of midnight.
        std::int64_t ticks;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 621'355'968'000'000'000},
        {"0001-01-01T00:00:00Z", 0},
        {"2000-01-01T00:00:00.001Z", 630'822'816'000'010'000},
        // The wall clock at the offset: local ticks run two hours ahead.
        {"2000-01-01T02:00:00+02:00", 630'822'888'000'000'000},
    };
    for (const Case& c : cases) {
        std::optional<DateTime> t = DateTime::ParseIso8601(c.iso);
        ASSERT_TRUE(t) << c.iso;
        EXPECT_EQ(t->Ticks(), c.ticks) << c.iso;
        // Ticks describe the wall clock alone, so the offset has to be handed back to recover the
        // instant.
        EXPECT_EQ(DateTime::FromTicks(c.ticks, t->OffsetMinutes()), *t) << c.iso;
    }
    // Sub-millisecond ticks round towards the past.
    EXPECT_EQ(DateTime::FromTicks(621'355'967'999'999'999).UnixMillis(), -1);
}

}  // namespace
}  // namespace engine
