// Degree arithmetic. `mod` is the float remainder with the dividend's sign
// (std::fmod), and the sign of 0 is +1 wherever a sign is taken.
#include "core/utilities/AngleUtility.h"

#include <cmath>

namespace core {
namespace {

// Converts between headings and unit vectors, wraps angles and measures the turn from one heading
// to another. The vector overloads reduce both vectors to angles and use the float versions, which
// wrap before subtracting.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

float Sign(float v) {
    return v >= 0.0f ? 1.0f : -1.0f;
}

}  // namespace

using engine::Vector2;
using engine::Vector3;

Vector2 Angle2DUtility::VectorFromAngle(float angle) {
    float r = angle * kDegToRad;
    return {std::cos(r), std::sin(r)};
}

float Angle2DUtility::Angle(Vector2 v) {
    return std::atan2(v.y, v.x) * kRadToDeg;
}

float Angle2DUtility::ExpressAngleBetween0And360(float angle) {
    // The inner remainder can be negative, so 360 is added and the outer one folds the rest back:
    // -30 gives 330, while 750 goes to 30, 390, then 30.
    return std::fmod(std::fmod(angle, 360.0f) + 360.0f, 360.0f);
}

float Angle2DUtility::ExpressAngleBetween180AndMinus180(float angle) {
    float r = std::fmod(std::fabs(angle), 360.0f);
    if (r > 180.0f)
        r -= 360.0f;
    // The wrap is done on the absolute value and then mirrored: 270 becomes -90 and -270 becomes
    // 90, while 180 and -180 stay as they are.
    return Sign(angle) * r;
}

float Angle2DUtility::ExpressAngleBetween0AndMinus360(float angle) {
    float r = std::fmod(std::fabs(angle), 360.0f);
    if (r > 180.0f)
        r -= 360.0f;
    return angle >= 0.0f ? r : 360.0f - r;
}

float Angle2DUtility::DistanceBetweenAngleSigned(float angleFrom, float angleTo) {
    return ExpressAngleBetween180AndMinus180(angleTo) -
           ExpressAngleBetween180AndMinus180(angleFrom);
}

float Angle2DUtility::DistanceBetweenAngleSigned(Vector2 from, Vector2 to) {
    return DistanceBetweenAngleSigned(Angle(from), Angle(to));
}

float Angle2DUtility::ShortestDistanceBetweenAngleSigned(float angleFrom, float angleTo) {
    float a = ExpressAngleBetween0And360(angleFrom);
    float b = ExpressAngleBetween0And360(angleTo);
    float d = b - a;
    float ad = std::fabs(d);
    if (ad <= 360.0f - ad)
        return d;
    // The direct way is over half a turn, so the result goes the other way round: 350 to 10 has d
    // = -340 and returns 20.
    return -Sign(d) * (360.0f - ad);
}

float Angle2DUtility::ShortestDistanceBetweenAngleSigned(Vector2 from, Vector2 to) {
    return ShortestDistanceBetweenAngleSigned(Angle(from), Angle(to));
}

float Angle3DUtility::SignedAngleAroundAxis(Vector3 from, Vector3 to, Vector3 axis) {
    Vector3 f = from.normalized();
    Vector3 t = to.normalized();
    // right and forward span the plane across the axis, so the part of t along the axis drops out.
    // They grow with the axis length and its square respectively, so a true angle needs a unit
    // axis.
    Vector3 right = Vector3::Cross(axis, f);
    Vector3 forward = Vector3::Cross(right, axis);
    return std::atan2(Vector3::Dot(right, t), Vector3::Dot(forward, t)) * kRadToDeg;
}

}  // namespace core
