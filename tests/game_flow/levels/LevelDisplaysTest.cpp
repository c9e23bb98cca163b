// The score manager, the level and score texts and the level-driven
// activators, on small scenes with a Game and the managers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activation/Activator.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/Text.h"
#include "game_flow/game/Game.h"
#include "game_flow/game/Game_CustomRestarter.h"
#include "game_flow/levels/LevelActivators.h"
#include "game_flow/levels/LevelManager.h"
#include "game_flow/levels/LevelTexts.h"
#include "game_flow/levels/ScoreDisplays.h"
#include "game_flow/levels/ScoreManager.h"

namespace GameFramework::SimpleGame {
namespace {

// Drives the score manager, the texts and the activators in a small world and reads back what they
// show. The fixture saves a level, loads a Game with both managers plus the test's own objects,
// and runs one frame. Tests then change the score, the level or the game state and check texts,
// active flags, selected groups and stored keys. Several components read their source as they are
// enabled, so tests switch them off and on to make them read again.
engine::KeyValueStore& Store() {
    return engine::KeyValueStore::Main();
}

class LevelDisplaysTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    Game* game = nullptr;
    LevelManager* levels = nullptr;
    ScoreManager* score = nullptr;

    // A Game and both managers, each on its own object, then `more` in the
    // same load; one frame runs.
    template <class More>
    void Build(int savedLevel, More&& more) {
        // Saved before the load, so that whatever reads the level during the load or the first
        // frame already finds it.
        Store().SetInt("SimpleGame_Level", savedLevel);
        world.Load([&] {
            game = engine::SceneObject::Create("Game")->AddComponent<Game>();
            game->restartMode = EGameRestartMode::ManagedRestart;
            levels = engine::SceneObject::Create("Levels")->AddComponent<LevelManager>();
            score = engine::SceneObject::Create("Score")->AddComponent<ScoreManager>();
            // Runs inside the load callback, so the test's objects go live together with the
            // managers and not after them.
            more();
        });
        // Events raised in this frame come before any listener that a test adds after Build.
        world.Step();
    }
    void Build(int savedLevel = 1) {
        Build(savedLevel, [] {});
    }
    static engine::Text* MakeText(const char* name) {
        return engine::SceneObject::Create(name)->AddComponent<engine::Text>();
    }
};

TEST_F(LevelDisplaysTest, ScoreWritesRaiseTheirEventsInOrder) {
    Build();
    // All three listeners append to one list, so comparing it checks the order between different
    // events.
    std::vector<std::string> events;
    ScoreManager::onScoreChange().Subscribe(score, [&] { events.push_back("score"); });
    ScoreManager::onAddScore().Subscribe(
        score, [&](int added) { events.push_back("add " + std::to_string(added)); });
    ScoreManager::onBestScoreChange().Subscribe(score, [&] { events.push_back("best"); });
    using Strings = std::vector<std::string>;

    // 5 beats the best score so far, which makes the best-score event come first. The add event
    // carries the amount added, not the new total.
    score->AddScore(5);
    EXPECT_EQ(events, (Strings{"best", "score", "add 5"}));
    EXPECT_EQ(score->BestScore(), 5);
    EXPECT_TRUE(score->HighScoreBeaten());

    events.clear();
    // Dropping from 5 to 2 leaves the best score at 5, so neither the best nor the add event
    // fires.
    score->SetScore(2);
    EXPECT_EQ(events, (Strings{"score"})) << "a lower score adds nothing";
    // 1 is below the current 2 and is dropped without an event. The 2 that follows is equal and
    // gets written, which gives the list its second entry.
    score->SetScoreIfBetterThanCurrent(1);
    EXPECT_EQ(score->Score(), 2);
    score->SetScoreIfBetterThanCurrent(2);
    EXPECT_EQ(events, (Strings{"score", "score"})) << "an equal score is written";

    game->LoadGame();
    EXPECT_EQ(score->Score(), 0) << "every load resets the score";
    EXPECT_FALSE(score->HighScoreBeaten());
    EXPECT_EQ(Store().GetInt("BestScore", -1), 5) << "the best score stays";

    // The best score is still 5 after the load, and only a score above it counts as beating it.
    score->SetScore(5);
    EXPECT_FALSE(score->HighScoreBeaten()) << "equal to the best is not beaten";
    // With saving off, even 9 leaves the best score at 5. The two display strings below therefore
    // show different numbers with the same prefix and suffix.
    score->saveBestScore = false;
    score->SetScore(9);
    EXPECT_EQ(score->BestScore(), 5);
    score->scoreDisplayPrefix = "x";
    score->scoreDisplaySuffix = " pts";
    EXPECT_EQ(score->ScoreDisplayString(), "x9 pts");
    EXPECT_EQ(score->BestScoreDisplayString(), "x5 pts");
}

TEST_F(LevelDisplaysTest, ScoreManagerRegistersWhileEnabled) {
    Build();
    engine::LogCapture log;
    // The Ref reads null once its object is destroyed. The duplicate manager causes that, and the
    // frame stepped below lets it take effect before the check.
    engine::Ref<engine::SceneObject> second = engine::SceneObject::Create("Second");
    second->AddComponent<ScoreManager>();
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "A singleton can only be instantiated once!"));
    world.Step();
    EXPECT_EQ(second.Get(), nullptr);

    auto* switcher = engine::SceneObject::Create("Switcher")->AddComponent<EndlessScoreManager>();
    // Disabled first, so that the flag is already set when the next enable decides whether to take
    // over the registration.
    switcher->SetEnabled(false);
    switcher->canSwitchInstanceAtRuntime = true;
    switcher->SetEnabled(true);
    EXPECT_EQ(ScoreManager::Instance(), switcher);
    // The registration does not fall back to the manager from Build, although that one still
    // exists.
    switcher->SetEnabled(false);
    EXPECT_EQ(ScoreManager::Instance(), nullptr) << "disabling clears the registration";
}

TEST_F(LevelDisplaysTest, LevelTextsWriteTheRawIndexWithTwoDigits) {
    EXPECT_EQ(TwoDigitLevelNumber(1), "01");
    EXPECT_EQ(TwoDigitLevelNumber(12), "12");
    // Two digits are a minimum width, so a longer number is not cut.
    EXPECT_EQ(TwoDigitLevelNumber(123), "123");

    LevelIndicator* indicator = nullptr;
    LevelIndicator* firstHidden = nullptr;
    LevelCompletedText* completed = nullptr;
    LevelCompletedText_Glyphmesh* twoLines = nullptr;
    engine::SceneObject* screen = nullptr;
    Build(7, [&] {
        indicator = engine::SceneObject::Create("Indicator")->AddComponent<LevelIndicator>();
        indicator->textComponent = MakeText("IndicatorText");
        firstHidden = engine::SceneObject::Create("Hidden")->AddComponent<LevelIndicator>();
        // Affects level 1 only: with level 7 saved, this indicator shows the same text as the
        // plain one.
        firstHidden->noTextForFirstLevel = true;
        firstHidden->textComponent = MakeText("HiddenText");
        screen = engine::SceneObject::Create("Screen");
        // Inactive while its components are added and filled in, so they have their targets and
        // settings before they are first enabled.
        screen->SetActive(false);
        completed = screen->AddComponent<LevelCompletedText>();
        completed->text = MakeText("CompletedText");
        twoLines = screen->AddComponent<LevelCompletedText_Glyphmesh>();
        twoLines->useEscapedLineReturn = true;
        // Holds a backslash followed by the letter n, not a line break. The flag above turns the
        // pair into a real line break in the written text.
        twoLines->prefix_success = "\\nCompleted!";
        twoLines->text = MakeText("TwoLinesText");
    });
    EXPECT_EQ(indicator->textComponent->text, "Level 07");
    EXPECT_EQ(firstHidden->textComponent->text, "Level 07");

    game->LoadGame();
    game->GameStart();
    // The screen shows as the level ends, before the index advances.
    Game::onGameStateChange().Subscribe(screen,
                                        [&] { screen->SetActive(game->IsLevelCompleted()); });
    game->LevelCompleted(true);
    EXPECT_EQ(completed->text->text, "Level 07 Completed!");
    EXPECT_EQ(twoLines->text->text, "Level 07\nCompleted!");
    EXPECT_EQ(Store().GetInt("SimpleGame_Level", 0), 8);
    EXPECT_EQ(indicator->textComponent->text, "Level 07") << "the indicator follows enables only";

    // Hidden so that the next level end enables the texts afresh. They then read the saved 8, and
    // the false passed below selects the failure wording.
    screen->SetActive(false);
    game->LoadGame();
    game->GameStart();
    game->LevelCompleted(false);
    EXPECT_EQ(completed->text->text, "Level 08 Failed");

    Store().SetInt("SimpleGame_Level", 1);
    // Storing a level does not touch the text; the enable does. At level 1 it writes an empty
    // text, and at level 2 the label is back.
    firstHidden->SetEnabled(false);
    firstHidden->SetEnabled(true);
    EXPECT_EQ(firstHidden->textComponent->text, "");
    Store().SetInt("SimpleGame_Level", 2);
    firstHidden->SetEnabled(false);
    firstHidden->SetEnabled(true);
    EXPECT_EQ(firstHidden->textComponent->text, "Level 02");
}

TEST_F(LevelDisplaysTest, DisplaysDoNothingWithoutTheirManagerOrTarget) {
    LevelIndicator* indicator = nullptr;
    ScoreCounter* counter = nullptr;
    // Loads directly instead of through Build, so the scene has no Game and no managers.
    world.Load([&] {
        indicator = engine::SceneObject::Create("Indicator")->AddComponent<LevelIndicator>();
        indicator->textComponent = MakeText("IndicatorText");
        // A marker text: if the indicator wrote anything without a manager, this would be gone.
        indicator->textComponent->text = "authored";
        counter = engine::SceneObject::Create("Counter")->AddComponent<ScoreCounter>();
        // Has no text assigned, so the load and the frame below show that it copes with a missing
        // target.
        engine::SceneObject::Create("NoTarget")->AddComponent<LevelCompletedText>();
    });
    world.Step();
    EXPECT_EQ(indicator->textComponent->text, "authored");
    counter->UpdateText();  // no manager, no target: nothing to do
}

TEST_F(LevelDisplaysTest, ScoreTextsFollowTheScore) {
    ScoreCounter* counter = nullptr;
    BestScoreCounter* best = nullptr;
    ActivateOnlyWhenHaveABestScore* gate = nullptr;
    engine::SceneObject* badge = nullptr;
    Build(1, [&] {
        counter = engine::SceneObject::Create("Counter")->AddComponent<ScoreCounter>();
        counter->textComponent = MakeText("CounterText");
        // Hides by disabling the text component, which is why the check below looks at enabled()
        // and not at the string.
        counter->hideZeroScore = true;
        best = engine::SceneObject::Create("Best")->AddComponent<BestScoreCounter>();
        best->textComponent = MakeText("BestText");
        badge = engine::SceneObject::Create("Badge");
        gate = engine::SceneObject::Create("Gate")->AddComponent<ActivateOnlyWhenHaveABestScore>();
        gate->activationRoot = badge;
    });
    EXPECT_FALSE(counter->textComponent->enabled()) << "a zero score is hidden";
    EXPECT_EQ(best->textComponent->text, "0");
    EXPECT_FALSE(badge->activeSelf());

    score->AddScore(3);
    EXPECT_TRUE(counter->textComponent->enabled());
    EXPECT_EQ(counter->textComponent->text, "3");
    EXPECT_EQ(best->textComponent->text, "3");
    EXPECT_FALSE(badge->activeSelf()) << "the gate reads on enable only";
    // The best score is 3 by now, so this enable makes the gate switch the badge on.
    gate->SetEnabled(false);
    gate->SetEnabled(true);
    EXPECT_TRUE(badge->activeSelf());

    // The score goes from 3 to 4 while the counter keeps showing 3. Enabling it again reads the
    // score whatever this flag says.
    counter->updateOnScoreChange = false;
    score->AddScore(1);
    EXPECT_EQ(counter->textComponent->text, "3");
    counter->SetEnabled(false);
    counter->SetEnabled(true);
    EXPECT_EQ(counter->textComponent->text, "4");
}

TEST_F(LevelDisplaysTest, ActivatorsFollowTheLevelAndTheLevelingMode) {
    // Makes an object with an Activator and one child per group, so "Levels" with 4 groups gets
    // the children Levels0 to Levels3.
    auto makeActivator = [](const char* name, int groups) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        auto* a = o->AddComponent<UniActivation::Activator>();
        for (int i = 0; i < groups; ++i) {
            engine::SceneObject* content =
                engine::SceneObject::Create(name + std::to_string(i), &o->transform());
            a->activationGroups.push_back({});
            a->activationGroups.back().gameObjects.push_back(content);
        }
        return a;
    };
    LevelActivator* onStartOnly = nullptr;
    LevelActivator* following = nullptr;
    LevelingActivator* leveling = nullptr;
    SetLevelingOnEnable* setter = nullptr;
    Build(2, [&] {
        onStartOnly = engine::SceneObject::Create("Content")->AddComponent<LevelActivator>();
        onStartOnly->activator = makeActivator("Levels", 4);
        following = engine::SceneObject::Create("Following")->AddComponent<LevelActivator>();
        following->activator = makeActivator("Follow", 4);
        // Unlike onStartOnly, this activator also reacts to level changes after the start.
        following->onlySetOnStart = false;
        leveling = engine::SceneObject::Create("Mode")->AddComponent<LevelingActivator>();
        leveling->activator = makeActivator("ModeGroups", 2);
        setter = engine::SceneObject::Create("Setter")->AddComponent<SetLevelingOnEnable>();
        setter->leveling = true;
    });
    // Set after the first frame, so the selection checked next still comes from the plain mapping:
    // level 2, group 1. Initialize has to follow the change, since index lookups use the lists it
    // builds.
    levels->levelIndicesMapping.levelsToSkip = {1};
    levels->levelIndicesMapping.Initialize();
    EXPECT_EQ(onStartOnly->activator->SelectedIndex(), 1) << "group k holds level k + 1";
    EXPECT_EQ(leveling->activator->SelectedIndex(), 0) << "the setter runs first";

    // With level 1 skipped, raw index 2 maps to level 3, which is group 2. The stored index was 2
    // already, so writing an unchanged value still reaches the following activator.
    LevelManager::SetLevelIndex_RawAndContinuous(2);  // plays level 3 now
    EXPECT_EQ(onStartOnly->activator->SelectedIndex(), 1) << "onlySetOnStart";
    EXPECT_EQ(following->activator->SelectedIndex(), 2);
    following->SetEnabled(false);
    // Raw index 3 maps to level 4, so an activator that still followed would move to group 3.
    LevelManager::SetLevelIndex_RawAndContinuous(3);
    EXPECT_EQ(following->activator->SelectedIndex(), 2) << "disabled: not following";

    // The field is written directly, so the test raises the event itself to make the activator
    // read the mode again. Group 0 stands for leveling on, group 1 for off.
    levels->leveling = false;
    LevelManager::onUseLevelingChange().Raise();
    EXPECT_EQ(leveling->activator->SelectedIndex(), 1);
    // Each enable of the setter writes its own value, true, over the false set above.
    setter->SetEnabled(false);
    setter->SetEnabled(true);
    EXPECT_TRUE(levels->leveling) << "set again on enable";
}

}  // namespace
}  // namespace GameFramework::SimpleGame
