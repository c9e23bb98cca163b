// Physics sensors: many ray-cast and sphere-overlap probes updated on a
// budget. The scene's PhysicsSensorManager keeps the sensor layers by name;
// each layer updates at most maxSensorUpdateBySecond sensors per second of
// game time in its physics step (FixedUpdate), taking its sensors in turn
// and carrying fractions of an update to the next step (10 per second at a
// 0.02 s step: one update every fifth step). Sensors register with the layer
// their sensorLayerName names when enabled and leave it when disabled; one
// leaving during its layer's pass is taken out after the pass and gets no
// further turn in it, one joining is appended at once.
//
// Authoring faults are reported once per run each and leave the sensor
// unregistered: no manager, no layer of that name, a layer of the other kind,
// and a second layer under a name (the first one keeps it).
//
// The concrete sensors derive from PhysicsSensor_Cast_Ray or
// PhysicsSensor_SphereOverlap and say what a hit means.
#pragma once

#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/singleton/Singleton.h"
#include "engine/math/Vector.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Component.h"
#include "engine/scene/LayerMask.h"
#include "engine/time/Time.h"

namespace core {

class PhysicsSensorLayer_Base;
class PhysicsSensorManager;

namespace detail {
// Logs `text` as a warning the first time this run meets it.
void WarnSensorFaultOnce(const std::string& text);
}  // namespace detail

class PhysicsSensorLayer_Base : public engine::Behaviour {
public:
    std::string sensorLayerName = "default";
    const std::string& SensorLayerName() const { return sensorLayerName; }

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("sensorLayerName", sensorLayerName);
    }
};

class PhysicsSensorManager : public UniSingleton::Singleton<PhysicsSensorManager> {
public:
    std::vector<engine::Ref<PhysicsSensorLayer_Base>> sensorLayers;

    template <class V>
    void Fields(V& v) {
        UniSingleton::Singleton<PhysicsSensorManager>::Fields(v);
        v("sensorLayers", sensorLayers);
    }

    // The layer registered under the name when it is of the asked kind.
    template <class SensorLayerType>
    SensorLayerType* GetSensorLayer(const std::string& sensorLayerName) const {
        auto found = sensorLayerByName_.find(sensorLayerName);
        return found == sensorLayerByName_.end()
                   ? nullptr
                   : dynamic_cast<SensorLayerType*>(found->second.Get());
    }
    // Any layer under that name.
    PhysicsSensorLayer_Base* FindSensorLayer(const std::string& sensorLayerName) const;

    void Awake() override;

private:
    std::unordered_map<std::string, engine::Ref<PhysicsSensorLayer_Base>> sensorLayerByName_;
};

// The budgeted round robin over a list of sensors of one kind.
template <class SensorType>
class PhysicsSensorLayer_Generic : public PhysicsSensorLayer_Base {
public:
    engine::LayerMask layerMask = engine::LayerMask::Nothing();
    engine::QueryTriggerInteraction queryTriggerInteraction =
        engine::QueryTriggerInteraction::UseGlobal;
    float maxSensorUpdateBySecond = 10.0f;
    int maxColliderBySensorUpdate = 100;

    // Run-time state, in registration order.
    std::vector<engine::Ref<SensorType>> sensors;
    std::vector<engine::Ref<SensorType>> delayedSensorToRemove;
    bool delayedRemove = false;
    float sensorUpdateRemainder = 0.0f;
    int currentSensorIndex = 0;

    template <class V>
    void Fields(V& v) {
        PhysicsSensorLayer_Base::Fields(v);
        v("layerMask", layerMask);
        v("queryTriggerInteraction", queryTriggerInteraction);
        v("maxSensorUpdateBySecond", maxSensorUpdateBySecond);
        v("maxColliderBySensorUpdate", maxColliderBySensorUpdate);
    }

    // The mask every query uses, copied from layerMask when the layer wakes.
    int LayerMask() const { return layerMaskBits_; }
    void SetLayerMask(int bits) { layerMaskBits_ = bits; }

    void Add(SensorType* sensor) {
        if (sensor)
            sensors.push_back(sensor);
    }
    void Remove(SensorType* sensor) {
        if (delayedRemove) {
            delayedSensorToRemove.push_back(sensor);
            return;
        }
        std::erase(sensors, engine::Ref<SensorType>(sensor));
    }

    // One physics step: `deltaTime` seconds of budget. The budget is summed
    // in double so that 10 per second at 0.02 s makes exactly one update
    // every fifth step.
    void UpdateSensors(double deltaTime) {
        int count = static_cast<int>(sensors.size());
        double budget = maxSensorUpdateBySecond * deltaTime + sensorUpdateRemainder;
        int n = static_cast<int>(budget);
        if (n >= count) {
            n = count;
            sensorUpdateRemainder = 0.0f;
        } else {
            sensorUpdateRemainder = static_cast<float>(budget - n);
        }
        delayedRemove = true;
        for (int i = 0; i < n; ++i) {
            // The list only grows during the pass, so the count taken above
            // still bounds the cursor.
            currentSensorIndex %= count;
            engine::Ref<SensorType> sensor = sensors[static_cast<std::size_t>(currentSensorIndex)];
            ++currentSensorIndex;
            if (sensor && !IsQueuedForRemoval(sensor))
                UpdateSensor(*sensor);
        }
        delayedRemove = false;
        for (const engine::Ref<SensorType>& removed : delayedSensorToRemove)
            std::erase(sensors, removed);
        delayedSensorToRemove.clear();
    }

    virtual void Initialise() {}
    virtual void UpdateSensor(SensorType& sensor) = 0;

    void Awake() override {
        Initialise();
        layerMaskBits_ = static_cast<int>(layerMask.value);
    }
    void FixedUpdate() override { UpdateSensors(engine::Time::deltaTime()); }

private:
    bool IsQueuedForRemoval(const engine::Ref<SensorType>& sensor) const {
        for (const engine::Ref<SensorType>& queued : delayedSensorToRemove) {
            if (queued == sensor)
                return true;
        }
        return false;
    }

    int layerMaskBits_ = 0;
};

class PhysicsSensor_Base : public engine::Behaviour {
public:
    std::string sensorLayerName = "default";
    engine::Ref<PhysicsSensorManager> manager;

    const std::string& SensorLayerName() const { return sensorLayerName; }

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("sensorLayerName", sensorLayerName);
    }

    virtual void Initialise() {}
    virtual void Register(PhysicsSensorManager& manager) = 0;
    virtual void Unregister(PhysicsSensorManager& manager) = 0;

    void OnEnable() override;
    void OnDisable() override;
};

class PhysicsSensor_Cast_Base;
class PhysicsSensor_Overlap_Base;

class PhysicsSensorLayer_Cast : public PhysicsSensorLayer_Generic<PhysicsSensor_Cast_Base> {
public:
    bool alsoCastInReverseDirection = true;
    std::vector<engine::RaycastHit> hitBuffer;

    template <class V>
    void Fields(V& v) {
        PhysicsSensorLayer_Generic<PhysicsSensor_Cast_Base>::Fields(v);
        v("alsoCastInReverseDirection", alsoCastInReverseDirection);
    }

    void Initialise() override;
    void UpdateSensor(PhysicsSensor_Cast_Base& sensor) override;
};

class PhysicsSensorLayer_Overlap : public PhysicsSensorLayer_Generic<PhysicsSensor_Overlap_Base> {
public:
    std::vector<engine::Collider*> colliderBuffer;

    void Initialise() override;
    void UpdateSensor(PhysicsSensor_Overlap_Base& sensor) override;
};

// Casts along its own movement since its last update (the first update
// after enabling covers only the movement since then), and with the reverse
// cast also back along it, so colliders it started inside are found too.
class PhysicsSensor_Cast_Base : public PhysicsSensor_Base {
public:
    engine::Vector3 lastPosition;

    engine::Vector3 CastDirection() const { return castDirection_; }
    void SetCastDirection(engine::Vector3 direction) { castDirection_ = direction; }
    engine::Vector3 Position() const;

    void Initialise() override;
    void Register(PhysicsSensorManager& manager) override;
    void Unregister(PhysicsSensorManager& manager) override;

    // Fills `hitBuffer` (nearest first) and returns the number of hits.
    virtual int Cast(engine::Vector3 origin, engine::Vector3 direction, float length, int layerMask,
                     engine::QueryTriggerInteraction queryTriggerInteraction,
                     std::vector<engine::RaycastHit>& hitBuffer) = 0;
    virtual void OnHitCollider(engine::Collider& other) = 0;

    void UpdateCast(int layerMask, std::vector<engine::RaycastHit>& hitBuffer,
                    engine::QueryTriggerInteraction queryTriggerInteraction,
                    bool alsoCastInReverseDirection);

private:
    engine::Vector3 castDirection_;
    std::unordered_set<engine::ObjectId> hitColliders_;
};

class PhysicsSensor_Cast_Ray : public PhysicsSensor_Cast_Base {
public:
    int Cast(engine::Vector3 origin, engine::Vector3 direction, float length, int layerMask,
             engine::QueryTriggerInteraction queryTriggerInteraction,
             std::vector<engine::RaycastHit>& hitBuffer) override;
};

class PhysicsSensor_Overlap_Base : public PhysicsSensor_Base {
public:
    void Register(PhysicsSensorManager& manager) override;
    void Unregister(PhysicsSensorManager& manager) override;

    virtual void Overlap(int layerMask, std::vector<engine::Collider*>& colliderBuffer,
                         engine::QueryTriggerInteraction queryTriggerInteraction) = 0;
    virtual void OnOverlapCollider(engine::Collider& other) = 0;
};

class PhysicsSensor_SphereOverlap : public PhysicsSensor_Overlap_Base {
public:
    float radius = 1.0f;

    template <class V>
    void Fields(V& v) {
        PhysicsSensor_Overlap_Base::Fields(v);
        v("radius", radius);
    }

    engine::Vector3 SphereCenter() const;
    void Overlap(int layerMask, std::vector<engine::Collider*>& colliderBuffer,
                 engine::QueryTriggerInteraction queryTriggerInteraction) override;
};

}  // namespace core
