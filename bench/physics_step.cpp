// One physics step of 64 car-like boxes on a triangle-mesh ground, through
// the engine (a frame of one fixed step: the FixedUpdate pass in which each
// car casts its four wheel rays and adds suspension, drive and steering
// forces, then the step, the read-back, the chase-trigger reports and the
// interpolated poses) against the same work done directly on Bullet: the
// same shapes and forces, 256 ray tests, and each car's chase trigger kept
// as a no-response object moved with its car whose overlaps are read from the
// manifolds after the step. Goal: the engine step at most 1.15x the
// baseline.
//
// The baseline follows the engine's per-step rules, so both simulate the
// same thing and end a run in the same state (printed side by side): forces
// and gravity integrated into the velocities before the solver, then drag as
// v *= 1 - k dt (Bullet's own damping and gravity off), the angular speed
// capped at 7 rad/s before positions are integrated, and the engine's
// default friction (0.6 per pair; Bullet multiplies the two sides').
//
// The cars all drive the same way, so they keep their formation; each chase
// trigger reaches into the cars around it as the formation turns.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"

namespace {

using engine::Vector3;

constexpr int kGrid = 8;  // 8 x 8 cars
constexpr float kSpacing = 12.0f;
constexpr float kDt = 0.02f;
constexpr float kMass = 1000.0f;
constexpr float kDrag = 0.1f;
constexpr float kAngularDrag = 0.5f;
const Vector3 kBodySize{2, 1, 4};
const Vector3 kChaseSize{10, 4, 24};
constexpr float kRayStart = 0.1f;  // above the attach point
constexpr float kSuspension = 0.6f;
constexpr float kSpring = 6000.0f;  // N at full compression
constexpr float kDamping = 800.0f;  // N per unit of compression per second
constexpr float kDrive = 3000.0f;
constexpr float kSteer = 500.0f;
constexpr int kGroundLayer = 0, kCarLayer = 8, kChaseLayer = 9;
const Vector3 kWheels[4] = {
    {-0.9f, -0.5f, 1.5f}, {0.9f, -0.5f, 1.5f}, {-0.9f, -0.5f, -1.5f}, {0.9f, -0.5f, -1.5f}};

constexpr float kMaxAngularSpeed = 7.0f;  // the engine's default
constexpr float kFriction = 0.6f;         // the engine's default material

struct EndState {
    double speed = 0, overlaps = 0;
};
EndState g_engineEnd, g_bulletEnd;

// A gently rolling 400 m square of 4 m cells (20,000 triangles), clockwise
// seen from above.
engine::PhysicsMesh Ground() {
    engine::PhysicsMesh mesh;
    constexpr int kCells = 100;
    constexpr float kCell = 4.0f, kHalf = kCells * kCell / 2;
    for (int i = 0; i <= kCells; ++i) {
        for (int j = 0; j <= kCells; ++j) {
            float x = i * kCell - kHalf, z = j * kCell - kHalf;
            mesh.vertices.push_back({x, 0.3f * std::sin(x / 10) * std::cos(z / 10), z});
        }
    }
    auto at = [](int i, int j) { return i * (kCells + 1) + j; };
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            mesh.triangles.insert(mesh.triangles.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1),
                                                         at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        }
    }
    return mesh;
}

Vector3 StartOf(int i) {
    return {(i % kGrid - kGrid / 2 + 0.5f) * kSpacing, 1.0f,
            (i / kGrid - kGrid / 2 + 0.5f) * kSpacing};
}

float Clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// --- Through the engine -------------------------------------------------------

class Car : public engine::Behaviour {
public:
    engine::Rigidbody* body = nullptr;
    float last[4] = {0, 0, 0, 0};
    bool first = true;

    void FixedUpdate() override {
        engine::Transform& t = transform();
        Vector3 up = t.up();
        engine::RaycastHit hit;
        for (int w = 0; w < 4; ++w) {
            Vector3 attach = t.TransformPoint(kWheels[w]);
            float percent = 1;
            if (engine::Physics::Raycast(attach + up * kRayStart, -up, hit, kRayStart + kSuspension,
                                         {1 << kGroundLayer},
                                         engine::QueryTriggerInteraction::Ignore)) {
                percent = Clamp01((hit.distance - kRayStart) / kSuspension);
            }
            float c = 1 - percent;
            float rate = first ? 0 : (c - last[w]) / kDt;
            last[w] = c;
            body->AddForceAtPosition(up * (c * kSpring + rate * kDamping), attach);
        }
        first = false;
        body->AddForce(t.forward() * kDrive);
        body->AddTorque(up * kSteer);
    }
};

// The police chase's kind of listener: counts the cars in its trigger.
class ChaseSensor : public engine::Behaviour {
public:
    static inline long overlaps = 0;
    void OnTriggerEnter(engine::Collider&) override { ++overlaps; }
    void OnTriggerStay(engine::Collider&) override { ++overlaps; }
};

void BuildEngineScene() {
    engine::ProjectSettings settings;
    settings.layers[kCarLayer] = "Car";
    settings.layers[kChaseLayer] = "Chase";
    for (int layer = 0; layer < engine::ProjectSettings::kLayerCount; ++layer)
        settings.SetLayersCollide(kChaseLayer, layer, layer == kCarLayer);
    engine::ProjectSettings::SetCurrent(settings);
    engine::TestWorld::NewApplicationRun();

    engine::SceneObject* ground = engine::SceneObject::Create("Ground");
    ground->AddComponent<engine::MeshCollider>()->SetSharedMesh(Ground());
    for (int i = 0; i < kGrid * kGrid; ++i) {
        engine::SceneObject* car = engine::SceneObject::Create("Car");
        car->SetLayer(kCarLayer);
        car->transform().SetPosition(StartOf(i));
        car->AddComponent<engine::BoxCollider>()->SetSize(kBodySize);
        auto* rb = car->AddComponent<engine::Rigidbody>();
        rb->SetMass(kMass);
        rb->SetDrag(kDrag);
        rb->SetAngularDrag(kAngularDrag);
        rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
        car->AddComponent<Car>()->body = rb;
        engine::SceneObject* chase = engine::SceneObject::Create("Chase", &car->transform());
        chase->SetLayer(kChaseLayer);
        auto* trigger = chase->AddComponent<engine::BoxCollider>();
        trigger->SetSize(kChaseSize);
        trigger->SetIsTrigger(true);
        chase->AddComponent<ChaseSensor>();
    }
}

void BM_EngineStep(benchmark::State& state) {
    engine::TestWorld world;
    world.SetFrameDelta(kDt);
    BuildEngineScene();
    world.Step(100);  // settle on the suspension and get going
    ChaseSensor::overlaps = 0;
    for (auto _ : state)
        world.Step();
    // Each trigger pair reports to the chase object's sensor once a step.
    state.counters["overlaps"] = double(ChaseSensor::overlaps) / double(state.iterations());
    auto* car = engine::FindObjectOfType<engine::Rigidbody>();
    state.counters["speed"] = car ? car->velocity().magnitude() : 0;
    g_engineEnd = {state.counters["speed"], state.counters["overlaps"]};
    engine::ProjectSettings::SetCurrent(engine::ProjectSettings());
}

// --- Directly on Bullet ---------------------------------------------------------

constexpr int kGroundGroup = 1 << 6, kCarGroup = 1 << 7, kChaseGroup = 1 << 8;

// The angular cap, applied where the engine applies it.
class CappedWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void integrateTransforms(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            btVector3 w = body->getAngularVelocity();
            if (w.length2() > kMaxAngularSpeed * kMaxAngularSpeed)
                body->setAngularVelocity(w * (kMaxAngularSpeed / w.length()));
        }
        btDiscreteDynamicsWorld::integrateTransforms(dt);
    }
};

struct BulletScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    CappedWorld world{&dispatcher, &broadphase, &solver, &config};

    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> groundShape;
    btCollisionObject ground;
    btBoxShape bodyShape{btVector3(kBodySize.x / 2, kBodySize.y / 2, kBodySize.z / 2)};
    btBoxShape chaseShape{btVector3(kChaseSize.x / 2, kChaseSize.y / 2, kChaseSize.z / 2)};
    std::vector<std::unique_ptr<btRigidBody>> cars;
    std::vector<std::unique_ptr<btCollisionObject>> chases;
    std::vector<std::array<float, 4>> last;
    std::vector<btTransform> poses;  // what a scene graph would be given
    bool first = true;
    int overlaps = 0;

    BulletScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        engine::PhysicsMesh mesh = Ground();
        triangles = std::make_unique<btTriangleMesh>();
        for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
            auto v = [&](std::size_t k) {
                Vector3 p = mesh.vertices[static_cast<std::size_t>(mesh.triangles[i + k])];
                return btVector3(p.x, p.y, p.z);
            };
            triangles->addTriangle(v(0), v(1), v(2), false);
        }
        groundShape = std::make_unique<btBvhTriangleMeshShape>(triangles.get(), true);
        ground.setCollisionShape(groundShape.get());
        ground.setFriction(std::sqrt(kFriction));
        world.addCollisionObject(&ground, kGroundGroup, kCarGroup);

        btVector3 inertia;
        bodyShape.calculateLocalInertia(kMass, inertia);
        for (int i = 0; i < kGrid * kGrid; ++i) {
            Vector3 p = StartOf(i);
            btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, &bodyShape, inertia);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            info.m_friction = std::sqrt(kFriction);
            auto car = std::make_unique<btRigidBody>(info);
            world.addRigidBody(car.get(), kCarGroup, kGroundGroup | kCarGroup | kChaseGroup);
            car->setFlags(BT_DISABLE_WORLD_GRAVITY);
            car->setGravity(btVector3(0, 0, 0));
            car->setDamping(0, 0);
            auto chase = std::make_unique<btCollisionObject>();
            chase->setCollisionShape(&chaseShape);
            chase->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                     btCollisionObject::CF_KINEMATIC_OBJECT);
            chase->setWorldTransform(car->getWorldTransform());
            chase->setIgnoreCollisionCheck(car.get(), true);
            chase->forceActivationState(DISABLE_DEACTIVATION);
            world.addCollisionObject(chase.get(), kChaseGroup, kCarGroup);
            cars.push_back(std::move(car));
            chases.push_back(std::move(chase));
        }
        last.resize(cars.size(), {0, 0, 0, 0});
        poses.resize(cars.size());
    }

    void Step() {
        for (std::size_t i = 0; i < cars.size(); ++i) {
            btRigidBody& car = *cars[i];
            const btTransform& t = car.getWorldTransform();
            btVector3 up = t.getBasis().getColumn(1);
            for (int w = 0; w < 4; ++w) {
                btVector3 attach = t * btVector3(kWheels[w].x, kWheels[w].y, kWheels[w].z);
                btVector3 from = attach + up * kRayStart;
                btVector3 to = from - up * (kRayStart + kSuspension);
                btCollisionWorld::ClosestRayResultCallback ray(from, to);
                ray.m_collisionFilterGroup = kCarGroup;
                ray.m_collisionFilterMask = kGroundGroup;
                ray.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
                world.rayTest(from, to, ray);
                float percent = 1;
                if (ray.hasHit()) {
                    float distance = ray.m_closestHitFraction * (kRayStart + kSuspension);
                    percent = Clamp01((distance - kRayStart) / kSuspension);
                }
                float c = 1 - percent;
                float rate = first ? 0 : (c - last[i][static_cast<std::size_t>(w)]) / kDt;
                last[i][static_cast<std::size_t>(w)] = c;
                car.applyForce(up * (c * kSpring + rate * kDamping), attach - t.getOrigin());
            }
            car.applyCentralForce(t.getBasis().getColumn(2) * kDrive);
            car.applyTorque(up * kSteer);
            car.activate(true);
            // The forces and gravity into the velocities, then the drag.
            btVector3 v = car.getLinearVelocity() +
                          (car.getTotalForce() * car.getInvMass() + btVector3(0, -9.81f, 0)) * kDt;
            btVector3 w = car.getAngularVelocity() +
                          car.getInvInertiaTensorWorld() * car.getTotalTorque() * kDt;
            car.setLinearVelocity(v * std::max(0.0f, 1 - kDrag * kDt));
            car.setAngularVelocity(w * std::max(0.0f, 1 - kAngularDrag * kDt));
            car.clearForces();
        }
        first = false;
        world.stepSimulation(kDt, 0);
        for (std::size_t i = 0; i < cars.size(); ++i) {
            poses[i] = cars[i]->getWorldTransform();
            chases[i]->setWorldTransform(poses[i]);
            world.updateSingleAabb(chases[i].get());
        }
        // The trigger overlaps of this step.
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            if (manifold->getBody0()->hasContactResponse() &&
                manifold->getBody1()->hasContactResponse()) {
                continue;
            }
            for (int p = 0; p < manifold->getNumContacts(); ++p) {
                if (manifold->getContactPoint(p).getDistance() <= 0.001f) {
                    ++overlaps;
                    break;
                }
            }
        }
    }
};

void BM_BulletStep(benchmark::State& state) {
    BulletScene scene;
    for (int i = 0; i < 100; ++i)
        scene.Step();
    scene.overlaps = 0;
    for (auto _ : state)
        scene.Step();
    state.counters["overlaps"] = double(scene.overlaps) / double(state.iterations());
    state.counters["speed"] = scene.cars[0]->getLinearVelocity().length();
    g_bulletEnd = {state.counters["speed"], state.counters["overlaps"]};
}

}  // namespace

// The same 1,000 steps from the same start in every repetition, so that both
// sides measure the same stretch of driving; the ratio takes the medians.
BENCHMARK(BM_EngineStep)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BulletStep)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // Repetitions of the two sides alternate, so that both see the same
    // machine load.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double engineUs = reporter.Containing("EngineStep", "median");
    const double bulletUs = reporter.Containing("BulletStep", "median");
    if (bulletUs > 0) {
        std::printf(
            "physics step of 64 cars: engine %.1f us; direct Bullet %.1f us; ratio %.2fx "
            "(goal: at most 1.15x)\n",
            engineUs, bulletUs, engineUs / bulletUs);
        std::printf(
            "same work: car speed at the end %.3f (engine) and %.3f m/s (Bullet); trigger "
            "overlaps per step %.2f and %.2f\n",
            g_engineEnd.speed, g_bulletEnd.speed, g_engineEnd.overlaps, g_bulletEnd.overlaps);
    }
    benchmark::Shutdown();
    return 0;
}
