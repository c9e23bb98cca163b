// The engine's one door to clocks: time since start-up, a millisecond tick
// count for re-seeding, and the UTC and local date-time.
//
// Two modes. Real: a steady clock measures durations and the system clock
// gives dates, with the local offset taken from the C library. Simulated (the
// default, used by tests and headless runs): time starts at 0 s and moves only
// when the frame loop calls Advance() with each frame's unscaled delta, dates
// count from a fixed epoch and the tick count is derived from the seed, so a
// run is reproducible on any machine. MonotonicSeconds() always reads the real
// monotonic clock, whatever the mode, for busy-waits.
//
// All functions may be called from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// An instant (milliseconds since 1970-01-01T00:00:00Z) seen at a fixed offset
// from UTC. The calendar accessors give the fields at that offset; equality
// compares both the instant and the offset.
class DateTime {
public:
    constexpr DateTime() = default;

    static constexpr DateTime FromUnixMillis(std::int64_t unixMillis,
                                             std::int32_t offsetMinutes = 0) {
        DateTime t;
        t.unixMillis_ = unixMillis;
        t.offsetMinutes_ = offsetMinutes;
        return t;
    }

    constexpr std::int64_t UnixMillis() const { return unixMillis_; }
    constexpr std::int32_t OffsetMinutes() const { return offsetMinutes_; }

    // The same instant seen at another offset.
    constexpr DateTime WithOffset(std::int32_t offsetMinutes) const {
        return FromUnixMillis(unixMillis_, offsetMinutes);
    }

    int Year() const;
    int Month() const;  // 1..12
    int Day() const;    // 1..31
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;

    // 100-nanosecond ticks since 0001-01-01T00:00:00 of the proleptic
    // Gregorian calendar, counted on the wall clock at this offset (so local
    // ticks of the same instant differ from UTC ticks by the offset). Always
    // a whole number of milliseconds.
    static constexpr std::int64_t kTicksPerMillisecond = 10'000;
    static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
    constexpr std::int64_t Ticks() const {
        return (unixMillis_ + std::int64_t{offsetMinutes_} * 60'000) * kTicksPerMillisecond +
               kUnixEpochTicks;
    }
    // The instant whose wall clock at `offsetMinutes` reads `ticks`
    // (sub-millisecond ticks are dropped, rounding towards the past).
    static constexpr DateTime FromTicks(std::int64_t ticks, std::int32_t offsetMinutes = 0) {
        std::int64_t sinceUnix = ticks - kUnixEpochTicks;
        std::int64_t millis = sinceUnix / kTicksPerMillisecond;
        if (sinceUnix % kTicksPerMillisecond < 0)
            --millis;
        return FromUnixMillis(millis - std::int64_t{offsetMinutes} * 60'000, offsetMinutes);
    }

    // "2000-01-01T00:00:00Z", "2024-05-01T10:00:00+02:00"; milliseconds are
    // written (".250") only when not zero.
    std::string ToIso8601() const;

    // Accepts a date ("2000-01-01", midnight UTC) or a date and time
    // ("2000-01-01T00:00", "...T00:00:00", "...T00:00:00.5") with an optional
    // zone ("Z", "+02:00", "-0530", "+02"); no zone means UTC. 't' or a space
    // may stand for 'T', and 'z' for 'Z'. Fractions beyond milliseconds are
    // truncated. Anything else, or an impossible date or time, gives nullopt.
    static std::optional<DateTime> ParseIso8601(std::string_view text);

    friend constexpr bool operator==(const DateTime&, const DateTime&) = default;

private:
    std::int64_t unixMillis_ = 0;
    std::int32_t offsetMinutes_ = 0;
};

class Clock {
public:
    // 2000-01-01T00:00:00Z.
    static constexpr DateTime kDefaultEpoch = DateTime::FromUnixMillis(946'684'800'000);

    // Seconds since the clock started (the switch to the current mode).
    static double RealtimeSinceStartup();
    // Milliseconds, for re-seeding generators. Real: the steady clock's count;
    // simulated: seed + floor(RealtimeSinceStartup() * 1000).
    static std::int64_t TickCount();
    static DateTime UtcNow();
    // The current instant at the local offset: the C library's zone when
    // real; the epoch's own offset when simulated.
    static DateTime LocalNow();

    // The real monotonic clock in seconds from an arbitrary origin, in either mode.
    static double MonotonicSeconds();

    static void UseReal();
    // Restarts the simulated clock at 0 s, dated `epoch`.
    static void UseSimulated(DateTime epoch = kDefaultEpoch, std::int32_t seed = 0);
    static bool IsSimulated();

    // Moves the simulated clock forward; ignored in real mode. Negative or
    // non-finite steps are ignored with a warning: the clock never runs back.
    static void Advance(double seconds);
};

}  // namespace engine
