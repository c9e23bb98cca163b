// Tolerant comparisons for the math tests: vectors component-wise, rotations
// by the angle between them (q and -q are the same rotation).
#pragma once

#include <gtest/gtest.h>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine::testing {

// The tolerance is inclusive and applies to each component, not to the distance. A NaN fails every
// comparison and so lands in the failure branch. Returning an AssertionResult lets EXPECT_TRUE
// print both vectors.
inline ::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != (" << expected.x
           << ", " << expected.y << ", " << expected.z << ") within " << tolerance;
}

inline ::testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected,
                                               float toleranceDegrees = 1e-2f) {
    // Comparing the angle rather than the components is what lets q and -q pass. The tolerance is
    // in degrees, and a NaN angle is reported as a difference.
    float angle = Quaternion::Angle(actual, expected);
    if (angle <= toleranceDegrees) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "rotations (" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
           << ") and (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
           << expected.w << ") differ by " << angle << " degrees";
}

}  // namespace engine::testing
