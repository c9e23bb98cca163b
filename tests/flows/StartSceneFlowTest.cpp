// The real start scene played with recorded input: a tap on the cover screen
// starts the run, by finger or by mouse, once, after the consent is answered.
#include <gtest/gtest.h>

#include "SceneFlowSupport.h"
#include "engine/input/RecordedInput.h"
#include "engine/scene/TestWorld.h"
#include "engine/time/Time.h"
#include "game_flow/game/Game.h"
#include "game_flow/screens/GameScreenButton.h"

namespace flows {
namespace {

using GameFramework::EGameState;
using GameFramework::Game;

// Plays recorded touch and mouse lines into the real main scene and checks which state the game is
// in at chosen seconds. A test loads the scene first, hands its lines to Play, then asks StateAt,
// which steps the run up to the given time before reading the state, so times are asked in rising
// order.
class StartSceneFlow : public SceneFlow {
protected:
    void Load(const std::string& scene) { ASSERT_TRUE(LoadGameScene(scene)); }
    EGameState StateAt(double seconds) {
        StepTo(seconds);
        return Game::Instance()->State();
    }
};

TEST_F(StartSceneFlow, ATapOnTheCoverStartsTheRunOnce) {
    struct Case {
        const char* name;
        std::string lines;
    };
    const Case cases[] = {
        {"finger", kAcceptConsent + "1.0 touch 1 began 0.5 0.5\n1.1 touch 1 ended 0.5 0.5\n"
                                    "2.0 touch 1 began 0.5 0.5\n2.1 touch 1 ended 0.5 0.5\n"},
        {"mouse", kAcceptConsent + "1.0 mouse left down 0.5 0.5\n1.1 mouse left up 0.5 0.5\n"
                                   "2.0 mouse left down 0.5 0.5\n2.1 mouse left up 0.5 0.5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TestWorld::NewApplicationRun();
        Load("main");
        Play(c.lines);
        EXPECT_EQ(StateAt(0.9), EGameState::Cover);
        // Between the press at 1.0 and the release at 1.1, so the press alone has started the run.
        EXPECT_EQ(StateAt(1.05), EGameState::Play);
        EXPECT_EQ(StateAt(2.5), EGameState::Play);
        // The second tap, from 2.0 to 2.1, is over by 2.5 and must not have started another game.
        EXPECT_EQ(Game::GameCount(), 1);
    }
}

TEST_F(StartSceneFlow, WithClickToStartTheRunStartsOnTheRelease) {
    Load("main");
    ASSERT_NE(game_flow::GameScreenButton::Instance(), nullptr);
    // Set once the scene is loaded, since the button comes with it, and before any input plays.
    game_flow::GameScreenButton::Instance()->clickToStart = true;
    Play(kAcceptConsent + "1.0 touch 1 began 0.5 0.5\n1.1 touch 1 ended 0.5 0.5\n");
    EXPECT_EQ(StateAt(1.05), EGameState::Cover);
    EXPECT_EQ(StateAt(1.2), EGameState::Play);
}

}  // namespace
}  // namespace flows
