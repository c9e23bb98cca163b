// The flow tests' in-process helpers: the game folder is GETAWAY_GAME_DIR.
#include "SceneFlowSupport.h"

#include "engine/app/GameMain.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/scene/Application.h"
#include "engine/scene/Frame.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/time/Time.h"

namespace flows {

::testing::AssertionResult LoadGameProject() {
    // A failure here returns before the game directory is set or any scene is registered.
    if (!engine::ProjectSettings::Load(GETAWAY_GAME_DIR))
        return ::testing::AssertionFailure() << "no project settings in " << GETAWAY_GAME_DIR;
    engine::Resources::SetGameDirectory(GETAWAY_GAME_DIR);
    engine::RegisterProjectScenes();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult LoadGameScene(const std::string& name) {
    ::testing::AssertionResult project = LoadGameProject();
    // Passed on unchanged, so the test reports the missing settings rather than a scene that did
    // not load.
    if (!project)
        return project;
    if (!engine::SceneManager::LoadSceneNow(name))
        return ::testing::AssertionFailure() << "the scene " << name << " did not load";
    return ::testing::AssertionSuccess();
}

// Arguments for a headless 540 by 960 (9:16) run of drive-test; to_string writes 49.0 seconds as
// "49.000000".
std::vector<std::string> DriveTestArgs(const std::filesystem::path& dataDir,
                                       const std::filesystem::path& input, double seconds) {
    return {
        "--headless",           "--width", "540",        "--height", "960",          "--data-dir",
        dataDir.string(),       "--scene", "drive-test", "--input",  input.string(), "--seconds",
        std::to_string(seconds)};
}

// Plays the whole game inside this process, calling everyFrame from a Render hook, and returns the
// exit status. A new application run before and after separates it from the tests around it.
int RunGameHere(const std::vector<std::string>& args, const std::function<void()>& everyFrame) {
    engine::TestWorld::NewApplicationRun();
    int hook = engine::Frame::AddHook(engine::FrameStage::Render, everyFrame, 1000);
    const int status = engine::RunGame(args, GETAWAY_GAME_DIR);
    // The callers' lambdas capture their locals by reference, so the hook must be gone before this
    // returns.
    engine::Frame::RemoveHook(hook);
    engine::TestWorld::NewApplicationRun();
    return status;
}

// Text that does not parse leaves `recording` empty and fails with the parser's message.
void SceneFlow::Play(const std::string& lines) {
    std::string error;
    recording = engine::RecordedInput::Parse(lines, error);
    ASSERT_TRUE(recording) << error;
}

// Takes a point on the unscaled clock, not a duration: at 1.2 s, StepTo(3) steps 1.8 s. It should
// not lie in the past.
void SceneFlow::StepTo(double seconds) {
    world.StepSeconds(seconds - engine::Time::unscaledTime());
}

// Starts a new run on the same folder, so values saved earlier carry over. The store and data
// directory are set after the reset, for the new run to use.
void DataFolderFlow::NewRunOverData() {
    recording.reset();
    engine::TestWorld::NewApplicationRun();
    engine::KeyValueStore::SetMain(engine::KeyValueStore::OpenFolder(data.path()));
    engine::Application::SetDataDirectory(data.path());
}

// The main store is dropped last, once the recording and the old run are gone.
void DataFolderFlow::TearDown() {
    recording.reset();
    engine::TestWorld::NewApplicationRun();
    engine::KeyValueStore::SetMain(nullptr);
}

}  // namespace flows
