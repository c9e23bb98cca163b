// The tuning records: the movement properties' Set with and without a
// modifier, and the drift level look-ups.
#include <gtest/gtest.h>

#include <stdexcept>

#include "driving/vehicle/VehicleSettings.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/scene/TestWorld.h"

namespace driving {
namespace {

// Feeds hand-made tuning records through Set and the drift level look-ups and compares the results
// field by field. Set builds its output from a base and an optional modifier, so the first test
// reuses one output object for three calls and sees what each call overwrites. The look-ups turn a
// sideways speed into a level number, which then selects a level's haptic period or modifier.
TEST(VehicleMovementPropertiesTest, SetCopiesTheBaseAndAppliesTheModifiersQuirks) {
    // Declared before the materials, so it is destroyed after them.
    engine::TestWorld world;
    engine::PhysicMaterial asphalt("Asphalt");
    VehicleMovementProperties base;
    base.acceleration = 50;
    base.steeringEnabled = true;
    base.steeringAngularVelocity = 120;
    base.vehicleDrag = {7, 10, 3, 2, 1};
    base.physicMaterial = &asphalt;

    VehicleMovementProperties out;
    // Differs from the 7 in the base, so a copy of this field would show.
    out.vehicleDrag.accelerationMultiplicator = 4;
    out.Set(base, nullptr);
    EXPECT_EQ(out.acceleration, 50);
    EXPECT_TRUE(out.steeringEnabled);
    EXPECT_EQ(out.steeringAngularVelocity, 120);
    EXPECT_EQ(out.vehicleDrag.lateralDrag, 10);
    EXPECT_EQ(out.vehicleDrag.angularYDrag, 3);
    EXPECT_EQ(out.vehicleDrag.rigidbodyDrag, 2);
    EXPECT_EQ(out.vehicleDrag.rigidbodyAngularDrag, 1);
    EXPECT_EQ(out.vehicleDrag.accelerationMultiplicator, 4) << "never copied";
    EXPECT_EQ(out.physicMaterial, &asphalt);

    // A default modifier is not neutral: it removes both rigid-body drags
    // and the material.
    VehicleMovementPropertiesModifier neutral;
    // The same output is used again, so the zero drags and the null material must have replaced
    // the values of the first call.
    out.Set(base, &neutral);
    EXPECT_EQ(out.acceleration, 50);
    EXPECT_EQ(out.vehicleDrag.lateralDrag, 10);
    EXPECT_EQ(out.vehicleDrag.rigidbodyDrag, 0);
    EXPECT_EQ(out.vehicleDrag.rigidbodyAngularDrag, 0);
    EXPECT_TRUE(out.physicMaterial.IsNull());

    engine::PhysicMaterial ice("Ice");
    // The numbers scale the base: 50 x 0.5 = 25, 120 x 2 = 240, 10 x 0.25 = 2.5, 3 x 3 = 9, 2 x
    // 1.5 = 3 and 1 x 4 = 4. The material is replaced outright.
    VehicleMovementPropertiesModifier m{0.5f, false, 2, 0.25f, 3, 1.5f, 4, &ice};
    out.Set(base, &m);
    EXPECT_EQ(out.acceleration, 25);
    EXPECT_FALSE(out.steeringEnabled);
    EXPECT_EQ(out.steeringAngularVelocity, 240);
    EXPECT_EQ(out.vehicleDrag.lateralDrag, 2.5f);
    EXPECT_EQ(out.vehicleDrag.angularYDrag, 9);
    EXPECT_EQ(out.vehicleDrag.rigidbodyDrag, 3);
    EXPECT_EQ(out.vehicleDrag.rigidbodyAngularDrag, 4);
    EXPECT_EQ(out.physicMaterial, &ice);
}

TEST(VehicleSettingsTest, DriftLevelIndexCountsThresholdsAtOrBelowTheSpeed) {
    VehicleSettings s;
    EXPECT_EQ(s.ComputeDriftLevelIndex(100), 0) << "no levels: never drifting";
    for (float threshold : {2.0f, 5.0f, 9.0f}) {
        VehicleDriftLevel level;
        level.beginDriftVelocity = threshold;
        level.hapticPeriod = threshold / 10;
        s.driftLevels.push_back(level);
    }
    struct Case {
        float speed;
        int level;
    };
    // A speed equal to a threshold already reaches that level: 1.99 gives 0 and 2 gives 1. Above
    // the last threshold the level stays at the number of levels.
    for (Case c : {Case{0, 0}, Case{1.99f, 0}, Case{2, 1}, Case{4.9f, 1}, Case{5, 2},
                   Case{8.99f, 2}, Case{9, 3}, Case{1000, 3}}) {
        EXPECT_EQ(s.ComputeDriftLevelIndex(c.speed), c.level) << c.speed;
    }

    // Stops at the first threshold above the speed, even if a later one is
    // lower.
    s.driftLevels[1].beginDriftVelocity = 20;
    // The thresholds are now 2, 20 and 9. Speed 10 passes 2 and stops at 20, so the 9 is never
    // counted. Levels must therefore be listed in rising order.
    EXPECT_EQ(s.ComputeDriftLevelIndex(10), 1);

    EXPECT_EQ(s.DriftLevelCount(), 3);
    // Look-ups count from 1: level 1 reads the first entry, 2 / 10 = 0.2.
    EXPECT_FLOAT_EQ(s.GetDriftHapticPeriod(1), 0.2f);
    EXPECT_FLOAT_EQ(s.GetDriftHapticPeriod(3), 0.9f);
    EXPECT_EQ(&s.GetDriftMovementModifier(2), &s.driftLevels[1].movementModifier);
    // Level 0 means not drifting and has no entry, so a caller must rule it out before asking.
    EXPECT_THROW(s.GetDriftHapticPeriod(0), std::out_of_range);
    EXPECT_THROW(s.GetDriftMovementModifier(4), std::out_of_range);
}

}  // namespace
}  // namespace driving
