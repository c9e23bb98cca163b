// Quit (callbacks in execution order with everything live, requests made
// then dropped, teardown, the store closed last) and pause and focus.
#include <gtest/gtest.h>

#include <string>

#include "../storage/StoreTestSupport.h"
#include "Recorder.h"
#include "engine/scene/Application.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/KeyValueStore.h"

namespace engine::testing {

// Records the application callbacks too.
template <int Order>
class AppRecorder : public RecorderBase {
public:
    // The per-frame hooks are emptied so that stepping the world adds no entries from them to the
    // journal.
    void FixedUpdate() override {}
    void Update() override {}
    void LateUpdate() override {}
    void OnApplicationQuit() override { Note("OnApplicationQuit"); }
    void OnApplicationPause(bool paused) override {
        Note(std::string("OnApplicationPause(") + (paused ? "true)" : "false)"));
    }
    void OnApplicationFocus(bool focused) override {
        Note(std::string("OnApplicationFocus(") + (focused ? "true)" : "false)"));
    }
    // Target for Invoke in the quit test; a call that got through would leave a Ping entry.
    void Ping() { Note("Ping"); }

    template <class M>
    static void Methods(M& m) {
        // Adds the base's methods first, so names registered there can still be found on this
        // type.
        RecorderBase::Methods(m);
        m("Ping", &AppRecorder::Ping);
    }
};

// The last argument repeats the template's Order, so the number in the type is also the registered
// execution order. Keep the two equal, as the expected journals rely on it.
ENGINE_REGISTER_COMPONENT(engine::testing::AppRecorder<-2000>, engine::testing::RecorderBase,
                          -2000);
ENGINE_REGISTER_COMPONENT(engine::testing::AppRecorder<-1000>, engine::testing::RecorderBase,
                          -1000);
ENGINE_REGISTER_COMPONENT(engine::testing::AppRecorder<0>, engine::testing::RecorderBase, 0);
ENGINE_REGISTER_COMPONENT(engine::testing::AppRecorder<100>, engine::testing::RecorderBase, 100);

namespace {

using Strings = std::vector<std::string>;

// The initialiser runs once, before the tests start. Adding the hook in SetUp would add it again
// for each test.
const bool kPauseHookAdded = [] {
    Application::AddPauseHook([](bool paused) {
        Journal().push_back(std::string("hook.Pause(") + (paused ? "true)" : "false)"));
    });
    return true;
}();

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { Journal().clear(); }
    TestWorld world;
};

TEST_F(ApplicationTest, QuitCallsEveryActiveComponentWithAllLiveThenTearsDownAndClosesTheStore) {
    engine::test::TempFolder folder;
    KeyValueStore::SetMain(KeyValueStore::OpenFolder(folder.Path()));
    int builds = 0;
    SceneManager::RegisterScene("level", [&builds] { ++builds; });

    SceneObject* a = nullptr;
    SceneObject* p = nullptr;
    AppRecorder<0>* a0 = nullptr;
    world.Load([&] {
        a = SceneObject::Create("A");
        a0 = AddRecorder<AppRecorder<0>>(*a, "a0");
        AddRecorder<AppRecorder<-1000>>(*a, "a-1000");
        p = SceneObject::Create("P");
        AddRecorder<AppRecorder<100>>(*p, "p100");
        SceneObject* idle = SceneObject::Create("Idle");
        AddRecorder<AppRecorder<-2000>>(*idle, "idle");
        idle->SetActive(false);
    });
    // Puts P among the objects kept across scene loads, so the teardown is checked for those as
    // well.
    DontDestroyOnLoad(p);
    world.Step();

    // Lets the later callback ask whether the component still exists, which a raw pointer could
    // not tell.
    Ref<AppRecorder<0>> a0Ref = a0;
    a->GetComponent<AppRecorder<-1000>>()->on = [a](RecorderBase& self, const std::string& hook) {
        if (hook == "OnApplicationQuit") {
            // Requests made now are dropped.
            Destroy(a);
            // Each request here would leave a trace if it were honoured: a Ping entry, a
            // routine.Ran entry, or a raised build count.
            self.Invoke("Ping", 0);
            self.StartRoutine([]() -> Routine {
                Journal().push_back("routine.Ran");
                co_await NextFrame{};
            });
            SceneManager::LoadScene("level");
            Journal().push_back(self.IsInvoking() ? "a-1000.Invoking" : "a-1000.NotInvoking");
        }
    };
    p->GetComponent<AppRecorder<100>>()->on = [a0Ref](RecorderBase&, const std::string& hook) {
        // Order 100 is called last, after A was passed to Destroy, so finding a0 still enabled
        // shows that nothing is torn down between the quit callbacks.
        if (hook == "OnApplicationQuit" && a0Ref && a0Ref->isActiveAndEnabled())
            Journal().push_back("p100.SeesA0Live");
        // Writes as late as a component can, so the value reaches the folder only if the store is
        // closed after the teardown.
        if (hook == "OnDestroy")
            KeyValueStore::Main().SetInt("written at teardown", 1);
    };
    Journal().clear();
    // Quit only records the request; the callbacks and the teardown happen in CarryOutQuit.
    Application::Quit();
    EXPECT_TRUE(Application::IsQuitRequested());
    Application::CarryOutQuit();

    // Quit callbacks go by ascending order, -1000, 0, 100, and leave out the inactive Idle.
    // Teardown goes the other way, with every OnDisable before the first OnDestroy.
    EXPECT_EQ(
        Journal(),
        (Strings{"a-1000.OnApplicationQuit", "a-1000.NotInvoking", "a0.OnApplicationQuit",
                 "p100.OnApplicationQuit", "p100.SeesA0Live", "p100.OnDisable", "a0.OnDisable",
                 "a-1000.OnDisable", "p100.OnDestroy", "a0.OnDestroy", "a-1000.OnDestroy"}));
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(Lifecycle::LiveObjectCount(), 0u);
    EXPECT_FALSE(KeyValueStore::Main().IsPersistent());
    // Opens the folder afresh, so the value is read from what was stored and not from the closed
    // store's memory.
    EXPECT_EQ(KeyValueStore::OpenFolder(folder.Path())->GetInt("written at teardown"), 1);

    TestWorld::NewApplicationRun();
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_FALSE(Application::IsQuitting());
}

TEST_F(ApplicationTest, PauseAndFocusCallTheHooksThenEveryComponentInOrder) {
    world.Load([] {
        SceneObject* o = SceneObject::Create("O");
        AddRecorder<AppRecorder<0>>(*o, "a0");
        AddRecorder<AppRecorder<-1000>>(*o, "a-1000");
    });
    world.Step();
    struct Case {
        const char* name;
        void (*act)();
        Strings expected;
        bool paused;
        bool focused;
    };
    // The cases run in sequence on one world, each starting from the state the last one left.
    // Pausing reports the pause and then the lost focus, and resuming reports them in reverse. A
    // repeated pause reports nothing, and a pause while already unfocused reports no second focus
    // loss.
    const Case cases[] = {
        {"pause",
         [] { Application::Pause(true); },
         {"hook.Pause(true)", "a-1000.OnApplicationPause(true)", "a0.OnApplicationPause(true)",
          "a-1000.OnApplicationFocus(false)", "a0.OnApplicationFocus(false)"},
         true,
         false},
        {"pause again", [] { Application::Pause(true); }, {}, true, false},
        {"resume",
         [] { Application::Pause(false); },
         {"hook.Pause(false)", "a-1000.OnApplicationFocus(true)", "a0.OnApplicationFocus(true)",
          "a-1000.OnApplicationPause(false)", "a0.OnApplicationPause(false)"},
         false,
         true},
        {"focus lost alone",
         [] { Application::Focus(false); },
         {"a-1000.OnApplicationFocus(false)", "a0.OnApplicationFocus(false)"},
         false,
         false},
        {"pause while unfocused",
         [] { Application::Pause(true); },
         {"hook.Pause(true)", "a-1000.OnApplicationPause(true)", "a0.OnApplicationPause(true)"},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        c.act();
        EXPECT_EQ(Journal(), c.expected);
        EXPECT_EQ(Application::isPaused(), c.paused);
        EXPECT_EQ(Application::isFocused(), c.focused);
    }
}

}  // namespace
}  // namespace engine::testing
