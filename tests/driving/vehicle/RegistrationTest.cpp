// The driving types as the authored data and the frame see them: their
// execution orders (the physics step's order across the car), and fields
// that start with their bases' fields.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../support/FieldOrder.h"
#include "DrivingTestSupport.h"
#include "engine/scene/TypeRegistry.h"

namespace driving::testing {
namespace {

// Checks registered data rather than behaviour: the execution order of driving types, the layers
// in the game's project settings, and the field order of types against their bases. Types are
// looked up by their registered names, so renaming one fails here even if everything still
// compiles. The tests don't depend on each other; the layer test swaps the global project settings
// and puts them back.
TEST(DrivingRegistrationTest, ExecutionOrdersFollowTheStepOfACar) {
    struct Case {
        const char* name;
        int order;
    };
    // Lower orders run first. The physics chain goes from the switch (-3000) over the activator
    // (-2000) to the body (-1000). Within a step, movement (-20) comes before the ground collider
    // (-11) and the body (-10), and the ground sensors (1) before the wheels (2). Types with equal
    // orders, such as the wheel and its suspension force, get no order between them from these
    // numbers.
    for (Case c : {Case{"driving::VehicleManager", -32000},
                   Case{"driving::Vehicle_EnablePhysics", -3000},
                   Case{"driving::Vehicle_PhysicsEnabledActivator", -2000},
                   Case{"driving::Vehicle_EnableBodyOnPhysicsEnabled", -1000},
                   Case{"driving::Vehicle_Movement", -20},
                   Case{"driving::Vehicle_GroundMovementCollider", -11},
                   Case{"driving::Vehicle_Body", -10},
                   Case{"driving::MovementConstraintZone_Applicator_Hook", 0},
                   Case{"driving::Vehicle_DrivingEnabledActivator", 0},
                   Case{"driving::Vehicle_Wheel_GroundSensor", 1},
                   Case{"driving::Vehicle_Wheel", 2},
                   Case{"driving::Vehicle_Wheel_SuspensionForce", 2},
                   Case{"driving::PlayerVehicleManager", -32000},
                   Case{"driving::KillYManager", -32000},
                   Case{"driving::HitManager", -32000},
                   Case{"driving::PlayerVehicle", -100},
                   Case{"driving::HealthBarController", -1},
                   Case{"UniFillBar::FillBarController", -1},
                   Case{"driving::PlayerVehicle_KillY", 0},
                   Case{"driving::PlayerVehicle_OnDeath_IfMainVehicle_GameOver", 100},
                   Case{"driving::PlayerVehicle_DisableDriving_WhenAllBanditDeads", 1000},
                   Case{"driving::AIManager", -32000},
                   Case{"driving::WantedManager", -32000},
                   Case{"driving::PlayerVehicle_AI_Wander", 0},
                   Case{"driving::PlayerVehicle_AI_SelectChaseTarget", 1},
                   Case{"driving::PlayerVehicle_AI_Chase", 10},
                   Case{"driving::WantedVSPlayerInfos", -2}}) {
        const engine::TypeInfo* type = engine::TypeRegistry::FindByName(c.name);
        // A missing name ends the test here, since the next line reads through the pointer; a
        // wrong order is only noted and the loop goes on.
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_EQ(type->executionOrder(), c.order) << c.name;
    }
    // Settings are an asset, so the lookup has to name that kind.
    const engine::TypeInfo* settings = engine::TypeRegistry::FindByName(
        "driving::VehicleSettings", nullptr, engine::TypeKind::Asset);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->IsAsset());
}

// The layers the car templates and their settings name, as the game's
// project file lays them out.
TEST(DrivingRegistrationTest, TheProjectHasTheLayersTheCarUses) {
    engine::ProjectSettings saved = engine::ProjectSettings::Current();
    ASSERT_TRUE(engine::ProjectSettings::Load(GETAWAY_GAME_DIR));
    engine::ProjectSettings project = engine::ProjectSettings::Current();
    // The saved settings return before the layer checks, because a failed ASSERT leaves the test
    // at once and would otherwise pass the game's settings on to later tests.
    engine::ProjectSettings::SetCurrent(saved);
    const int ground = project.LayerFromName("Ground");
    const int vehicle = project.LayerFromName("Vehicle");
    const int trigger = project.LayerFromName("Trigger");
    const int prop = project.LayerFromName("Prop");
    ASSERT_GE(ground, 0);
    ASSERT_GE(vehicle, 0);
    ASSERT_GE(trigger, 0);
    ASSERT_GE(prop, 0);
    // Covers all nine ordered pairs, so each layer is also checked against itself and each pair in
    // both directions.
    for (int a : {ground, vehicle, prop}) {
        for (int b : {ground, vehicle, prop}) {
            EXPECT_TRUE(project.LayersCollide(a, b)) << a << " " << b;
        }
    }
    const int police = project.LayerFromName("Police");
    ASSERT_GE(police, 0);
    for (int other : {ground, vehicle, prop})
        EXPECT_TRUE(project.LayersCollide(police, other)) << other;
    EXPECT_FALSE(project.LayersCollide(police, police)) << "police cars pass through each other";
    // Goes through every layer slot and skips the unnamed ones. Trigger may meet Vehicle and
    // nothing else, which rules out Police and Trigger itself; a layer added to the project later
    // is checked too.
    for (int other = 0; other < engine::ProjectSettings::kLayerCount; ++other) {
        if (!project.LayerName(other).empty()) {
            EXPECT_EQ(project.LayersCollide(trigger, other), other == vehicle) << other;
        }
    }
}

TEST(DrivingRegistrationTest, EveryDrivingTypesFieldsStartWithItsBasesFields) {
    engine::TestWorld world;
    testsupport::FieldOrderChecked checked;
    // A fatal failure inside the helper returns only from the helper; the macro makes it end this
    // test as well.
    ASSERT_NO_FATAL_FAILURE(testsupport::CheckFieldsStartWithBases("driving::", checked));
    // Guards against an empty pass: if the prefix matched few types or none, the check above would
    // have little to fail on.
    EXPECT_GE(checked.types, 30);
}

}  // namespace
}  // namespace driving::testing
