// Clock modes and the date arithmetic behind DateTime. Calendar conversions
// use the proleptic Gregorian calendar on whole days counted from 1970-01-01
// (Howard Hinnant's days-from-civil algorithms), so dates before 1970 work
// the same way as later ones.
#include "engine/time/Clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Converts between instants and calendar fields, and keeps the process's clock in either simulated
// or real mode. Calendar accessors and ToIso8601 shift an instant by its offset, then floor-divide
// it into a day number and the milliseconds within that day; ParseIso8601 goes the other way. The
// mode-dependent clock functions share one ClockState and hold its mutex while using it.
// UseSimulated and UseReal pick the mode, and Advance is what moves simulated time;
// MonotonicSeconds stays outside this state with an origin of its own.
constexpr std::int64_t kMillisPerDay = 86'400'000;
constexpr std::int64_t kMillisPerMinute = 60'000;

// Integer division in C++ truncates towards zero, which would put the last millisecond before 1970
// in day 0. Stepping down when there is a remainder and the signs differ puts it in day -1. The
// divisor must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Counts years from March, so that a leap day falls at the end of its year and January and
// February belong to the year before. 2000-03-01 gives era 5 with doe 0, so 5 * 146097 - 719468 =
// 11017.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    // Months are renumbered from March = 0 to February = 11, and (153 * month + 2) / 5 is the
    // number of days before each: 31 for April, 61 for May.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year;
    int month;
    int day;
};

// The inverse of DaysFromCivil, working on the same March-based years; the year goes up by one at
// the end for January and February.
Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // The corrections take out leap days before dividing by 365. Day 1460, the leap day closing
    // the fourth year, becomes 1459 and so stays in year 3 instead of opening year 4.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool IsLeapYear(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(std::int64_t y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table directly, so it must already be within 1 to 12.
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Milliseconds since 1970-01-01T00:00 on the wall clock at the value's offset.
// Saturates instead of overflowing for instants at the ends of the range.
std::int64_t LocalMillis(const DateTime& t) {
    std::int64_t local = 0;
    const std::int64_t shift = std::int64_t{t.OffsetMinutes()} * kMillisPerMinute;
    // The sum can only overflow in the direction of the shift, so the sign of the shift picks the
    // limit.
    if (__builtin_add_overflow(t.UnixMillis(), shift, &local)) {
        return shift > 0 ? std::numeric_limits<std::int64_t>::max()
                         : std::numeric_limits<std::int64_t>::min();
    }
    return local;
}

std::int64_t MillisOfDay(const DateTime& t) {
    const std::int64_t local = LocalMillis(t);
    // Floor division keeps the result non-negative before 1970: -1 ms is in day -1, which leaves
    // 86399999, or 23:59:59.999.
    return local - FloorDiv(local, kMillisPerDay) * kMillisPerDay;
}

Civil CivilOf(const DateTime& t) {
    return CivilFromDays(FloorDiv(LocalMillis(t), kMillisPerDay));
}

// Reads ISO 8601 text front to back; every Read* leaves the position
// unchanged when it fails.
class IsoReader {
public:
    explicit IsoReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }

    bool ReadChar(std::string_view accepted) {
        if (AtEnd() || accepted.find(text_[pos_]) == std::string_view::npos)
            return false;
        ++pos_;
        return true;
    }

    bool Peek(std::string_view accepted) const {
        return !AtEnd() && accepted.find(text_[pos_]) != std::string_view::npos;
    }

    // Exactly `count` decimal digits.
    bool ReadDigits(int count, int& out) {
        // The position never passes the end, so this unsigned subtraction cannot wrap.
        if (text_.size() - pos_ < static_cast<std::size_t>(count))
            return false;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = text_[pos_ + i];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        // The position and the output change only once all the digits have been accepted, which
        // lets a caller try another form after a failure.
        pos_ += count;
        out = value;
        return true;
    }

    // One or more digits as a fraction of a second, truncated to milliseconds.
    bool ReadFractionMillis(int& out) {
        std::size_t digits = 0;
        int value = 0;
        while (!AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            // Digits after the third are consumed but not added, so a long fraction cannot
            // overflow the value.
            if (digits < 3)
                value = value * 10 + (text_[pos_] - '0');
            ++digits;
            ++pos_;
        }
        if (digits == 0)
            return false;
        // Short fractions are scaled up to milliseconds: ".5" reads 5 and becomes 500, ".05"
        // becomes 50.
        for (std::size_t i = digits; i < 3; ++i)
            value *= 10;
        out = value;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The mutex guards all the other fields; the two helper methods do not lock, so their callers must
// already hold it.
struct ClockState {
    std::mutex mutex;
    bool simulated = true;
    DateTime epoch = Clock::kDefaultEpoch;
    std::int32_t seed = 0;
    // Simulated time is base + count * step: runs of equal steps (the usual
    // fixed frame delta) are multiplied rather than summed, so after n frames
    // of dt the clock reads exactly n * dt, as the frame time does.
    double base = 0.0;
    double step = 0.0;
    std::int64_t count = 0;
    std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();

    double SimulatedSeconds() const { return base + static_cast<double>(count) * step; }
    std::int64_t SimulatedMillis() const {
        // Whole milliseconds elapsed, rounded down: 0.0167 s counts as 16. Dates and tick counts
        // both use this value, so they step together.
        return static_cast<std::int64_t>(std::floor(SimulatedSeconds() * 1000.0));
    }
};

ClockState& State() {
    static ClockState state;
    return state;
}

std::int64_t RealUnixMillis() {
    using namespace std::chrono;
    // Rounds towards the past, where a plain duration_cast would round towards zero for times
    // before 1970.
    return floor<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int32_t RealLocalOffsetMinutes(std::int64_t unixMillis) {
    const std::time_t seconds = static_cast<std::time_t>(FloorDiv(unixMillis, 1000));
    std::tm local{};
    // localtime_r fills the caller's own structure rather than a shared one. If the conversion
    // fails, the offset falls back to UTC.
    if (localtime_r(&seconds, &local) == nullptr)
        return 0;
    // tm_gmtoff is in seconds east of UTC; any part below a minute is dropped.
    return static_cast<std::int32_t>(local.tm_gmtoff / 60);
}

}  // namespace

int DateTime::Year() const {
    return static_cast<int>(CivilOf(*this).year);
}
int DateTime::Month() const {
    return CivilOf(*this).month;
}
int DateTime::Day() const {
    return CivilOf(*this).day;
}
int DateTime::Hour() const {
    return static_cast<int>(MillisOfDay(*this) / 3'600'000);
}
int DateTime::Minute() const {
    return static_cast<int>(MillisOfDay(*this) / 60'000 % 60);
}
int DateTime::Second() const {
    return static_cast<int>(MillisOfDay(*this) / 1000 % 60);
}
int DateTime::Millisecond() const {
    return static_cast<int>(MillisOfDay(*this) % 1000);
}

// ParseIso8601 reads this text back to an equal value for years 0 to 9999 and offsets shorter than
// 24 hours.
std::string DateTime::ToIso8601() const {
    const Civil date = CivilOf(*this);
    const std::int64_t ms = MillisOfDay(*this);
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02d:%02d:%02d",
                          static_cast<long long>(date.year), date.month, date.day,
                          static_cast<int>(ms / 3'600'000), static_cast<int>(ms / 60'000 % 60),
                          static_cast<int>(ms / 1000 % 60));
    std::string text(buffer, static_cast<std::size_t>(n));
    if (ms % 1000 != 0) {
        n = std::snprintf(buffer, sizeof buffer, ".%03d", static_cast<int>(ms % 1000));
        text.append(buffer, static_cast<std::size_t>(n));
    }
    if (offsetMinutes_ == 0) {
        text += 'Z';
    } else {
        // The sign is written separately because an offset of -30 has an hour part of 0, which
        // would lose it; the text must be "-00:30". Widening before negating keeps the smallest
        // 32-bit offset from overflowing.
        const std::int64_t magnitude =
            offsetMinutes_ < 0 ? -std::int64_t{offsetMinutes_} : std::int64_t{offsetMinutes_};
        n = std::snprintf(buffer, sizeof buffer, "%c%02lld:%02lld", offsetMinutes_ < 0 ? '-' : '+',
                          static_cast<long long>(magnitude / 60),
                          static_cast<long long>(magnitude % 60));
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::optional<DateTime> DateTime::ParseIso8601(std::string_view text) {
    IsoReader in(text);
    int year = 0, month = 0, day = 0;
    if (!in.ReadDigits(4, year) || !in.ReadChar("-") || !in.ReadDigits(2, month) ||
        !in.ReadChar("-") || !in.ReadDigits(2, day)) {
        return std::nullopt;
    }
    // The month is tested first, since DaysInMonth indexes a table with it. 2000-02-29 passes and
    // 1900-02-29 does not.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, millis = 0, offset = 0;
    if (!in.AtEnd()) {
        if (!in.ReadChar("Tt ") || !in.ReadDigits(2, hour) || !in.ReadChar(":") ||
            !in.ReadDigits(2, minute)) {
            return std::nullopt;
        }
        if (in.ReadChar(":")) {
            if (!in.ReadDigits(2, second))
                return std::nullopt;
            // Once a separator is read, at least one digit must follow, so a time ending in "00."
            // is refused.
            if (in.ReadChar(".,") && !in.ReadFractionMillis(millis))
                return std::nullopt;
        }
        // Second 60 is refused, so leap seconds are not accepted, and neither is hour 24.
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;

        if (in.ReadChar("Zz")) {
            offset = 0;
        } else if (in.Peek("+-")) {
            // ReadChar does not tell which character it matched, so the sign is looked at before
            // it is consumed.
            const bool negative = in.Peek("-");
            in.ReadChar("+-");
            int offsetHours = 0, offsetMinutes = 0;
            if (!in.ReadDigits(2, offsetHours))
                return std::nullopt;
            if (in.ReadChar(":")) {
                if (!in.ReadDigits(2, offsetMinutes))
                    return std::nullopt;
            } else if (!in.AtEnd() && !in.ReadDigits(2, offsetMinutes)) {
                return std::nullopt;
            }
            if (offsetHours > 23 || offsetMinutes > 59)
                return std::nullopt;
            // The sign covers hours and minutes together: "-05:30" is -330 minutes.
            offset = (offsetHours * 60 + offsetMinutes) * (negative ? -1 : 1);
        }
    }
    // Text left over after a complete date, time or zone makes the whole value invalid.
    if (!in.AtEnd())
        return std::nullopt;

    // The fields are wall-clock time, so the offset is subtracted to get the instant: 10:00 at
    // +02:00 is 08:00 UTC.
    const std::int64_t localMillis = DaysFromCivil(year, month, day) * kMillisPerDay +
                                     ((hour * 60 + minute) * 60 + second) * std::int64_t{1000} +
                                     millis;
    return FromUnixMillis(localMillis - std::int64_t{offset} * kMillisPerMinute, offset);
}

double Clock::RealtimeSinceStartup() {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.simulated)
        return s.SimulatedSeconds();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s.realStart).count();
}

std::int64_t Clock::TickCount() {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.simulated)
        return std::int64_t{s.seed} + s.SimulatedMillis();
    using namespace std::chrono;
    // Counts from the steady clock's own epoch, not from realStart, so UseReal does not restart
    // it.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

DateTime Clock::UtcNow() {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.simulated)
        return DateTime::FromUnixMillis(s.epoch.UnixMillis() + s.SimulatedMillis());
    return DateTime::FromUnixMillis(RealUnixMillis());
}

DateTime Clock::LocalNow() {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.simulated) {
        return DateTime::FromUnixMillis(s.epoch.UnixMillis() + s.SimulatedMillis(),
                                        s.epoch.OffsetMinutes());
    }
    // One reading serves both the instant and the offset lookup, so the two agree even across a
    // daylight-saving change.
    const std::int64_t now = RealUnixMillis();
    return DateTime::FromUnixMillis(now, RealLocalOffsetMinutes(now));
}

double Clock::MonotonicSeconds() {
    // The origin is set by the first call, so readings are only meaningful as differences.
    static const auto origin = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
}

void Clock::UseReal() {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    s.simulated = false;
    s.realStart = std::chrono::steady_clock::now();
}

// Base, step and count are cleared together so that nothing from an earlier run remains in the
// elapsed time.
void Clock::UseSimulated(DateTime epoch, std::int32_t seed) {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    s.simulated = true;
    s.epoch = epoch;
    s.seed = seed;
    s.base = 0.0;
    s.step = 0.0;
    s.count = 0;
}

bool Clock::IsSimulated() {
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    return s.simulated;
}

void Clock::Advance(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        Log::Warning("Clock::Advance ignored a negative or non-finite step");
        return;
    }
    ClockState& s = State();
    std::lock_guard lock(s.mutex);
    // A zero step must leave the state alone: taken as a new step it would end the current run of
    // equal deltas and fold it into base.
    if (!s.simulated || seconds == 0.0)
        return;
    if (seconds == s.step) {
        ++s.count;
    } else {
        // Folds the finished run into base while step and count still describe it, so this must
        // come before they are replaced. Three steps of 0.02 and then one of 0.05 give base 0.06,
        // step 0.05, count 1: 0.11 s.
        s.base = s.SimulatedSeconds();
        s.step = seconds;
        s.count = 1;
    }
}

}  // namespace engine
