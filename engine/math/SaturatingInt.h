// Int arithmetic that stops at the ends of the int range instead of
// overflowing: for amounts and counters read back from saved data, where a
// value edited or damaged by hand may already sit at either end and one
// more step must neither wrap (lost progress) nor be undefined.
#pragma once

#include <cstdint>
#include <limits>

namespace engine {

// a + b, held at the largest or smallest int when it would leave the range.
constexpr std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    std::int32_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int32_t>::max()
                     : std::numeric_limits<std::int32_t>::min();
    return sum;
}

// a - b, held at the largest or smallest int when it would leave the range.
constexpr std::int32_t SaturatingSub(std::int32_t a, std::int32_t b) {
    std::int32_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<std::int32_t>::max()
                     : std::numeric_limits<std::int32_t>::min();
    return difference;
}

}  // namespace engine
