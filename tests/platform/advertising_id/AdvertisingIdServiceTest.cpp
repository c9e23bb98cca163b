// The advertising-id stand-in: a well-formed id kept in the data folder,
// a damaged file replaced, and the test controls.
#include "../../support/TempFolder.h"
#include "platform/advertising_id/AdvertisingIdService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/math/Random.h"
#include "engine/scene/Application.h"
#include "engine/scene/TestWorld.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Follows one advertising id from its first request to the file that keeps it, then through a new
// run, a damaged file and a service with no folder. The tests reach the service through its
// singleton and compare its answer with the first line on disk, read by Kept. The data directory
// must be set before the id is asked for, and set again after a new run.
class AdvertisingIdTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    testsupport::TempFolder temp{"getaway-adid-"};
    const fs::path folder = temp.path();
    std::string Kept() {
        std::ifstream in(folder / AdvertisingIdService::kFileName);
        std::string line;
        std::getline(in, line);
        return line;
    }
};

TEST_F(AdvertisingIdTest, TheIdIsDrawnOnceAndKeptInTheDataFolder) {
    engine::Application::SetDataDirectory(folder);
    engine::Random::State before = engine::Random::GetState();
    // The result is dereferenced because it can be empty, as it is while the service is set to
    // fail.
    std::string id = *AdvertisingIdService::Instance().AdvertisingId();
    EXPECT_TRUE(AdvertisingIdService::IsWellFormed(id)) << id;
    // In the 8-4-4-4-12 UUID layout, index 14 (8 + 1 + 4 + 1) is the version digit, 4 for a random
    // id.
    EXPECT_EQ(id[14], '4');
    // Drawing the id must leave the engine's shared random state alone, or asking for it would
    // shift later draws.
    EXPECT_EQ(engine::Random::GetState(), before);
    EXPECT_EQ(Kept(), id);
    EXPECT_EQ(*AdvertisingIdService::Instance().AdvertisingId(), id);

    engine::TestWorld::NewApplicationRun();  // a later launch
    engine::Application::SetDataDirectory(folder);
    EXPECT_EQ(*AdvertisingIdService::Instance().AdvertisingId(), id);
    EXPECT_FALSE(*AdvertisingIdService::Instance().LimitAdTrackingEnabled());
}

TEST_F(AdvertisingIdTest, ADamagedFileIsReplacedWithAWarningThatShowsNoId) {
    std::ofstream(folder / AdvertisingIdService::kFileName) << "not an id\n";
    engine::Application::SetDataDirectory(folder);
    engine::LogCapture log;
    std::string id = *AdvertisingIdService::Instance().AdvertisingId();
    EXPECT_TRUE(AdvertisingIdService::IsWellFormed(id));
    EXPECT_EQ(Kept(), id);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "holds no advertising id"), 1u);
    // Entries of every level are searched, not just the warning.
    for (const auto& e : log.Entries())
        EXPECT_EQ(e.text.find(id), std::string::npos);
}

TEST_F(AdvertisingIdTest, WithoutADataFolderTheIdLivesForTheRunAndTestsSteerTheService) {
    AdvertisingIdService& s = AdvertisingIdService::Instance();
    std::string id = *s.AdvertisingId();
    EXPECT_EQ(*s.AdvertisingId(), id);
    EXPECT_FALSE(fs::exists(folder / AdvertisingIdService::kFileName));
    // A set id is returned as given, though "fixed" is not well formed.
    s.SetAdvertisingId("fixed");
    s.SetLimitAdTracking(true);
    EXPECT_EQ(*s.AdvertisingId(), "fixed");
    EXPECT_TRUE(*s.LimitAdTrackingEnabled());
    s.SetFailing(true);
    EXPECT_FALSE(s.AdvertisingId());
    EXPECT_FALSE(s.LimitAdTrackingEnabled());
    // Four id requests were made, the failing one included; the limit-tracking queries are not
    // counted.
    EXPECT_EQ(s.idRequestCount(), 4);
}

}  // namespace
}  // namespace platform
