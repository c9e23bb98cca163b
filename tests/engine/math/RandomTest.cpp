// The global generator: frozen outputs per seed (any change to seeding or to
// the draws shows here), range ends, and state save/restore. Every test seeds
// the generator itself, since tests run in shuffled order.
#include "engine/math/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "engine/base/Log.h"

namespace engine {
namespace {

// A state whose next output has all 23 value bits clear / set: with s0 = 0
// the output is s3 ^ (s3 >> 19).
constexpr Random::State kNextValueZero{0, 1, 0, 0};
// 0x7FFFF0 >> 19 is 0xF, which fills in the four low bits: 0x7FFFF0 ^ 0xF = 0x7FFFFF. The 1 in the
// second word keeps both states from being all zero, which SetState refuses.
constexpr Random::State kNextValueOne{0, 1, 0, 0x7FFFF0u};

TEST(Random, XorshiftMatchesTheReferenceSequence) {
    // Setting the state directly leaves seeding out, so a failure here points at the generator
    // step alone.
    Random::SetState({123456789u, 362436069u, 521288629u, 88675123u});
    EXPECT_EQ(Random::NextUInt(), 3701687786u);
    EXPECT_EQ(Random::NextUInt(), 458299110u);
    EXPECT_EQ(Random::NextUInt(), 2500872618u);
}

TEST(Random, GoldenValuesPerSeed) {
    struct Golden {
        int32_t seed;
        Random::State state;
        uint32_t raw[4];
        float values[3];
        int range100[5];
    };
    // The seed is the first state word, so -7 appears as 4294967289. The other columns follow from
    // the raw outputs: for seed 0, 1900725608 has low 23 bits of 4900200, and 4900200 / 8388607
    // gives 0.584149; the same output modulo 100 gives 8.
    const Golden goldens[] = {
        {0,
         {0u, 1u, 1812433255u, 1900727105u},
         {1900725608u, 1900725064u, 559296695u, 107079455u},
         {0.58414942f, 0.58408457f, 0.673361719f},
         {8, 64, 95, 55, 62}},
        {1,
         {1u, 1812433254u, 3713160357u, 3109174145u},
         {3109168290u, 3914253911u, 2801160359u, 2387671499u},
         {0.641743004f, 0.615427911f, 0.924336433f},
         {90, 11, 59, 99, 23}},
        {42,
         {42u, 3107752595u, 1895908407u, 3900362577u},
         {3900408612u, 3041846442u, 3457494728u, 4029378588u},
         {0.964939713f, 0.616353333f, 0.165490165f},
         {12, 42, 28, 88, 94}},
        {-7,
         {4294967289u, 2010302371u, 3765204204u, 2615609678u},
         {2615619068u, 2062094076u, 4188135001u, 1521423706u},
         {0.806090951f, 0.820769906f, 0.264598042f},
         {68, 76, 1, 6, 14}},
    };
    for (const Golden& g : goldens) {
        Random::InitState(g.seed);
        EXPECT_EQ(Random::GetState(), g.state) << g.seed;
        for (uint32_t raw : g.raw) {
            EXPECT_EQ(Random::NextUInt(), raw) << g.seed;
        }
        // Seeding again before each kind of draw makes all of them start from the same state, so
        // the columns describe the same outputs.
        Random::InitState(g.seed);
        for (float v : g.values) {
            EXPECT_EQ(Random::value(), v) << g.seed;
        }
        Random::InitState(g.seed);
        for (int r : g.range100) {
            EXPECT_EQ(Random::Range(0, 100), r) << g.seed;
        }
    }
    Random::InitState(42);
    // The first value for seed 42 is 0.96494, and -5 + 10 * 0.96494 = 4.6494.
    EXPECT_EQ(Random::Range(-5.0f, 5.0f), 4.6493969f);
}

TEST(Random, SameSeedSameSequenceAndStateRestores) {
    Random::InitState(1234);
    float first[8];
    for (float& v : first) {
        v = Random::value();
    }
    Random::InitState(1234);
    Random::State midway;
    for (int i = 0; i < 8; ++i) {
        if (i == 4) {
            // Taken before draw 4, so restoring it must repeat first[4] and then go on to
            // first[5].
            midway = Random::GetState();
        }
        EXPECT_EQ(Random::value(), first[i]) << i;
    }
    Random::SetState(midway);
    EXPECT_EQ(Random::value(), first[4]);
    Random::State copy = Random::GetState();
    // An unrelated seed disturbs the generator, so the next value can only be right if SetState
    // replaces the whole state.
    Random::InitState(99);
    Random::SetState(copy);
    EXPECT_EQ(Random::value(), first[5]);
}

TEST(Random, AllZeroStateIsRefused) {
    LogCapture capture;
    // Xorshift cannot leave an all-zero state and would return zeros for good. The call warns once
    // and falls back to the state of seed 0.
    Random::SetState({});
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1u);
    Random::State fallback = Random::GetState();
    Random::InitState(0);
    EXPECT_EQ(fallback, Random::GetState());
}

TEST(Random, FloatDrawsReachBothEnds) {
    Random::SetState(kNextValueZero);
    EXPECT_EQ(Random::value(), 0.0f);
    Random::SetState(kNextValueOne);
    EXPECT_EQ(Random::value(), 1.0f);
    Random::SetState(kNextValueZero);
    EXPECT_EQ(Random::Range(-2.5f, 7.1f), -2.5f);
    Random::SetState(kNextValueOne);
    // The upper end is inclusive and must be hit exactly, without rounding just short of it or
    // past it.
    EXPECT_EQ(Random::Range(-2.5f, 7.1f), 7.1f);
    Random::SetState(kNextValueOne);
    // Reversed ends are allowed: a value of 1 still gives the second argument.
    EXPECT_EQ(Random::Range(3.0f, -1.0f), -1.0f);
    Random::SetState(kNextValueOne);
    // The distance between these ends overflows to infinity in a float, so the result cannot come
    // from scaling max - min.
    EXPECT_EQ(Random::Range(-FLT_MAX, FLT_MAX), FLT_MAX);

    Random::InitState(5);
    for (int i = 0; i < 2000; ++i) {
        float v = Random::Range(0.25f, 0.5f);
        ASSERT_GE(v, 0.25f);
        ASSERT_LE(v, 0.5f);
    }
}

TEST(Random, IntegerRange) {
    Random::InitState(3);
    Random::State before = Random::GetState();
    EXPECT_EQ(Random::Range(5, 5), 5);
    // An empty or reversed range returns its first argument.
    EXPECT_EQ(Random::Range(5, -3), 5);
    EXPECT_EQ(Random::GetState(), before) << "an empty range takes no draw";

    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        seen.insert(Random::Range(-3, 4));
    }
    // Comparing the whole set shows both that each value from -3 to 3 turns up and that the
    // exclusive end 4 does not.
    EXPECT_EQ(seen, (std::set<int>{-3, -2, -1, 0, 1, 2, 3}));

    for (int i = 0; i < 100; ++i) {
        // This span is 4294967295, too wide for a signed int, so a signed subtraction would
        // overflow.
        int wide = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(wide, INT_MAX);
    }
    Random::SetState(kNextValueZero);
    EXPECT_EQ(Random::Range(INT_MIN, INT_MAX), INT_MIN);
}

TEST(Random, GeometricDraws) {
    Random::InitState(11);
    for (int i = 0; i < 500; ++i) {
        // Only the bounds are checked, not how evenly the points are spread; the slack covers
        // float rounding.
        ASSERT_LE(Random::insideUnitCircle().sqrMagnitude(), 1.0f + 1e-6f);
        ASSERT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-5f);
    }
}

}  // namespace
}  // namespace engine
