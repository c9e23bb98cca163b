// The global xorshift128 state and the draws built on it.
#include "engine/math/Random.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace engine {
namespace {

// The cast wraps modulo 2^32, so negative seeds are valid too. Seed 0 gives s0 = 0 and s1 = 1.
Random::State Seeded(int32_t seed) {
    uint32_t s[4];
    s[0] = static_cast<uint32_t>(seed);
    for (uint32_t i = 1; i < 4; ++i) {
        s[i] = 1812433253u * (s[i - 1] ^ (s[i - 1] >> 30)) + i;
    }
    return {s[0], s[1], s[2], s[3]};
}

// Shared by all draws, so adding or removing one shifts every later result for the same seed.
Random::State g_state = Seeded(0);

constexpr float kTwoPi = 6.2831853f;

}  // namespace

void Random::InitState(int32_t seed) {
    g_state = Seeded(seed);
}

Random::State Random::GetState() {
    return g_state;
}

void Random::SetState(State state) {
    if (state == State{}) {
        Log::Warning("Random: an all-zero generator state is invalid; using seed 0");
        g_state = Seeded(0);
        return;
    }
    g_state = state;
}

uint32_t Random::NextUInt() {
    State& s = g_state;
    // Must be taken before s0 is overwritten; the words then move down one slot and the new one
    // enters at s3.
    uint32_t t = s.s0 ^ (s.s0 << 11);
    s.s0 = s.s1;
    s.s1 = s.s2;
    s.s2 = s.s3;
    s.s3 = s.s3 ^ (s.s3 >> 19) ^ t ^ (t >> 8);
    return s.s3;
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) {
        return min;
    }
    // The span fits in uint32 for any pair of ints; the sum fits in int64.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
    // For Range(3, 7) and an output of 10, the span is 4 and the result 3 + 2 = 5.
    return static_cast<int>(static_cast<int64_t>(min) + NextUInt() % span);
}

float Random::value() {
    return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f;
}

float Random::Range(float min, float max) {
    float t = value();
    // Weighted form so that t == 0 and t == 1 give the ends exactly.
    float r = min * (1.0f - t) + max * t;
    float lo = min < max ? min : max;
    float hi = min < max ? max : min;
    // Rounding in the weighted sum could land just outside the ends; lo and hi are sorted first
    // because min may exceed max.
    return Mathf::Clamp(r, lo, hi);
}

Vector2 Random::insideUnitCircle() {
    float angle = value() * kTwoPi;
    float radius = std::sqrt(value());
    return {std::cos(angle) * radius, std::sin(angle) * radius};
}

Vector3 Random::onUnitSphere() {
    float z = Range(-1.0f, 1.0f);
    float angle = value() * kTwoPi;
    // Radius of the circle at height z, for example 0.8 at z = 0.6. The max keeps the square
    // root's argument from going negative.
    float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {std::cos(angle) * ring, std::sin(angle) * ring, z};
}

}  // namespace engine
