// Every text a player sees fits its box, measured with the game's real font,
// at 540x960 and at 1080x1920: on the cover, the Play screen, the game-over
// screen and the level-completed screen with its reward panel (each looked
// at over a few seconds, so texts that come later are seen too), at a
// three-digit level and a large wallet. A text fits when its laid-out block
// is no wider and no taller than its rectangle and no word is wider than the
// rectangle (a word broken across lines reads as two); the screens' boxes
// also stay on the screen, and no two buttons under one parent overlap. The
// privacy settings pop-up's two pages are checked the same way. In the start
// scene, with consent given, no button of an end screen lies under the
// advertisement banner's strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SceneFlowSupport.h"
#include "engine/input/Screen.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "game_flow/game/Game.h"
#include "game_flow/privacy/PrivacyManager.h"
#include "publisher_sdk/ads/BannerInsert.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

namespace flows {
namespace {

using GameFramework::Game;

engine::Rect WorldRect(const engine::RectTransform& rect) {
    const auto corners = rect.GetWorldCorners();
    float xMin = corners[0].x, xMax = corners[0].x, yMin = corners[0].y, yMax = corners[0].y;
    for (engine::Vector3 c : corners) {
        xMin = std::min(xMin, c.x);
        xMax = std::max(xMax, c.x);
        yMin = std::min(yMin, c.y);
        yMax = std::max(yMax, c.y);
    }
    return engine::Rect::MinMaxRect(xMin, yMin, xMax, yMax);
}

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

    // Stores the answer of a player who accepted everything, so the start
    // scene shows no consent pop-up.
    static void GiveConsent() {
        using publisher_sdk::ZestoSavekeep;
        for (std::string_view key : {ZestoSavekeep::AdsEnabled, ZestoSavekeep::AnalyticsEnabled,
                                     ZestoSavekeep::AgeEnabled, ZestoSavekeep::HasBeenWelcomed})
            ZestoSavekeep::SetBool(key, true);
    }

    // Checks every drawn text each frame for `seconds`.
    void CheckFor(double seconds, const std::string& when) {
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i <= frames; ++i) {
            CheckDrawnTexts(when);
            CheckButtonsApart(when);
            world.Step();
        }
    }

    // Two buttons side by side under one parent never overlap: a tap on one
    // would land on the other.
    void CheckButtonsApart(const std::string& when) {
        std::vector<engine::Selectable*> buttons;
        for (engine::Selectable* b : engine::FindObjectsOfType<engine::Selectable>())
            if (b->isActiveAndEnabled() && b->sceneObject().GetComponent<engine::RectTransform>())
                buttons.push_back(b);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                engine::SceneObject& a = buttons[i]->sceneObject();
                engine::SceneObject& b = buttons[j]->sceneObject();
                if (a.transform().parent() != b.transform().parent())
                    continue;
                const engine::Rect ra = WorldRect(*a.GetComponent<engine::RectTransform>());
                const engine::Rect rb = WorldRect(*b.GetComponent<engine::RectTransform>());
                const bool overlap = ra.xMin() < rb.xMax() - 0.5f && rb.xMin() < ra.xMax() - 0.5f &&
                                     ra.yMin() < rb.yMax() - 0.5f && rb.yMin() < ra.yMax() - 0.5f;
                EXPECT_FALSE(overlap) << when << ": " << a.Path() << " overlaps " << b.Path();
            }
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

// The banner's strip (and the backdrop behind it) covers the bottom of the
// screen while it shows: every button on the end screens must sit above it.
// Collects the buttons found under it, with the screen they were seen on.
void FindButtonsUnderTheBanner(const std::string& when, std::set<std::string>& under,
                               bool& bannerSeen) {
    auto* insert = publisher_sdk::BannerInsert::Instance();
    if (!insert || !insert->UiInsert || !insert->UiInsert->sceneObject().activeInHierarchy())
        return;
    bannerSeen = true;
    const float bannerTop = WorldRect(*insert->UiInsert).yMax();
    for (engine::Selectable* button : engine::FindObjectsOfType<engine::Selectable>()) {
        const std::string path = button->sceneObject().Path();
        if (!button->isActiveAndEnabled() || path.find("Canvas/Screens/") == std::string::npos)
            continue;
        const auto* rect = button->sceneObject().GetComponent<engine::RectTransform>();
        const float bottom = rect ? WorldRect(*rect).yMin() : bannerTop;
        if (bottom < bannerTop - 0.5f)
            under.insert(when + ": " + path + " (bottom " + std::to_string(bottom) +
                         ", banner top " + std::to_string(bannerTop) + ")");
    }
}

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

TEST_P(ScreenFit, TheEndScreensKeepTheirButtonsAboveTheBanner) {
    // A run of the start scene after the player accepted everything.
    auto startARun = [&] {
        GiveConsent();
        Load("main");
        world.Step(2);
        Game::Instance()->GameStart();
        world.Step(2);
    };
    bool bannerSeen = false;
    std::set<std::string> under;
    auto checkFor = [&](double seconds, const std::string& when) {
        for (int i = 0; i <= static_cast<int>(seconds * 60); ++i) {
            FindButtonsUnderTheBanner(when, under, bannerSeen);
            world.Step();
        }
    };
    startARun();
    Game::Instance()->GameOver();
    checkFor(3.0, "game over");
    engine::TestWorld::NewApplicationRun();
    startARun();
    Game::Instance()->LevelCompleted(true);
    checkFor(4.0, "level completed");
    EXPECT_TRUE(bannerSeen) << "the banner showed";
    for (const std::string& button : under)
        ADD_FAILURE() << button << " is under the banner";
}

TEST_P(ScreenFit, ThePrivacySettingsFit) {
    GiveConsent();
    Load("main");
    world.Step(2);
    ASSERT_NE(UniPrivacy::PrivacyManager::Instance(), nullptr);
    UniPrivacy::PrivacyManager::Instance()->ShowPrivacySettings();
    CheckFor(1.0, "privacy settings");
    engine::SceneObject* manage = engine::FindObjectByName("ManageData");
    ASSERT_NE(manage, nullptr);
    manage->GetComponent<engine::Button>()->onClick.Raise();
    CheckFor(1.0, "my data");
    EXPECT_TRUE(seen.contains(manage->Path() + "/Label|Manage my data"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenFit,
                         ::testing::Values(ScreenSize{540, 960}, ScreenSize{1080, 1920}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace flows
