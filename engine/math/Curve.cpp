// Keyframe curve evaluation: a binary search for the segment, then the cubic
// Hermite basis on the segment's normalised time.
#include "engine/math/Curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace {

bool EarlierTime(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    auto badTime = [](const Keyframe& k) { return !std::isfinite(k.time); };
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), badTime), keys_.end());
    std::stable_sort(keys_.begin(), keys_.end(), EarlierTime);
    auto sameTime = [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; };
    keys_.erase(std::unique(keys_.begin(), keys_.end(), sameTime), keys_.end());
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    if (t0 == t1) {
        return AnimationCurve({Keyframe{t0, v1}});
    }
    float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({Keyframe{t0, v0, 0.0f, slope}, Keyframe{t1, v1, slope, 0.0f}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
    return AnimationCurve({Keyframe{t0, v}, Keyframe{t1, v}});
}

int AnimationCurve::AddKey(Keyframe key) {
    if (!std::isfinite(key.time)) {
        return -1;
    }
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key, EarlierTime);
    if (at != keys_.end() && at->time == key.time) {
        return -1;
    }
    at = keys_.insert(at, key);
    return static_cast<int>(at - keys_.begin());
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) {
        return 0.0f;
    }
    // NaN fails every comparison below; treat it as before the first key.
    if (!(time > keys_.front().time)) {
        return keys_.front().value;
    }
    if (time >= keys_.back().time) {
        return keys_.back().value;
    }
    // The first key strictly after `time`; it has a predecessor because time
    // is past the first key.
    auto right = std::upper_bound(keys_.begin(), keys_.end(), Keyframe{time, 0.0f}, EarlierTime);
    const Keyframe& k1 = *right;
    const Keyframe& k0 = *(right - 1);
    float m0 = k0.outTangent;
    float m1 = k1.inTangent;
    if (!std::isfinite(m0) || !std::isfinite(m1)) {
        return k0.value;
    }
    float dt = k1.time - k0.time;
    float s = (time - k0.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * m0 + h01 * k1.value + h11 * dt * m1;
}

}  // namespace engine
