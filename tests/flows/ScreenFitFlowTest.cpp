// Every text a player sees fits its box, measured with the game's real font,
// at 540x960 and at 1080x1920: on the cover, the Play screen, the game-over
// screen and the level-completed screen with its reward panel (each looked
// at over a few seconds, so texts that come later are seen too), at a
// three-digit level and a large wallet. A text fits when its laid-out block
// is no wider and no taller than its rectangle and no word is wider than the
// rectangle (a word broken across lines reads as two); the screens' boxes
// also stay on the screen.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "SceneFlowSupport.h"
#include "engine/input/Screen.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "game_flow/game/Game.h"

namespace flows {
namespace {

using GameFramework::Game;

struct ScreenSize {
    int width, height;
};

class ScreenFit : public ::testing::TestWithParam<ScreenSize> {
protected:
    engine::TestWorld world;
    std::set<std::string> seen;  // the texts checked, by path and content

    void Load(const std::string& scene) {
        engine::Screen::SetSize(GetParam().width, GetParam().height);
        engine::KeyValueStore::Main().SetInt("SimpleGame_Level", 123);
        engine::KeyValueStore::Main().SetInt("MoneyManager_Money_Gem", 999999);
        engine::KeyValueStore::Main().SetInt("MoneyManager_Money_Initialized_Gem", 1);
        ASSERT_TRUE(LoadGameScene(scene));
    }

    // Checks every drawn text each frame for `seconds`.
    void CheckFor(double seconds, const std::string& when) {
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i <= frames; ++i) {
            CheckDrawnTexts(when);
            world.Step();
        }
    }

    void CheckDrawnTexts(const std::string& when) {
        const float screenW = static_cast<float>(GetParam().width);
        const float screenH = static_cast<float>(GetParam().height);
        for (engine::Text* text : engine::FindObjectsOfType<engine::Text>()) {
            if (!text->isActiveAndEnabled() || text->text.empty())
                continue;
            const std::string path = text->sceneObject().Path();
            if (!seen.insert(path + "|" + text->text).second)
                continue;
            SCOPED_TRACE(when + ": " + path + " \"" + text->text + "\"");
            const engine::Rect box = text->rectTransform()->rect();
            const engine::TextLayoutResult& layout = text->layout();
            EXPECT_LE(layout.width, box.width + 0.5f);
            EXPECT_LE(layout.height, box.height + 0.5f);
            const auto settings = text->GetGenerationSettings(box.size());
            for (const engine::TextSpan& span :
                 engine::ParseRichText(text->text, settings.richText)) {
                std::istringstream words(span.text);
                std::string word;
                const float size = span.size.value_or(static_cast<float>(layout.fontSizeUsed));
                while (words >> word) {
                    EXPECT_LE(engine::TextMeasurer::Current().Width(word, size, span.bold),
                              box.width + 0.5f)
                        << "\"" << word << "\" is broken across lines";
                }
            }
            // The goal marker's distance follows the car, wherever it is.
            if (path.find("Canvas/Screens/") == std::string::npos)
                continue;
            for (engine::Vector3 corner : text->rectTransform()->GetWorldCorners()) {
                EXPECT_GE(corner.x, -1.0f);
                EXPECT_LE(corner.x, screenW + 1.0f);
                EXPECT_GE(corner.y, -1.0f);
                EXPECT_LE(corner.y, screenH + 1.0f);
            }
        }
    }
};

TEST_P(ScreenFit, TheCoverAndThePlayScreenFit) {
    Load("main");
    CheckFor(1.0, "cover");
    Game::Instance()->GameStart();
    CheckFor(3.0, "play");
    EXPECT_TRUE(seen.contains("Level/Canvas/Screens/Play|Level 123")) << "the level text seen";
}

TEST_P(ScreenFit, TheEndScreensFit) {
    Load("drive-test");
    world.Step(2);
    Game::Instance()->GameOver();
    CheckFor(3.0, "game over");
    engine::TestWorld::NewApplicationRun();
    Load("drive-test");
    world.Step(2);
    Game::Instance()->LevelCompleted(true);
    CheckFor(4.0, "level completed");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenFit,
                         ::testing::Values(ScreenSize{540, 960}, ScreenSize{1080, 1920}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace flows
