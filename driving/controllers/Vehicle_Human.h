// The player's side of a car: the marker that says a human drives it, and
// the switch of the stick's return-to-centre pull that follows drifting.
//
// Vehicle_Human_SetUseStickComeback runs in the physics step at order 0,
// after the movement step (-20) has updated `drifting`; the stick reads the
// switch in its next frame step. Missing references leave it without effect.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "input_ui/stick/TouchButtonController_Stick.h"

namespace driving {

class Vehicle;

// Marks a car as driven by the player; the touch controllers reach the car
// through it.
class Vehicle_Human : public engine::Behaviour {
public:
    engine::Ref<Vehicle> vehicle;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
    }
};

// The stick pulls back towards the finger while driving straight, and only
// as the settings say while drifting; never when the settings switch the
// pull off.
class Vehicle_Human_SetUseStickComeback : public engine::Behaviour {
public:
    engine::Ref<Vehicle_Human> human;
    engine::Ref<input_ui::TouchButtonController_Stick> touchStick;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("human", human);
        v("touchStick", touchStick);
    }

    // What the stick's switch should be now (false without a car or its
    // settings, which then leave the switch alone).
    bool UseStickComeback() const;

    void FixedUpdate() override;
};

}  // namespace driving
