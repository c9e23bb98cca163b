// The flip-over keys.
#include "driving/cars/Debug_FlipOver.h"

#include "driving/cars/PlayerVehicle.h"
#include "driving/cars/PlayerVehicleSettings.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "engine/input/Input.h"
#include "engine/scene/TypeRegistry.h"

// Polls the configured keys every frame and pushes the car body at the matching points. The way
// from the player car to its settings and body is followed anew in each Update, and a missing link
// skips that frame.
ENGINE_REGISTER_COMPONENT(driving::Debug_FlipOver, engine::Behaviour);

namespace driving {

void Debug_FlipOver::Update() {
    const PlayerVehicle* car = playerVehicle.Get();
    const PlayerVehicleSettings* settings = car ? car->settings.Get() : nullptr;
    const Vehicle* v = car ? car->vehicle.Get() : nullptr;
    Vehicle_Body* body = v ? v->body.Get() : nullptr;
    if (!settings || !body)
        return;
    for (const FlipOverPoint& p : flipOverPoints) {
        const engine::Transform* point = p.applicationPoint.Get();
        // An empty key or missing point disables that entry alone. Keys pressed in the same frame
        // each add their own push.
        if (point && !p.key.empty() && engine::Input::GetKeyDown(p.key)) {
            body->Debug_ApplyFlipOverImpulseAtPosition(
                settings->debug_flipOverImpulse * point->up(), point->position());
        }
    }
}

}  // namespace driving
