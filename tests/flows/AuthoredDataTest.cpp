// The built data stored in game/ is what every authoring builder makes now:
// `author` run over a copy of game/ changes no file. Here, where every
// library (and so every type the files name) is linked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "FlowSupport.h"
#include "engine/assets/AuthoringBuilder.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/scene/TestWorld.h"

namespace flows {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        out[fs::relative(e.path(), dir).generic_string()] = text.str();
    }
    return out;
}

TEST(AuthoredData, StoredBuiltDataIsAFreshBuild) {
    engine::TestWorld world;
    const fs::path previous = engine::Resources::GameDirectory();
    TempDir copy;
    fs::copy(GETAWAY_GAME_DIR, copy.path(), fs::copy_options::recursive);
    const auto before = Snapshot(copy.path());
    std::ostringstream out, err;
    engine::LogCapture log;
    engine::Resources::Reset();
    EXPECT_EQ(engine::RunAuthorCommand({"--game-dir", copy.path().string()}, copy.path().string(),
                                       out, err),
              0)
        << err.str();
    engine::Resources::SetGameDirectory(previous);
    engine::Resources::Reset();
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
    const auto after = Snapshot(copy.path());
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [path, text] : before) {
        auto it = after.find(path);
        EXPECT_TRUE(it != after.end() && it->second == text)
            << path << " is stale: run `author` and keep what it writes";
    }
}

}  // namespace
}  // namespace flows
