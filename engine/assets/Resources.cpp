// Loading and caching of resources (see Resources.h). The cache is keyed by
// the file's full path, so changing the game directory never mixes files up.
// Failures are cached too: a missing or broken file is reported once per run.
// The cache is a per-run static, so a new application run empties it; the
// game directory and the parse count belong to the process.
#include "engine/assets/Resources.h"

#include <algorithm>
#include <unordered_map>

#include "engine/assets/AssetLoaders.h"
#include "engine/assets/FieldCodec.h"
#include "engine/assets/Prototype.h"
#include "engine/assets/ResourcesInternal.h"
#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using detail::Json;

// Kinds are told apart by these endings alone, so a JSON file with any other unregistered ending
// counts as text.
constexpr std::string_view kTuningSuffix = ".asset.json";
constexpr std::string_view kTemplateSuffix = ".template.json";

// The size test must come first: with a suffix longer than the string the subtraction would wrap
// and substr would throw. For "car.asset.json" (14 characters) and ".asset.json" (11), the
// comparison starts at position 3.
bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

struct FileType {
    std::string suffix;
    detail::AssetFileLoader loader;
};

// Asset formats registered by other engine modules; a process-wide list
// filled at static initialisation.
std::vector<FileType>& FileTypes() {
    // A function-local static is built on first use, so a registration made from another module's
    // static initialiser finds the list ready, whatever order the modules initialise in.
    static std::vector<FileType> types;
    return types;
}

// The first registered suffix that matches wins. The result points into the vector, so it must not
// be held across a later registration, which may move the elements.
const FileType* FileTypeOf(std::string_view rel) {
    for (const FileType& t : FileTypes()) {
        if (EndsWith(rel, t.suffix))
            return &t;
    }
    return nullptr;
}

// One cached load result. Exactly one outcome is meaningful: an asset, or a null pointer with the
// message that later requests for the same file get back without touching the disk.
struct Entry {
    std::unique_ptr<Asset> asset;  // null after a failure
    std::string error;
    bool reported = false;
};

// Settings of the process: kept across application runs.
struct Settings {
    fs::path gameDir;
    std::size_t parses = 0;
};

Settings& Config() {
    static Settings settings;
    return settings;
}

// What one application run loaded.
struct State {
    // Owns the loaded assets; the raw pointers handed out by the load functions stay valid only as
    // long as the entry does.
    std::unordered_map<std::string, Entry> cache;
    // Paths that named no file, by kind: reported once per run too.
    std::unordered_map<std::string, bool> missing;
    // Full paths of the templates being compiled right now, outermost first. Load looks in here to
    // stop a template that nests itself, directly or through others.
    std::vector<std::string> loadingTemplates;
};

State& S() {
    static AppStatic<State> state;
    return *state;
}

// The file name without its authored extensions: "car" for car.asset.json,
// "en" for en.xml.
std::string NameOf(std::string_view rel) {
    // Works on the last path segment only. Registered suffixes are tried first, as in KindOf.
    // Otherwise only the last extension goes, so "a.b.txt" becomes "a.b", and a leading dot is
    // kept, so ".hidden" stays whole.
    std::size_t slash = rel.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
    if (const FileType* type = FileTypeOf(file)) {
        file.remove_suffix(type->suffix.size());
    } else if (EndsWith(file, kTuningSuffix)) {
        file.remove_suffix(kTuningSuffix.size());
    } else if (EndsWith(file, kTemplateSuffix)) {
        file.remove_suffix(kTemplateSuffix.size());
    } else if (std::size_t dot = file.find_last_of('.'); dot != std::string_view::npos && dot > 0) {
        file = file.substr(0, dot);
    }
    return std::string(file);
}

// Normalises a resources path; false when it is empty or leaves the folder.
bool CleanPath(std::string_view path, std::string& out, std::string& error, bool allowEmpty) {
    out.clear();
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) {
        error = "resource paths are relative to the resources folder: " + std::string(path);
        return false;
    }
    // Rebuilds the path segment by segment, dropping empty and "." ones: "ui//./icons/" becomes
    // "ui/icons". Different spellings therefore lead to one cache key. A ".." is refused wherever
    // it stands, even where the path would end up inside again, as in "a/../b".
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            error = "resource paths may not leave the resources folder";
            return false;
        }
        if (!out.empty())
            out += '/';
        out += segment;
    }
    // Only LoadAllKind allows an empty result, where it means the whole resources folder; for a
    // single file it names nothing.
    if (out.empty() && !allowEmpty) {
        error = "empty resource path";
        return false;
    }
    return true;
}

}  // namespace

// The loading itself, with access to Resources' and Asset's internals.
struct ResourcesAccess {
    using Kind = Resources::Kind;

    // Files of registered types count as Tuning, and they are tested before the template ending.
    // Anything unrecognised is Text, so this gives an answer for every file name. Load chooses its
    // loader by the same tests, which is what the casts in the typed load functions rely on.
    static Kind KindOf(std::string_view rel) {
        if (EndsWith(rel, kTuningSuffix) || FileTypeOf(rel))
            return Kind::Tuning;
        if (EndsWith(rel, kTemplateSuffix))
            return Kind::Template;
        return Kind::Text;
    }

    static const char* KindName(Kind kind) {
        switch (kind) {
            case Kind::Tuning:
                return "tuning asset";
            case Kind::Template:
                return "template";
            case Kind::Text:
                return "text asset";
            case Kind::Any:
                break;
        }
        return "asset";
    }

    // Finds the file `path` names for `kind`; `rel` gets its path with
    // extension.
    static bool Resolve(std::string_view path, Kind kind, std::string& rel, std::string& error) {
        std::string clean;
        if (!CleanPath(path, clean, error, false))
            return false;
        fs::path dir = Resources::ResourcesDirectory();
        std::error_code ec;
        // An exact file name takes precedence over the search by stem. If it exists but is of
        // another kind, that is an error at once, and no similarly named file is tried in its
        // place.
        if (fs::is_regular_file(dir / clean, ec)) {
            Kind found = KindOf(clean);
            if (kind != Kind::Any && found != kind) {
                error = clean + " is a " + KindName(found) + ", not a " + KindName(kind);
                return false;
            }
            rel = clean;
            return true;
        }
        // Without extension: the first file in name order whose name is the
        // path's plus an extension of the wanted kind.
        std::size_t slash = clean.find_last_of('/');
        std::string folder = slash == std::string::npos ? std::string() : clean.substr(0, slash);
        std::string stem = slash == std::string::npos ? clean : clean.substr(slash + 1);
        std::vector<std::string> candidates;
        // The error_code overloads report through `ec` instead of throwing, so a folder that does
        // not exist just yields no candidates.
        for (fs::directory_iterator it(dir / folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string file = it->path().filename().string();
            // The name must go on with a dot and at least one more character after the stem: "car"
            // matches "car.txt" and "car.asset.json", but not "cart.txt" or "car.".
            if (file.size() <= stem.size() + 1 || file.compare(0, stem.size(), stem) != 0 ||
                file[stem.size()] != '.' || !it->is_regular_file(ec))
                continue;
            std::string candidate = folder.empty() ? file : folder + "/" + file;
            if (kind == Kind::Any || KindOf(candidate) == kind)
                candidates.push_back(std::move(candidate));
        }
        if (candidates.empty()) {
            error = "no " + std::string(KindName(kind)) + " " + clean + " in " + dir.string();
            return false;
        }
        // Directory iteration has no defined order, so sorting makes the choice the same on every
        // machine. With "car.txt" and "car.asset.json" both present, a request of kind Any for
        // "car" gets "car.asset.json".
        std::sort(candidates.begin(), candidates.end());
        rel = candidates.front();
        return true;
    }

    // The file's JSON; discarded, with `error` set, when it cannot be read
    // or parsed.
    static Json ReadJson(const std::string& full, const std::string& rel, std::string& error) {
        std::string text;
        if (!detail::ReadTextFile(full, text)) {
            error = "cannot read " + full;
            return Json(Json::value_t::discarded);
        }
        // A discarded value marks failure apart from a file that holds a valid JSON null, which is
        // passed on for the caller to judge.
        Json doc = detail::ParseCounted(text, error);
        if (doc.is_discarded())
            error = "cannot parse " + rel + ": " + error;
        return doc;
    }

    // Names a loaded asset after its file and hands it to the cache.
    static Asset* Cache(std::unique_ptr<Asset> made, const std::string& full,
                        const std::string& rel) {
        // The raw pointer is taken before ownership moves into the cache, since `made` is empty
        // afterwards.
        Asset* asset = made.get();
        asset->name_ = NameOf(rel);
        asset->path_ = rel;
        S().cache[full].asset = std::move(made);
        return asset;
    }

    static std::unique_ptr<Asset> LoadText(const std::string& full, std::string& error) {
        std::string text;
        if (!detail::ReadTextFile(full, text)) {
            error = "cannot read " + full;
            return nullptr;
        }
        return std::make_unique<TextAsset>(std::move(text));
    }

    static std::unique_ptr<Template> LoadTemplate(const std::string& full, const std::string& rel,
                                                  std::string& error) {
        Json doc = ReadJson(full, rel, error);
        if (doc.is_discarded())
            return nullptr;
        auto proto = std::make_unique<detail::Prototype>();
        // The path is on the stack just while the template compiles, as that is when nested
        // entries can ask for further templates. It is popped before the result is looked at, so a
        // failed compile leaves no entry behind that would make a later load look recursive.
        S().loadingTemplates.push_back(full);
        bool ok = detail::CompileTemplate(doc, rel, *proto, error);
        S().loadingTemplates.pop_back();
        if (!ok) {
            error = rel + ": " + error;
            return nullptr;
        }
        return std::make_unique<Template>(std::move(proto));
    }

    // Tuning assets go into the cache before their fields are read, so that
    // assets referring to each other (or to themselves) resolve.
    static Asset* LoadTuning(const std::string& full, const std::string& rel, std::string& error) {
        Json doc = ReadJson(full, rel, error);
        if (doc.is_discarded())
            return nullptr;
        // The order of the tests matters: on a non-const object doc["type"] would insert a missing
        // key, so contains comes first, and both need an object.
        if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string()) {
            error = rel + ": a tuning asset is {\"type\": name, \"fields\": {...}}";
            return nullptr;
        }
        const std::string typeName = doc["type"].get<std::string>();
        bool ambiguous = false;
        const TypeInfo* type = TypeRegistry::FindByName(typeName, &ambiguous, TypeKind::Asset);
        if (!type) {
            error = rel + ": " + (ambiguous ? "ambiguous" : "unknown") + " asset type " + typeName;
            return nullptr;
        }
        std::unique_ptr<Asset> made = type->CreateAsset();
        if (!made) {
            error = rel + ": asset type " + type->name() + " cannot be created";
            return nullptr;
        }
        // From here on the load counts as a success: problems in the keys or fields are reported,
        // but the asset stays cached and is returned. If A refers to B and B back to A, loading B
        // finds A here, although A's fields are not filled in yet.
        Asset* asset = Cache(std::move(made), full, rel);
        for (auto& [key, value] : doc.items()) {
            if (key != "type" && key != "fields")
                detail::ReportAuthored(LogLevel::Warning, "unknown key \"" + key + "\"", rel, {});
        }
        if (auto f = doc.find("fields"); f != doc.end()) {
            if (!f->is_object()) {
                detail::ReportAuthored(LogLevel::Warning, "\"fields\" must be an object", rel, {});
            } else {
                // The asset itself is the place values are tried in; the
                // checked fields are then written for real.
                detail::ScratchInstances scratch;
                detail::CompileContext ctx{rel, {}, type->name(), nullptr, &scratch};
                detail::CompileFields(*type, *asset, *f, ctx);
                std::vector<detail::PendingRef> none;
                detail::ApplyFields(*type, *asset, *f, none);
            }
        }
        return asset;
    }

    static Asset* LoadRegistered(const FileType& type, const std::string& full,
                                 const std::string& rel, std::string& error) {
        Json doc = ReadJson(full, rel, error);
        if (doc.is_discarded())
            return nullptr;
        // The loader may explain a failure through `error`; a general message fills in when it
        // leaves that empty, so a failed entry has some text to show.
        std::unique_ptr<Asset> made = type.loader(doc, rel, error);
        if (!made) {
            if (error.empty())
                error = rel + ": cannot be loaded";
            return nullptr;
        }
        return Cache(std::move(made), full, rel);
    }

    // Common path of all loads: resolve the name, look in the cache, otherwise pick a loader and
    // store the outcome. With `reportNow` the caller intends to log, and is told whether this
    // failure is still unreported. Without it the caller handles `error` itself, and the failure
    // stays unreported, so a later direct load still logs it once.
    static Asset* Load(std::string_view path, Kind kind, std::string& error,
                       bool* reportNow = nullptr) {
        std::string rel;
        if (!Resolve(path, kind, rel, error)) {
            // The key is the kind plus the path as the caller wrote it, since there is no resolved
            // file to name. Asking for one absent path as text and as a template gives two
            // separate reports.
            bool& reported =
                S().missing[std::to_string(static_cast<int>(kind)) + ":" + std::string(path)];
            if (reportNow) {
                *reportNow = !reported;
                reported = true;
            }
            return nullptr;
        }
        std::string full = (Resources::ResourcesDirectory() / rel).string();
        // A cached failure also ends here: the stored message is returned along with the null
        // asset, and the file is not read again.
        auto it = S().cache.find(full);
        if (it != S().cache.end()) {
            if (!it->second.asset) {
                error = it->second.error;
                if (reportNow) {
                    *reportNow = !it->second.reported;
                    it->second.reported = true;
                }
            }
            return it->second.asset.get();
        }
        Kind found = KindOf(rel);
        // The outer load of this file is still running and will store its own result, so this
        // failure is not cached; an entry here would take the place of that result for other
        // lookups meanwhile.
        if (found == Kind::Template &&
            std::find(S().loadingTemplates.begin(), S().loadingTemplates.end(), full) !=
                S().loadingTemplates.end()) {
            error = rel + " contains itself";
            return nullptr;
        }
        Asset* result = nullptr;
        if (const FileType* type = FileTypeOf(rel)) {
            result = LoadRegistered(*type, full, rel, error);
        } else if (found == Kind::Tuning) {
            result = LoadTuning(full, rel, error);
        } else {
            std::unique_ptr<Asset> made =
                found == Kind::Template ? std::unique_ptr<Asset>(LoadTemplate(full, rel, error))
                                        : LoadText(full, error);
            if (made) {
                made->name_ = NameOf(rel);
                made->path_ = rel;
                result = made.get();
                S().cache[full].asset = std::move(made);
            }
        }
        if (!result) {
            // Looked up afresh, because nested loads may have grown the map since the search
            // above, and a rehash invalidates iterators.
            Entry& failed = S().cache[full];
            failed.error = error;
            failed.reported = reportNow != nullptr;
            if (reportNow)
                *reportNow = true;
        }
        return result;
    }
};

// Defined here together with the destructor because Prototype.h is included: a unique_ptr can only
// delete a complete type.
Template::Template(std::unique_ptr<detail::Prototype> prototype)
    : prototype_(std::move(prototype)) {}
Template::~Template() = default;

// Nodes are in pre-order, so the front one is the template's root. The answer comes from the
// compiled data, without building any object. Null component types are skipped.
bool Template::RootHasComponent(const TypeInfo& type) const {
    if (prototype_->nodes.empty())
        return false;
    for (const TypeInfo* t : prototype_->nodes.front().components) {
        if (t && t->IsSubclassOf(type))
            return true;
    }
    return false;
}

// The static empty string gives the returned reference something lasting to refer to when there
// are no nodes.
const std::string& Template::rootName() const {
    static const std::string kNone;
    return prototype_->nodes.empty() ? kNone : prototype_->nodes.front().name;
}

// Leaves the cache alone: files loaded from the old directory keep their entries under their full
// paths, and are found again if the directory is switched back.
void Resources::SetGameDirectory(std::filesystem::path directory) {
    Config().gameDir = std::move(directory);
}

const std::filesystem::path& Resources::GameDirectory() {
    return Config().gameDir;
}

// Put together on each call, so a new game directory takes effect with the next load. With none
// set, the result is the relative path "resources".
std::filesystem::path Resources::ResourcesDirectory() {
    return Config().gameDir / "resources";
}

// Logs a failure only when Load says it is new, so code asking for a missing file every frame
// produces one line.
Asset* Resources::LoadKind(std::string_view path, Kind kind) {
    std::string error;
    bool reportNow = true;
    Asset* a = ResourcesAccess::Load(path, kind, error, &reportNow);
    if (!a && reportNow)
        Log::Error("Resources : " + error);
    return a;
}

TextAsset* Resources::LoadText(std::string_view path) {
    return static_cast<TextAsset*>(LoadKind(path, Kind::Text));
}

Template* Resources::LoadTemplate(std::string_view path) {
    return static_cast<Template*>(LoadKind(path, Kind::Template));
}

Asset* Resources::LoadAsset(std::string_view path) {
    return LoadKind(path, Kind::Any);
}

// Runs only the name lookup, so it neither reads the file nor records it as missing. A true result
// does not promise that loading will succeed, as the content may still be broken.
bool Resources::ExistsKind(std::string_view path, Kind kind) {
    std::string rel, error;
    return ResourcesAccess::Resolve(path, kind, rel, error);
}

std::vector<Asset*> Resources::LoadAllKind(std::string_view folder, Kind kind) {
    std::vector<Asset*> out;
    std::string clean, error;
    if (!CleanPath(folder, clean, error, true)) {
        Log::Error("Resources : " + error);
        return out;
    }
    // Paths are taken relative to the resources folder, not to `folder`, and with forward slashes,
    // so that each can go straight to LoadKind and shares its cache entry with single loads.
    fs::path root = ResourcesDirectory();
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root / clean, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        std::string rel = fs::relative(it->path(), root, ec).generic_string();
        if (!ec && (kind == Kind::Any || ResourcesAccess::KindOf(rel) == kind))
            files.push_back(std::move(rel));
    }
    // Sorted so that the load order and the result do not depend on the file system. Files that
    // fail to load are logged by LoadKind and left out.
    std::sort(files.begin(), files.end());
    for (const std::string& rel : files) {
        if (Asset* a = LoadKind(rel, kind))
            out.push_back(a);
    }
    return out;
}

// Falls back to the compiler's own type name when the wanted type is not registered, and to "?"
// when the asset has no type information.
void Resources::ReportWrongType(std::string_view path, const Asset& found,
                                const std::type_info& wanted) {
    const TypeInfo* want = TypeRegistry::Find(wanted);
    const TypeInfo* have = found.typeInfo();
    Log::Error("Resources : " + std::string(path) + " is a " +
               (have ? have->name() : std::string("?")) + ", not a " +
               (want ? want->name() : std::string(wanted.name())));
}

std::size_t Resources::ParseCount() {
    return Config().parses;
}

// Empties what the run loaded, which destroys the cached assets and ends the life of pointers to
// them. The game directory and the parse count are kept.
void Resources::Reset() {
    // Moved out first: destroying assets must not meet a half-cleared cache.
    auto cache = std::move(S().cache);
    S().cache.clear();
    S().missing.clear();
    S().loadingTemplates.clear();
    cache.clear();
}

namespace {

// `position` and `rotation` go together: both null or both set, since only `position` is tested
// before both are read.
SceneObject* InstantiatePosed(const Template& source, Transform* parent, const Vector3* position,
                              const Quaternion* rotation) {
    // These refusals come before BeginStaging, so each begun staging is also ended.
    if (Lifecycle::IsTearingDown() || !source.IsAlive())
        return nullptr;
    SceneObject* parentObject = parent ? &parent->sceneObject() : nullptr;
    if (parentObject && parentObject->IsBeingDestroyed())
        return nullptr;
    Lifecycle::BeginStaging();
    std::vector<SceneObject*> roots = detail::Instantiate(source.prototype(), parentObject);
    // The pose is set while still staged, so the object already stands in its place when it goes
    // live. It applies to the first root.
    if (position && !roots.empty())
        roots.front()->transform().SetPositionAndRotation(*position, *rotation);
    Lifecycle::EndStaging();
    // Going live can run code that destroys the new object, so it is checked again before being
    // returned.
    return roots.empty() || !roots.front()->IsAlive() ? nullptr : roots.front();
}

}  // namespace

SceneObject* InstantiateTemplate(const Template& source, Transform* parent) {
    return InstantiatePosed(source, parent, nullptr, nullptr);
}

SceneObject* InstantiateTemplate(const Template& source, Vector3 position, Quaternion rotation,
                                 Transform* parent) {
    return InstantiatePosed(source, parent, &position, &rotation);
}

namespace detail {

void RegisterAssetFileType(std::string suffix, AssetFileLoader loader) {
    FileTypes().push_back({std::move(suffix), std::move(loader)});
}

// Does not log: the message goes back through `error`, so that the caller can report it with the
// place of the reference.
Asset* LoadAssetForReference(std::string_view path, std::string& error) {
    return ResourcesAccess::Load(path, ResourcesAccess::Kind::Any, error);
}

// The cast holds because Load with this kind accepts only files that KindOf calls templates, and
// those are loaded as Template.
Template* LoadTemplateForEntry(std::string_view path, std::string& error) {
    return static_cast<Template*>(
        ResourcesAccess::Load(path, ResourcesAccess::Kind::Template, error));
}

Json ParseCounted(std::string_view text, std::string& error) {
    // Counted before parsing, so failed attempts count too. Loads answered from the cache do not
    // come through here and leave the number unchanged.
    ++Config().parses;
    return ParseAuthoredJson(text, error);
}

}  // namespace detail
}  // namespace engine
