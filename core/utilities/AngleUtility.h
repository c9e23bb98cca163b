// Angle arithmetic in degrees: wrapping into ranges, signed and shortest
// distances between headings, and the signed angle around an axis.
#pragma once

#include "engine/math/Vector.h"

namespace core {

class Angle2DUtility {
public:
    static engine::Vector2 VectorFromAngle(float angle);
    static float Angle(engine::Vector2 vector);
    static float ExpressAngleBetween0And360(float angle);
    static float ExpressAngleBetween180AndMinus180(float angle);
    static float ExpressAngleBetween0AndMinus360(float angle);
    static float DistanceBetweenAngleSigned(float angleFrom, float angleTo);
    static float DistanceBetweenAngleSigned(engine::Vector2 from, engine::Vector2 to);
    static float ShortestDistanceBetweenAngleSigned(float angleFrom, float angleTo);
    static float ShortestDistanceBetweenAngleSigned(engine::Vector2 from, engine::Vector2 to);
};

class Angle3DUtility {
public:
    // The axis is used as given, not normalised.
    static float SignedAngleAroundAxis(engine::Vector3 from, engine::Vector3 to,
                                       engine::Vector3 axis);
};

}  // namespace core
