/*
 * Casts rays and a small sphere straight down at four colliders spaced five units apart along x,
 * and prints each result for reading by eye. Nothing is asserted on the hits, so a changed result
 * shows only in the output.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "PhysicsTestSupport.h"
#include "engine/physics/Collision.h"
#include "engine/scene/Lifecycle.h"
namespace engine::testing {
namespace {
class ZzDebug : public PhysicsTest {};
TEST_F(ZzDebug, Rays) {
    MakeGround({0, 0, 0}, {1, 1, 1});
    SceneObject* s = SceneObject::Create("S"); s->transform().SetPosition({5,0,0}); s->AddComponent<SphereCollider>();
    SceneObject* c = SceneObject::Create("C"); c->transform().SetPosition({10,0,0}); c->AddComponent<CapsuleCollider>();
    std::vector<Vector3> cube;
    // The three low bits of i choose the signs of x, y and z, which gives the eight corners of a
    // unit cube: i = 5 yields (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i) cube.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    SceneObject* h = SceneObject::Create("H"); h->transform().SetPosition({15,0,0}); auto* m = h->AddComponent<MeshCollider>(); m->SetConvex(true); m->SetSharedMesh({cube, {}});
    for (float x : {0.f, 5.f, 10.f, 15.f}) for (float off : {0.f, 0.3f}) {
        RaycastHit hit;
        bool ok = Physics::Raycast({x, 10, off}, {0, -1, 0}, hit);
        std::printf("x=%g off=%g ok=%d d=%.6f p=(%f %f %f) n=(%f %f %f) %s\n", x, off, ok, hit.distance, hit.point.x, hit.point.y, hit.point.z, hit.normal.x, hit.normal.y, hit.normal.z, ok ? hit.collider->sceneObject().name().c_str() : "");
        ok = Physics::SphereCast({x, 10, off}, 0.25f, {0, -1, 0}, hit);
        std::printf("  sphere ok=%d d=%.6f p=(%f %f %f) n=(%f %f %f)\n", ok, hit.distance, hit.point.x, hit.point.y, hit.point.z, hit.normal.x, hit.normal.y, hit.normal.z);
        // Starting at y = 0.1, below the cube's top at 0.5, shows whether a ray that begins inside
        // a shape reports it.
        ok = Physics::Raycast({x, 0.1f, off}, {0, -1, 0}, hit);
        std::printf("  inside ok=%d\n", ok);
    }
}
}
}
