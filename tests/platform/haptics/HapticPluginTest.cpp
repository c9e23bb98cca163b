// The haptic plug-in stand-in: what it records and logs.
#include "platform/haptics/HapticPlugin.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/scene/TestWorld.h"
#include "engine/time/Time.h"

namespace platform {
namespace {

// Plays haptic types through the plug-in's singleton and reads back its record and its log lines.
// The record belongs to one application run, and the test world supplies the frames that move its
// clock.
class HapticPluginTest : public ::testing::Test {
protected:
    engine::TestWorld world;
};

TEST_F(HapticPluginTest, RecordsTypeAndUnscaledTimeAndLogsVerbose) {
    engine::LogCapture log;
    HapticPlugin::Instance().Play(HapticType::Light);
    world.Step(3);
    // Stops scaled time only, so the two clocks part from here on.
    engine::Time::SetTimeScale(0);
    world.Step(3);
    HapticPlugin::Instance().Play(HapticType::Failure);
    const auto& played = HapticPlugin::Instance().Played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].type, HapticType::Light);
    EXPECT_DOUBLE_EQ(played[0].unscaledTime, 0.0);
    EXPECT_EQ(played[1].type, HapticType::Failure);
    // Six frames at 1/60 s give 0.1 s; a scaled clock would have stopped at 3/60, or 0.05 s.
    EXPECT_NEAR(played[1].unscaledTime, 6.0 / 60.0, 1e-9);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Verbose, "HapticPlugin : Play Light"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Verbose, "HapticPlugin : Play Failure"));
}

TEST_F(HapticPluginTest, RefusesUnknownTypesAndForgetsItsRecordInANewRun) {
    engine::LogCapture log;
    HapticPlugin::Instance().Play(static_cast<HapticType>(7));
    EXPECT_TRUE(HapticPlugin::Instance().Played().empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "HapticPlugin : unknown feedback type 7"));
    // Leaves an entry to forget, since the refused type left the record empty.
    HapticPlugin::Instance().Play(HapticType::SelectionChange);
    engine::TestWorld::NewApplicationRun();
    EXPECT_TRUE(HapticPlugin::Instance().Played().empty());
}

}  // namespace
}  // namespace platform
