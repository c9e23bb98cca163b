// The game folder's scenes in the flow test's own process: the project
// loaded, the game's own entry run here, and fixtures on the simulated clock
// with recorded input.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FlowSupport.h"
#include "engine/input/RecordedInput.h"
#include "engine/scene/TestWorld.h"

namespace flows {

// Points the engine at the game folder's project settings, resources and
// scenes.
::testing::AssertionResult LoadGameProject();
// The same, then the scene `name` loaded at once.
::testing::AssertionResult LoadGameScene(const std::string& name);

// A 540 x 960 headless run of drive-test over `dataDir` with the recorded
// `input`, for `seconds`.
std::vector<std::string> DriveTestArgs(const std::filesystem::path& dataDir,
                                       const std::filesystem::path& input, double seconds);
// The game's own entry run in this process with `args`, `everyFrame` called
// late in each frame's render stage; each side of it starts a fresh
// application run. The entry's exit status.
int RunGameHere(const std::vector<std::string>& args, const std::function<void()>& everyFrame);

// A test of the game's scenes in this process on the simulated clock, with
// recorded input.
class SceneFlow : public ::testing::Test {
protected:
    engine::TestWorld world;
    std::unique_ptr<engine::RecordedInput> recording;

    // Plays `lines` from now on, in place of any earlier recording.
    void Play(const std::string& lines);
    // Steps frames until `seconds` of unscaled time have passed in all.
    void StepTo(double seconds);
};

// The same over a data folder of the test's own, which holds the main store
// and the SDK stand-ins' files; the store is closed after the test.
class DataFolderFlow : public SceneFlow {
protected:
    TempDir data;

    // A new application run (a relaunch) over the data folder; no scene yet.
    void NewRunOverData();
    void TearDown() override;
};

}  // namespace flows
