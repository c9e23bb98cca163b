// The rate-the-app prompt over a stepped clock and the reachability
// stand-in: when a moment counts, each failing condition, the cooldown after
// "Later", the end of prompts after "Rate" and the answers' handling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdkTestSupport.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/time/Clock.h"
#include "platform/network/Reachability.h"
#include "platform/network/UrlOpener.h"
#include "platform/popup/PopUp.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"
#include "publisher_sdk/rating/ZestoRatingManager.h"

namespace publisher_sdk {
namespace {

// Events() searches for this exact text and takes the word after it as the event name. If the
// manager's log wording changes, Events() returns empty lists and the event checks fail.
constexpr const char* kEventLine = "ZestoAnalyticsManager : TrackAnalyticsEvent : eventName = ";

// Fixture with one world, one game folder and one log capture per test. The members are built in
// the order declared, so the world exists before the folder and the capture.
class RatingTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    testing::TempGame game;
    engine::LogCapture log;
    ZestoRatingManager* rating = nullptr;

    // The order matters: the configuration is written before it is loaded, and the flags are
    // stored before the analytics manager is created. A test may also call this by hand after a
    // new application run, which points `rating` at the new component.
    void SetUp() override {
        // The space in the bundle ID matters later: the store link is expected to carry it as %20.
        game.WriteAppConfig("<BundleID>com.example.get away</BundleID>");
        ZestoSDKSettings::Instance().LoadAppConfig();
        for (auto key : {ZestoSavekeep::AnalyticsEnabled, ZestoSavekeep::AgeEnabled})
            ZestoSavekeep::SetBool(key, true);
        engine::SceneObject::Create("Hub")->AddComponent<ZestoAnalyticsManager>();
        rating = engine::SceneObject::Create(ZestoRatingManager::kObjectName)
                     ->AddComponent<ZestoRatingManager>();
        // Drops what start-up logged, so the first Events() call returns only what the test
        // caused.
        log.Clear();
    }

    // The events tracked since the last call.
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const engine::LogEntry& e : log.Entries()) {
            const std::size_t at = e.text.find(kEventLine);
            if (at == std::string::npos)
                continue;
            // The name ends at the next space. For "eventName = rating_show x" this gives
            // "rating_show"; with no space after it, find returns npos and substr keeps the whole
            // rest.
            std::string rest = e.text.substr(at + std::string(kEventLine).size());
            out.push_back(rest.substr(0, rest.find(' ')));
        }
        // This empties the whole capture, not just the event lines, so a check on other log text
        // has to come before the call to Events().
        log.Clear();
        return out;
    }
    // A won level: no beaten score, success, level 3.
    void Won() { rating->NotifyShowRateBoxOpportunity(false, true, 3); }
    // The count runs over all requests so far, so a second prompt reads as 2, not as 1 again.
    std::size_t Prompts() const { return platform::PopUp::Requests().size(); }
};

// 61 seconds is just past the launch delay, which the 59-second case below still fails. That
// leaves the counter as the only thing holding back the first four wins.
TEST_F(RatingTest, TheFifthWonLevelAfterAMinuteOnlineShowsThePromptTheFirstFourDoNot) {
    engine::Clock::Advance(61);
    for (int i = 1; i <= 4; ++i) {
        Won();
        // An attempt that fails its conditions still tracks the first two events; only rating_show
        // is absent. Events() drains the log, so each round compares its own events alone.
        EXPECT_EQ(Events(), (std::vector<std::string>{"rating_opportunity", "rating_tryShow"}));
        EXPECT_EQ(ZestoSavekeep::GetInt(ZestoSavekeep::RatingCounter), i);
    }
    EXPECT_EQ(Prompts(), 0u);
    Won();
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"rating_opportunity", "rating_tryShow", "rating_show"}));
    // Fatal on failure, because the next line reads element 0 of the list.
    ASSERT_EQ(Prompts(), 1u);
    const platform::PopUpRequest& r = platform::PopUp::Requests()[0];
    EXPECT_EQ(r.title, "Like the game?");
    EXPECT_EQ(r.message, "Please take a moment to rate us.");
    EXPECT_EQ(r.yes, "Rate");
    EXPECT_EQ(r.no, "Later");
    EXPECT_EQ(r.goName, "ZestoRatingManager");
    EXPECT_EQ(r.goMethod, "OnAndroidPopUpCallBack");
    // No answer has been given yet, so the time is stored when the prompt is shown. The clock
    // moves only by Advance, which makes an exact comparison possible.
    EXPECT_EQ(ZestoSavekeep::GetInt(ZestoSavekeep::RatingPreviousShow),
              ZestoRatingManager::GetTime());
}

TEST_F(RatingTest, EachFailingConditionWritesItsLineAndTheMomentIsStillCounted) {
    struct Case {
        const char* line;
        bool offline;
        double seconds;
        int counted;   // moments counted before this one
        int previous;  // stored show time, relative to now when positive
    };
    // Each row breaks one condition and satisfies the others. The limits are approached closely:
    // 59 seconds after launch, 3 + 1 = 4 moments where 5 are needed, and 86399 seconds since the
    // last prompt where 86400 are needed.
    const Case cases[] = {
        {"Internet Not reachable", true, 61, 4, -1},
        {"Delay After Launch not passed", false, 59, 4, -1},
        {"Minimum Game Count not reached", false, 61, 3, -1},
        {"Post pone time not reached", false, 61, 4, 86399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row needs its own run: the 59 seconds of the second row follow the 61 of the first,
        // and would pass the launch delay if the two added up.
        engine::TestWorld::NewApplicationRun();
        SetUp();
        if (c.offline)
            platform::Reachability::SetInternetReachability(
                platform::NetworkReachability::NotReachable);
        engine::Clock::Advance(c.seconds);
        ZestoSavekeep::SetInt(ZestoSavekeep::RatingCounter, c.counted);
        // A row with -1 stores no show time. For 86399 the stored time is now minus 86399, which
        // leaves the cooldown one second short.
        if (c.previous > 0)
            ZestoSavekeep::SetInt(ZestoSavekeep::RatingPreviousShow,
                                  static_cast<int>(ZestoRatingManager::GetTime()) - c.previous);
        Won();
        EXPECT_TRUE(log.Contains(engine::LogLevel::Verbose,
                                 std::string("ZestoRatingManager : ConditionsAreMet : ") + c.line));
        // Exactly one line means that a single reason is reported for a refused attempt.
        EXPECT_EQ(log.Count(engine::LogLevel::Verbose, "ZestoRatingManager : ConditionsAreMet"),
                  1u);
        EXPECT_EQ(Prompts(), 0u);
        // The counter goes up even though the prompt was refused, for example from 3 to 4 in the
        // third row.
        EXPECT_EQ(ZestoSavekeep::GetInt(ZestoSavekeep::RatingCounter), c.counted + 1);
    }
}

TEST_F(RatingTest, OnlyWonLevelsOrBeatenScoresWithoutLevelsAreMoments) {
    struct Case {
        bool beaten, success;
        int level;
        bool counts;
    };
    // With a level number only success decides; with level -1 only the beaten score does. Each
    // pair sets the flag that is ignored, so reading the wrong one would flip the result.
    const Case cases[] = {
        {true, false, 3, false},   // a lost level, whatever the score
        {false, true, 3, true},    // a won level
        {false, true, -1, false},  // no levels: a win without a beaten score
        {true, false, -1, true},   // no levels: a beaten score
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.beaten << c.success << c.level);
        // All rows share one manager and one store, so the counter is put back to 0 to make the
        // expected value 1 or 0.
        ZestoSavekeep::SetInt(ZestoSavekeep::RatingCounter, 0);
        // Called only for its clearing, so that the mustShowRateBox line found below belongs to
        // this row.
        Events();
        rating->NotifyShowRateBoxOpportunity(c.beaten, c.success, c.level);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Verbose, std::string("mustShowRateBox = ") +
                                                                (c.counts ? "True" : "False")));
        // A counted moment tracks rating_opportunity and rating_tryShow, any other only the first.
        // The clock stands still in this test, so the launch delay keeps rating_show from adding a
        // third.
        EXPECT_EQ(Events().size(), c.counts ? 2u : 1u);
        EXPECT_EQ(ZestoSavekeep::GetInt(ZestoSavekeep::RatingCounter), c.counts ? 1 : 0);
    }
}

TEST_F(RatingTest, LaterStartsTheCooldownAndRateEndsThePromptsAndOpensTheStore) {
    engine::Clock::Advance(61);
    // A stored time of 0 counts as never shown.
    ZestoSavekeep::SetInt(ZestoSavekeep::RatingPreviousShow, 0);
    // With 4 stored, the next win is the fifth and meets the minimum.
    ZestoSavekeep::SetInt(ZestoSavekeep::RatingCounter, 4);
    Won();
    ASSERT_EQ(Prompts(), 1u);
    rating->OnAndroidPopUpCallBack("2");
    EXPECT_FALSE(ZestoRatingManager::hasBeenRated());

    // One second short of the 86400 counted from the show time. The extra second below completes
    // it exactly, so the limit itself already allows a prompt.
    engine::Clock::Advance(86399);
    Won();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Verbose,
                             "ZestoRatingManager : ConditionsAreMet : Post pone time not reached"));
    EXPECT_EQ(Prompts(), 1u);
    engine::Clock::Advance(1);
    Won();
    // The counter has reached 7 by now. Had showing the first prompt reset it, this win would fall
    // short of five and no second prompt would appear.
    EXPECT_EQ(Prompts(), 2u);

    // Empties the capture, so the list compared near the end covers everything from the "Rate"
    // answer on.
    Events();
    rating->OnAndroidPopUpCallBack("1");
    EXPECT_TRUE(ZestoRatingManager::hasBeenRated());
    // The list holds both answers' effects: one link, so "Later" opened nothing.
    EXPECT_EQ(platform::UrlOpener::Opened(),
              (std::vector<std::string>{
                  "https://store.example.com/store/apps/details?id=com.example.get%20away"}));
    const int counted = ZestoSavekeep::GetInt(ZestoSavekeep::RatingCounter);
    // More than the 86400-second cooldown, so the missing prompt below is due to the rating and
    // not to the wait.
    engine::Clock::Advance(100000);
    Won();
    EXPECT_EQ(Events(), (std::vector<std::string>{"rating_opportunity"}));
    // Once rated, a won level no longer even raises the counter.
    EXPECT_EQ(ZestoSavekeep::GetInt(ZestoSavekeep::RatingCounter), counted);
    EXPECT_EQ(Prompts(), 2u);
}

TEST_F(RatingTest, AnAnswerOutsideTheThreeLogsAnErrorAndChangesNothing) {
    // A number that is no known answer, a word that is no number, and an empty string all have to
    // end in the same error.
    for (const char* answer : {"7", "yes", ""}) {
        SCOPED_TRACE(answer);
        log.Clear();
        rating->OnAndroidPopUpCallBack(answer);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                                 "ZestoRatingManager : OnAndroidPopUpCallBack : Undefined pop up "
                                 "response"));
    }
    // "0" is a known answer that neither marks the game as rated nor opens the store. The two
    // checks below also cover the three answers from the loop.
    rating->OnAndroidPopUpCallBack("0");
    EXPECT_FALSE(ZestoRatingManager::hasBeenRated());
    EXPECT_TRUE(platform::UrlOpener::Opened().empty());
}

TEST_F(RatingTest, TheClockCountsWholeSecondsFrom1980InSixtyFourBits) {
    // The test world's clock starts at 2000-01-01T00:00:00Z: 7305 days after
    // 1980-01-01, less the 8 hours.
    constexpr int64_t kAt2000 = 7305LL * 86400 - 8 * 3600;
    EXPECT_EQ(ZestoRatingManager::GetTime(), kAt2000);
    // A fraction is cut off, not rounded: 0.999 seconds leave the count unchanged.
    engine::Clock::Advance(0.999);
    EXPECT_EQ(ZestoRatingManager::GetTime(), kAt2000);
    // 60 years of 365 days are 1892160000 seconds. Added to the 631123200 at the start they give
    // 2523283200, above the 2147483648 compared with below.
    engine::Clock::Advance(60.0 * 365 * 86400);  // past 2048, beyond 32 bits
    EXPECT_GT(ZestoRatingManager::GetTime(), int64_t{1} << 31);
}

}  // namespace
}  // namespace publisher_sdk
