// The animator over small controllers written as authored files: transitions
// and their conditions, exit times, blending, events (wrap, exact ends,
// reverse), time modes, disabling, behaviours, bindings, unknown names and an
// animator removed by its own event.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/animation/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace engine::testing {
namespace {

// Runs controllers and clips written as JSON to a temporary resource directory, and checks the
// values they give a probe and the order of the calls they make. The fixture writes the clips,
// Make loads a controller and puts a probe and an animator on a new object, and a test then moves
// time with Evaluate or world.Step. Events and behaviours append to this one process-wide journal,
// which the fixture clears and TakeJournal empties between checks. An evaluation tests transitions
// before it advances, so a step that reaches an exit time needs another evaluation before the
// state changes.
std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

// What clips drive and events call.
class AnimProbe : public Behaviour {
public:
    float value = 0.0f;
    int count = 0;
    bool flag = false;
    Color color;
    // Left out of Fields because the test sets it directly and no clip drives it.
    bool destroyOnHit = false;

    // The names given here are the ones a clip's "field" key binds to. A dotted name such as
    // "color.a" reaches one component of a field.
    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("value", value);
        v("count", count);
        v("flag", flag);
        v("color", color);
    }
    // A clip event finds its function by these names. Its argument comes from the key that fits
    // the parameter, "string" for Mark and "int" for Number.
    template <class M>
    static void Methods(M& m) {
        m("Hit", &AnimProbe::Hit);
        m("Mark", &AnimProbe::Mark);
        m("Number", &AnimProbe::Number);
    }

    void Hit() {
        Journal().push_back("Hit");
        // This has to be the last step, since it destroys the object that owns this probe. The
        // journal line is written first so that the call still leaves a trace.
        if (destroyOnHit)
            DestroyImmediate(&sceneObject());
    }
    void Mark(std::string tag) { Journal().push_back(tag); }
    // The prefix tells a numeric event from a Mark in the journal: Number(3) is recorded as "n3".
    void Number(int n) { Journal().push_back("n" + std::to_string(n)); }
};

class RecordingBehaviour : public StateMachineBehaviour {
public:
    // Filled from the "fields" of the behaviour in the controller file. Enter lines alone carry
    // it, so "enter A!" proves that the authored value arrived.
    std::string tag;
    template <class V>
    void Fields(V& v) {
        StateMachineBehaviour::Fields(v);
        v("tag", tag);
    }
    void OnStateEnter(Animator&, const AnimatorStateInfo& s) override {
        Journal().push_back("enter " + std::string(s.name) + tag);
    }
    void OnStateUpdate(Animator&, const AnimatorStateInfo& s) override {
        Journal().push_back("update " + std::string(s.name));
    }
    void OnStateExit(Animator&, const AnimatorStateInfo& s) override {
        Journal().push_back("exit " + std::string(s.name));
    }
};

// Updates its animator at once and then disables it when its state is
// entered, as a "deactivate animator" behaviour does.
class DisableOnEnter : public StateMachineBehaviour {
public:
    void OnStateEnter(Animator& a, const AnimatorStateInfo&) override {
        Journal().push_back("enter");
        // The state is already being entered here, so this nested call must not enter it again, or
        // the two would call each other without end. A single "enter" in the journal shows that it
        // doesn't.
        a.Evaluate(0);
        a.SetEnabled(false);
    }
};

}  // namespace
}  // namespace engine::testing

// The files name these types without their namespace, as in "type": "AnimProbe". A new probe or
// behaviour that a clip or controller refers to by name has to be registered here too.
ENGINE_REGISTER_COMPONENT(engine::testing::AnimProbe, engine::Behaviour);
ENGINE_REGISTER_ASSET(engine::testing::RecordingBehaviour, engine::StateMachineBehaviour);
ENGINE_REGISTER_ASSET(engine::testing::DisableOnEnter, engine::StateMachineBehaviour);

namespace engine::testing {
namespace {

// Clips used across the tests (all under anim/):
//   zero:  value 0 held, 1 s            ten:  value 10 held, 1 s
//   ramp:  value 0 -> 1 over 1 s, clamped, events Mark("start") at 0 and
//          Mark("end") at 1
//   loop:  1 s looping, events "a" at 0, "b" at 0.5, "c" at 1
//   rev:   1 s, events "x" at 0.25, Number(3) at 0.5, "y" at 0.75
const char* const kClips[][2] = {
    {"anim/zero.anim.json",
     R"({"length": 1, "curves": [{"type": "AnimProbe", "field": "value", "curve": [[0, 0]]}]})"},
    {"anim/ten.anim.json",
     R"({"length": 1, "curves": [{"type": "AnimProbe", "field": "value", "curve": [[0, 10]]}]})"},
    {"anim/ramp.anim.json", R"({"length": 1,
       "curves": [{"type": "AnimProbe", "field": "value", "curve": [[0, 0, 1, 1], [1, 1, 1, 1]]}],
       "events": [{"time": 1, "function": "Mark", "string": "end"},
                  {"time": 0, "function": "Mark", "string": "start"}]})"},
    {"anim/loop.anim.json", R"({"length": 1, "loop": true,
       "events": [{"time": 0, "function": "Mark", "string": "a"},
                  {"time": 0.5, "function": "Mark", "string": "b"},
                  {"time": 1, "function": "Mark", "string": "c"}]})"},
    {"anim/rev.anim.json", R"({"length": 1,
       "events": [{"time": 0.25, "function": "Mark", "string": "x"},
                  {"time": 0.5, "function": "Number", "int": 3},
                  {"time": 0.75, "function": "Mark", "string": "y"}]})"},
};

class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() {
        static int counter = 0;
        // The process id keeps test processes running side by side apart, and the counter does the
        // same for the tests within one process.
        dir_ = std::filesystem::temp_directory_path() /
               ("getaway-anim-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(dir_ / "resources");
        // Names such as c1.animator.json come back in each test with different content, so nothing
        // loaded by an earlier test may be reused. The reset therefore comes before the new
        // directory is set.
        Resources::Reset();
        Resources::SetGameDirectory(dir_);
        for (auto& [path, text] : kClips)
            Write(path, text);
        Journal().clear();
    }
    ~AnimatorTest() override {
        // The body of a destructor runs before the members are destroyed, so world still exists at
        // this point.
        TestWorld::NewApplicationRun();
        Resources::Reset();
        Resources::SetGameDirectory({});
        std::error_code ec;
        // The error_code overload reports a failed removal through ec. The throwing one could end
        // the whole test process from inside a destructor.
        std::filesystem::remove_all(dir_, ec);
    }

    void Write(const std::string& rel, const std::string& text) {
        std::filesystem::path file = dir_ / "resources" / rel;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a following Load reads it.
        std::ofstream(file) << text;
    }

    AnimatorController* Controller(const std::string& json) {
        // A new number for each call gives each controller its own path, so two calls in one test
        // can't receive the same asset.
        std::string rel = "c" + std::to_string(++controllers_) + ".animator.json";
        Write(rel, json);
        return Resources::Load<AnimatorController>(rel);
    }

    // An object with a probe and an animator playing `json`.
    Animator* Make(const std::string& json, SceneObject** objectOut = nullptr) {
        AnimatorController* c = Controller(json);
        // A fatal ASSERT can't be used in a function that returns a value, so a controller that
        // fails to load marks the test as failed and the code goes on.
        EXPECT_NE(c, nullptr);
        SceneObject* o = SceneObject::Create("Anim");
        // Each call overwrites probe. A test with two animators has to save the first probe before
        // it calls Make again.
        probe = o->AddComponent<AnimProbe>();
        Animator* a = o->AddComponent<Animator>();
        a->controller = c;
        if (objectOut)
            *objectOut = o;
        return a;
    }

    // Hands over the collected lines and leaves the journal empty, so each check sees just what
    // happened since the one before.
    static std::vector<std::string> TakeJournal() { return std::exchange(Journal(), {}); }

    TestWorld world;
    AnimProbe* probe = nullptr;

private:
    std::filesystem::path dir_;
    int controllers_ = 0;
};

using Lines = std::vector<std::string>;

// Two states A (zero) and B (ten) with one transition A -> B under `conditions`
// and the parameters of every type.
std::string TwoStates(const std::string& transition) {
    return R"({"parameters": [{"name": "go", "type": "trigger"}, {"name": "on", "type": "bool"},
                              {"name": "f", "type": "float", "default": 0.5},
                              {"name": "i", "type": "int", "default": 2}],
               "states": [{"name": "A", "clip": "anim/zero"}, {"name": "B", "clip": "anim/ten"}],
               "transitions": [)" +
           transition + "]}";
}

TEST_F(AnimatorTest, ConditionsOfEveryParameterTypeDecideTheTransition) {
    struct Case {
        const char* condition;
        std::function<void(Animator&)> set;
        bool moves;
    };
    // The defaults f = 0.5 and i = 2 equal the limits in the conditions, which shows that the
    // comparisons are strict: "greater": 0.5 fails at 0.5 and passes at 0.6.
    const Case cases[] = {
        {R"({"parameter": "go"})", [](Animator&) {}, false},
        {R"({"parameter": "go"})", [](Animator& a) { a.SetTrigger("go"); }, true},
        {R"({"parameter": "on"})", [](Animator& a) { a.SetBool("on", true); }, true},
        {R"({"parameter": "on", "equals": false})", [](Animator&) {}, true},
        {R"({"parameter": "on", "equals": false})", [](Animator& a) { a.SetBool("on", true); },
         false},
        {R"({"parameter": "f", "greater": 0.5})", [](Animator&) {}, false},
        {R"({"parameter": "f", "greater": 0.5})", [](Animator& a) { a.SetFloat("f", 0.6f); }, true},
        {R"({"parameter": "f", "less": 0.5})", [](Animator& a) { a.SetFloat("f", 0.4f); }, true},
        {R"({"parameter": "i", "greater": 2})", [](Animator& a) { a.SetInteger("i", 3); }, true},
        {R"({"parameter": "i", "less": 2})", [](Animator&) {}, false},
        {R"({"parameter": "i", "less": 2})", [](Animator& a) { a.SetInteger("i", 1); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        Animator* a = Make(TwoStates(std::string(R"({"from": "A", "to": "B", "conditions": [)") +
                                     c.condition + "]}"));
        c.set(*a);
        // One evaluation with no time enters A, tests the transition and, as it has no duration,
        // already applies the pose of B: the probe reads 10 if the state moved and 0 if not.
        a->Evaluate(0);
        EXPECT_EQ(a->currentStateName(), std::string_view(c.moves ? "B" : "A"));
        EXPECT_FLOAT_EQ(probe->value, c.moves ? 10.0f : 0.0f);
        DestroyImmediate(&a->sceneObject());
    }
}

TEST_F(AnimatorTest, TriggersAreConsumedOnlyByTheTransitionThatFires) {
    // Without a "defaultState" key, playback starts in the first state listed.
    Animator* a = Make(R"({"parameters": [{"name": "go", "type": "trigger"}],
        "states": [{"name": "A", "clip": "anim/zero"}, {"name": "B", "clip": "anim/ten"},
                   {"name": "C", "clip": "anim/zero"}],
        "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "go"}]},
                        {"from": "B", "to": "C", "exitTime": 1},
                        {"from": "C", "to": "A", "conditions": [{"parameter": "go"}]}]})");
    a->SetTrigger("go");
    EXPECT_TRUE(a->GetBool("go"));
    a->Evaluate(0);
    EXPECT_EQ(a->currentStateName(), "B");
    EXPECT_FALSE(a->GetBool("go")) << "consumed by A -> B";

    // Set while no transition of B tests it: it waits, and is consumed by C -> A.
    a->SetTrigger("go");
    a->Evaluate(1.0);  // B reaches its exit time
    // B -> C fires here, and go is already set for C -> A. The state is still C afterwards, so the
    // second transition waits for the next evaluation.
    a->Evaluate(0);
    EXPECT_EQ(a->currentStateName(), "C");
    EXPECT_TRUE(a->GetBool("go"));
    a->Evaluate(0);
    EXPECT_EQ(a->currentStateName(), "A");
    EXPECT_FALSE(a->GetBool("go"));

    // A trigger that is reset before an evaluation leaves no trace: A -> B would otherwise fire at
    // once.
    a->SetTrigger("go");
    a->ResetTrigger("go");
    a->Evaluate(0);
    EXPECT_EQ(a->currentStateName(), "A");
}

TEST_F(AnimatorTest, ExitTimesAndAnyStateTransitions) {
    // The clip of Once lasts 1 s, so its exit time of 0.75 is reached after 0.75 s, here in steps
    // of 0.5 and 0.25.
    Animator* a = Make(R"({"parameters": [{"name": "stop", "type": "trigger"}],
        "states": [{"name": "Once", "clip": "anim/zero"},
                   {"name": "Loop", "clip": "anim/loop"}, {"name": "Stopped"}],
        "transitions": [{"from": "Once", "to": "Loop", "exitTime": 0.75},
                        {"from": "Loop", "to": "Once", "exitTime": 0.5,
                         "conditions": [{"parameter": "stop"}]},
                        {"from": "*", "to": "Stopped", "conditions": [{"parameter": "stop"}]}]})");
    a->Evaluate(0.5);
    a->Evaluate(0);
    EXPECT_EQ(a->currentStateName(), "Once");
    a->Evaluate(0.25);  // reaches 0.75; tested at the next evaluation
    EXPECT_EQ(a->currentStateName(), "Once");
    a->Evaluate(0);
    EXPECT_EQ(a->currentStateName(), "Loop");

    // The any-state transition comes first and goes anywhere but to itself.
    a->SetTrigger("stop");
    // Loop was entered a moment ago and stands at 0, so its own exit at 0.5 isn't open yet. The
    // any-state transition has no exit time and needs just the trigger.
    a->Evaluate(0);
    EXPECT_EQ(a->currentStateName(), "Stopped");
    a->SetTrigger("stop");
    a->Evaluate(0);
    EXPECT_EQ(a->currentStateName(), "Stopped");
    EXPECT_TRUE(a->GetBool("stop")) << "not consumed: nothing fired";
}

// In a looping state an exit time is a point to cross, not a threshold to be past. It comes round
// at 0.5, 1.5 and so on, and a condition that turns true between two of them has to wait for the
// next.
TEST_F(AnimatorTest, LoopingExitTimeHoldsOncePerLoop) {
    Animator* a = Make(R"({"parameters": [{"name": "on", "type": "bool"}],
        "states": [{"name": "Loop", "clip": "anim/loop"}, {"name": "Next"}],
        "transitions": [{"from": "Loop", "to": "Next", "exitTime": 0.5,
                         "conditions": [{"parameter": "on"}]}]})");
    a->Evaluate(0.6);
    a->Evaluate(0);  // passed 0.5 without the bool
    a->SetBool("on", true);
    a->Evaluate(0.3);  // 0.9: not at an exit time of this loop
    // The bool is set and the time is past 0.5, so a plain "at least" test would wrongly leave the
    // state here.
    a->Evaluate(0);
    EXPECT_EQ(a->currentStateName(), "Loop");
    a->Evaluate(0.7);  // 1.6: passed 1.5
    a->Evaluate(0);
    EXPECT_EQ(a->currentStateName(), "Next");
}

TEST_F(AnimatorTest, TransitionsBlendBothClipsLinearly) {
    Animator* a = Make(R"({"parameters": [{"name": "go", "type": "trigger"}],
        "states": [{"name": "A", "clip": "anim/zero"}, {"name": "B", "clip": "anim/ten"}],
        "transitions": [{"from": "A", "to": "B", "duration": 0.5,
                         "conditions": [{"parameter": "go"}]}]})");
    // Enters A first, so that the blend starts from a state that is already playing.
    a->Evaluate(0);
    a->SetTrigger("go");
    // The blend begins and advances within this one call. After 0.25 of 0.5 s the weight is one
    // half, and 0 x 0.5 + 10 x 0.5 gives 5.
    a->Evaluate(0.25);
    EXPECT_TRUE(a->IsInTransition());
    // The source stays the current state until the blend is complete. Until then the target can be
    // read through GetNextStateInfo.
    EXPECT_EQ(a->currentStateName(), "A");
    EXPECT_EQ(a->GetNextStateInfo().name, "B");
    EXPECT_NEAR(probe->value, 5.0f, 1e-4);
    a->Evaluate(0.25);
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_EQ(a->currentStateName(), "B");
    EXPECT_FLOAT_EQ(probe->value, 10.0f);
    // The clock of B starts with the blend, not after it: two steps of 0.25 s in a one-second clip
    // make 0.5.
    EXPECT_NEAR(a->normalizedTime(), 0.5f, 1e-5) << "B ran during the blend";
}

TEST_F(AnimatorTest, PlayDropsARunningTransitionAndReentersTheState) {
    Animator* a = Make(R"({"parameters": [{"name": "go", "type": "trigger"}],
        "states": [{"name": "A", "clip": "anim/zero",
                    "behaviours": [{"type": "RecordingBehaviour"}]},
                   {"name": "B", "clip": "anim/ten", "behaviours": [{"type": "RecordingBehaviour"}]}],
        "transitions": [{"from": "A", "to": "B", "duration": 1,
                         "conditions": [{"parameter": "go"}]}]})");
    a->Evaluate(0);
    a->SetTrigger("go");
    // Stops halfway through the one-second blend, when both states have been entered. Both
    // therefore owe an exit once Play breaks in.
    a->Evaluate(0.5);
    TakeJournal();
    a->Play("A", 0.25f);
    EXPECT_TRUE(a->IsInTransition()) << "Play takes effect at the next evaluation";
    a->Evaluate(0);
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_EQ(a->currentStateName(), "A");
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0.25f);
    // Nothing of B may remain in the pose: a blend left running would mix in its value of 10.
    EXPECT_FLOAT_EQ(probe->value, 0.0f);
    // A is left and entered again although it was the current state. The exits come first, the
    // current state before the blend's target.
    EXPECT_EQ(TakeJournal(), (Lines{"exit A", "exit B", "enter A"}));
}

TEST_F(AnimatorTest, BehavioursRunExitThenEnterThenUpdate) {
    Animator* a = Make(R"({"parameters": [{"name": "go", "type": "trigger"}],
        "states": [{"name": "A", "behaviours": [{"type": "RecordingBehaviour",
                                                  "fields": {"tag": "!"}}]},
                   {"name": "B", "behaviours": [{"type": "RecordingBehaviour"}]}],
        "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "go"}]}]})");
    a->Evaluate(0);
    a->Evaluate(0.1);
    a->SetTrigger("go");
    a->Evaluate(0.1);
    a->Evaluate(0.1);
    // An evaluation that enters a state doesn't update it as well. The four calls give enter A,
    // then update A, then exit A with enter B, and last update B.
    EXPECT_EQ(TakeJournal(), (Lines{"enter A!", "update A", "exit A", "enter B", "update B"}));
}

TEST_F(AnimatorTest, LoopingEventsFireOncePerCrossingAndOnceEachForAWholeLoopStep) {
    Animator* a = Make(R"({"states": [{"name": "L", "clip": "anim/loop"}]})");
    a->Evaluate(0);  // entry: the event at 0
    EXPECT_EQ(TakeJournal(), (Lines{"a"}));
    // A step covers the times after its start up to and including its end. So "b" fires on landing
    // exactly at 0.5, and neither "a" now nor "b" in the next step is repeated.
    a->Evaluate(0.5);
    EXPECT_EQ(TakeJournal(), (Lines{"b"}));
    a->Evaluate(0.6);  // 1.1: the end and the next start, in that order
    EXPECT_EQ(TakeJournal(), (Lines{"c", "a"}));
    // From 1.1 on, the first crossings are "b" at 1.5, "c" at 2 and "a" at the start of the next
    // loop. Later loops within the same step add nothing, so a long frame can't flood the
    // receiver.
    a->Evaluate(3.0);  // 4.1: three loops and more, each event once, in crossing order
    EXPECT_EQ(TakeJournal(), (Lines{"b", "c", "a"}));
    EXPECT_NEAR(a->normalizedTime(), 4.1f, 1e-5) << "normalized time is not wrapped";
}

TEST_F(AnimatorTest, ClampedEventsAtStartAndEndFireOncePerPlay) {
    Animator* a = Make(R"({"states": [{"name": "R", "clip": "anim/ramp"}]})");
    a->Evaluate(0);
    EXPECT_EQ(TakeJournal(), (Lines{"start"}));
    EXPECT_FLOAT_EQ(probe->value, 0.0f) << "Evaluate(0) applies the first pose at once";
    // Sixty additions of 1/60 needn't sum to exactly 1 in floating point. The event at the end
    // must fire all the same, and within these sixty steps.
    for (int i = 0; i < 60; ++i)
        a->Evaluate(1.0 / 60.0);
    EXPECT_EQ(TakeJournal(), (Lines{"end"})) << "reached at 60 x 1/60";
    EXPECT_NEAR(probe->value, 1.0f, 1e-5);
    a->Evaluate(1.0);
    EXPECT_TRUE(TakeJournal().empty()) << "staying at the end fires nothing more";
    EXPECT_NEAR(a->normalizedTime(), 2.0f, 1e-5);
    EXPECT_NEAR(probe->value, 1.0f, 1e-5) << "the last pose holds";
    // Playing the state again starts a new pass, so its start event is due once more.
    a->Play("R", 0);
    a->Evaluate(0);
    EXPECT_EQ(TakeJournal(), (Lines{"start"}));
}

TEST_F(AnimatorTest, NegativeSpeedPlaysBackwardsWithEventsInReverse) {
    Animator* a = Make(R"({"parameters": [{"name": "speed", "type": "float", "default": 1}],
        "states": [{"name": "R", "clip": "anim/rev", "speedParameter": "speed"}]})");
    a->SetFloat("speed", -1);
    // Backward play has to start at the end, because from 0 there would be nothing to run through.
    a->Play("R", 1);
    a->Evaluate(0);
    EXPECT_FLOAT_EQ(a->currentStateSpeedMultiplier(), -1.0f);
    // The step runs from 1 down to 0 and meets the events at 0.75, 0.5 and 0.25 in that order.
    a->Evaluate(1.0);
    EXPECT_EQ(TakeJournal(), (Lines{"y", "n3", "x"}));
    EXPECT_NEAR(a->normalizedTime(), 0.0f, 1e-6);
}

TEST_F(AnimatorTest, FramesAdvanceOnScaledOrUnscaledTime) {
    const std::string json = R"({"states": [{"name": "R", "clip": "anim/ramp"}]})";
    Animator* scaled = Make(json);
    // The second Make replaces probe, so the first one is kept here.
    AnimProbe* scaledProbe = probe;
    Animator* unscaled = Make(json);
    unscaled->updateMode = AnimatorUpdateMode::UnscaledTime;
    // The animator's own speed multiplies the step: 15 frames of 1/60 s at speed 2 bring a
    // one-second clip to 0.5, even with the time scale at 0.
    unscaled->speed = 2;
    Time::SetTimeScale(0);
    world.Step(15);  // 0.25 s
    EXPECT_FLOAT_EQ(scaled->normalizedTime(), 0.0f);
    EXPECT_TRUE(scaled->isInitialized()) << "evaluated with a step of 0";
    EXPECT_FLOAT_EQ(scaledProbe->value, 0.0f);
    EXPECT_NEAR(unscaled->normalizedTime(), 0.5f, 1e-5);
    EXPECT_NEAR(probe->value, 0.5f, 1e-5);
}

// A late update sees the pose of its own frame; an update the previous one.
class PoseReader : public Behaviour {
public:
    Ref<AnimProbe> probe;
    // The ramp stays between 0 and 1, so -1 would show that a callback didn't run.
    float inUpdate = -1, inLateUpdate = -1;
    void Update() override { inUpdate = probe->value; }
    void LateUpdate() override { inLateUpdate = probe->value; }
};

TEST_F(AnimatorTest, AnimatorsAdvanceBetweenUpdateAndLateUpdate) {
    Animator* a = Make(R"({"states": [{"name": "R", "clip": "anim/ramp"}]})");
    auto* reader = a->sceneObject().AddComponent<PoseReader>();
    reader->probe = probe;
    world.Step(30);
    EXPECT_NEAR(reader->inLateUpdate, 0.5f, 1e-5);
    // In frame 30 Update runs before the animator and still reads the pose of frame 29, which is
    // 29/60. LateUpdate runs after it and reads 30/60.
    EXPECT_NEAR(reader->inUpdate, 29.0f / 60.0f, 1e-5);
}

TEST_F(AnimatorTest, DisablingRestartsUnlessStateIsKeptAndInactiveObjectsStandStill) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        Animator* a = Make(R"({"parameters": [{"name": "on", "type": "bool"}],
            "states": [{"name": "A", "clip": "anim/ramp"}, {"name": "B", "clip": "anim/ramp"}],
            "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "on"}]}]})");
        a->keepStateOnDisable = keep;
        a->SetBool("on", true);
        world.Step(30);
        EXPECT_EQ(a->currentStateName(), "B");
        a->SetEnabled(false);
        world.Step(10);
        // Cleared while the animator is disabled. If it stayed true, a restarted animator would go
        // from A to B in its first frame, and the two cases would look alike.
        a->SetBool("on", false);
        a->SetEnabled(true);
        world.Step(1);
        EXPECT_EQ(a->currentStateName(), keep ? "B" : "A");
        EXPECT_FALSE(a->GetBool("on")) << "parameters are kept either way";

        float t = a->normalizedTime();
        a->sceneObject().SetActive(false);
        world.Step(10);
        // A direct Evaluate must do as little on an inactive object as the ten frames before it.
        a->Evaluate(1.0);
        a->sceneObject().SetActive(true);
        // Compared just for the kept state, because without keepStateOnDisable playback is reset
        // and t no longer applies.
        if (keep) {
            EXPECT_FLOAT_EQ(a->normalizedTime(), t);
        }
        DestroyImmediate(&a->sceneObject());
    }
}

TEST_F(AnimatorTest, BehaviourUpdatingThenDisablingItsAnimatorStopsTheEvaluation) {
    Animator* a = Make(R"({"states": [{"name": "A", "clip": "anim/ramp",
                                       "behaviours": [{"type": "DisableOnEnter"}]}]})");
    world.Step(1);
    // The event at time 0 fires before OnStateEnter is called, and the nested evaluation doesn't
    // fire it a second time.
    EXPECT_EQ(TakeJournal(), (Lines{"start", "enter"})) << "the nested update enters nothing again";
    EXPECT_FALSE(a->enabled());
    // keepStateOnDisable is left at its default here, so disabling throws the playback away even
    // in the middle of an evaluation.
    EXPECT_FALSE(a->isInitialized()) << "the reset playback";
    world.Step(5);
    EXPECT_FALSE(a->isInitialized());
}

TEST_F(AnimatorTest, AnimatorDestroyedByItsOwnEventSkipsTheRestOfTheStep) {
    Write("anim/hits.anim.json", R"({"length": 1, "events": [
        {"time": 0.1, "function": "Hit"}, {"time": 0.2, "function": "Mark", "string": "after"}]})");
    Animator* a = Make(R"({"states": [{"name": "H", "clip": "anim/hits",
                                       "behaviours": [{"type": "RecordingBehaviour"}]}]})");
    probe->destroyOnHit = true;
    // The reference turns null once the animator is destroyed. The plain pointer a must not be
    // used after the steps below.
    Ref<Animator> ref = a;
    world.Step(20);
    EXPECT_TRUE(ref.IsNull());
    // Frame 1 enters the state, frames 2 to 5 update it, and frame 6 reaches 0.1 s. Events run
    // before the update, so that frame ends with "Hit", and "after" at 0.2 s isn't reached
    // although 20 frames are stepped.
    EXPECT_EQ(TakeJournal(),
              (Lines{"enter H", "update H", "update H", "update H", "update H", "Hit"}));
}

TEST_F(AnimatorTest, BindingsDriveFieldsTransformsAndActivityOfChildren) {
    Write("anim/all.anim.json", R"({"length": 1, "curves": [
        {"type": "AnimProbe", "field": "count", "curve": [[0, 0, 4, 4], [1, 4, 4, 4]]},
        {"type": "AnimProbe", "field": "flag", "curve": [[0, 0, 1, 1], [1, 1, 1, 1]]},
        {"type": "AnimProbe", "field": "color.a", "curve": [[0, 1, -1, -1], [1, 0, -1, -1]]},
        {"path": "Child", "type": "Transform", "field": "localPosition.y",
         "curve": [[0, 0, 2, 2], [1, 2, 2, 2]]},
        {"path": "Child", "type": "Transform", "field": "localScale.x",
         "curve": [[0, 1, 2, 2], [1, 3, 2, 2]]},
        {"path": "Child", "type": "SceneObject", "field": "active",
         "curve": [[0, 1, -1, -1], [1, 0, -1, -1]]},
        {"path": "Missing", "type": "Transform", "field": "localPosition.x", "curve": [[0, 0]]},
        {"type": "AnimProbe", "field": "nothing", "curve": [[0, 0]]}]})");
    SceneObject* o = nullptr;
    LogCapture log;
    Animator* a = Make(R"({"states": [{"name": "S", "clip": "anim/all"}]})", &o);
    // The child is created after the animator but before the first evaluation, which is early
    // enough for the bindings to find it by its path.
    SceneObject* child = SceneObject::Create("Child", &o->transform());
    a->Evaluate(0);
    // At 0.4 the count curve gives 4 x 0.4 = 1.6, the alpha 1 - 0.4 = 0.6 and the scale 1 + 2 x
    // 0.4 = 1.8. A bool field reads 0.4 as false, and the child's activity at 0.6 counts as on.
    a->Evaluate(0.4);
    EXPECT_EQ(probe->count, 2) << "1.6 rounds to 2";
    EXPECT_FALSE(probe->flag);
    EXPECT_NEAR(probe->color.a, 0.6f, 1e-5);
    EXPECT_NEAR(child->transform().localPosition().y, 0.8f, 1e-5);
    EXPECT_NEAR(child->transform().localScale().x, 1.8f, 1e-5);
    EXPECT_TRUE(child->activeSelf());
    // At 0.6 in total the flag curve has risen to 0.6 and the activity has fallen to 0.4, so both
    // switch.
    a->Evaluate(0.2);
    EXPECT_TRUE(probe->flag);
    EXPECT_FALSE(child->activeSelf());
    // One warning is for the path "Missing" and one for the field "nothing". The other curves
    // still drive their targets.
    EXPECT_EQ(log.Count(LogLevel::Warning, "resolves to nothing"), 2u);
    a->Evaluate(0.1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "resolves to nothing"), 2u) << "once per binding";
}

TEST_F(AnimatorTest, UnknownNamesWarnOncePerAnimatorAndChangeNothing) {
    Animator* a =
        Make(TwoStates(R"({"from": "A", "to": "B", "conditions": [{"parameter": "go"}]})"));
    a->Evaluate(0);
    LogCapture log;
    a->SetTrigger("nope");
    a->SetTrigger("nope");
    a->SetFloat("go", 1);  // a trigger, not a float
    a->SetFloat("go", 1);
    a->Play("Nowhere", 0);
    a->Play("Nowhere", 0);
    // Reading an unknown parameter gives 0, and its name has already been reported, so the count
    // for "nope" below stays at 1.
    EXPECT_EQ(a->GetInteger("nope"), 0);
    a->Evaluate(0);
    // SetFloat on the trigger must not have set it, or A -> B would have fired in this evaluation.
    EXPECT_EQ(a->currentStateName(), "A");
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"nope\" does not exist"), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"go\" is not a float"), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"Nowhere\" does not exist"), 1u);
    EXPECT_FALSE(a->HasState("Nowhere"));
    EXPECT_TRUE(a->HasState("B"));
}

TEST_F(AnimatorTest, InitializedOnlyOnceEvaluatedWithAController) {
    SceneObject* o = SceneObject::Create("Anim");
    Animator* a = o->AddComponent<Animator>();
    a->Evaluate(0);
    EXPECT_FALSE(a->isInitialized());
    EXPECT_EQ(a->currentStateName(), "");
    a->controller = Controller(R"({"states": [{"name": "S"}]})");
    // Assigning the controller starts nothing by itself. The state is entered by the evaluation
    // that follows.
    EXPECT_FALSE(a->isInitialized());
    a->Evaluate(0);
    EXPECT_TRUE(a->isInitialized());
    EXPECT_EQ(a->currentStateName(), "S");
    EXPECT_FLOAT_EQ(a->currentStateLength(), 1.0f) << "an empty state runs on a one-second clock";
}

TEST_F(AnimatorTest, AuthoringFaultsAreReportedAndSkipped) {
    LogCapture log;
    // Each fault costs just the entry it stands in, and the controller still loads. State A keeps
    // its place without a clip or behaviour, so the indexes of the later states don't shift.
    AnimatorController* c = Controller(R"({
        "parameters": [{"name": "f", "type": "float"}, {"name": "f", "type": "float"},
                       {"name": "x", "type": "vector"}],
        "states": [{"name": "A", "clip": "anim/none", "behaviours": [{"type": "NoSuchBehaviour"}]},
                   {"name": "B", "speedParameter": "missing"}, {"name": "C", "clip": "anim/zero"}],
        "defaultState": "B",
        "transitions": [{"from": "A", "to": "Z", "exitTime": 1},
                        {"from": "A", "to": "B", "conditions": [{"parameter": "f"}]},
                        {"from": "A", "to": "B"},
                        {"from": "*", "to": "A", "conditions": [{"parameter": "f", "less": 0}]}],
        "layers": 2})");
    ASSERT_NE(c, nullptr);
    // The first "f" is kept. The second one and the parameter of unknown type are dropped.
    EXPECT_EQ(c->parameters().size(), 1u);
    ASSERT_EQ(c->states().size(), 3u);
    ASSERT_FALSE(c->states()[2].clip.IsNull()) << "found without its suffix";
    EXPECT_EQ(c->states()[2].clip->name(), "zero");
    EXPECT_EQ(c->states()[2].clip->path(), "anim/zero.anim.json");
    EXPECT_TRUE(c->states()[0].clip.IsNull());
    EXPECT_TRUE(c->states()[0].behaviours.empty());
    // An index of -1 means that no parameter scales the speed of this state.
    EXPECT_EQ(c->states()[1].speedParameter, -1);
    EXPECT_EQ(c->defaultState(), 1);
    // Of the four transitions, one leads to an unknown state, one tests a float without a limit
    // and one has neither a condition nor an exit time. The any-state transition is the one that
    // remains.
    ASSERT_EQ(c->transitions().size(), 1u);
    EXPECT_EQ(c->transitions()[0].from, AnimatorTransition::kAnyState);
    // One fragment for each fault in the file above, so no fault is dropped without a warning.
    for (const char* fragment :
         {"duplicate parameter", "\"vector\"", "anim/none", "NoSuchBehaviour", "\"missing\"",
          "\"Z\"", "one of \"greater\" or \"less\"", "never fires", "unknown key \"layers\""}) {
        EXPECT_TRUE(log.Contains(LogLevel::Warning, fragment)) << fragment;
    }
}

}  // namespace
}  // namespace engine::testing
