// Hits between cars: from hand-made collisions the contact table, no hit
// without contact points, the stun's timeline and end, and the flip-over
// key; with two authored cars on real physics a ram (pushed away, one hit
// each, the player's haptic) and a stun in the air that applies once the car
// lands.
#include <gtest/gtest.h>

#include <algorithm>

#include "CarsTestSupport.h"
#include "driving/cars/Debug_FlipOver.h"
#include "engine/input/Input.h"
#include "engine/physics/Collision.h"
#include "platform/haptics/HapticPlugin.h"

namespace driving::testing {
namespace {

using core::EHapticFeedbackType;
using engine::Vector3;

// The receiver has a rigid body, is the main vehicle and floats at y = 10 without gravity, so its
// velocity comes from the hits alone. The giver needs no body, since HandleHit_OneWay is called by
// hand and applies its effects to the receiver. Both start with 100 health, so no hit here kills
// them.
class HitsTest : public CarsTest {
protected:
    void SetUp() override {
        BuildCars([&] {
            receiver = MakeCar("Receiver", {.main = true, .body = true, .health = 100});
            giver = MakeCar("Giver", {.health = 100});
            receiver->transform().SetPosition({0, 10, 0});
            receiver->vehicle->body->GetRigidbody()->SetUseGravity(false);
        });
        world.Step();
        // The plugin is shared and keeps a list of what it played, so it is emptied before the
        // test counts.
        platform::HapticPlugin::Instance().ClearPlayed();
    }

    // A collision as the receiver sees it: contacts at its centre.
    engine::Collision Contact(Vector3 relativeVelocity,
                              std::vector<Vector3> normals = {{-1, 0, 0}}) {
        engine::Collision c;
        c.relativeVelocity = relativeVelocity;
        // An empty list gives a collision without contact points; a single normal along -x is the
        // default.
        for (Vector3 n : normals)
            c.contacts.push_back({receiver->transform().position(), n, 0, nullptr, nullptr});
        return c;
    }

    PlayerVehicle* receiver = nullptr;
    PlayerVehicle* giver = nullptr;
};

// The push is the relative velocity without its vertical part, raised to at least 6 m/s: 3 becomes
// 6, and (10, 4, 0) becomes (10, 0, 0). The percent runs from 0 at 5 m/s to 1 at 15 m/s and stops
// there, so 8 gives 0.3 and 20 gives 1. The damage is 6 + 12 * percent, so 0.3 costs 9.6.
TEST_F(HitsTest, TheContactTable) {
    struct Case {
        Vector3 relative;
        Vector3 velocityChange;
        float percent;
        float damage;
        EHapticFeedbackType haptic;
    };
    const Case cases[] = {
        {{3, 0, 0}, {6, 0, 0}, 0.1f, 7.2f, EHapticFeedbackType::Light},
        {{0, 0, -8}, {0, 0, -8}, 0.3f, 9.6f, EHapticFeedbackType::Light},
        {{10, 4, 0}, {10, 0, 0}, 0.5f, 12, EHapticFeedbackType::Medium},
        {{20, 0, 0}, {20, 0, 0}, 1, 18, EHapticFeedbackType::Heavy},
    };
    for (const Case& c : cases) {
        Health& h = *receiver->health;
        // Health, velocity and the haptic list are reset for each row, so every check below reads
        // the effect of one hit.
        h.InitializeHealth(100, 100);
        engine::Rigidbody& rb = *receiver->vehicle->body->GetRigidbody();
        rb.SetVelocity({});
        platform::HapticPlugin::Instance().ClearPlayed();
        HitManager_PlayerVehicleExtension::HandleHit_OneWay(HitManager::Instance(), *giver,
                                                            *receiver, Contact(c.relative));
        // The push shows in the rigid body's velocity only after a physics step.
        world.Step();
        EXPECT_TRUE(Vector3::Distance(rb.velocity(), c.velocityChange) < 1e-3f)
            << c.relative.x << ": " << rb.velocity().x << " " << rb.velocity().z;
        EXPECT_NEAR(settings.contact.debug_lastContactPercent, c.percent, 1e-5f);
        EXPECT_NEAR(100 - h.CurrentHealth(), c.damage, 1e-4f);
        const auto& played = platform::HapticPlugin::Instance().Played();
        ASSERT_EQ(played.size(), 1u);
        // The played type and the expected type are different enums, so they are compared by
        // number and must list these values in the same order.
        EXPECT_EQ(static_cast<int>(played[0].type), static_cast<int>(c.haptic));
        EXPECT_TRUE(receiver->stun->IsStunned());
    }
}

TEST_F(HitsTest, AStandstillHitPushesAlongTheMeanNormal) {
    engine::Rigidbody& rb = *receiver->vehicle->body->GetRigidbody();
    // Mean normal (0.5, 0.5, 0.5) flattened to (0.5, 0, 0.5), not renormalised.
    HitManager_PlayerVehicleExtension::HandleHit_OneWay(HitManager::Instance(), *giver, *receiver,
                                                        Contact({}, {{1, 0, 0}, {0, 1, 1}}));
    world.Step();
    EXPECT_TRUE(Vector3::Distance(rb.velocity(), {3, 0, 3}) < 1e-3f);
    // That push is about 4.24 m/s long, because the flattened normal is shorter than 1. It stays
    // under the 5 m/s where the percent starts, so the loss is the minimum of 6.
    EXPECT_NEAR(100 - receiver->health->CurrentHealth(), 6, 1e-4f) << "below 5 m/s: 0 %";
}

TEST_F(HitsTest, NoContactPointsNoHit) {
    // At 20 m/s this would be the strongest hit of the table; the empty contact list alone makes
    // the handler leave health, stun and haptics untouched.
    engine::Collision c = Contact({20, 0, 0}, {});
    HitManager_PlayerVehicleExtension::HandleHit_OneWay(HitManager::Instance(), *giver, *receiver,
                                                        c);
    EXPECT_EQ(receiver->health->CurrentHealth(), 100);
    EXPECT_FALSE(receiver->stun->IsStunned());
    EXPECT_TRUE(platform::HapticPlugin::Instance().Played().empty());
}

TEST_F(HitsTest, ALongerStunExtendsAndTheFirstModifierStays) {
    struct Case {
        float second;
        double endsAt;
    };
    // The second stun starts at 0.8 s and counts from there: 0.8 + 0.5 is 1.3 and 0.8 + 1.0 is
    // 1.8. The rest of the first stun is not added, or the first case would end at 1.5.
    for (Case c : {Case{0.5f, 1.3}, Case{1.0f, 1.8}}) {
        PlayerVehicle_Stun& stun = *receiver->stun;
        Vehicle_Movement& movement = *receiver->vehicle->movement;
        VehicleMovementPropertiesModifier first, later;
        first.accelerationMultiplicator = 0.25f;
        later.accelerationMultiplicator = 0.75f;
        const double start = engine::Time::time();
        stun.Stun(1, first);
        EXPECT_TRUE(stun.IsStunned());
        ASSERT_TRUE(movement.DrivingOnGroundMovementModifier());
        StepSeconds(0.8);
        stun.Stun(c.second, later);
        // The later stun moves the end but not the modifier, so the 0.25 of the first one still
        // holds.
        EXPECT_FLOAT_EQ(movement.DrivingOnGroundMovementModifier()->accelerationMultiplicator,
                        0.25f);
        // The limit of 3 s ends the loop if the stun never does.
        while (stun.IsStunned() && engine::Time::time() - start < 3)
            world.Step();
        EXPECT_NEAR(engine::Time::time() - start, c.endsAt, 0.045) << c.second;
        // The end of the stun also removes its modifier, so the next case starts without one.
        EXPECT_FALSE(movement.DrivingOnGroundMovementModifier());
    }
}

TEST_F(HitsTest, AFlipOverKeyPushesUpAtItsPoint) {
    Debug_FlipOver* flip = nullptr;
    world.Load([&] {
        auto* point = engine::SceneObject::Create("Left", &receiver->transform());
        // The point lies half a metre to the left, on the side of the 1 m box, so an upward push
        // there also turns the car about its forward axis.
        point->transform().SetLocalPosition({-0.5f, 0, 0});
        flip = receiver->sceneObject().AddComponent<Debug_FlipOver>();
        flip->playerVehicle = receiver;
        flip->flipOverPoints = {{"q", &point->transform()}};
    });
    settings.debug_flipOverImpulse = 5;
    engine::Rigidbody& rb = *receiver->vehicle->body->GetRigidbody();
    world.Step();
    EXPECT_EQ(rb.velocity(), Vector3::zero());
    engine::Input::Push(engine::KeyEvent{"q", true});
    world.Step(2);
    EXPECT_NEAR(rb.velocity().y, 5, 1e-3f);
    EXPECT_GT(rb.angularVelocity().magnitude(), 1.0f) << "off the centre: it rolls";
    // The key is released so that it does not stay held after the test.
    engine::Input::Push(engine::KeyEvent{"q", false});
}

TEST_F(HitsTest, DeactivatingTheCarEndsItsStun) {
    PlayerVehicle_Stun& stun = *receiver->stun;
    stun.Stun(5, settings.contact.movementModifier_stunned);
    world.Step();
    // Deactivating ends the 5 s stun at once and takes its modifier off the movement, so the car
    // does not come back slowed.
    receiver->sceneObject().SetActive(false);
    EXPECT_FALSE(stun.IsStunned());
    EXPECT_FALSE(receiver->vehicle->movement->DrivingOnGroundMovementModifier());
    receiver->sceneObject().SetActive(true);
    stun.Stun(0.5f, settings.contact.movementModifier_stunned);
    EXPECT_TRUE(stun.IsStunned());
    // 0.6 s is enough for the new stun of 0.5 s; the end time of the old one must not be carried
    // over.
    StepSeconds(0.6);
    EXPECT_FALSE(stun.IsStunned()) << "a new stun runs and ends";
}

}  // namespace
}  // namespace driving::testing

namespace driving::testing {
namespace {

// The authored car, twice, on real physics.
class AuthoredHitsTest : public CarsTest {
protected:
    // Passes a null vehicle on as null, so a failed spawn shows up in the caller's ASSERT and not
    // as a crash here.
    static PlayerVehicle* Hub(Vehicle* v) { return v ? v->GetComponent<PlayerVehicle>() : nullptr; }
};

TEST_F(AuthoredHitsTest, ARamPushesTheRammedCarAwayAndHitsEachCarOnce) {
    Vehicle* player = nullptr;
    Vehicle* rammer = nullptr;
    BuildCars([&] {
        player = SpawnCar({0, RestHeight(), 0});
        rammer = SpawnCar({0, RestHeight(), -5}, 0, false);
    });
    PlayerVehicle* rammed = Hub(player);
    PlayerVehicle* ramming = Hub(rammer);
    ASSERT_TRUE(rammed && ramming);
    StepSeconds(0.5);  // settled on the ground
    int rammedHits = 0, rammingHits = 0;
    rammed->health->onRemoveHealth.Subscribe([&] { ++rammedHits; });
    ramming->health->onRemoveHealth.Subscribe([&] { ++rammingHits; });
    // Emptied after the cars have settled, so that only the ram is counted.
    platform::HapticPlugin::Instance().ClearPlayed();
    // The rammer starts 5 m behind and at 14 m/s reaches the other car well within the steps
    // below.
    rammer->body->SetVelocity({0, 0, 14});
    float pushed = 0;
    for (int i = 0; i < 50; ++i) {
        world.Step();
        // The highest speed is kept, since the rammed car may have slowed again by the end of the
        // loop.
        pushed = std::max(pushed, player->body->Velocity().z);
    }
    EXPECT_GT(pushed, 5.0f) << "pushed forward, away from the rammer";
    // The cars may touch for several steps, yet each loses health once.
    EXPECT_EQ(rammedHits, 1);
    EXPECT_EQ(rammingHits, 1);
    const PlayerVehicleSettings* s = ramming->settings.Get();
    ASSERT_NE(s, nullptr);
    const float loss = rammed->health->LastHealthLoss();
    EXPECT_GE(loss, s->contact.damageMin);
    EXPECT_LE(loss, s->contact.damageMax);
    EXPECT_NEAR(ramming->health->LastHealthLoss(), loss, 1e-4f) << "one speed, the same settings";
    EXPECT_FALSE(rammed->Dead());
    int hitHaptics = 0;
    for (const platform::PlayedHaptic& h : platform::HapticPlugin::Instance().Played()) {
        // Other haptic types may be in the list, so only the three that a hit can play are
        // counted.
        hitHaptics += h.type == platform::HapticType::Light ||
                      h.type == platform::HapticType::Medium ||
                      h.type == platform::HapticType::Heavy;
    }
    EXPECT_EQ(hitHaptics, 1) << "the player's car only";
}

TEST_F(AuthoredHitsTest, AStunnedCarInTheAirUsesTheAirModifierUntilItLands) {
    Vehicle* car = nullptr;
    BuildCars([&] { car = SpawnCar({0, 3, 0}); });
    PlayerVehicle* hub = Hub(car);
    ASSERT_NE(hub, nullptr);
    world.Step();
    // The stun of 3 s outlasts the 1.5 s below, so the car lands while still stunned.
    hub->stun->Stun(3, hub->settings->contact.movementModifier_stunned);
    ASSERT_TRUE(hub->stun->IsStunned());
    EXPECT_FALSE(car->movement->Grounded());
    // Addresses are compared, which tells which modifier object was chosen even if two hold equal
    // values. In the air the settings' own modifier wins over the one set by the stun.
    EXPECT_EQ(car->movement->ChooseMovementModifier(), &car->settings->movementModifier_inAir);
    StepSeconds(1.5);
    ASSERT_TRUE(car->movement->Grounded());
    ASSERT_TRUE(hub->stun->IsStunned());
    EXPECT_EQ(car->movement->ChooseMovementModifier(),
              &*car->movement->DrivingOnGroundMovementModifier());
}

}  // namespace
}  // namespace driving::testing
