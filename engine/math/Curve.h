// A keyframe curve: keys sorted by time, cubic Hermite segments between
// neighbouring keys using the left key's outTangent and the right key's
// inTangent (slopes in value per unit of time). Outside the keys the curve
// holds the first or last key's value; an empty curve is 0 everywhere.
//
// An infinite (or NaN) tangent on either side of a segment makes that segment
// a step: it holds the left key's value until the right key.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    constexpr Keyframe() = default;
    constexpr Keyframe(float time_, float value_, float inTangent_ = 0.0f, float outTangent_ = 0.0f)
        : time(time_), value(value_), inTangent(inTangent_), outTangent(outTangent_) {}

    constexpr bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time; of several keys at one time only the first
    // listed is kept, and keys with an infinite or NaN time are dropped.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1); one key when t0 == t1.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // The value v held from t0 to t1 (and, being clamped, everywhere).
    static AnimationCurve Constant(float t0, float t1, float v);

    float Evaluate(float time) const;

    // Inserts the key in time order and returns its index, or -1 (nothing
    // added) when a key already sits at that time or the time is not finite.
    int AddKey(Keyframe key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value}); }

    const std::vector<Keyframe>& keys() const { return keys_; }
    std::size_t length() const { return keys_.size(); }

    bool operator==(const AnimationCurve&) const = default;

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
