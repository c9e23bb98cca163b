// The one global pseudo-random generator: Marsaglia's 128-bit xorshift, so a
// seed gives the same sequence on every run and device. Seeding spreads the
// 32-bit seed over the four state words with the linear initializer
// s[i] = 1812433253 * (s[i-1] ^ (s[i-1] >> 30)) + i, which never yields an
// all-zero state.
//
// Until InitState is called the state is the one of InitState(0); the app
// seeds it at start-up and tests call InitState for a known sequence.
// Main thread only.
//
// Each draw takes one 32-bit output, except insideUnitCircle and
// onUnitSphere, which take two (in the order documented there).
#pragma once

#include <cstdint>

#include "engine/math/Vector.h"

namespace engine {

class Random {
public:
    struct State {
        uint32_t s0 = 0;
        uint32_t s1 = 0;
        uint32_t s2 = 0;
        uint32_t s3 = 0;

        constexpr bool operator==(const State&) const = default;
    };

    static void InitState(int32_t seed);

    static State GetState();
    // An all-zero state would make the generator return 0 for ever; it is
    // refused with a warning and the seed-0 state is used instead.
    static void SetState(State state);

    // The next raw 32-bit output.
    static uint32_t NextUInt();

    // min + (output mod (maxExclusive - min)); min when maxExclusive <= min
    // (no output is taken then). Any int range works without overflow.
    static int Range(int min, int maxExclusive);
    // Between min and max with both ends reachable (also when min > max).
    static float Range(float min, float max);
    // In [0, 1] with both ends reachable: the output's low 23 bits / (2^23 - 1).
    static float value();

    // A point in the unit disc: angle from the first value(), radius
    // sqrt(second value()), so the points are uniform over the area.
    static Vector2 insideUnitCircle();
    // A point on the unit sphere: height z = Range(-1, 1) first, then the
    // angle around Z from value().
    static Vector3 onUnitSphere();
};

}  // namespace engine
