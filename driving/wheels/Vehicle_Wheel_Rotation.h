// A wheel's visual angles: the steering angle about the wheel's turn axis
// and the rolling angle about its roll axis, in degrees (rotationX kept in
// [0, 360)). The car's presentation writes and draws them; the vehicle model
// only holds the reference.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace driving {

class Vehicle_Wheel;

class Vehicle_Wheel_Rotation : public engine::Behaviour {
public:
    engine::Ref<Vehicle_Wheel> wheel;
    float orientationY = 0.0f;
    float rotationX = 0.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("wheel", wheel);
        v("orientationY", orientationY);
        v("rotationX", rotationX);
    }
};

}  // namespace driving

#include "driving/wheels/Vehicle_Wheel.h"
