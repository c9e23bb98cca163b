// project.json: every setting read, malformed entries reported and skipped,
// a missing or unparseable file leaving the settings in force.
#include "AssetTestSupport.h"
#include "engine/scene/Application.h"

namespace engine::testing::assets {
namespace {

// Writes a project.json into the test's game directory, loads it and checks the shared current
// settings. Load has two kinds of outcome. With a file that parses it returns true, and any
// malformed entry costs a warning and leaves that setting at its default. With a missing or
// unparseable file it returns false, logs an error and leaves the current settings as they were.
class ProjectSettingsTest : public AuthoredDataTest {};

TEST_F(ProjectSettingsTest, ReadsEverySetting) {
    dir.Write("project.json", R"({
      "scenes": ["scenes/Main.scene.json", "scenes/Lab.scene.json"],
      "layers": {"8": "Car", "9": "Police", "31": "Last"},
      "ignoreCollisions": [["Car", "Police"], ["Last", "Last"]],
      "tags": ["Player", "Coin", "Player"],
      "gravity": [0, -20, 0],
      "fixedTimestep": 0.01,
      "queriesHitTriggers": false,
      "productName": "racer",
      "version": "2.1.0"
    })");
    ASSERT_TRUE(ProjectSettings::Load(dir.path()));
    const ProjectSettings& s = ProjectSettings::Current();
    EXPECT_EQ(s.scenes,
              (std::vector<std::string>{"scenes/Main.scene.json", "scenes/Lab.scene.json"}));
    // The scene name is the file name without its folder and without .scene.json.
    EXPECT_EQ(ProjectSettings::SceneName(s.scenes[1]), "Lab");
    EXPECT_EQ(s.LayerFromName("Default"), 0);
    EXPECT_EQ(s.LayerFromName("Police"), 9);
    EXPECT_EQ(s.LayerName(31), "Last");
    EXPECT_EQ(s.LayerFromName("Nope"), -1);
    // The pair is written once, as Car and Police, and holds in both directions. A layer still
    // collides with itself unless it is paired with itself, as Last is.
    EXPECT_FALSE(s.LayersCollide(8, 9));
    EXPECT_FALSE(s.LayersCollide(9, 8));
    EXPECT_FALSE(s.LayersCollide(31, 31));
    EXPECT_TRUE(s.LayersCollide(8, 8));
    EXPECT_TRUE(s.LayersCollide(0, 9));
    EXPECT_TRUE(s.HasTag("Untagged"));
    EXPECT_TRUE(s.HasTag("Coin"));
    // Player is listed twice and kept once; Untagged is there without being listed.
    EXPECT_EQ(s.tags.size(), 3u);  // Untagged, Player, Coin
    EXPECT_EQ(s.gravity, Vector3(0, -20, 0));
    EXPECT_FLOAT_EQ(s.fixedTimestep, 0.01f);
    EXPECT_FALSE(s.queriesHitTriggers);
    EXPECT_EQ(s.productName, "racer");
    EXPECT_EQ(s.version, "2.1.0");
    EXPECT_EQ(Application::version(), "2.1.0");
    EXPECT_EQ(Application::productName(), "racer");
}

TEST_F(ProjectSettingsTest, MalformedEntriesAreSkippedWithAWarning) {
    dir.Write("project.json", R"({
      "layers": {"40": "Far", "x": "Bad", "3": 7, "4": "Water"},
      "ignoreCollisions": [["Water", "Lava"], "Water"],
      "gravity": [0, -1],
      "fixedTimestep": -1,
      "scenes": "main",
      "music": true
    })");
    LogCapture log;
    ASSERT_TRUE(ProjectSettings::Load(dir.path()));
    // Three from layers (index 40, index x, a number as a name), two from ignoreCollisions (Lava,
    // and an entry that is no pair), and one each for gravity, fixedTimestep, scenes and music: 3
    // + 2 + 4 = 9.
    EXPECT_EQ(log.Count(LogLevel::Warning, "file = "), 9u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "unknown layer name Lava"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "key = music"));
    const ProjectSettings& s = ProjectSettings::Current();
    EXPECT_EQ(s.LayerFromName("Water"), 4);
    // A vector with too few numbers is refused as a whole; the -1 that was written does not reach
    // y.
    EXPECT_EQ(s.gravity, Vector3(0, -9.81f, 0));
    EXPECT_FLOAT_EQ(s.fixedTimestep, 0.02f);
    EXPECT_TRUE(s.scenes.empty());
}

TEST_F(ProjectSettingsTest, NumbersBeyondFloatRangeAreRefusedAndTheDefaultKept) {
    // The largest float is about 3.4e38, so these numbers fit a double but would become infinite
    // as floats.
    for (const char* text : {R"({"gravity": [0, -1e39, 0], "fixedTimestep": 1e39})",
                             R"({"gravity": [1e300, 0, 0], "fixedTimestep": -1e300})"}) {
        SCOPED_TRACE(text);
        dir.Write("project.json", text);
        LogCapture log;
        ASSERT_TRUE(ProjectSettings::Load(dir.path()));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "key = gravity"));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "key = fixedTimestep"));
        EXPECT_EQ(ProjectSettings::Current().gravity, Vector3(0, -9.81f, 0));
        EXPECT_FLOAT_EQ(ProjectSettings::Current().fixedTimestep, 0.02f);
    }
}

TEST_F(ProjectSettingsTest, AnUnreadableFileKeepsTheSettingsInForce) {
    ProjectSettings custom;
    // Differs from the default of 0.02, so a failed load that reset the settings would show in the
    // last check.
    custom.fixedTimestep = 0.05f;
    ProjectSettings::SetCurrent(custom);
    LogCapture log;
    EXPECT_FALSE(ProjectSettings::Load(dir.path()));  // no project.json
    dir.Write("project.json", "{ not json");
    EXPECT_FALSE(ProjectSettings::Load(dir.path()));
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot parse"));
    EXPECT_FLOAT_EQ(ProjectSettings::Current().fixedTimestep, 0.05f);
}

}  // namespace
}  // namespace engine::testing::assets
