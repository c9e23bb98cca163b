// Saturating int addition and subtraction: exact inside the range, held at
// the end they would pass, and never stuck at an end when moving away from it.
#include "engine/math/SaturatingInt.h"

#include <gtest/gtest.h>

#include <limits>

namespace engine {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct Case {
    std::int32_t a, b, sum, difference;
};

TEST(SaturatingInt, AddsAndSubtractsWithinTheRangeAndHoldsAtItsEnds) {
    const Case cases[] = {
        {2, 3, 5, -1},
        {-7, 4, -3, -11},
        {kMax, 0, kMax, kMax},
        {kMax, 1, kMax, kMax - 1},
        {kMax, kMax, kMax, 0},
        {kMax, -1, kMax - 1, kMax},
        {kMax - 1, 1, kMax, kMax - 2},
        {kMin, -1, kMin, kMin + 1},
        {kMin, 1, kMin + 1, kMin},
        {kMin, kMin, kMin, 0},
        {kMin, kMax, -1, kMin},
        {0, kMin, kMin, kMax},  // -kMin is one past the largest int
        {-1, kMin, kMin, kMax},
        {kMax, kMin, -1, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        EXPECT_EQ(SaturatingAdd(c.a, c.b), c.sum);
        EXPECT_EQ(SaturatingSub(c.a, c.b), c.difference);
    }
    static_assert(SaturatingAdd(kMax, 1) == kMax, "usable in constant expressions");
}

}  // namespace
}  // namespace engine
