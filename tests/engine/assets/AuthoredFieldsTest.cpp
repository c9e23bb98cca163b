// Field kinds and their authored JSON forms, and the registry rule that a
// type's fields start with its base's.
#include <cmath>
#include <limits>

#include "../../support/FieldOrder.h"
#include "AssetTestSupport.h"
#include "engine/scene/TypeRegistry.h"

namespace engine::testing::assets {
namespace {

// Every registered type whose registered base lists fields: the base's field
// names come first, in order, in the type's own list.
TEST(AuthoredFieldsRegistryTest, EveryTypesFieldsStartWithItsBasesFields) {
    testsupport::FieldOrderChecked checked;
    // A fatal failure inside the helper ends the helper alone, so this wrapper is needed to end
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(testsupport::CheckFieldsStartWithBases("", checked));
    // Guards against an empty pass: with no base examined, the walk above would succeed without
    // having compared anything.
    EXPECT_GT(checked.bases, 0);
}

TEST(AuthoredFieldsRegistryTest, ComponentsAndAssetsAreSeparateNameSpaces) {
    // Without a kind the look-up does not find assets, so the same name gives null here and a type
    // when TypeKind::Asset is asked for.
    EXPECT_EQ(TypeRegistry::FindByName("ProbeSettings"), nullptr);
    const TypeInfo* asset = TypeRegistry::FindByName("ProbeSettings", nullptr, TypeKind::Asset);
    ASSERT_NE(asset, nullptr);
    EXPECT_TRUE(asset->IsAsset());
    EXPECT_EQ(asset->base(), &TypeRegistry::Get<Asset>());
    EXPECT_EQ(TypeRegistry::FindByName("AssetProbe", nullptr, TypeKind::Asset), nullptr);
    // Twin is registered in both left and right. The look-up returns null as it does for an
    // unknown name, and the flag tells the two cases apart.
    bool ambiguous = false;
    EXPECT_EQ(TypeRegistry::FindByName("Twin", &ambiguous), nullptr);
    EXPECT_TRUE(ambiguous);
}

// Runs one scene in which object A uses one written form of each field kind and object B the
// alternative forms, then compares the loaded fields.
class AuthoredFieldsTest : public AuthoredDataTest {};

TEST_F(AuthoredFieldsTest, EveryFieldKindReadsItsAuthoredForms) {
    ProjectSettings project;
    // The mask in the scene lists layers by name, so the names must be in force before the load.
    // Car and Police give bits 8 and 9, which is 256 + 512 = 768.
    project.layers[8] = "Car";
    project.layers[9] = "Police";
    ProjectSettings::SetCurrent(project);
    dir.WriteResource("settings/car.asset.json",
                      R"({"type": "engine::testing::assets::ProbeSettings",
                          "fields": {"maxSpeed": 42}})");
    dir.WriteResource("cars/empty.template.json", R"({"name": "Empty"})");
    dir.Write("scenes/Kinds.scene.json", R"({
      // Line comments and block comments are allowed.
      "objects": [
        {"name": "A", "components": [{"type": "AssetProbe", "fields": {
          "flag": true, "count": 3.0, "speed": 2.5, "precise": 0.125, "label": "hello",
          "mode": "Turbo",
          "v2": [1, 2], "v3": [1, 2, 3], "v4": [1, 2, 3, 4],
          "rotation": [0, 90, 0],
          "color": [1, 0.5, 0, 0.25],
          "curve": [[0, 0], [1, 2, "inf", 0]],
          "mask": ["Car", "Police"],
          "numbers": [4, 5, 6],
          "gear": {"teeth": 12},
          "gears": [{"ratio": 2}, {"ratio": 3, "teeth": 7}],
          "object": {"ref": "B"},
          "point": {"ref": "B/Child"},
          "peer": {"ref": "B#AssetProbe"},
          "parts": [{"ref": "B#AssetProbe"}, null, {"id": 7}],
          "settings": {"asset": "settings/car.asset.json"},
          "prefab": {"asset": "cars/empty"}
        }}]},
        /* the second form of each kind */
        {"name": "B", "components": [{"type": "engine::testing::assets::AssetProbe", "fields": {
          "mode": 1,
          "v2": {"y": 4}, "v3": {"x": 1, "z": 3},
          "color": "#FF8000",
          "curve": [{"time": 0, "value": 1, "outTangent": 2}],
          "mask": 5,
          "peer": {"id": 3},
          "settings": {"asset": "settings/car"}
        }}], "children": [{"name": "Child", "id": 7}]},
        {"name": "C", "id": 3, "components": [{"type": "AssetProbe"}]}
      ]})");
    LogCapture log;
    ASSERT_TRUE(LoadScene("scenes/Kinds.scene.json")) << lastError;
    // A field that cannot be read is skipped with a warning, so a count of zero shows that each
    // form was accepted. The streamed text is evaluated only when the check fails, so front() is
    // not called on an empty log.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << log.Entries().front().text;

    auto* a = Root("A")->GetComponent<AssetProbe>();
    auto* b = Root("B")->GetComponent<AssetProbe>();
    auto* c = Root("C")->GetComponent<AssetProbe>();
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a->flag);
    EXPECT_EQ(a->count, 3);
    EXPECT_FLOAT_EQ(a->speed, 2.5f);
    EXPECT_DOUBLE_EQ(a->precise, 0.125);
    EXPECT_EQ(a->label, "hello");
    EXPECT_EQ(a->mode, Mode::Turbo);
    EXPECT_EQ(a->v2, Vector2(1, 2));
    EXPECT_EQ(a->v3, Vector3(1, 2, 3));
    EXPECT_EQ(a->v4, Vector4(1, 2, 3, 4));
    // Compared by angle, because the conversion from degrees rounds and because q and -q stand for
    // the same rotation.
    EXPECT_LT(Quaternion::Angle(a->rotation, Quaternion::Euler(0, 90, 0)), 1e-3f);
    EXPECT_EQ(a->color, Color(1, 0.5f, 0, 0.25f));
    ASSERT_EQ(a->curve.length(), 2u);
    // JSON has no number for infinity, so the tangent is written as the string "inf".
    EXPECT_TRUE(std::isinf(a->curve.keys()[1].inTangent));
    EXPECT_EQ(a->mask.value, (1 << 8) | (1 << 9));
    EXPECT_EQ(a->numbers, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(a->gear.teeth, 12);
    EXPECT_FLOAT_EQ(a->gear.ratio, 1.0f);  // not written: keeps its default
    ASSERT_EQ(a->gears.size(), 2u);
    EXPECT_FLOAT_EQ(a->gears[0].ratio, 2.0f);
    EXPECT_EQ(a->gears[0].teeth, 10);
    EXPECT_EQ(a->gears[1].teeth, 7);
    EXPECT_EQ(a->object.Get(), Root("B"));
    EXPECT_EQ(a->point.Get(), &Find("B/Child")->transform());
    EXPECT_EQ(a->peer.Get(), b);
    ASSERT_EQ(a->parts.size(), 3u);
    EXPECT_EQ(a->parts[0].Get(), b);
    EXPECT_FALSE(a->parts[1]);
    EXPECT_EQ(a->parts[2].Get(), &Find("B/Child")->transform());  // an object's first fit
    ASSERT_TRUE(a->settings);
    EXPECT_FLOAT_EQ(a->settings->maxSpeed, 42.0f);
    ASSERT_TRUE(a->prefab);
    EXPECT_EQ(a->prefab->name(), "empty");

    // An enum may be given by number as well as by name: 1 is Mode::Fast.
    EXPECT_EQ(b->mode, Mode::Fast);
    // In the keyed form the parts left out stay zero, so {"y": 4} reads as (0, 4).
    EXPECT_EQ(b->v2, Vector2(0, 4));
    EXPECT_EQ(b->v3, Vector3(1, 0, 3));
    // Hex 80 is 128, hence 128 / 255 for green. With six digits there is no alpha pair, and alpha
    // becomes 1.
    EXPECT_TRUE(Color::Approximately(b->color, Color(1, 128 / 255.0f, 0, 1)));
    ASSERT_EQ(b->curve.length(), 1u);
    EXPECT_FLOAT_EQ(b->curve.keys()[0].outTangent, 2.0f);
    // A plain number is taken as the bits themselves: 5 sets bits 0 and 2, and no layer names are
    // involved.
    EXPECT_EQ(b->mask.value, 5);
    // C, which carries id 3, stands after B in the file, so a reference may point at an object
    // that is read later.
    EXPECT_EQ(b->peer.Get(), c);
    EXPECT_EQ(b->settings.Get(), a->settings.Get());  // one asset, shared
}

}  // namespace
}  // namespace engine::testing::assets
