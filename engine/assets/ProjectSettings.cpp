// Reading game/project.json. Each malformed entry is reported with the file
// and the key and skipped, so one typo never costs the whole project's
// settings.
#include "engine/assets/ProjectSettings.h"

#include "engine/assets/Json.h"
#include "engine/base/Log.h"
#include "engine/math/NumberFormat.h"

namespace engine {
namespace {

using detail::Json;
using detail::ReadFloat;

// The one instance behind Current, SetCurrent and Load. As a function-local static it is built on
// first use, so even a read during another file's static initialization finds the defaults. Access
// is not locked: a SetCurrent must not overlap reads from other threads.
ProjectSettings& CurrentSettings() {
    static ProjectSettings settings;
    return settings;
}

void Warn(std::string_view file, std::string_view key, std::string_view problem) {
    Log::Warning("Project settings : " + std::string(problem) + " | file = " + std::string(file) +
                 " | key = " + std::string(key));
}

}  // namespace

// The matrix has no initializer in the class, so this fill is what gives its rows a value: with
// all 32 bits set, a layer collides with the other 31 and with itself.
ProjectSettings::ProjectSettings() {
    collisionMatrix.fill(0xFFFFFFFFu);
}

// An empty name is turned away first because unnamed layers are stored as "" and would match it.
// When two layers share a name, the lowest index wins.
int ProjectSettings::LayerFromName(std::string_view name) const {
    if (name.empty())
        return -1;
    for (int i = 0; i < kLayerCount; ++i) {
        if (layers[static_cast<std::size_t>(i)] == name)
            return i;
    }
    return -1;
}

// The view points into layers, so it holds only until that name changes or the settings object is
// replaced or destroyed.
std::string_view ProjectSettings::LayerName(int layer) const {
    if (layer < 0 || layer >= kLayerCount)
        return {};
    return layers[static_cast<std::size_t>(layer)];
}

// Reading row a alone is enough because SetLayersCollide writes both directions. An index out of
// range counts as not colliding, and the check also keeps the shift below 32.
bool ProjectSettings::LayersCollide(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount)
        return false;
    return (collisionMatrix[static_cast<std::size_t>(a)] >> b) & 1u;
}

void ProjectSettings::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount)
        return;
    // Changes one bit of one row and is called for both orders, which keeps the matrix symmetric.
    // For layers 3 and 5 it writes bit 5 of row 3 (mask 0x20) and bit 3 of row 5 (mask 0x08). When
    // a equals b, both calls write the same bit.
    auto set = [&](int row, int bit) {
        uint32_t& r = collisionMatrix[static_cast<std::size_t>(row)];
        r = collide ? (r | (1u << bit)) : (r & ~(1u << bit));
    };
    set(a, b);
    set(b, a);
}

bool ProjectSettings::HasTag(std::string_view tag) const {
    // Answered before the list is searched, so it holds even when tags has been emptied.
    if (tag == "Untagged")
        return true;
    for (const std::string& t : tags) {
        if (t == tag)
            return true;
    }
    return false;
}

std::string ProjectSettings::SceneName(std::string_view scenePath) {
    // "levels/city.scene.json" becomes "city". A path without a slash is taken whole.
    std::size_t slash = scenePath.find_last_of('/');
    std::string_view file =
        slash == std::string_view::npos ? scenePath : scenePath.substr(slash + 1);
    constexpr std::string_view kSuffix = ".scene.json";
    // The strict comparison keeps a file called just ".scene.json" from ending up with an empty
    // name.
    if (file.size() > kSuffix.size() && file.substr(file.size() - kSuffix.size()) == kSuffix)
        file.remove_suffix(kSuffix.size());
    return std::string(file);
}

// Fills a fresh ProjectSettings and moves it into `out` at the very end. A false return therefore
// leaves `out` untouched, and keys missing from the text yield the defaults, not what `out` held
// before.
bool ProjectSettings::Parse(std::string_view text, std::string_view file, ProjectSettings& out,
                            std::string& error) {
    Json doc = detail::ParseAuthoredJson(text, error);
    if (doc.is_discarded())
        return false;
    if (!doc.is_object()) {
        error = "the project file holds no JSON object";
        return false;
    }
    ProjectSettings s;
    for (auto& [key, value] : doc.items()) {
        if (key == "scenes") {
            if (!value.is_array()) {
                Warn(file, key, "expected a list of scene files");
                continue;
            }
            for (const Json& scene : value) {
                if (scene.is_string() && !scene.get<std::string>().empty()) {
                    // A skipped entry leaves no gap, so the scenes after it move up one build
                    // index.
                    s.scenes.push_back(scene.get<std::string>());
                } else {
                    Warn(file, key, "a scene entry is not a file path");
                }
            }
        } else if (key == "layers") {
            if (!value.is_object()) {
                Warn(file, key, "expected an object of layer index to name");
                continue;
            }
            for (auto& [index, name] : value.items()) {
                int32_t i = -1;
                // Keys are indices written as text: "8" names layer 8, and "0" replaces "Default".
                // The range check must come before the cast to an array index.
                if (!ParseInt(index, i) || i < 0 || i >= kLayerCount) {
                    Warn(file, "layers." + index, "layer index out of 0-31");
                } else if (!name.is_string()) {
                    Warn(file, "layers." + index, "layer name is not a string");
                } else {
                    s.layers[static_cast<std::size_t>(i)] = name.get<std::string>();
                }
            }
        } else if (key == "tags") {
            if (!value.is_array()) {
                Warn(file, key, "expected a list of tag names");
                continue;
            }
            for (const Json& tag : value) {
                if (tag.is_string() && !tag.get<std::string>().empty()) {
                    // Repeated tags are dropped without a message, and so is a listed "Untagged",
                    // which the fresh settings already hold.
                    if (!s.HasTag(tag.get<std::string>()))
                        s.tags.push_back(tag.get<std::string>());
                } else {
                    Warn(file, key, "a tag is not a name");
                }
            }
        } else if (key == "ignoreCollisions") {
            // Resolved after the loop: the layer names may come later in the file.
        } else if (key == "gravity") {
            // Read into a local so that a bad third number cannot leave the gravity half changed.
            Vector3 g;
            if (!value.is_array() || value.size() != 3 || !ReadFloat(value[0], g.x) ||
                !ReadFloat(value[1], g.y) || !ReadFloat(value[2], g.z)) {
                Warn(file, key, "expected [x, y, z]");
                continue;
            }
            s.gravity = g;
        } else if (key == "fixedTimestep") {
            float step = 0;
            // The sign is tested after narrowing to float, so 1e-50, which becomes 0, is refused
            // too.
            if (!ReadFloat(value, step) || step <= 0.0f) {
                Warn(file, key, "expected a positive number of seconds");
                continue;
            }
            s.fixedTimestep = step;
        } else if (key == "version" || key == "productName") {
            if (!value.is_string() || value.get<std::string>().empty()) {
                Warn(file, key, "expected a non-empty text");
                continue;
            }
            (key == "version" ? s.version : s.productName) = value.get<std::string>();
        } else if (key == "queriesHitTriggers") {
            if (!value.is_boolean()) {
                Warn(file, key, "expected true or false");
                continue;
            }
            s.queriesHitTriggers = value.get<bool>();
        } else {
            Warn(file, key, "unknown key");
        }
    }
    // Json keeps object keys sorted, so the loop above meets "ignoreCollisions" before "layers"
    // whatever their order in the text. The names can be looked up only once that loop is done.
    if (auto it = doc.find("ignoreCollisions"); it != doc.end()) {
        if (!it->is_array()) {
            Warn(file, "ignoreCollisions", "expected a list of [layer, layer] pairs");
        } else {
            for (const Json& pair : *it) {
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                    !pair[1].is_string()) {
                    Warn(file, "ignoreCollisions", "an entry is not a pair of layer names");
                    continue;
                }
                // Both names may be the same layer, which stops that layer from colliding with
                // itself.
                int a = s.LayerFromName(pair[0].get<std::string>());
                int b = s.LayerFromName(pair[1].get<std::string>());
                if (a < 0 || b < 0) {
                    Warn(file, "ignoreCollisions",
                         "unknown layer name " +
                             (a < 0 ? pair[0].get<std::string>() : pair[1].get<std::string>()));
                    continue;
                }
                s.SetLayersCollide(a, b, false);
            }
        }
    }
    out = std::move(s);
    return true;
}

const ProjectSettings& ProjectSettings::Current() {
    return CurrentSettings();
}

void ProjectSettings::SetCurrent(ProjectSettings settings) {
    // Assigns into the static instance, so references from Current() stay valid and see the new
    // values. Views taken earlier from LayerName do not survive it.
    CurrentSettings() = std::move(settings);
}

// Malformed entries do not make this fail: Parse warns about them and the remaining settings still
// take effect.
bool ProjectSettings::Load(const std::filesystem::path& gameDir) {
    std::string path = (gameDir / "project.json").string();
    std::string text;
    if (!detail::ReadTextFile(path, text)) {
        Log::Error("Project settings : cannot read " + path);
        return false;
    }
    ProjectSettings loaded;
    std::string error;
    if (!Parse(text, path, loaded, error)) {
        Log::Error("Project settings : cannot parse " + path + " : " + error);
        return false;
    }
    SetCurrent(std::move(loaded));
    return true;
}

}  // namespace engine
