// Linear RGBA colour with float channels, nominally in [0, 1]; arithmetic does
// not clamp (only Lerp clamps its factor).
#pragma once

#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // Leaves all four channels at 0, so a default colour equals clear(), whereas the
    // three-argument form below is opaque.
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    // Not the pure mix of red and green: green is 0.92 and blue 0.016, so it differs from Color(1,
    // 1, 0).
    static constexpr Color yellow() { return {1.0f, 0.92f, 0.016f, 1.0f}; }
    static constexpr Color cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    // Alpha is summed like the other channels: red() + green() is (1, 1, 0, 2).
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    // Channel-wise product (tinting).
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Alpha is scaled as well, so white() * 0.5f is a half-transparent (0.5, 0.5, 0.5, 0.5) and
    // not gray().
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    // Exact float comparison; for computed colours use Approximately.
    constexpr bool operator==(const Color&) const = default;

    // A t outside 0 to 1 extrapolates: a channel going from 0.2 to 0.6 reaches 0.8 at t = 1.5.
    static constexpr Color LerpUnclamped(Color from, Color to, float t) {
        return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
    }
    static constexpr Color Lerp(Color from, Color to, float t) {
        return LerpUnclamped(from, to, Mathf::Clamp01(t));
    }

    // Every channel within tolerance (default well below one 8-bit step).
    static bool Approximately(Color x, Color y, float tolerance = 1e-4f) {
        // A difference equal to the tolerance still passes. A NaN in a channel makes its
        // comparison false, so such a colour matches nothing, not even itself.
        return std::fabs(x.r - y.r) <= tolerance && std::fabs(x.g - y.g) <= tolerance &&
               std::fabs(x.b - y.b) <= tolerance && std::fabs(x.a - y.a) <= tolerance;
    }
};

// A member operator needs the colour on the left; this one allows 0.5f * c.
constexpr Color operator*(float s, Color c) {
    return c * s;
}

}  // namespace engine
