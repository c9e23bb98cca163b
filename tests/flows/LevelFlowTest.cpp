// The level number on the real screens: the Play screen and the cover show
// the saved level, a completed level shows "Level NN Completed!" and leaves
// the next level saved, the executable alone never advances it, and the
// screens shrink on screens narrower than 9:16.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneFlowSupport.h"
#include "engine/input/Screen.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game_flow/game/Game.h"
#include "game_flow/levels/LevelTexts.h"
#include "input_ui/widgets/LayoutUtilities.h"

namespace flows {
namespace {

using GameFramework::Game;

// Fixture in which each test saves a level, loads a real scene into its own TestWorld and reads
// the text shown on the screens. Load comes first, because ScreenText and Screens search the
// objects of the loaded scene. A scene that fails to load ends only Load, not the calling test.
class LevelFlow : public ::testing::Test {
protected:
    engine::TestWorld world;

    void Load(const std::string& scene) {
        ASSERT_TRUE(LoadGameScene(scene));
        world.Step(2);
    }
    // The text of the object at `path` below the level's screens.
    static std::string ScreenText(const std::string& path) {
        // Matches on the end of the path, so "Play" finds the text on Canvas/Screens/Play itself
        // but not one on a child below it.
        for (auto* text : engine::FindObjectsOfType<engine::Text>(true)) {
            if (text->sceneObject().Path().ends_with("Canvas/Screens/" + path))
                return text->text;
        }
        // Non-fatal: the test goes on with an empty string, so its own comparison is reported too.
        ADD_FAILURE() << "no text at " << path;
        return "";
    }
    // Finds the screens by their scaling component rather than by path; null when the scene has
    // none.
    static engine::SceneObject* Screens() {
        auto* scaler = engine::FindObjectOfType<UniUI::ScaleToMatchInferiorRatio>(true);
        return scaler ? &scaler->sceneObject() : nullptr;
    }
};

TEST_F(LevelFlow, TheSavedLevelIsShownAndAWinSavesTheNext) {
    TempDir data;
    // The store lives in a folder so that the executable launched at the end can open the same
    // save.
    engine::KeyValueStore::SetMain(engine::KeyValueStore::OpenFolder(data.path()));
    engine::KeyValueStore::Main().SetInt("SimpleGame_Level", 7);
    Load("drive-test");
    EXPECT_EQ(ScreenText("Play"), "Level 07");
    Game::Instance()->LevelCompleted(true);
    world.Step();
    // The message names the level just finished, 7, although the store already holds 8.
    EXPECT_EQ(ScreenText("LevelCompleted/Level"), "Level 07 Completed!");
    EXPECT_EQ(engine::KeyValueStore::Main().GetInt("SimpleGame_Level"), 8);

    Game::Instance()->DoRestart();
    world.Step(2);
    EXPECT_EQ(ScreenText("Play"), "Level 08") << "the reloaded scene plays the next level";
    engine::KeyValueStore::SetMain(nullptr);  // closes the file
    EXPECT_EQ(SavedInt(data.path(), "SimpleGame_Level"), 8);

    // The executable reads it back and, with no level ended, keeps it.
    RunResult r = RunGetaway({"--headless", "--data-dir", data.path().string(), "--scene",
                              "drive-test", "--seconds", "2"});
    // Fatal, since an unchanged 8 after a failed launch would prove nothing.
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(SavedInt(data.path(), "SimpleGame_Level"), 8);
}

TEST_F(LevelFlow, ALostRunShowsTheLevelThatFailed) {
    engine::KeyValueStore::Main().SetInt("SimpleGame_Level", 3);
    Load("drive-test");
    Game::Instance()->GameOver();
    world.Step();
    EXPECT_EQ(ScreenText("GameOver/Level"), "Level 03 Failed");
    EXPECT_EQ(engine::KeyValueStore::Main().GetInt("SimpleGame_Level"), 3);
}

TEST_F(LevelFlow, AFreshRunStartsAtLevelOneAndASavedTextReadsAsOne) {
    TempDir data;
    RunResult r = RunGetaway({"--headless", "--data-dir", data.path().string(), "--scene",
                              "drive-test", "--seconds", "2"});
    ASSERT_EQ(r.status, 0) << r.output;
    // A missing key counts as 1: the run may save 1 or nothing, but any other number fails.
    EXPECT_EQ(SavedInt(data.path(), "SimpleGame_Level").value_or(1), 1);

    // The key holds the text "7" instead of an int, and the cover is expected to fall back to
    // level 1, not show 07.
    engine::KeyValueStore::Main().SetString("SimpleGame_Level", "7");
    Load("main");
    EXPECT_EQ(ScreenText("Cover/Level"), "Level 01");
}

TEST_F(LevelFlow, NarrowScreensShrinkTheScreensAndKeepTheTitleInside) {
    // Set before the load, so the scene starts up at the narrow size.
    engine::Screen::SetSize(540, 1170);
    Load("main");
    engine::SceneObject* screens = Screens();
    ASSERT_NE(screens, nullptr);
    // The screen's ratio over 9:16: 540/1170 is about 0.4615, and divided by 0.5625 gives about
    // 0.8205. Both axes shrink alike.
    EXPECT_NEAR(screens->transform().localScale().x, 540.0f / 1170.0f * 16.0f / 9.0f, 1e-4f);
    EXPECT_NEAR(screens->transform().localScale().y, 0.8205f, 1e-3f);
    engine::RectTransform* title = nullptr;
    for (auto* text : engine::FindObjectsOfType<engine::Text>())
        if (text->sceneObject().Path().ends_with("Screens/Cover/Title"))
            title = text->rectTransform();
    ASSERT_NE(title, nullptr);
    for (engine::Vector3 corner : title->GetWorldCorners()) {
        EXPECT_GE(corner.x, 0.0f);
        EXPECT_LE(corner.x, 540.0f);
        EXPECT_GE(corner.y, 0.0f);
        EXPECT_LE(corner.y, 1170.0f);
    }

    // No size is set after this, so the scale of 1 below relies on the new run dropping 540 by
    // 1170.
    engine::TestWorld::NewApplicationRun();
    Load("main");
    // Looked up again, because `screens` points into the scene of the previous run.
    EXPECT_FLOAT_EQ(Screens()->transform().localScale().x, 1.0f) << "9:16 is left alone";
}

}  // namespace
}  // namespace flows
