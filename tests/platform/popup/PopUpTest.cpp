// The pop-up stand-in: answers by button, backdrop and Escape, delivered a
// frame later to the named object; one dialog at a time; wait conditions.
#include "platform/popup/PopUp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/TypeRegistry.h"
#include "platform/ads/MediationSdk.h"

namespace platform_test {

// Notes every answer it is sent.
class AnswerProbe : public engine::Behaviour {
public:
    // Kept in order of arrival, so a test can check sequence as well as content.
    std::vector<std::string> answers;
    void OnAnswer(std::string answer) { answers.push_back(std::move(answer)); }
    template <class M>
    static void Methods(M& m) {
        // The text here must match the method name that Show passes, because the answer is
        // delivered by name.
        m("OnAnswer", &AnswerProbe::OnAnswer);
    }
};

}  // namespace platform_test

ENGINE_REGISTER_COMPONENT(platform_test::AnswerProbe, engine::Behaviour);

namespace platform {
namespace {

class PopUpTest : public ::testing::Test {
public:
    engine::TestWorld world;
    // Null until SetUp creates the probe; the scene object holds the component, so the fixture
    // does not delete it.
    platform_test::AnswerProbe* probe = nullptr;

    // Input is static and outlives the fixture, so touches and keys left by another test are
    // dropped first. The object's name is the default target in Show.
    void SetUp() override {
        engine::Input::ResetForNewRun();
        probe = engine::SceneObject::Create("Target")->AddComponent<platform_test::AnswerProbe>();
    }
    void TearDown() override { engine::Input::ResetForNewRun(); }

    void Show(const std::string& title = "Rate us?", const std::string& target = "Target") {
        PopUp::ShowDialogPopup(title, "Do you like the game?", "Yes", "No", target, "OnAnswer");
    }
    // Turns a rectangle in screen fractions into its centre in pixels: x 0.5 and width 0.2 on a
    // 500-pixel screen give (0.5 + 0.1) * 500 = 300.
    static engine::Vector2 Centre(engine::Rect fractions) {
        return {(fractions.x + fractions.width / 2) * engine::Screen::width(),
                (fractions.y + fractions.height / 2) * engine::Screen::height()};
    }
    // Press and release go into separate frames, so two frames have run when this returns and the
    // second is the one that saw the release.
    void Tap(engine::Vector2 at) {
        engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Down, 0, 1, at});
        world.Step();
        engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Up, 0, 1, at});
        world.Step();
    }
    // Presses and releases a key: the press is seen in the first frame.
    void Key(const char* name) {
        engine::Input::Push(engine::KeyEvent{name, true});
        world.Step();
        // The release stays queued until the caller's next step, so only the press frame has run
        // on return.
        engine::Input::Push(engine::KeyEvent{name, false});
    }
};

TEST_F(PopUpTest, EachWayOfClosingAnswersItsCodeInTheNextFrame) {
    struct Case {
        const char* name;
        std::function<void(PopUpTest&)> close;
        const char* answer;
    };
    const Case cases[] = {
        {"yes", [](PopUpTest& t) { t.Tap(Centre(PopUp::kYesButton)); }, "1"},
        {"no", [](PopUpTest& t) { t.Tap(Centre(PopUp::kNoButton)); }, "2"},
        {"backdrop",
         [](PopUpTest& t) {
             t.Tap({10, 10});
         },
         "0"},
        {"escape", [](PopUpTest& t) { t.Key("escape"); }, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe->answers.clear();
        Show();
        // The dialog gets a frame to come up before it is closed.
        world.Step();
        EXPECT_TRUE(PopUp::IsShowing());
        c.close(*this);
        // Closed at once; the answer arrives in the frame after the close.
        EXPECT_FALSE(PopUp::IsShowing());
        // The close and its answer are kept a frame apart; an answer here would mean the target
        // was called during the close itself.
        EXPECT_TRUE(probe->answers.empty());
        world.Step();
        EXPECT_EQ(probe->answers, (std::vector<std::string>{c.answer}));
        // Further frames must not deliver the same answer again.
        world.Step(2);
        EXPECT_EQ(probe->answers.size(), 1u);
    }
}

TEST_F(PopUpTest, ATapOnThePanelDoesNotDismiss) {
    Show();
    // A point inside the panel but off both buttons, unlike the backdrop case's corner tap.
    Tap({0.5f * engine::Screen::width(), 0.6f * engine::Screen::height()});
    EXPECT_TRUE(PopUp::IsShowing());
    EXPECT_TRUE(probe->answers.empty());
}

TEST_F(PopUpTest, ADialogWaitsForAFullScreenAdAndASecondDialogForTheFirst) {
    MediationSdk& ads = MediationSdk::Instance();
    // With no load delay, one frame is enough to make the ad ready.
    ads.settings.loadDelay = 0;
    ads.LoadInterstitial("i");
    world.Step();
    ASSERT_TRUE(ads.IsInterstitialReady("i"));
    ads.ShowInterstitial("i");
    world.Step();
    ASSERT_TRUE(ads.IsFullScreenAdShowing());
    Show("first");
    world.Step();
    EXPECT_FALSE(PopUp::IsShowing());  // held back by the placeholder
    Tap(Centre(MediationSdk::kClosePlace));
    ASSERT_FALSE(ads.IsFullScreenAdShowing());
    world.Step();
    EXPECT_TRUE(PopUp::IsShowing());
    EXPECT_TRUE(probe->answers.empty());  // the tap on the ad was not the dialog's
    // Requested while the first is still open, so it has to wait its turn.
    Show("second");
    Key("escape");
    EXPECT_TRUE(PopUp::IsShowing());  // the second one, at once
    // Delivers the first dialog's "0" while the second is already on screen.
    world.Step();
    Tap(Centre(PopUp::kYesButton));
    world.Step();
    // Escape closed the first and Yes the second, so the answers arrive in the order of the
    // requests.
    EXPECT_EQ(probe->answers, (std::vector<std::string>{"0", "1"}));
    // Requests counts dialogs that have been closed as well.
    ASSERT_EQ(PopUp::Requests().size(), 2u);
    EXPECT_EQ(PopUp::Requests()[1].title, "second");
}

TEST_F(PopUpTest, AnAnswerForNoObjectWarns) {
    Show("t", "Nobody");
    world.Step();
    // Capture starts after the dialog is up, so the warning can come only from closing it or
    // delivering its answer.
    engine::LogCapture log;
    Key("escape");
    world.Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "PopUp : no object named Nobody"));
}

}  // namespace
}  // namespace platform
