// The car template's reactions to its two state flags.
//
// When a car goes live their execution orders make the chain deterministic:
// the physics flag is fixed first (-3000), its activator shows it (-2000),
// then the rigid body follows it (-1000). Listeners subscribe while enabled
// and unsubscribe when disabled.
//  - Vehicle_EnablePhysics: on enable, sets the physics flag to
//    enablePhysic.
//  - Vehicle_PhysicsEnabledActivator / Vehicle_DrivingEnabledActivator:
//    index 1 while the flag is on, else 0; set instantly on enable, with the
//    activator's transitions on each change.
//  - Vehicle_EnableBodyOnPhysicsEnabled: the body switch follows the physics
//    flag (creating or destroying the rigid body).
//  - Vehicle_EnableDrivingForMainVehicleOnly: driving on only for the
//    manager's main car, on enable and whenever the main car changes.
//  - Vehicle_DisableDriving_WhenGameOverOrLevelCompleted: driving off at
//    game over and/or level end (checked on enable and on every game state
//    change); never back on.
#pragma once

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"

namespace driving {

class Vehicle;
class VehicleManager;
class Vehicle_DrivingEnabled;
class Vehicle_PhysicsEnabled;

namespace detail {

// An activator showing one of the car's flags: SelectedIndex() set instantly
// on enable, and with the activator's transitions on each change of the flag.
class FlagActivator : public engine::Behaviour {
public:
    engine::Ref<Vehicle> vehicle;
    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
        v("activator", activator);
    }

    // 1 while the flag is on, else 0.
    virtual int SelectedIndex() const = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    struct Flag {
        const engine::Object* component = nullptr;
        engine::Event<bool>* changed = nullptr;
    };

    FlagActivator() = default;
    // The car's flag and its change event; empty without one.
    virtual Flag FindFlag() const = 0;

private:
    engine::Subscription subscription_;
};

}  // namespace detail

class Vehicle_EnablePhysics : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -3000;

    engine::Ref<Vehicle> vehicle;
    bool enablePhysic = true;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
        v("enablePhysic", enablePhysic);
    }

    void OnEnable() override;
};

class Vehicle_PhysicsEnabledActivator : public detail::FlagActivator {
public:
    static constexpr int kExecutionOrder = -2000;

    int SelectedIndex() const override;

protected:
    Flag FindFlag() const override;
};

class Vehicle_EnableBodyOnPhysicsEnabled : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -1000;

    engine::Ref<Vehicle> vehicle;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
    }

    bool EnableBody() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    void Apply();
    void OnPhysicsEnabledChange(bool enabled);
    engine::Subscription subscription_;
};

class Vehicle_DrivingEnabledActivator : public detail::FlagActivator {
public:
    int SelectedIndex() const override;

protected:
    Flag FindFlag() const override;
};

class Vehicle_EnableDrivingForMainVehicleOnly : public engine::Behaviour {
public:
    engine::Ref<Vehicle> vehicle;
    // The manager found when enabled.
    engine::Ref<VehicleManager> vehicleManager;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
        v("vehicleManager", vehicleManager);
    }

    bool EnableDriving() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    void Apply();
    engine::Subscription subscription_;
};

class Vehicle_DisableDriving_WhenGameOverOrLevelCompleted : public engine::Behaviour {
public:
    engine::Ref<Vehicle> vehicle;
    bool onGameOver = true;
    bool onLevelCompleted = true;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
        v("onGameOver", onGameOver);
        v("onLevelCompleted", onLevelCompleted);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    void Check();
    engine::Subscription subscription_;
};

}  // namespace driving

// The car hub and its parts, which the fields above name.
#include "driving/vehicle/Vehicle.h"
