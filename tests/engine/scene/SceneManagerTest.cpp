// Scene loads: coalesced end-of-frame reloads, what survives them, scenes
// that cannot load, build indices and the pre-load hook.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Recorder.h"
#include "engine/scene/Application.h"
#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace engine::testing {
namespace {

using Strings = std::vector<std::string>;

// Runs of the pre-load hook, and how many scenes had been built by then.
int gPreLoadRuns = 0;
// Builders add one to this before they name their recorder, so the first build after SetUp gives
// "r1" and a reload gives "r2".
int gBuilds = 0;
// Starts at -1, a number no build count can have, so a hook that never ran cannot pass for one
// that ran before the first build.
int gBuildsAtPreLoad = -1;

ENGINE_PRE_LOAD_HOOK([] {
    ++gPreLoadRuns;
    // Copies the count at the moment the hook runs: 0 means that no builder had run since the
    // counter was last set back.
    gBuildsAtPreLoad = gBuilds;
});

class FailingSource : public SceneSource {
public:
    bool Prepare(std::string& error) override {
        // The text comes back in the log behind the scene's name, which is how a test can tell
        // that the reason was passed on.
        error = "broken file";
        return false;
    }
    // Reached only if a load goes on after Prepare returned false; the failure is then put down to
    // the running test.
    void Build() override { ADD_FAILURE() << "a scene that failed to prepare was built"; }
};

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Journal and counter outlive a single test. The world member is constructed before SetUp
        // runs, so whatever its construction journaled is dropped here too.
        Journal().clear();
        gBuilds = 0;
    }
    // "level": one recorder "r<build number>" on a root object.
    static void RegisterLevel() {
        // The builder runs anew on each load, so one registration is enough for every reload
        // within a run.
        SceneManager::RegisterScene("level", [] {
            ++gBuilds;
            AddRecorder<QuietRecorder<0>>(*SceneObject::Create("Root"),
                                          "r" + std::to_string(gBuilds));
        });
    }
    TestWorld world;
};

TEST_F(SceneManagerTest, TwoRequestsInOneFrameGiveOneReloadAtItsEndAndTheCallerGoesOn) {
    RegisterLevel();
    ASSERT_TRUE(SceneManager::LoadSceneNow("level"));
    // Added after the load and not by the builder, so the reload destroys it and does not bring it
    // back: the journal shows r2 but no second caller.
    auto* caller = AddRecorder<Recorder<0>>(*SceneObject::Create("Caller"), "caller");
    caller->on = [](RecorderBase&, const std::string& hook) {
        // The callback is run for other hooks too; without this test the requests would also be
        // made from Start, LateUpdate and the teardown hooks.
        if (hook == "Update") {
            SceneManager::LoadScene("level");
            // Index 0 is "level", the sole registered scene, so the two requests name the same
            // scene in two ways.
            SceneManager::LoadScene(0);
            Journal().push_back("caller.AfterRequests");
        }
    };
    // Drops the Awake and OnEnable entries of the first load, so that the expected list can begin
    // with r1.Start.
    Journal().clear();
    world.Step();
    // One build from LoadSceneNow and one from the frame's end; a reload for each request would
    // make it 3.
    EXPECT_EQ(gBuilds, 2);
    // The caller finishes its Update and still gets LateUpdate before anything is torn down. Every
    // OnDisable comes before the first OnDestroy, each in reverse order of creation, and r2 wakes
    // only after both.
    EXPECT_EQ(Filter(Journal(), {"Start", "Update", "AfterRequests", "LateUpdate", "OnDisable",
                                 "OnDestroy", "Awake", "OnEnable"}),
              (Strings{"r1.Start", "caller.Start", "caller.Update", "caller.AfterRequests",
                       "caller.LateUpdate", "caller.OnDisable", "r1.OnDisable", "caller.OnDestroy",
                       "r1.OnDestroy", "r2.Awake", "r2.OnEnable"}));
    Journal().clear();
    world.Step();
    EXPECT_EQ(gBuilds, 2);
    // Compared without a filter: the new scene's Start waits for the next frame, and nothing of
    // the old scene runs any more.
    EXPECT_EQ(Journal(), (Strings{"r2.Start"}));
}

TEST_F(SceneManagerTest, PersistentObjectsAndPerRunStaticsSurviveReloadsNotANewRun) {
    // Follows the count through the test: 7 at the start, 12 after adding 5, still 12 after the
    // reload and 7 again in the new run.
    static AppStatic<int> counter(7);
    RegisterLevel();
    ASSERT_TRUE(SceneManager::LoadSceneNow("level"));
    SceneObject* keeper = SceneObject::Create("Keeper");
    AddRecorder<QuietRecorder<0>>(*keeper, "keeper");
    // Never marked itself; it stays alive because its root does, which the check after the reload
    // shows.
    Ref<SceneObject> keeperChild = SceneObject::Create("KeeperChild", &keeper->transform());
    DontDestroyOnLoad(keeper);
    SceneObject* loose = SceneObject::Create("Loose");
    Ref<SceneObject> looseChild = SceneObject::Create("LooseChild", &loose->transform());
    {
        LogCapture log;
        // Only a root can be kept. For a child the call warns and changes nothing, so LooseChild
        // goes with its scene.
        DontDestroyOnLoad(looseChild.Get());
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "DontDestroyOnLoad"));
    }
    *counter += 5;
    // A Ref reads null once its object is gone, so it can be tested after the new run, where the
    // raw pointer could not.
    Ref<SceneObject> keeperRef = keeper;

    SceneManager::LoadScene("level");
    world.Step();
    EXPECT_EQ(gBuilds, 2);
    ASSERT_TRUE(keeperRef);
    EXPECT_TRUE(keeperChild);
    EXPECT_EQ(keeperRef->scene(), &Lifecycle::PersistentScene());
    EXPECT_FALSE(looseChild);
    EXPECT_EQ(*counter, 12);
    // Only the recorder of the replaced scene was destroyed; an entry for the keeper would mean
    // that it had been torn down as well.
    EXPECT_TRUE(Filter(Journal(), {"OnDestroy"}) == Strings{"r1.OnDestroy"});

    Journal().clear();
    // A new run ends the persistent objects too and forgets the registered scenes, so a test that
    // goes on must register again.
    TestWorld::NewApplicationRun();
    EXPECT_FALSE(keeperRef);
    // Both scenes are disabled before either is destroyed, and the active scene goes before the
    // persistent one in each pass.
    EXPECT_EQ(Filter(Journal(), {"OnDisable", "OnDestroy"}),
              (Strings{"r2.OnDisable", "keeper.OnDisable", "r2.OnDestroy", "keeper.OnDestroy"}));
    EXPECT_EQ(*counter, 7);
    EXPECT_FALSE(SceneManager::HasScene("level"));
}

TEST_F(SceneManagerTest, SceneThatCannotLoadLeavesTheRunningSceneAlone) {
    RegisterLevel();
    SceneManager::RegisterScene("broken", std::make_shared<FailingSource>());
    ASSERT_TRUE(SceneManager::LoadSceneNow("level"));
    LogCapture log;

    // The failure is met on both paths: at the frame's end, where only the log tells of it, and in
    // LoadSceneNow, which also returns false.
    SceneManager::LoadScene("broken");
    world.Step();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot load scene \"broken\" : broken file"));
    EXPECT_FALSE(SceneManager::LoadSceneNow("broken"));
    EXPECT_FALSE(SceneManager::LoadSceneNow("nowhere"));
    SceneManager::LoadScene("nowhere");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no scene named \"nowhere\""));
    // One more frame, so that a request wrongly left pending would still act before the running
    // scene is looked at.
    world.Step();

    EXPECT_EQ(SceneManager::GetActiveScene().name(), "level");
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 1u);
    EXPECT_TRUE(Filter(Journal(), {"OnDestroy"}).empty());
    EXPECT_EQ(gBuilds, 1);
}

TEST_F(SceneManagerTest, BuildIndicesFollowRegistrationOrder) {
    // Takes build index 0, which leaves 1 for "level".
    SceneManager::RegisterScene("first", [] {});
    RegisterLevel();
    {
        LogCapture log;
        // The refused second registration uses up no index: the count stays 2 and index 2 has no
        // name.
        SceneManager::RegisterScene("first", [] {});
        EXPECT_TRUE(log.Contains(LogLevel::Error, "already registered"));
        SceneManager::LoadScene(2);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "no scene has build index 2"));
    }
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::sceneNameAt(1), "level");
    // An index past the last gives an empty name and no failure.
    EXPECT_EQ(SceneManager::sceneNameAt(2), "");
    SceneManager::LoadScene(1);
    world.Step();
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "level");
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
}

TEST_F(SceneManagerTest, PreLoadHookRunsOncePerRunBeforeTheFirstLoad) {
    // SetUp does not reset this counter and other tests raise it, so only the difference from here
    // on means anything.
    int before = gPreLoadRuns;
    RegisterLevel();
    ASSERT_TRUE(SceneManager::LoadSceneNow("level"));
    // A second load in the same run must not run the hook again, hence before + 1 after two loads.
    SceneManager::LoadScene("level");
    world.Step();
    EXPECT_EQ(gPreLoadRuns, before + 1);
    EXPECT_EQ(gBuildsAtPreLoad, 0);

    TestWorld::NewApplicationRun();
    // The count stands at 2 here and is a plain variable that a new run does not reset; left
    // alone, the hook would copy 2 and the last check would fail.
    gBuilds = 0;
    RegisterLevel();
    // This time the run's first load comes from a request at the frame's end, so the hook is
    // tested on that path as well.
    SceneManager::LoadScene("level");
    world.Step();
    EXPECT_EQ(gPreLoadRuns, before + 2);
    EXPECT_EQ(gBuildsAtPreLoad, 0);
}

TEST_F(SceneManagerTest, LoadRequestedFromEveryAwakeIsAnErrorNotAHang) {
    SceneManager::RegisterScene("loop", [] {
        ++gBuilds;
        auto* r = AddRecorder<QuietRecorder<0>>(*SceneObject::Create("Looper"), "looper");
        // Set after the recorder was added and still in time for its Awake, because objects made
        // by a builder wake only once the builder has returned.
        r->on = [](RecorderBase&, const std::string& hook) {
            if (hook == "Awake")
                SceneManager::LoadScene("loop");
        };
    });
    // Makes build 1, whose Awake leaves a request pending for the coming frame.
    ASSERT_TRUE(SceneManager::LoadSceneNow("loop"));
    LogCapture log;
    world.Step();
    // Build 1 plus the ten rounds allowed at one frame's end; the request of the eleventh build is
    // what the error reports.
    EXPECT_EQ(gBuilds, 11);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "after 10 rounds"));
}

}  // namespace
}  // namespace engine::testing
