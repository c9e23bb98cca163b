// Resources: one object per file and run (surviving scene loads, dropped by
// a new run), tuning assets with their fields and references, text assets,
// look-up without extension, folder loads in path order, refused paths.
#include "AssetTestSupport.h"
#include "engine/assets/AuthoredWriter.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/SceneManager.h"

namespace engine::testing::assets {
namespace {

// Loads assets from files written into a temporary resources folder and checks what Resources
// hands back. Object identity is checked by pointer, since each spelling of a path has to lead to
// the same object within a run, and the parse count tells whether a file was read again. Failed
// loads return null, and the log counts show how often each was reported. A test that registers
// scenes resets the scene manager before and after, because registrations outlast a test.
class ResourcesTest : public AuthoredDataTest {
protected:
    // Writes two assets that cover several cases at once: car falls back to police, and police
    // falls back to itself. One names its type bare and the other in full. The first gear of car
    // leaves out teeth, so that value has to come from the default of 10.
    void WriteCarSettings() {
        dir.WriteResource("settings/car.asset.json", R"({
          // the player's car
          "type": "ProbeSettings",
          "fields": {"maxSpeed": 31.5, "gears": [{"ratio": 3.2}, {"ratio": 1.1, "teeth": 20}],
                     "fallback": {"asset": "settings/police"}}})");
        dir.WriteResource("settings/police.asset.json", R"({
          "type": "engine::testing::assets::TurboSettings",
          "fields": {"maxSpeed": 25, "boost": 4, "fallback": {"asset": "settings/police"}}})");
    }
};

TEST_F(ResourcesTest, AnAssetIsLoadedOncePerRunAndSurvivesSceneLoads) {
    WriteCarSettings();
    dir.Write("scenes/Level.scene.json", R"({"objects": [{"name": "Car", "components": [
        {"type": "AssetProbe", "fields": {"settings": {"asset": "settings/car.asset.json"}}}]}]})");
    detail::ResetSceneManager();
    SceneManager::RegisterScene("Level",
                                std::make_shared<FileSceneSource>("scenes/Level.scene.json"));

    // The parse count is a running total, so the test compares differences from this starting
    // value.
    std::size_t parses = Resources::ParseCount();
    ProbeSettings* car = Resources::Load<ProbeSettings>("settings/car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(Resources::Load<ProbeSettings>("settings/car.asset.json"), car);
    EXPECT_EQ(Resources::LoadAsset("settings/car"), car);
    EXPECT_EQ(Resources::ParseCount() - parses, 2u);  // car, and police through its reference

    ASSERT_TRUE(SceneManager::LoadSceneNow("Level"));
    ASSERT_TRUE(SceneManager::LoadSceneNow("Level"));  // a reload
    auto* probe = Root("Car")->GetComponent<AssetProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->settings.Get(), car);
    EXPECT_EQ(Resources::Load<ProbeSettings>("settings/car"), car);
    // The 2 parses from before plus one for each load of the scene. The asset files are not read
    // again, although the scene refers to one.
    EXPECT_EQ(Resources::ParseCount() - parses, 4u);  // the scene file, twice

    // A new application run drops it: old references read null, a load
    // makes a fresh object.
    Ref<ProbeSettings> old = car;
    // The id is kept as a value because the object is about to go. A new object may land at the
    // same address, so comparing pointers would prove nothing.
    ObjectId oldId = car->id();
    TestWorld::NewApplicationRun();
    detail::ResetAllAppStatics();
    EXPECT_FALSE(old);
    ProbeSettings* again = Resources::Load<ProbeSettings>("settings/car");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->id(), oldId);
    detail::ResetSceneManager();
}

TEST_F(ResourcesTest, TuningAssetsReadTheirFieldsAndReferToOtherAssets) {
    WriteCarSettings();
    LogCapture log;
    auto* car = Resources::Load<ProbeSettings>("settings/car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(car->name(), "car");
    EXPECT_EQ(car->path(), "settings/car.asset.json");
    EXPECT_FLOAT_EQ(car->maxSpeed, 31.5f);
    ASSERT_EQ(car->gears.size(), 2u);
    EXPECT_FLOAT_EQ(car->gears[0].ratio, 3.2f);
    EXPECT_EQ(car->gears[0].teeth, 10);
    EXPECT_EQ(car->gears[1].teeth, 20);
    // The cast succeeds only if the object was made as the type named in its file, not as the
    // ProbeSettings that the code asked for.
    auto* police = dynamic_cast<TurboSettings*>(car->fallback.Get());
    ASSERT_NE(police, nullptr);
    EXPECT_FLOAT_EQ(police->boost, 4.0f);
    EXPECT_EQ(police->fallback.Get(), police);  // an asset may refer to itself
    EXPECT_EQ(Resources::Load<TurboSettings>("settings/police"), police);

    // Written back in the same form.
    EXPECT_EQ(WriteAsset(*police), R"({
  "type": "engine::testing::assets::TurboSettings",
  "fields": {
    "maxSpeed": 25,
    "gears": [],
    "fallback": {
      "asset": "settings/police.asset.json"
    },
    "boost": 4
  }
}
)");
    // Asking for the wrong type is an error, not a wrong object.
    EXPECT_EQ(Resources::Load<TurboSettings>("settings/car"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not a engine::testing::assets::TurboSettings"));
}

TEST_F(ResourcesTest, BadAssetFilesAreReportedOncePerRun) {
    dir.WriteResource("bad/broken.asset.json", "{\"type\": ");
    dir.WriteResource("bad/unknown.asset.json", R"({"type": "NoSuchSettings"})");
    dir.WriteResource("bad/component.asset.json", R"({"type": "AssetProbe"})");
    dir.WriteResource("bad/fields.asset.json",
                      R"({"type": "ProbeSettings", "fields": {"maxSpeed": "x", "color": 1,
                          "fallback": {"ref": "Car"}}, "extra": 1})");
    LogCapture log;
    // The second round repeats the same failing loads. They return null again, but the counts
    // below stay at one, so a failure is remembered and not reported anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Resources::Load<ProbeSettings>("bad/broken"), nullptr);
        EXPECT_EQ(Resources::Load<ProbeSettings>("bad/unknown"), nullptr);
        EXPECT_EQ(Resources::Load<ProbeSettings>("bad/component"), nullptr);
        EXPECT_EQ(Resources::Load<ProbeSettings>("bad/missing"), nullptr);
    }
    EXPECT_EQ(log.Count(LogLevel::Error, "cannot parse bad/broken.asset.json"), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error, "unknown asset type NoSuchSettings"), 1u);
    // AssetProbe is a registered component. The look-up here is for assets, so the name counts as
    // unknown.
    EXPECT_EQ(log.Count(LogLevel::Error, "unknown asset type AssetProbe"), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error, "no tuning asset bad/missing"), 1u);
    // Bad fields are skipped; the asset itself loads.
    auto* fields = Resources::Load<ProbeSettings>("bad/fields");
    ASSERT_NE(fields, nullptr);
    // The string "x" is refused as a number, and the default of 10 stays.
    EXPECT_FLOAT_EQ(fields->maxSpeed, 10.0f);
    // One warning each for maxSpeed, color, fallback and the stray key extra.
    EXPECT_EQ(log.Count(LogLevel::Warning, "file = bad/fields.asset.json"), 4u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "an asset can reference only assets"));
}

TEST_F(ResourcesTest, TextAssetsLoadByPathWithOrWithoutExtension) {
    dir.WriteResource("ZestoSDKLaunchLog.txt", "line 1\nline 2\n");
    dir.WriteResource("config/app.xml", "<config/>");
    TextAsset* log = Resources::LoadText("ZestoSDKLaunchLog");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->text(), "line 1\nline 2\n");
    EXPECT_EQ(log->name(), "ZestoSDKLaunchLog");
    EXPECT_EQ(Resources::LoadText("ZestoSDKLaunchLog.txt"), log);
    // The path is normalised before the look-up: the leading ./ and the doubled slash drop out,
    // and both spellings give the same object.
    EXPECT_EQ(Resources::LoadText("./config//app.xml"), Resources::LoadText("config/app"));
    LogCapture capture;
    EXPECT_TRUE(Resources::Exists<TextAsset>("config/app"));
    EXPECT_FALSE(Resources::Exists<TextAsset>("nothing"));
    // The file is there but is no template, so Exists answers for the requested type and not just
    // for the path.
    EXPECT_FALSE(Resources::Exists<Template>("config/app"));
    EXPECT_EQ(capture.Count(LogLevel::Error), 0u);  // asking is not an error
    EXPECT_EQ(Resources::LoadText("nothing"), nullptr);
    EXPECT_EQ(Resources::LoadText("../project.json"), nullptr);
    EXPECT_EQ(Resources::LoadText("/etc/passwd"), nullptr);
    // One error for the unknown name and one for each of the two paths that point outside the
    // resources folder, by a parent step and by an absolute path.
    EXPECT_EQ(capture.Count(LogLevel::Error), 3u);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "may not leave the resources folder"));
}

TEST_F(ResourcesTest, LoadAllTakesAFolderAndItsSubfoldersInPathOrder) {
    dir.WriteResource("en/b.xml", "b");
    dir.WriteResource("en/a.xml", "a");
    dir.WriteResource("en/menu/c.xml", "c");
    dir.WriteResource("en/settings.asset.json", R"({"type": "ProbeSettings"})");
    dir.WriteResource("fr/a.xml", "fr");
    std::vector<std::string> texts;
    for (TextAsset* t : Resources::LoadAll<TextAsset>("en"))
        texts.push_back(t->text());
    // b.xml was written first, so the order comes from the paths: en/a.xml, en/b.xml,
    // en/menu/c.xml. The tuning asset is left out because it is no TextAsset.
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Resources::LoadAll<ProbeSettings>("en").size(), 1u);
    // Asking for the base type takes both kinds: three texts and one tuning asset. The file under
    // fr is not counted.
    EXPECT_EQ(Resources::LoadAll<Asset>("en").size(), 4u);
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(Resources::LoadAll<TextAsset>("de").empty());
}

}  // namespace
}  // namespace engine::testing::assets
