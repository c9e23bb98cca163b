// A half-line from an origin along a unit direction, as cameras and physics
// queries use it. The constructor normalises the direction (a zero direction
// stays zero).
#pragma once

#include "engine/math/Vector.h"

namespace engine {

struct Ray {
    Vector3 origin;
    Vector3 direction;

    constexpr Ray() = default;
    Ray(Vector3 origin_, Vector3 direction_)
        : origin(origin_), direction(direction_.normalized()) {}

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }

    bool operator==(const Ray&) const = default;
};

}  // namespace engine
