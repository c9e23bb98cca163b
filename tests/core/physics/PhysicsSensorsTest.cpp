// The sensor framework: the budgeted round robin of a layer, changes of its
// list during a pass, the cast sensor's forward and reverse casts, and the
// authoring faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/physics/PhysicsSensorManager.h"
#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"

namespace core {
namespace {

using engine::SceneObject;
using engine::Vector3;

// Drives sensor layers with chosen time steps and records who gets a turn, what is cast and what
// is reported. Sensors look up their layer by name through the manager when they register, so a
// test makes layer and manager first. Counting sensors show the order of turns, scripted cast
// sensors replace the physics query with fixed hit lists, and two probes use the real world. The
// layer writes to this pointer because it is created by type and has no link to the fixture, which
// points it at its own list for the length of a test.
std::vector<std::string>* g_updates = nullptr;

class CountingSensor;

// Its UpdateSensor is defined further down because it reads the sensor's members and needs the
// complete type, while the sensor's own methods need this layer type.
class CountingLayer : public PhysicsSensorLayer_Generic<CountingSensor> {
public:
    void UpdateSensor(CountingSensor& sensor) override;
};

class CountingSensor : public PhysicsSensor_Base {
public:
    // Runs inside the sensor's turn, so a test can change the layer's list while a pass is under
    // way.
    std::function<void()> onUpdate;
    void Register(PhysicsSensorManager& m) override {
        // The lookup needs both the name and the layer type to match. A null result leaves the
        // sensor outside any layer.
        if (auto* layer = m.GetSensorLayer<CountingLayer>(sensorLayerName))
            layer->Add(this);
    }
    // Finds the layer by the name the sensor has now, so sensorLayerName must not change while it
    // is registered, or the removal would go to another layer.
    void Unregister(PhysicsSensorManager& m) override {
        if (auto* layer = m.GetSensorLayer<CountingLayer>(sensorLayerName))
            layer->Remove(this);
    }
};

void CountingLayer::UpdateSensor(CountingSensor& sensor) {
    // The name is noted before the hook runs, so the list keeps the order of turns whatever the
    // hook changes.
    g_updates->push_back(sensor.sceneObject().name());
    if (sensor.onUpdate)
        sensor.onUpdate();
}

// A cast sensor whose casts answer from scripted lists (nearest first).
class ScriptedCastSensor : public PhysicsSensor_Cast_Base {
public:
    struct Call {
        Vector3 origin;
        Vector3 direction;
        float length;
    };
    std::vector<engine::Collider*> forward;
    std::vector<engine::Collider*> reverse;
    // Every cast in order. Its length also tells Cast which list to answer from, so clearing it
    // makes the next cast a forward one.
    std::vector<Call> calls;
    std::vector<std::string> reported;

    int Cast(Vector3 origin, Vector3 direction, float length, int, engine::QueryTriggerInteraction,
             std::vector<engine::RaycastHit>& hitBuffer) override {
        calls.push_back({origin, direction, length});
        // The call is already counted here: the first is odd and gets the forward list, the second
        // is even and gets the reverse list. A pass without a reverse cast adds one call, after
        // which a pass would start on the wrong list unless calls is cleared.
        const auto& hits = calls.size() % 2 == 1 ? forward : reverse;
        for (std::size_t i = 0; i < hits.size(); ++i)
            hitBuffer[i].collider = hits[i];
        return static_cast<int>(hits.size());
    }
    void OnHitCollider(engine::Collider& other) override {
        reported.push_back(other.sceneObject().name());
    }
};

class PhysicsSensorsTest : public ::testing::Test {
protected:
    PhysicsSensorsTest() { g_updates = &updates; }
    ~PhysicsSensorsTest() override { g_updates = nullptr; }

    // A manager with the given layers, made in one load so it names them
    // when it wakes.
    template <class Layer>
    Layer* MakeLayer(float perSecond = 10, const char* name = "default") {
        Layer* layer = nullptr;
        world.Load([&] {
            SceneObject* o = SceneObject::Create("Sensors");
            layer = o->AddComponent<Layer>();
            layer->sensorLayerName = name;
            layer->maxSensorUpdateBySecond = perSecond;
            layer->maxColliderBySensorUpdate = 8;
            o->AddComponent<PhysicsSensorManager>()->sensorLayers = {layer};
        });
        return layer;
    }
    // The layer name is set inside the load, before the sensor registers. Set after the load, it
    // would come too late and the sensor would have looked for the default name.
    template <class Sensor>
    Sensor* MakeSensor(const std::string& name, const char* layer = "default") {
        Sensor* sensor = nullptr;
        world.Load([&] {
            sensor = SceneObject::Create(name)->AddComponent<Sensor>();
            sensor->sensorLayerName = layer;
        });
        return sensor;
    }

    engine::TestWorld world;
    std::vector<std::string> updates;
};

TEST_F(PhysicsSensorsTest, TheBudgetTakesSensorsInTurnAndCarriesTheRemainder) {
    struct Case {
        const char* name;
        int sensors;
        float perSecond;
        double step;
        int steps;
        const char* updated;  // the sensors' names, in update order
        float remainder;
    };
    // A pass has perSecond * step turns plus the carried remainder, and uses the whole part. 500 *
    // 0.02 = 10 turns for 3 sensors gives each one turn and drops the rest. 10 * 0.02 = 0.2 needs
    // five steps for a turn. 75 * 0.02 = 1.5 updates A and carries 0.5; the next pass has 2.0 and
    // updates B, then A. An empty layer saves nothing up: its remainder is 0, not 0.6.
    const Case cases[] = {
        {"no sensors", 0, 10, 0.02, 3, "", 0},
        {"a budget of at least the count", 3, 500, 0.02, 2, "ABCABC", 0},
        {"ten per second at 0.02 s", 1, 10, 0.02, 10, "AA", 0},
        {"round robin", 3, 50, 0.02, 5, "ABCAB", 0},
        {"fractions carried", 2, 75, 0.02, 2, "ABA", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TestWorld::NewApplicationRun();
        updates.clear();
        auto* layer = MakeLayer<CountingLayer>(c.perSecond);
        // One-letter names A, B, C let the updates be joined into a string such as "ABCAB" and
        // compared with the table.
        for (int i = 0; i < c.sensors; ++i)
            MakeSensor<CountingSensor>(std::string(1, static_cast<char>('A' + i)));
        std::vector<int> stepsWithUpdates;
        for (int s = 0; s < c.steps; ++s) {
            std::size_t before = updates.size();
            layer->UpdateSensors(c.step);
            // Steps are counted from 1, and a step is noted once however many sensors it updated.
            if (updates.size() > before)
                stepsWithUpdates.push_back(s + 1);
        }
        std::string order;
        for (const std::string& u : updates)
            order += u;
        EXPECT_EQ(order, c.updated);
        // The remainder is a sum of fractions such as 0.2 that floats hold inexactly, hence a
        // tolerance.
        EXPECT_NEAR(layer->sensorUpdateRemainder, c.remainder, 1e-4f);
        if (std::string(c.name) == "ten per second at 0.02 s") {
            EXPECT_EQ(stepsWithUpdates, (std::vector<int>{5, 10}));
        }
    }
}

TEST_F(PhysicsSensorsTest, TheLayerUpdatesInThePhysicsStep) {
    MakeLayer<CountingLayer>(50);
    MakeSensor<CountingSensor>("A");
    world.SetFrameDelta(0.02);
    // Nothing calls UpdateSensors by hand here. Three frames of 0.02 s at 50 updates per second
    // make 0.06 * 50 = 3 turns, which must come from the world's own stepping.
    world.Step(3);
    EXPECT_EQ(updates.size(), 3u);
}

TEST_F(PhysicsSensorsTest, SensorsLeavingDuringAPassGoAfterItAndGetNoFurtherTurn) {
    auto* layer = MakeLayer<CountingLayer>(200);
    CountingSensor* a = MakeSensor<CountingSensor>("A");
    CountingSensor* b = MakeSensor<CountingSensor>("B");
    CountingSensor* c = MakeSensor<CountingSensor>("C");
    CountingSensor* late = nullptr;
    // A has the first turn, so C is disabled before its own turn and D joins while the pass is
    // running. The hook clears itself, because A gets another turn in the second pass and must not
    // add another sensor.
    a->onUpdate = [&] {
        c->SetEnabled(false);
        // Made outside a load, so it registers at once, under the default layer name.
        late = SceneObject::Create("D")->AddComponent<CountingSensor>();
        a->onUpdate = nullptr;
    };
    (void)b;
    // 200 * 0.02 = 4 turns would reach D as well, but a pass gives at most one turn to each sensor
    // that was in the list when it began.
    layer->UpdateSensors(0.02);  // one turn each: C's is skipped, D waits
    EXPECT_EQ(updates, (std::vector<std::string>{"A", "B"}));
    // The list was A, B, C, D during the pass. Taking C out only afterwards keeps the positions
    // steady while the pass walks them, and leaves A, B, D.
    ASSERT_EQ(layer->sensors.size(), 3u);
    EXPECT_EQ(layer->sensors[2].Get(), late) << "appended at once, removed after the pass";
    EXPECT_TRUE(layer->delayedSensorToRemove.empty());
    updates.clear();
    // 200 * 0.01 = 2 turns, starting again at A: the first pass covered the whole list and carried
    // nothing over.
    layer->UpdateSensors(0.01);
    EXPECT_EQ(updates, (std::vector<std::string>{"A", "B"}));
    // Enabling again appends C behind D; its old place between B and D is not kept.
    c->SetEnabled(true);
    EXPECT_EQ(layer->sensors.back().Get(), c);
}

TEST_F(PhysicsSensorsTest, TheCastSensorCastsItsMovementForwardAndBack) {
    auto* layer = MakeLayer<PhysicsSensorLayer_Cast>(1000);
    engine::Collider* hit[4] = {};
    world.Load([&] {
        // The names say which scripted cast finds each collider; "Both" is put in the two lists to
        // test that it is reported once.
        const char* names[] = {"Both", "Forward", "ReverseNear", "ReverseFar"};
        for (int i = 0; i < 4; ++i)
            hit[i] = SceneObject::Create(names[i])->AddComponent<engine::BoxCollider>();
    });
    for (engine::Collider* c : hit)
        c->SetEnabled(false);  // the scripted casts report them; the world never does
    ScriptedCastSensor* sensor = MakeSensor<ScriptedCastSensor>("Sensor");
    // Moving the transform does not touch lastPosition, which was taken on enabling. The first
    // pass therefore casts the whole way from the origin.
    sensor->transform().SetPosition({0, 0, 5});  // moved after enabling
    EXPECT_EQ(sensor->lastPosition, Vector3::zero());

    sensor->forward = {hit[1], hit[0]};
    sensor->reverse = {hit[2], hit[0], hit[3]};
    layer->UpdateSensors(0.02);
    ASSERT_EQ(sensor->calls.size(), 2u);
    EXPECT_EQ(sensor->calls[0].origin, Vector3::zero()) << "from where it was enabled";
    EXPECT_EQ(sensor->calls[0].direction, Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(sensor->calls[0].length, 5);
    EXPECT_EQ(sensor->calls[1].origin, Vector3(0, 0, 5));
    EXPECT_EQ(sensor->calls[1].direction, Vector3(0, 0, -1));
    // Forward hits come first in their own order, then the reverse hits read back to front, so
    // both follow the movement. The reverse list is ReverseNear, Both, ReverseFar; backwards, with
    // Both left out as already reported, it gives ReverseFar, ReverseNear.
    EXPECT_EQ(sensor->reported,
              (std::vector<std::string>{"Forward", "Both", "ReverseFar", "ReverseNear"}));
    EXPECT_EQ(sensor->lastPosition, Vector3(0, 0, 5));

    sensor->reported.clear();
    // Clearing also makes the next cast answer from the forward list again.
    sensor->calls.clear();
    layer->UpdateSensors(0.02);  // no movement: no cast
    EXPECT_TRUE(sensor->calls.empty());
    EXPECT_TRUE(sensor->reported.empty());
    EXPECT_EQ(sensor->CastDirection(), Vector3::zero());

    layer->alsoCastInReverseDirection = false;
    // The sensor now moves from (0, 0, 5) to (2, 0, 5). With the reverse cast off, one call is
    // made and colliders known only to the reverse list go unreported.
    sensor->transform().SetPosition({2, 0, 5});
    layer->UpdateSensors(0.02);
    EXPECT_EQ(sensor->calls.size(), 1u);
    EXPECT_EQ(sensor->reported, (std::vector<std::string>{"Forward", "Both"}));
}

TEST_F(PhysicsSensorsTest, RaySensorsAndSphereSensorsQueryTheWorld) {
    struct RayProbe : PhysicsSensor_Cast_Ray {
        std::vector<std::string> hits;
        void OnHitCollider(engine::Collider& other) override {
            hits.push_back(other.sceneObject().name());
        }
    };
    struct SphereProbe : PhysicsSensor_SphereOverlap {
        std::vector<std::string> found;
        void OnOverlapCollider(engine::Collider& other) override {
            found.push_back(other.sceneObject().name());
        }
    };
    PhysicsSensorLayer_Cast* rays = nullptr;
    PhysicsSensorLayer_Overlap* spheres = nullptr;
    world.Load([&] {
        SceneObject* o = SceneObject::Create("Sensors");
        rays = o->AddComponent<PhysicsSensorLayer_Cast>();
        rays->sensorLayerName = "rays";
        // Bit 8 is the layer the wall is put on. The second box keeps its default layer, so it
        // lies on the ray's path but outside the mask.
        rays->layerMask = engine::LayerMask{1 << 8};
        spheres = o->AddComponent<PhysicsSensorLayer_Overlap>();
        spheres->sensorLayerName = "spheres";
        spheres->layerMask = engine::LayerMask{1 << 8};
        o->AddComponent<PhysicsSensorManager>()->sensorLayers = {rays, spheres};
        SceneObject* wall = SceneObject::Create("Wall");
        wall->SetLayer(8);
        wall->transform().SetPosition({0, 0, 3});
        wall->AddComponent<engine::BoxCollider>();
        SceneObject* hidden = SceneObject::Create("OtherLayer");
        hidden->transform().SetPosition({0, 0, 6});
        hidden->AddComponent<engine::BoxCollider>();
    });
    EXPECT_EQ(rays->LayerMask(), 1 << 8);
    RayProbe* ray = MakeSensor<RayProbe>("Ray", "rays");
    SphereProbe* sphere = MakeSensor<SphereProbe>("Sphere", "spheres");
    sphere->transform().SetPosition({0, 0, 2});
    // Both probes were enabled at the origin. The ray's move to z = 8 sweeps through the boxes at
    // 3 and 6, while the sphere only looks around the place where it now stands.
    ray->transform().SetPosition({0, 0, 8});
    // A whole second of budget is enough for the single sensor in each layer at the default rate.
    rays->UpdateSensors(1);
    spheres->UpdateSensors(1);
    // The wall is listed once, although the forward and the reverse cast both cross it.
    EXPECT_EQ(ray->hits, (std::vector<std::string>{"Wall"}));
    EXPECT_EQ(sphere->found, (std::vector<std::string>{"Wall"}));
}

TEST_F(PhysicsSensorsTest, AuthoringFaultsWarnOnceAndLeaveTheSensorOut) {
    engine::LogCapture log;
    // No manager exists yet, so these sensors find nothing to register with. Two of them show that
    // the warning is given once, not per sensor.
    MakeSensor<ScriptedCastSensor>("Early");
    MakeSensor<ScriptedCastSensor>("Early2");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no PhysicsSensorManager"), 1u);

    PhysicsSensorLayer_Overlap* first = nullptr;
    world.Load([&] {
        SceneObject* o = SceneObject::Create("Sensors");
        first = o->AddComponent<PhysicsSensorLayer_Overlap>();
        auto* second = o->AddComponent<PhysicsSensorLayer_Cast>();
        // Both layers keep the default name. The first in the list gets it, and the second cannot
        // be reached by that name even when asked for by its own type.
        o->AddComponent<PhysicsSensorManager>()->sensorLayers = {first, second};
    });
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "two sensor layers are named \"default\""), 1u);
    auto* manager = PhysicsSensorManager::Instance();
    EXPECT_EQ(manager->GetSensorLayer<PhysicsSensorLayer_Overlap>("default"), first);
    EXPECT_EQ(manager->GetSensorLayer<PhysicsSensorLayer_Cast>("default"), nullptr);

    // These cast sensors ask for "default", which now belongs to an overlap layer. The name exists
    // but the type does not fit, which is a different warning from the unknown name below.
    ScriptedCastSensor* wrongKind = MakeSensor<ScriptedCastSensor>("WrongKind");
    MakeSensor<ScriptedCastSensor>("WrongKind2");
    MakeSensor<ScriptedCastSensor>("Unknown", "nowhere");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"default\" is not a cast layer"), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no sensor layer is named \"nowhere\""), 1u);
    EXPECT_TRUE(first->sensors.empty());
    wrongKind->SetEnabled(false);  // leaves nothing
}

}  // namespace
}  // namespace core
