// The `level-mapping` builder: the mapping stored in game/ is a fresh build,
// a run on a copy of game/ rewrites only the manager's template (and a second
// run nothing), and settings it cannot build leave the file untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/assets/AuthoringBuilder.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "game_flow/levels/LevelManager.h"

namespace GameFramework::SimpleGame {
namespace {

namespace fs = std::filesystem;

// Runs the author command on a temporary copy of the game directory and compares the files before
// and after as text. SetUp makes the copy, a test edits the manager's template in it, RunAuthor
// runs the builder, and TearDown deletes the copy. One test leaves the command out and checks the
// stored template against lists built anew from its own settings. This path is relative to the
// game directory and has the form of the keys in Snapshot, so it also finds the file there.
constexpr const char* kManagerFile = "resources/flow/level-manager.template.json";

std::string Read(const fs::path& p) {
    // Binary mode keeps line endings as they are, so the comparisons work on the exact bytes.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// Maps each regular file's path to its content. The paths are relative with forward slashes, which
// makes them comparable with kManagerFile on every platform.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file())
            out[fs::relative(e.path(), dir).generic_string()] = Read(e.path());
    }
    return out;
}

// Replaces the first occurrence of `from` in the file.
void Edit(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = Read(file);
    std::size_t at = text.find(from);
    // A template that no longer holds the expected text fails here, instead of leaving the file
    // unedited for the rest of the test.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    Write(file, text);
}

class LevelMappingBuilderTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    // Read while the fixture is constructed, before a test can point Resources elsewhere; TearDown
    // puts it back.
    fs::path previousGameDir = engine::Resources::GameDirectory();
    fs::path copy;

    void SetUp() override {
        // The test name in the path gives each test of this fixture its own directory.
        copy =
            fs::temp_directory_path() /
            ("level-mapping-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, because the copy below does not overwrite
        // existing files and would fail on them.
        fs::remove_all(copy);
        fs::copy(GETAWAY_GAME_DIR, copy, fs::copy_options::recursive);
    }
    void TearDown() override {
        engine::Resources::SetGameDirectory(previousGameDir);
        fs::remove_all(copy);
    }

    // Returns the command's exit code: 0 after a build, 1 when the settings are refused.
    int RunAuthor() {
        std::ostringstream out, err;
        // Every run reads the files afresh.
        engine::Resources::Reset();
        return engine::RunAuthorCommand({"--game-dir", copy.string(), "level-mapping"},
                                        copy.string(), out, err);
    }
};

TEST_F(LevelMappingBuilderTest, StoredMappingIsAFreshBuild) {
    engine::Resources::SetGameDirectory(GETAWAY_GAME_DIR);
    engine::Template* t = engine::Resources::LoadTemplate("flow/level-manager");
    ASSERT_NE(t, nullptr);
    engine::SceneObject* holder = engine::SceneObject::Create("Holder");
    // The parent is inactive, so the instantiated manager is not active in the scene while its
    // stored lists are compared.
    holder->SetActive(false);
    engine::SceneObject* root = engine::InstantiateTemplate(*t, &holder->transform());
    ASSERT_NE(root, nullptr);
    auto* manager = root->GetComponent<LevelManager>();
    ASSERT_NE(manager, nullptr);
    LevelIndicesMapping fresh;
    // Takes over the settings without the built lists, so the lists compared below come from
    // Initialize alone.
    fresh.CopyFrom(manager->levelIndicesMapping);
    fresh.Initialize();
    EXPECT_EQ(manager->levelIndicesMapping.initialSequence, fresh.initialSequence);
    EXPECT_EQ(manager->levelIndicesMapping.endLoops.shuffledInts, fresh.endLoops.shuffledInts);
}

TEST_F(LevelMappingBuilderTest, RewritesOnlyTheManagerTemplate) {
    const fs::path file = copy / kManagerFile;
    // The repeated 3 must cause a warning but still skip just one level, as the built sequence
    // below shows.
    Edit(file, "\"levelsToSkip\": []", "\"levelsToSkip\": [3, 3]");
    auto before = Snapshot(copy);

    engine::LogCapture log;
    ASSERT_EQ(RunAuthor(), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "levelsToSkip holds 3 more than once"));
    auto after = Snapshot(copy);
    // Equal counts, together with the comparison of each earlier path, show that the run neither
    // added nor removed a file.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [path, text] : before) {
        if (path != kManagerFile) {
            EXPECT_EQ(after[path], text) << path;
        }
    }
    const std::string& built = after[kManagerFile];
    EXPECT_NE(built.find("\"initialSequence\": [1, 2, 4, 5]"), std::string::npos) << built;
    EXPECT_EQ(built.find("\"shuffledInts\": []"), std::string::npos) << "end loops were built";

    ASSERT_EQ(RunAuthor(), 0);
    EXPECT_EQ(Read(file), built) << "a second run changes nothing";
}

TEST_F(LevelMappingBuilderTest, RefusesANegativeLoopCountAndKeepsTheFile) {
    const fs::path file = copy / kManagerFile;
    Edit(file, "\"endLoopsCount\": 10", "\"endLoopsCount\": -1");
    // Read after the edit, so the file is expected to keep the -1 exactly as written.
    std::string before = Read(file);
    engine::LogCapture log;
    EXPECT_EQ(RunAuthor(), 1);
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error, "file = resources/flow/level-manager.template.json"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "levelIndicesMapping.endLoopsCount"));
    EXPECT_EQ(Read(file), before);
}

}  // namespace
}  // namespace GameFramework::SimpleGame
