// The `activation` builder: a small template gets its copies and step states
// written (and a second run changes nothing), and files it cannot rewrite
// safely are refused untouched. That game/ holds a fresh build of every
// builder is checked by the flow suite, which links every type.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/AuthoringBuilder.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/scene/TestWorld.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are on disk, so the comparisons below are byte for byte.
// A file that cannot be opened reads as an empty string.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The selected index is 1, so step A, at index 0, should be written as After and step B as During.
// The list asks for 2 copies of the inactive "Item" under "Copies". Neither the states, the owners
// nor the copies are in the text yet, so finding them later shows that the builder wrote them.
constexpr const char* kFixture = R"(// A sequence of two steps and a list of two copies.
{
  "name": "Root",
  "components": [{"type": "UniActivation::ActivationSequence",
                  "fields": {"startIndex": 1, "steps": [{"ref": "A"}, {"ref": "B"}]}}],
  "children": [
    {"name": "A", "components": [{"type": "UniActivation::ActivationStep"}]},
    {"name": "B", "components": [{"type": "UniActivation::ActivationStep"}]},
    {"name": "List", "components": [{"type": "UniActivation::InstanceList_Activator",
      "fields": {"count": 2, "prefab": {"ref": "Item"}, "instancesRootTransform": {"ref": "Copies"}}}]},
    {"name": "Item", "active": false, "components": [{"type": "UniActivation::Activator"}]},
    {"name": "Copies"}
  ]
}
)";

class ActivationBuilderTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    // Read while the fixture is constructed, before a test body can run the command, so that
    // TearDown can put the earlier directory back.
    fs::path previousGameDir = engine::Resources::GameDirectory();
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("activation-builder-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name is made of the random seed and the test name, so two runs with the same seed
        // share it. Leftovers of an aborted run must go before the test writes its own files.
        fs::remove_all(dir);
    }
    void TearDown() override {
        engine::Resources::SetGameDirectory(previousGameDir);
        engine::Resources::Reset();
        fs::remove_all(dir);
    }
    // Resources are reset before each run, since a test may run the command twice over files it
    // has changed in between. The text output is dropped; the tests judge by the exit code, the
    // log and the files.
    int RunAuthor() {
        std::ostringstream out, err;
        engine::Resources::Reset();
        return engine::RunAuthorCommand({"--game-dir", dir.string(), "activation"}, dir.string(),
                                        out, err);
    }
    void WriteFile(const std::string& relative, const std::string& text) {
        fs::create_directories((dir / relative).parent_path());
        // An existing file is replaced as a whole. The stream is a temporary, so it is flushed and
        // closed at the end of this statement, before RunAuthor reads the file.
        std::ofstream(dir / relative, std::ios::binary) << text;
    }
};

TEST_F(ActivationBuilderTest, WritesCopiesAndStepStatesOnce) {
    WriteFile("project.json", "{\"scenes\": []}");
    WriteFile("resources/ui/seq.template.json", kFixture);
    ASSERT_EQ(RunAuthor(), 0);
    const std::string built = Read(dir / "resources/ui/seq.template.json");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(built.rfind("// A sequence of two steps and a list of two copies.\n{", 0), 0u)
        << "the leading comment is kept";
    EXPECT_NE(built.find("\"Item (1)\""), std::string::npos) << built;
    EXPECT_NE(built.find("\"Item (2)\""), std::string::npos);
    // A count of 2 must give exactly "Item (1)" and "Item (2)"; a third copy would mean the count
    // was overrun.
    EXPECT_EQ(built.find("\"Item (3)\""), std::string::npos);
    EXPECT_NE(built.find("\"state\": \"After\""), std::string::npos);
    EXPECT_NE(built.find("\"state\": \"During\""), std::string::npos);
    // Neither an empty owner nor an empty instance list may remain: the steps must point to their
    // sequence and the list to its copies.
    EXPECT_EQ(built.find("\"sequenceOwner\": null"), std::string::npos);
    EXPECT_EQ(built.find("\"instances\": []"), std::string::npos);

    ASSERT_EQ(RunAuthor(), 0);
    // The second run starts from the built file, so copies added again or fields written in
    // another order would show up as a difference.
    EXPECT_EQ(Read(dir / "resources/ui/seq.template.json"), built) << "a second run is stable";
}

TEST_F(ActivationBuilderTest, RefusesPlacementsAndScenes) {
    WriteFile("project.json", "{\"scenes\": []}");
    const std::string placing =
        R"({"name": "R", "components": [{"type": "UniActivation::ActivationSequence"}],
            "children": [{"template": "ui/other", "name": "O"}]})";
    WriteFile("resources/ui/placing.template.json", placing);
    // The placed template exists, so the refusal can be put down to the placement itself and not
    // to a missing file.
    WriteFile("resources/ui/other.template.json", R"({"name": "Other"})");
    const std::string scene =
        R"({"objects": [{"name": "S", "components": [{"type": "UniActivation::ActivationSequence"}]}]})";
    WriteFile("scenes/s.scene.json", scene);
    engine::LogCapture log;
    // One run must report both files, which shows that refusing the first one found does not stop
    // the builder from looking at the other.
    EXPECT_EQ(RunAuthor(), 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot place other templates"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "file = scenes/s.scene.json"));
    EXPECT_EQ(Read(dir / "resources/ui/placing.template.json"), placing);
    EXPECT_EQ(Read(dir / "scenes/s.scene.json"), scene);

    // A type the loader does not know would be dropped by the rewrite.
    const std::string unknown =
        R"({"name": "U", "components": [{"type": "UniActivation::ActivationSequence"},
                                        {"type": "Nowhere::Unknown"}]})";
    WriteFile("resources/ui/placing.template.json", unknown);
    log.Clear();
    // The refused scene is still on disk, so this exit code would be 1 even without the new
    // template. The message and the unchanged text below are what prove the unknown type was
    // refused.
    EXPECT_EQ(RunAuthor(), 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "does not load cleanly"));
    EXPECT_EQ(Read(dir / "resources/ui/placing.template.json"), unknown);
}

}  // namespace
}  // namespace core
