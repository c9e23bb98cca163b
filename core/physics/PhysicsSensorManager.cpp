// The sensor manager, the two concrete layers and the sensor bases.
#include "core/physics/PhysicsSensorManager.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

ENGINE_REGISTER_COMPONENT(core::PhysicsSensorManager,
                          UniSingleton::Singleton<core::PhysicsSensorManager>);
ENGINE_REGISTER_COMPONENT(core::PhysicsSensorLayer_Base, engine::Behaviour);
// Both layers are registered under PhysicsSensorLayer_Base, although in C++ they derive from it
// through the PhysicsSensorLayer_Generic template, whose fields their own lists include.
ENGINE_REGISTER_COMPONENT(core::PhysicsSensorLayer_Cast, core::PhysicsSensorLayer_Base);
ENGINE_REGISTER_COMPONENT(core::PhysicsSensorLayer_Overlap, core::PhysicsSensorLayer_Base);
ENGINE_REGISTER_COMPONENT(core::PhysicsSensor_Base, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(core::PhysicsSensor_Cast_Base, core::PhysicsSensor_Base);
ENGINE_REGISTER_COMPONENT(core::PhysicsSensor_Cast_Ray, core::PhysicsSensor_Cast_Base);
ENGINE_REGISTER_COMPONENT(core::PhysicsSensor_Overlap_Base, core::PhysicsSensor_Base);
ENGINE_REGISTER_COMPONENT(core::PhysicsSensor_SphereOverlap, core::PhysicsSensor_Overlap_Base);

namespace core {

namespace detail {
// The full text is the key: ten sensors naming the same absent layer give one warning, while a
// second absent name gives another.
void WarnSensorFaultOnce(const std::string& text) {
    static engine::AppStatic<std::unordered_set<std::string>> reported;
    if (reported->insert(text).second)
        engine::Log::Warning(text);
}
}  // namespace detail

namespace {

// The layer a sensor names, when it is of the kind the sensor needs;
// reports why not otherwise.
template <class LayerType>
LayerType* SensorLayerFor(PhysicsSensorManager& manager, const std::string& name,
                          const char* kind) {
    if (auto* layer = manager.GetSensorLayer<LayerType>(name))
        return layer;
    // The typed lookup fails the same way for an absent layer and for one of the wrong kind, so
    // the untyped lookup decides which message fits.
    detail::WarnSensorFaultOnce(manager.FindSensorLayer(name)
                                    ? "PhysicsSensor : the sensor layer \"" + name +
                                          "\" is not a " + kind + " layer; its " + kind +
                                          " sensors are not updated"
                                    : "PhysicsSensor : no sensor layer is named \"" + name +
                                          "\"; its sensors are not updated");
    return nullptr;
}

}  // namespace

PhysicsSensorLayer_Base* PhysicsSensorManager::FindSensorLayer(
    const std::string& sensorLayerName) const {
    auto found = sensorLayerByName_.find(sensorLayerName);
    return found == sensorLayerByName_.end() ? nullptr : found->second.Get();
}

// Builds the name table that sensors search when they are enabled; a sensor registering before
// this has run finds no layer. Empty list entries are skipped, and emplace leaves an existing name
// untouched, so the list order decides between duplicates.
void PhysicsSensorManager::Awake() {
    for (const engine::Ref<PhysicsSensorLayer_Base>& layer : sensorLayers) {
        if (!layer)
            continue;
        if (!sensorLayerByName_.emplace(layer->SensorLayerName(), layer).second) {
            detail::WarnSensorFaultOnce("PhysicsSensorManager : two sensor layers are named \"" +
                                        layer->SensorLayerName() +
                                        "\"; the first one listed keeps the name");
        }
    }
}

// The buffer's size caps the hits one cast can return, and later changes to
// maxColliderBySensorUpdate count only when this runs again. Negative values are raised to 0
// before the cast to size_t, where -1 would become a huge size.
void PhysicsSensorLayer_Cast::Initialise() {
    hitBuffer.assign(static_cast<std::size_t>(std::max(0, maxColliderBySensorUpdate)), {});
}

// The layer's sensors share this one buffer, so its contents are good only until the next cast.
void PhysicsSensorLayer_Cast::UpdateSensor(PhysicsSensor_Cast_Base& sensor) {
    sensor.UpdateCast(LayerMask(), hitBuffer, queryTriggerInteraction, alsoCastInReverseDirection);
}

// Sized like the cast layer's buffer: a setting of 100 lets one overlap query return at most 100
// colliders.
void PhysicsSensorLayer_Overlap::Initialise() {
    colliderBuffer.assign(static_cast<std::size_t>(std::max(0, maxColliderBySensorUpdate)),
                          nullptr);
}

void PhysicsSensorLayer_Overlap::UpdateSensor(PhysicsSensor_Overlap_Base& sensor) {
    sensor.Overlap(LayerMask(), colliderBuffer, queryTriggerInteraction);
}

// Initialise runs even when registration fails, so a sensor's starting state is fresh on each
// enable whether or not a layer will update it.
void PhysicsSensor_Base::OnEnable() {
    manager = PhysicsSensorManager::Instance();
    if (manager) {
        Register(*manager);
    } else {
        detail::WarnSensorFaultOnce(
            "PhysicsSensor : no PhysicsSensorManager in the scene; sensors are not updated");
    }
    Initialise();
}

// Uses the manager remembered from OnEnable, so the sensor leaves the manager it joined.
void PhysicsSensor_Base::OnDisable() {
    if (manager)
        Unregister(*manager);
}

engine::Vector3 PhysicsSensor_Cast_Base::Position() const {
    return transform().position();
}

// Starts the path at the current place, so a sensor moved while disabled does not sweep the whole
// gap on its first update.
void PhysicsSensor_Cast_Base::Initialise() {
    lastPosition = Position();
}

void PhysicsSensor_Cast_Base::Register(PhysicsSensorManager& m) {
    if (auto* layer = SensorLayerFor<PhysicsSensorLayer_Cast>(m, sensorLayerName, "cast"))
        layer->Add(this);
}

// Looks the layer up without the warning, as any fault was already reported on registering. The
// layer is found by name again, so sensorLayerName has to stay the same while the sensor is
// enabled.
void PhysicsSensor_Cast_Base::Unregister(PhysicsSensorManager& m) {
    if (auto* layer = m.GetSensorLayer<PhysicsSensorLayer_Cast>(sensorLayerName))
        layer->Remove(this);
}

// Sweeps the segment from lastPosition to the current position. Moving from (0, 0, 0) to (3, 0, 4)
// gives length 5 and direction (0.6, 0, 0.8). With the reverse cast on, colliders found on the way
// forward are remembered by id so that the way back reports only new ones.
void PhysicsSensor_Cast_Base::UpdateCast(int layerMask, std::vector<engine::RaycastHit>& hitBuffer,
                                         engine::QueryTriggerInteraction queryTriggerInteraction,
                                         bool alsoCastInReverseDirection) {
    engine::Vector3 position = Position();
    engine::Vector3 delta = position - lastPosition;
    float length = delta.magnitude();
    // Without movement there is no direction, and dividing by the length would be a division by
    // zero. Written as a negation, the test also catches a NaN length.
    if (!(length > 0.0f)) {
        castDirection_ = engine::Vector3::zero();
    } else {
        castDirection_ = delta / length;
        int count = Cast(lastPosition, castDirection_, length, layerMask, queryTriggerInteraction,
                         hitBuffer);
        // The set is a member and keeps its contents between updates; left uncleared, it would
        // hide colliders hit in an earlier update from the reverse pass.
        if (alsoCastInReverseDirection)
            hitColliders_.clear();
        for (int i = 0; i < count; ++i) {
            engine::Collider* hit = hitBuffer[static_cast<std::size_t>(i)].collider;
            if (!hit)
                continue;
            if (alsoCastInReverseDirection)
                hitColliders_.insert(hit->id());
            OnHitCollider(*hit);
        }
        if (alsoCastInReverseDirection) {
            // Overwrites the forward hits, which have been handled by now; only their ids in
            // hitColliders_ are still needed.
            count = Cast(position, -castDirection_, length, layerMask, queryTriggerInteraction,
                         hitBuffer);
            // Hits come nearest to the new position first, so walking backwards reports them in
            // the order of travel. On a path of length 5, reverse hits at distances 1 and 4 lie 4
            // and 1 from the start, and the latter is reported first.
            for (int i = count - 1; i >= 0; --i) {
                engine::Collider* hit = hitBuffer[static_cast<std::size_t>(i)].collider;
                if (hit && !hitColliders_.contains(hit->id()))
                    OnHitCollider(*hit);
            }
        }
    }
    // Stores the position read at the top, not a new reading, so if a hit callback moves the
    // object, that movement is covered by the next cast. It also runs when nothing moved.
    lastPosition = position;
}

// The result never exceeds the buffer's size, so UpdateCast can index the buffer up to the
// returned count.
int PhysicsSensor_Cast_Ray::Cast(engine::Vector3 origin, engine::Vector3 direction, float length,
                                 int layerMask,
                                 engine::QueryTriggerInteraction queryTriggerInteraction,
                                 std::vector<engine::RaycastHit>& hitBuffer) {
    return engine::Physics::RaycastNonAlloc(origin, direction, hitBuffer, length,
                                            engine::LayerMask{layerMask}, queryTriggerInteraction);
}

void PhysicsSensor_Overlap_Base::Register(PhysicsSensorManager& m) {
    if (auto* layer = SensorLayerFor<PhysicsSensorLayer_Overlap>(m, sensorLayerName, "overlap"))
        layer->Add(this);
}

// As with the cast sensors, the quiet lookup by name must find the layer that was joined.
void PhysicsSensor_Overlap_Base::Unregister(PhysicsSensorManager& m) {
    if (auto* layer = m.GetSensorLayer<PhysicsSensorLayer_Overlap>(sensorLayerName))
        layer->Remove(this);
}

engine::Vector3 PhysicsSensor_SphereOverlap::SphereCenter() const {
    return transform().position();
}

// Keeps no memory between updates, so a collider that stays inside the sphere is reported again on
// each update of this sensor.
void PhysicsSensor_SphereOverlap::Overlap(int layerMask,
                                          std::vector<engine::Collider*>& colliderBuffer,
                                          engine::QueryTriggerInteraction queryTriggerInteraction) {
    int count = engine::Physics::OverlapSphereNonAlloc(SphereCenter(), radius, colliderBuffer,
                                                       engine::LayerMask{layerMask},
                                                       queryTriggerInteraction);
    // Only the first count entries belong to this query; those beyond may be left over from
    // another sensor, since the layer shares the buffer.
    for (int i = 0; i < count; ++i) {
        if (engine::Collider* other = colliderBuffer[static_cast<std::size_t>(i)])
            OnOverlapCollider(*other);
    }
}

}  // namespace core
