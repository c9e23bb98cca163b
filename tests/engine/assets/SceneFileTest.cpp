// Scene files and templates: the writer/loader round trip, references inside
// template copies, parsing a template once for any number of copies, and bad
// data (each problem reported once with file, object and field, the rest of
// the scene loaded; an unparseable file refused before the running scene is
// touched).
#include <limits>

#include "AssetTestSupport.h"
#include "engine/assets/AuthoredWriter.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneManager.h"

namespace engine::testing::assets {
namespace {

// Writes scene and template files into a temporary game directory, loads them and examines the
// live objects that result. The data takes one of two paths: a scene file is loaded and replaces
// the running scene, or a template is parsed into a shared object from which copies are made.
// References are checked by pointer, so a link into the wrong copy is caught even if its values
// are equal. Tests of bad data also count the warnings, since a problem must be reported once and
// must not spoil its neighbours.
class SceneFileTest : public AuthoredDataTest {
protected:
    // Turns the roots of the active scene into text in their current order. The round trip calls
    // it before and after a load and compares the two strings, so the output must not depend on
    // addresses or ids that change between runs.
    std::string WriteActiveScene() {
        std::vector<SceneObject*> roots = Lifecycle::ActiveScene().rootObjects();
        return WriteScene(roots);
    }
};

TEST_F(SceneFileTest, ASceneBuiltInCodeWritesAndLoadsBackEqual) {
    // The layer name and the tag must be in force before the objects are built, and stay in force
    // for the load, since a scene file can give both by name and an unknown name is skipped with a
    // warning.
    ProjectSettings project;
    project.layers[8] = "Car";
    project.tags.push_back("Player");
    ProjectSettings::SetCurrent(project);
    dir.WriteResource("settings/car.asset.json",
                      R"({"type": "engine::testing::assets::ProbeSettings", "fields": {}})");
    ProbeSettings* settings = Resources::Load<ProbeSettings>("settings/car");
    ASSERT_NE(settings, nullptr);

    world.Load([&] {
        SceneObject* car = SceneObject::Create("Car");
        car->SetTag("Player");
        car->SetLayer(8);
        car->transform().SetLocalPosition({1.5f, -2, 0.1f});
        car->transform().SetLocalRotation(Quaternion::Euler(10, 250, 33.3f));
        car->transform().SetLocalScale({2, 2, 0.5f});
        SceneObject* body = SceneObject::Create("Body", &car->transform());
        SceneObject* hidden = SceneObject::Create("Hidden", &body->transform());
        hidden->SetActive(false);
        SceneObject* layer3 = SceneObject::Create("Unnamed layer");
        // Layer 3 has no name in these settings, so the written text needs some form other than a
        // name to bring it back.
        layer3->SetLayer(3);

        auto* p = car->AddComponent<AssetProbe>();
        p->flag = true;
        p->count = -7;
        // 0.1f, 1.0 / 3.0 and 1e-8f have no exact short decimal form. They come back equal only if
        // enough digits are written.
        p->speed = 0.1f;
        p->precise = 1.0 / 3.0;
        p->label = "quote \" and newline \n";
        p->mode = Mode::Turbo;
        p->v2 = {0.3f, 1e-8f};
        p->v3 = {1, 2, 3};
        p->v4 = {-1, 0, 1, 2};
        p->rotation = Quaternion::Euler(45, 30, 0);
        p->color = Color(0.2f, 0.4f, 0.6f, 0.8f);
        // The infinite tangent checks the special written form, since JSON numbers cannot express
        // infinity.
        p->curve = AnimationCurve({Keyframe(0, 1), Keyframe(0.5f, 2, 0.25f, -1),
                                   Keyframe(1, 3, std::numeric_limits<float>::infinity(), 0)});
        // Mixes bit 8, which these settings call Car, with bit 0, the default layer: 256 + 1 =
        // 257.
        p->mask.value = (1 << 8) | 1;
        p->numbers = {1, 2, 3};
        p->gear = {2.5f, 13};
        p->gears = {{1.5f, 9}, {0.75f, 30}};
        p->object = hidden;
        p->point = &body->transform();
        p->settings = settings;
        auto* q = body->AddComponent<AssetProbe>();
        q->SetEnabled(false);
        // p and q refer to each other, across parent and child. Whichever is read first, one
        // reference points at a component not yet met.
        q->peer = p;
        // One list holds a component, a transform and a null, so each element needs its own
        // written form and the null must keep its place.
        q->parts = {p, &hidden->transform(), nullptr};
        p->peer = q;
        hidden->AddComponent<AssetLink>()->probe = p;
    });
    std::string first = WriteActiveScene();
    dir.Write("scenes/RoundTrip.scene.json", first);

    // Drops the objects and assets made so far, so the load below has to build everything from the
    // files and cannot lean on what is still in memory.
    TestWorld::NewApplicationRun();
    Resources::Reset();
    ASSERT_TRUE(LoadScene("scenes/RoundTrip.scene.json")) << lastError;
    // Comparing the texts covers each field the writer puts out, but a value lost in both
    // directions would go unnoticed. The direct checks that follow close that gap for some of
    // them.
    EXPECT_EQ(WriteActiveScene(), first);

    // A few values checked directly, references above all.
    SceneObject* car = Root("Car");
    ASSERT_NE(car, nullptr);
    auto* p = car->GetComponent<AssetProbe>();
    auto* q = Find("Car/Body")->GetComponent<AssetProbe>();
    ASSERT_TRUE(p && q);
    EXPECT_EQ(car->layer(), 8);
    EXPECT_EQ(car->tag(), "Player");
    EXPECT_FALSE(Find("Car/Body/Hidden")->activeSelf());
    EXPECT_FALSE(q->enabled());
    // Compared exactly and not with a tolerance: the written digits must give back the same float.
    EXPECT_EQ(p->speed, 0.1f);
    EXPECT_EQ(p->label, "quote \" and newline \n");
    EXPECT_EQ(p->peer.Get(), q);
    EXPECT_EQ(q->peer.Get(), p);
    EXPECT_EQ(p->object.Get(), Find("Car/Body/Hidden"));
    EXPECT_EQ(q->parts[1].Get(), &Find("Car/Body/Hidden")->transform());
    EXPECT_EQ(Find("Car/Body/Hidden")->GetComponent<AssetLink>()->probe.Get(), p);
    // The settings pointer taken at the start belongs to the earlier run, so the asset is looked
    // up again for the comparison.
    EXPECT_EQ(p->settings.Get(), Resources::Load<ProbeSettings>("settings/car"));
    EXPECT_LT(
        Quaternion::Angle(car->transform().localRotation(), Quaternion::Euler(10, 250, 33.3f)),
        1e-2f);
}

TEST_F(SceneFileTest, ReferencesInsideATemplateCopyPointIntoTheCopy) {
    dir.WriteResource("cars/wheel.template.json", R"({
      "name": "Wheel",
      "components": [{"type": "AssetProbe", "fields": {"object": {"ref": ""}}}]})");
    // The template refers to its own parts in two ways: by paths that start below its root, and by
    // id 1. Its wheel is a further template, and the path Body/Wheel#AssetProbe reaches into that
    // one.
    dir.WriteResource("cars/police.template.json", R"({
      "name": "Police",
      "components": [{"type": "AssetProbe", "id": 1, "fields": {
          "point": {"ref": "Body"}, "parts": [{"ref": "Body/Wheel#AssetProbe"}]}}],
      "children": [
        {"name": "Body", "components": [{"type": "AssetLink", "fields": {"probe": {"id": 1}}}],
         "children": [{"template": "cars/wheel"}]}]})");
    // Police1 lists a component type the template has already, which changes that component.
    // Police2 lists one its root lacks, which adds it. Their refs are paths from the top of the
    // scene, not from the template.
    dir.Write("scenes/Chase.scene.json", R"({"objects": [
      {"name": "Player", "components": [{"type": "AssetProbe"}]},
      {"template": "cars/police.template.json", "name": "Police1",
       "transform": {"position": [5, 0, 0]},
       "components": [{"type": "AssetProbe", "fields": {"peer": {"ref": "Player"}}}]},
      {"template": "cars/police", "name": "Police2",
       "components": [{"type": "AssetLink", "fields": {"probe": {"ref": "Police1/Body/Wheel"}}}]}
    ]})");
    LogCapture log;
    ASSERT_TRUE(LoadScene("scenes/Chase.scene.json")) << lastError;
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << log.Entries().front().text;

    // Both copies come from the same paths and the same id. Each pass compares against objects
    // found under its own root, so a link from one copy into the other would fail.
    for (std::string_view name : {"Police1", "Police2"}) {
        SCOPED_TRACE(name);
        SceneObject* root = Root(name);
        ASSERT_NE(root, nullptr);
        auto* hub = root->GetComponent<AssetProbe>();
        SceneObject* body = Find(std::string(name) + "/Body");
        SceneObject* wheel = Find(std::string(name) + "/Body/Wheel");
        ASSERT_TRUE(hub && body && wheel);
        EXPECT_EQ(hub->point.Get(), &body->transform());
        ASSERT_EQ(hub->parts.size(), 1u);
        EXPECT_EQ(hub->parts[0].Get(), wheel->GetComponent<AssetProbe>());
        // The id 1 now exists twice in the scene, once for each copy, without a duplicate warning.
        // Ids in a template count within the copy.
        EXPECT_EQ(body->GetComponent<AssetLink>()->probe.Get(), hub);
        EXPECT_EQ(wheel->GetComponent<AssetProbe>()->object.Get(), wheel);
    }
    // Overrides: on the template's own component, or added beside it.
    EXPECT_EQ(Root("Police1")->transform().localPosition(), Vector3(5, 0, 0));
    EXPECT_EQ(Root("Police1")->GetComponent<AssetProbe>()->peer.Get(),
              Root("Player")->GetComponent<AssetProbe>());
    // The scene's entry was merged into the template's component; a second AssetProbe would make
    // this 2.
    EXPECT_EQ(Root("Police1")->GetComponents<AssetProbe>().size(), 1u);
    // The ref names an object and no component, so the loader picks the component on the wheel
    // that fits the field.
    EXPECT_EQ(Root("Police2")->GetComponent<AssetLink>()->probe.Get(),
              Find("Police1/Body/Wheel")->GetComponent<AssetProbe>());

    // Copies made later at run time point into themselves too.
    Template* police = Resources::LoadTemplate("cars/police");
    ASSERT_NE(police, nullptr);
    SceneObject* copy = InstantiateTemplate(*police, &Root("Player")->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parentObject(), Root("Player"));
    auto* hub = copy->GetComponent<AssetProbe>();
    EXPECT_EQ(hub->point.Get(), &copy->transform().Find("Body")->sceneObject().transform());
    EXPECT_FALSE(hub->peer);  // the scene's override is not part of the template
}

// A placement changes a child of the template by name (and its children in
// turn) instead of adding one; other names add objects. A template placed as
// another template's root keeps its changes in every copy of that template.
TEST_F(SceneFileTest, APlacementChangesATemplateChildByName) {
    dir.WriteResource("cars/car.template.json", R"({
      "name": "Car",
      "components": [{"type": "AssetProbe", "fields": {"point": {"ref": "Hull/Box"}}}],
      "children": [
        {"name": "Hull", "components": [{"type": "AssetProbe", "fields": {"speed": 1, "count": 4}}],
         "children": [{"name": "Box"}]},
        {"name": "Visual"}]})");
    // Placed on top of cars/car. Hull and Box exist there and are changed, while Siren and Lights
    // are new names and are added. The ref "#AssetProbe" has no path before the sign and means the
    // root of this file.
    dir.WriteResource("cars/police.template.json", R"({
      "template": "cars/car", "name": "Police",
      "children": [
        {"name": "Hull", "layer": 3,
         "components": [{"type": "AssetProbe", "fields": {"speed": 2}},
                        {"type": "AssetLink", "fields": {"probe": {"ref": "#AssetProbe"}}}],
         "children": [{"name": "Box", "transform": {"position": [0, 1, 0]}},
                      {"name": "Siren"}]},
        {"name": "Lights"}]})");
    // A third level of changes on top of the two templates. The field sped does not exist, so
    // exactly one warning is expected, and it must name this scene file and not a template.
    dir.Write("scenes/Road.scene.json", R"({"objects": [
      {"template": "cars/police", "name": "P1",
       "children": [{"name": "Hull", "active": false,
                     "components": [{"type": "AssetProbe", "fields": {"sped": 3}}]}]}]})");
    LogCapture log;
    ASSERT_TRUE(LoadScene("scenes/Road.scene.json")) << lastError;
    // An assertion rather than an expectation, because front() on the next line needs an entry to
    // exist.
    ASSERT_EQ(log.Count(LogLevel::Warning), 1u);
    const std::string& report = log.Entries().front().text;
    EXPECT_NE(report.find("unknown field"), std::string::npos) << report;
    EXPECT_NE(report.find("scenes/Road.scene.json"), std::string::npos) << report;
    EXPECT_NE(report.find("P1/Hull"), std::string::npos) << report;
    EXPECT_NE(report.find("AssetProbe.sped"), std::string::npos) << report;

    SceneObject* p1 = Root("P1");
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->transform().childCount(), 3u) << "Hull, Visual, then the added Lights";
    EXPECT_EQ(p1->transform().GetChild(2).sceneObject().name(), "Lights");
    SceneObject* hull = Find("P1/Hull");
    ASSERT_NE(hull, nullptr);
    EXPECT_FALSE(hull->activeSelf());
    // The levels add up: layer 3 comes from the police template and the inactive state from the
    // scene, and neither undoes the other.
    EXPECT_EQ(hull->layer(), 3);
    ASSERT_EQ(hull->GetComponents<AssetProbe>().size(), 1u) << "changed, not doubled";
    auto* probe = hull->GetComponent<AssetProbe>();
    // car.template.json says 1 and police.template.json says 2; the later change wins.
    EXPECT_EQ(probe->speed, 2);
    EXPECT_EQ(probe->count, 4) << "fields left out keep the template's value";
    EXPECT_EQ(hull->GetComponent<AssetLink>()->probe.Get(), p1->GetComponent<AssetProbe>())
        << "references of the changing file point into the copy";
    // Box was changed in place and Siren added. A doubled Box would make this 3.
    EXPECT_EQ(hull->transform().childCount(), 2u);
    EXPECT_EQ(Find("P1/Hull/Box")->transform().localPosition(), Vector3(0, 1, 0));
    EXPECT_NE(Find("P1/Hull/Siren"), nullptr);
    // This ref is written in the car template. It still leads to the Box of this copy after two
    // further files have changed the tree.
    EXPECT_EQ(p1->GetComponent<AssetProbe>()->point.Get(), &Find("P1/Hull/Box")->transform());

    // The same changes in a copy made at run time; the car itself is untouched.
    Template* police = Resources::LoadTemplate("cars/police");
    Template* car = Resources::LoadTemplate("cars/car");
    ASSERT_TRUE(police && car);
    SceneObject* copy = InstantiateTemplate(*police);
    SceneObject* plain = InstantiateTemplate(*car);
    ASSERT_TRUE(copy && plain);
    Transform* copyHull = copy->transform().Find("Hull");
    // The scene switched off the Hull of its own placement; the template keeps it active.
    EXPECT_TRUE(copyHull->sceneObject().activeSelf());
    EXPECT_EQ(copyHull->GetComponent<AssetProbe>()->speed, 2);
    EXPECT_EQ(copyHull->GetComponent<AssetLink>()->probe.Get(), copy->GetComponent<AssetProbe>());
    Transform* plainHull = plain->transform().Find("Hull");
    // The changes made by police stay out of the template it is based on: speed is still 1, there
    // is no link, and Box is the one child.
    EXPECT_EQ(plainHull->GetComponent<AssetProbe>()->speed, 1);
    EXPECT_EQ(plainHull->GetComponent<AssetLink>(), nullptr);
    EXPECT_EQ(plainHull->childCount(), 1u);
}

TEST_F(SceneFileTest, APosedCopyGoesLiveAtItsWorldPose) {
    // The template has its own position far away at x = 100. A copy that went live there first and
    // was moved afterwards would have its body start in the wrong place.
    dir.WriteResource("props/crate.template.json", R"({
      "name": "Crate", "transform": {"position": [100, 0, 0]},
      "components": [{"type": "engine::BoxCollider"}, {"type": "engine::Rigidbody"}]})");
    Template* crate = Resources::LoadTemplate("props/crate");
    ASSERT_NE(crate, nullptr);
    SceneObject* holder = nullptr;
    world.Load([&] {
        holder = SceneObject::Create("Spawned");
        // The parent is moved and turned so that local and world pose differ. If the requested
        // pose were taken as local, both the position and the rotation checks below would fail.
        holder->transform().SetPosition({10, 0, 0});
        holder->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    });
    const Vector3 at(3, 5, 7);
    const Quaternion facing = Quaternion::Euler(0, 45, 0);
    SceneObject* copy = InstantiateTemplate(*crate, at, facing, &holder->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parentObject(), holder);
    EXPECT_LT(Vector3::Distance(copy->transform().position(), at), 1e-4f);
    EXPECT_LT(Quaternion::Angle(copy->transform().rotation(), facing), 1e-2f);
    auto* body = copy->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    // Read before any step has run, so the body must have been created at the requested pose and
    // not corrected by a later update.
    EXPECT_LT(Vector3::Distance(body->position(), at), 1e-4f) << "live inside the call, there";
    world.Step();
    // The body may move slightly during the step, hence the wider tolerance. It is still far below
    // the distance to the template's own position or to the parent.
    EXPECT_LT(Vector3::Distance(copy->transform().position(), at), 0.05f) << "no jump";
}

TEST_F(SceneFileTest, ATemplateIsParsedOnceForAThousandCopies) {
    dir.WriteResource("fx/spark.template.json", R"({
      "name": "Spark", "components": [{"type": "AssetProbe", "fields": {
        "speed": 3, "point": {"ref": "Tip"}}}],
      "children": [{"name": "Tip"}]})");
    // Taken before the first load, so that the one expected parse falls inside the measured range.
    std::size_t before = Resources::ParseCount();
    Template* spark = Resources::LoadTemplate("fx/spark");
    ASSERT_NE(spark, nullptr);
    std::vector<SceneObject*> copies;
    world.Load([&] {
        for (int i = 0; i < 1000; ++i)
            copies.push_back(InstantiateTemplate(*spark));
    });
    // The spelling with the extension gives the template already in memory, so it adds nothing to
    // the parse count checked next.
    EXPECT_EQ(Resources::LoadTemplate("fx/spark.template.json"), spark);
    EXPECT_EQ(Resources::ParseCount() - before, 1u);
    ASSERT_EQ(copies.size(), 1000u);
    // The first and the last copy stand for the rest. If the reference were resolved once and
    // shared, at most one of them could point at its own Tip.
    for (SceneObject* c : {copies.front(), copies.back()}) {
        auto* p = c->GetComponent<AssetProbe>();
        EXPECT_FLOAT_EQ(p->speed, 3.0f);
        EXPECT_EQ(p->point.Get(), c->transform().Find("Tip"));
    }
}

TEST_F(SceneFileTest, ATemplateThatContainsItselfIsReportedNotFollowed) {
    // The two templates contain each other, so following the references without a check would not
    // end: a, b, a, b and so on.
    dir.WriteResource("loop/a.template.json",
                      R"({"name": "A", "children": [{"template": "loop/b"}]})");
    dir.WriteResource("loop/b.template.json",
                      R"({"name": "B", "children": [{"template": "loop/a"}]})");
    LogCapture log;
    Template* a = Resources::LoadTemplate("loop/a");
    // The loop costs a warning, not the template: a is still loaded and can be copied.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning, "contains itself"), 1u);
    // Making a copy has to end too. A and its child B exist afterwards, so the loop is cut below
    // the first full round.
    world.Load([&] { InstantiateTemplate(*a); });
    EXPECT_NE(Find("A/B"), nullptr);
}

// One row per kind of bad data: the fragment the single report carries, the
// object path and field it names. Every scene also holds a good object that
// must load whatever happens to its neighbour.
struct BadCase {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores.
    const char* name;
    const char* entry;  // one object entry (or entries) added to the scene
    // Matched as a part of the warning text, so it can leave out whatever surrounds it.
    const char* problem;
    const char* object;
    // Type and field as the report writes them, with the list index or nested name included, as in
    // numbers[1] or gear.teeth.
    const char* field;
};

// Each entry is pasted as it stands into the objects array between two good objects. It must
// therefore keep the whole file valid JSON, may hold several objects separated by commas, and must
// cause exactly one warning. Some rows rely on the neighbours: RefToWrongComponent needs the
// AssetLink on Good.
const BadCase kBadCases[] = {
    {"UnknownType", R"({"name": "Bad", "components": [{"type": "Nope"}]})",
     "unknown component type Nope", "Bad", ""},
    {"AmbiguousBareType", R"({"name": "Bad", "components": [{"type": "Twin"}]})",
     "ambiguous component type Twin", "Bad", ""},
    {"UnknownField",
     R"({"name": "Bad", "components": [{"type": "AssetProbe", "fields": {"sped": 1}}]})",
     "unknown field", "Bad", "engine::testing::assets::AssetProbe.sped"},
    {"WrongKind",
     R"({"name": "Bad", "components": [{"type": "AssetProbe", "fields": {"speed": "fast"}}]})",
     "expected a number, found a string", "Bad", "engine::testing::assets::AssetProbe.speed"},
    {"IntOutOfRange",
     R"({"name": "Bad", "components": [{"type": "AssetProbe", "fields": {"count": 1e12}}]})",
     "expected an integer in int range", "Bad", "engine::testing::assets::AssetProbe.count"},
    {"UnknownEnumName",
     R"({"name": "Bad", "components": [{"type": "AssetProbe", "fields": {"mode": "Warp"}}]})",
     "unknown name Warp", "Bad", "engine::testing::assets::AssetProbe.mode"},
    {"BadListElement",
     R"({"name": "Bad", "components": [{"type": "AssetProbe", "fields": {"numbers": [1, "x"]}}]})",
     "expected an integer", "Bad", "engine::testing::assets::AssetProbe.numbers[1]"},
    {"BadNestedField",
     R"({"name": "Bad", "components": [{"type": "AssetProbe", "fields": {"gear": {"teeth": true}}}]})",
     "expected an integer", "Bad", "engine::testing::assets::AssetProbe.gear.teeth"},
    {"DanglingPath",
     R"({"name": "Bad", "components": [{"type": "AssetProbe", "fields": {"object": {"ref": "Gone/Away"}}}]})",
     "no object at path Gone/Away", "Bad", "engine::testing::assets::AssetProbe.object"},
    {"DanglingId",
     R"({"name": "Bad", "components": [{"type": "AssetProbe", "fields": {"peer": {"id": 99}}}]})",
     "no object or component has id 99", "Bad", "engine::testing::assets::AssetProbe.peer"},
    {"RefToWrongComponent",
     R"({"name": "Bad", "components": [{"type": "AssetProbe", "fields": {"peer": {"ref": "Good#AssetLink"}}}]})",
     "is not of the field's type", "Bad", "engine::testing::assets::AssetProbe.peer"},
    {"RefToObjectWithoutFit",
     R"({"name": "Bad", "children": [{"name": "Empty"}], "components": [{"type": "AssetProbe", "fields": {"peer": {"ref": "Bad/Empty"}}}]})",
     "has no component this field can reference", "Bad",
     "engine::testing::assets::AssetProbe.peer"},
    {"MalformedRef",
     R"({"name": "Bad", "components": [{"type": "AssetProbe", "fields": {"peer": "Good"}}]})",
     "expected null, {\"ref\": path}", "Bad", "engine::testing::assets::AssetProbe.peer"},
    {"MissingAsset",
     R"({"name": "Bad", "components": [{"type": "AssetProbe", "fields": {"settings": {"asset": "nowhere"}}}]})",
     "no asset nowhere", "Bad", "engine::testing::assets::AssetProbe.settings"},
    {"AssetPathLeavesResources",
     R"({"name": "Bad", "components": [{"type": "AssetProbe", "fields": {"settings": {"asset": "../project.json"}}}]})",
     "may not leave the resources folder", "Bad", "engine::testing::assets::AssetProbe.settings"},
    {"UnknownLayer", R"({"name": "Bad", "layer": "Lava"})", "unknown layer name Lava", "Bad", ""},
    {"UnknownTag", R"({"name": "Bad", "tag": "Boss"})", "unknown tag Boss", "Bad", ""},
    {"EntryNotAnObject", R"(42)", "an object entry must be a JSON object", "", ""},
    {"MissingTemplate", R"({"template": "cars/ghost", "name": "Bad"})",
     "template cars/ghost skipped", "Bad", ""},
    {"DisabledPlainComponent",
     R"({"name": "Bad", "components": [{"type": "AssetLink", "enabled": false}]})",
     "component has no enabled switch", "Bad", "engine::testing::assets::AssetLink"},
    {"BadTransform", R"({"name": "Bad", "transform": {"position": [1, 2]}})", "expected [x, y, z]",
     "Bad", "transform.position"},
    {"DuplicateId", R"({"name": "Bad", "id": 5}, {"name": "Bad2", "id": 5})", "id 5 is used twice",
     "Bad2", ""},
};

// Adds a BadCase parameter to the usual fixture, so each row of the table runs as a test of its
// own with a fresh world and directory.
class SceneFileBadDataTest : public AuthoredDataTest,
                             public ::testing::WithParamInterface<BadCase> {};

TEST_P(SceneFileBadDataTest, IsReportedOnceWithWhereAndTheRestLoads) {
    const BadCase& c = GetParam();
    // Good stands before the bad entry and refers to Later, which stands after it. A loader that
    // stopped at the bad entry would lose Later, and the reference from Good with it.
    dir.Write("scenes/Bad.scene.json", std::string(R"({"objects": [
                {"name": "Good", "components": [
                   {"type": "AssetProbe", "fields": {"count": 9, "peer": {"ref": "Later"}}},
                   {"type": "AssetLink"}]},
                )") + c.entry + R"(,
                {"name": "Later", "components": [{"type": "AssetProbe", "fields": {"label": "ok"}}]}
              ]})");
    LogCapture log;
    ASSERT_TRUE(LoadScene("scenes/Bad.scene.json")) << lastError;

    // Exactly one: a problem that set off further warnings, for instance about the references of a
    // skipped part, fails here as well.
    ASSERT_EQ(log.Count(LogLevel::Warning), 1u);
    const std::string& line = log.Entries().front().text;
    EXPECT_NE(line.find(c.problem), std::string::npos) << line;
    EXPECT_NE(line.find("file = scenes/Bad.scene.json"), std::string::npos) << line;
    // A row can leave object or field empty. The first character is then the terminating zero and
    // the check is skipped.
    if (*c.object) {
        EXPECT_NE(line.find(std::string("object = ") + c.object), std::string::npos) << line;
    }
    if (*c.field) {
        EXPECT_NE(line.find(std::string("field = ") + c.field), std::string::npos) << line;
    }

    auto* good = Root("Good")->GetComponent<AssetProbe>();
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->count, 9);
    EXPECT_EQ(good->peer.Get(), Root("Later")->GetComponent<AssetProbe>());
    EXPECT_EQ(good->peer->label, "ok");
    // Some rows leave no object called Bad, such as the entry that is just 42, so its absence is
    // no failure.
    if (SceneObject* bad = Root("Bad")) {
        // What was wrong is skipped, the rest of the object is there.
        if (auto* p = bad->GetComponent<AssetProbe>()) {
            // No row gives speed a usable number, so the default of 0 must remain. In the
            // WrongKind row it shows that the string "fast" left the field alone.
            EXPECT_FLOAT_EQ(p->speed, 0.0f);
        }
    }
    // Lets the partly loaded scene run for a step, so that whatever was skipped must not break the
    // update either.
    world.Step();
}

// Names each test after its row, so a failure reads as UnknownType or DanglingId and not as a
// number.
INSTANTIATE_TEST_SUITE_P(Cases, SceneFileBadDataTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneFileTest, AFileThatIsNoSceneFailsBeforeTheRunningSceneIsTouched) {
    // Three ways to be no scene: text that breaks off, valid JSON of the wrong shape, and below
    // them a file that was not written at all.
    dir.Write("scenes/Broken.scene.json", "{\"objects\": [ {\"name\": \"A\" ");
    dir.Write("scenes/NotAScene.scene.json", "[1, 2, 3]");
    for (const char* file :
         {"scenes/Broken.scene.json", "scenes/NotAScene.scene.json", "scenes/Missing.scene.json"}) {
        FileSceneSource source(file);
        std::string error;
        // Prepare is called on its own here. It reports failure through its result and the error
        // text, which has to name the file.
        EXPECT_FALSE(source.Prepare(error)) << file;
        EXPECT_NE(error.find(file), std::string::npos) << error;
    }

    detail::ResetSceneManager();
    // Built by a function instead of a file, so the running scene does not depend on the file
    // reading that is about to fail.
    SceneManager::RegisterScene("Running", [] { SceneObject::Create("Runner"); });
    SceneManager::RegisterScene("Broken",
                                std::make_shared<FileSceneSource>("scenes/Broken.scene.json"));
    ASSERT_TRUE(SceneManager::LoadSceneNow("Running"));
    SceneObject* runner = Root("Runner");
    ASSERT_NE(runner, nullptr);
    {
        LogCapture log;
        EXPECT_FALSE(SceneManager::LoadSceneNow("Broken"));
        EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot parse scene file"));
    }
    // The same pointer, not just the same name: the scene was left alone and not torn down and
    // built again.
    EXPECT_EQ(Root("Runner"), runner);
    EXPECT_TRUE(runner->IsAlive());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Running");
    detail::ResetSceneManager();
}

TEST_F(SceneFileTest, AnAbsurdlyDeepTreeIsCutWithOneWarning) {
    std::string deep;
    // Each level adds an object and an array, so 300 levels nest about 600 deep in JSON. That is
    // below the limit of 1024 at which a file is refused, so the limit on the object tree is the
    // one that applies.
    for (int i = 0; i < 300; ++i)
        deep += R"({"name": "N", "children": [)";
    deep += "{}";
    for (int i = 0; i < 300; ++i)
        deep += "]}";
    dir.Write("scenes/Deep.scene.json", "{\"objects\": [" + deep + "]}");
    LogCapture log;
    ASSERT_TRUE(LoadScene("scenes/Deep.scene.json")) << lastError;
    // Everything below the cut is dropped together, so the remaining levels do not add warnings of
    // their own.
    EXPECT_EQ(log.Count(LogLevel::Warning, "nested deeper than"), 1u);
    EXPECT_NE(Root("N"), nullptr);
}

// Deeper than any walk of the data may recurse: refused whole, naming the
// file and where it goes too deep.
TEST_F(SceneFileTest, NestingBeyondTheLimitIsALoadErrorNamingFileAndField) {
    // Wraps the inner text in depth pairs of brackets: nested(2, "1") gives [[1]].
    auto nested = [](int depth, const std::string& inner) {
        return std::string(static_cast<std::size_t>(depth), '[') + inner +
               std::string(static_cast<std::size_t>(depth), ']');
    };
    // The field at holds only the start of the reported path, since the full path down to the
    // limit is very long.
    struct Case {
        const char* file;
        std::string text;
        std::string at;
    };
    // The first file goes too deep inside a single reference value, the second from its very first
    // character. Neither may exhaust the stack before the limit is noticed.
    const Case cases[] = {
        {"scenes/DeepRef.scene.json",
         R"({"objects": [{"name": "A", "components": [{"type": "engine::testing::assets::AssetProbe",
             "fields": {"peer": {"ref": )" +
             nested(10000, "1") + "}}}]}]}",
         "objects[0].components[0].fields.peer.ref[0][0]"},
        {"scenes/DeepTree.scene.json", nested(200000, ""), "[0][0][0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dir.Write(c.file, c.text);
        EXPECT_FALSE(LoadScene(c.file));
        EXPECT_NE(lastError.find(c.file), std::string::npos) << lastError;
        // The closing quote is left out of the search, because the path goes on after the part
        // given in the table.
        EXPECT_NE(lastError.find("nested deeper than 1024 levels at \"" + c.at), std::string::npos)
            << lastError.substr(0, 300);
        // At 1024 levels of [0], three characters each, the path alone would take over 3000
        // characters. The message must therefore shorten it.
        EXPECT_LT(lastError.size(), 400u);
    }
}

TEST_F(SceneFileTest, ProjectScenesRegisterInOrderAndLoadByName) {
    dir.Write("scenes/Menu.scene.json", R"({"objects": [{"name": "MenuRoot"}]})");
    dir.Write("scenes/Level.scene.json", R"({"objects": [{"name": "LevelRoot"}]})");
    ProjectSettings project;
    project.scenes = {"scenes/Menu.scene.json", "scenes/Level.scene.json"};
    // RegisterProjectScenes takes its list from the current settings, so they have to be set
    // first. The reset that follows clears earlier registrations, which would upset the count of 2
    // and the positions.
    ProjectSettings::SetCurrent(project);
    detail::ResetSceneManager();
    EXPECT_EQ(RegisterProjectScenes(), 2);
    ASSERT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::sceneNameAt(0), "Menu");
    EXPECT_EQ(SceneManager::sceneNameAt(1), "Level");
    ASSERT_TRUE(SceneManager::LoadSceneNow("Level"));
    EXPECT_NE(Root("LevelRoot"), nullptr);
    // Level was loaded first but is second in the project's list. The build index is the place in
    // that list, not the order of loading.
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 1);
    ASSERT_TRUE(SceneManager::LoadSceneNow("Menu"));
    EXPECT_NE(Root("MenuRoot"), nullptr);
    // Loading Menu replaced Level, so the root of the earlier scene is gone.
    EXPECT_EQ(Root("LevelRoot"), nullptr);
    detail::ResetSceneManager();
}

}  // namespace
}  // namespace engine::testing::assets
