// Resources: everything loaded by path from the game's resources folder
// (<game directory>/resources): tuning assets (*.asset.json), object
// templates (*.template.json) and text assets (any other file).
//
// - Paths are relative to the resources folder and use '/'. The extension may
//   be left out ("settings/car" finds settings/car.asset.json for Load<T>,
//   "ZestoSDKLaunchLog" finds ZestoSDKLaunchLog.txt for LoadText); of several
//   candidates the first in name order wins. Paths that leave the folder
//   (absolute, "..") are refused.
// - Each file is loaded once per application run: a second load of the same
//   file returns the same object, whatever scenes were loaded in between. A
//   new application run (Reset) drops everything, and references to the
//   dropped objects read null.
// - A failure is logged once per file and run; the call returns null.
// - Templates are parsed and checked once into a prototype; instantiating
//   one copies from the prototype without reading the file again.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

namespace detail {
struct Prototype;
}

class SceneObject;
class Transform;
class TypeInfo;

// An object template, instantiable any number of times.
class Template final : public Asset {
public:
    explicit Template(std::unique_ptr<detail::Prototype> prototype);
    ~Template() override;
    const detail::Prototype& prototype() const { return *prototype_; }
    // The name its copies' root object gets.
    const std::string& rootName() const;
    // Whether its copies' root carries a component of `type` (or derived).
    bool RootHasComponent(const TypeInfo& type) const;

private:
    std::unique_ptr<detail::Prototype> prototype_;
};

class Resources {
public:
    // Where project.json, the scenes and the resources folder are. Relative
    // paths are taken from the working directory.
    static void SetGameDirectory(std::filesystem::path directory);
    static const std::filesystem::path& GameDirectory();
    static std::filesystem::path ResourcesDirectory();

    static TextAsset* LoadText(std::string_view path);
    static Template* LoadTemplate(std::string_view path);
    // A tuning asset of type T (or a TextAsset / Template); null when the file
    // holds another type.
    template <class T>
    static T* Load(std::string_view path);
    // Whatever the file is.
    static Asset* LoadAsset(std::string_view path);
    // Whether a file of T's kind answers `path`, without loading or logging
    // anything (for optional files whose absence is not an error).
    template <class T>
    static bool Exists(std::string_view path) {
        return ExistsKind(path, KindFor<T>());
    }

    // Every asset of type T under a folder and its subfolders, ordered by
    // path ("" is the whole resources folder). Files that fail to load are
    // reported and left out.
    template <class T>
    static std::vector<T*> LoadAll(std::string_view folder);

    // Authored JSON files parsed so far in this process (scenes, templates,
    // tuning assets); lets tests tell a cached load from a re-parse.
    static std::size_t ParseCount();

    // Drops every loaded asset and template (a new application run).
    static void Reset();

private:
    friend struct ResourcesAccess;
    enum class Kind { Any, Tuning, Template, Text };
    static Asset* LoadKind(std::string_view path, Kind kind);
    static std::vector<Asset*> LoadAllKind(std::string_view folder, Kind kind);
    static bool ExistsKind(std::string_view path, Kind kind);
    template <class T>
    static constexpr Kind KindFor() {
        if constexpr (std::is_same_v<T, TextAsset>) {
            return Kind::Text;
        } else if constexpr (std::is_same_v<T, Template>) {
            return Kind::Template;
        } else if constexpr (std::is_same_v<T, Asset>) {
            return Kind::Any;
        } else {
            return Kind::Tuning;
        }
    }
    static void ReportWrongType(std::string_view path, const Asset& found,
                                const std::type_info& wanted);
};

// Builds a copy of the template under `parent` (null: a root of the active
// scene), keeping the template's local placement; the copy goes live as one
// operation (at the end of the load when called during one). References
// between parts of the template point into the copy. Null during teardown or
// when `parent` is being destroyed.
SceneObject* InstantiateTemplate(const Template& source, Transform* parent = nullptr);
// The same, with the copy's root put at a world pose before it goes live, so
// what it makes when it goes live (a rigid body, say) starts there.
SceneObject* InstantiateTemplate(const Template& source, Vector3 position, Quaternion rotation,
                                 Transform* parent = nullptr);

template <class T>
T* Resources::Load(std::string_view path) {
    static_assert(std::is_base_of_v<Asset, T>, "Resources::Load loads assets");
    Asset* found = LoadKind(path, KindFor<T>());
    if (!found)
        return nullptr;
    T* typed = dynamic_cast<T*>(found);
    if (!typed)
        ReportWrongType(path, *found, typeid(T));
    return typed;
}

template <class T>
std::vector<T*> Resources::LoadAll(std::string_view folder) {
    static_assert(std::is_base_of_v<Asset, T>, "Resources::LoadAll loads assets");
    std::vector<T*> out;
    for (Asset* a : LoadAllKind(folder, KindFor<T>())) {
        if (T* typed = dynamic_cast<T*>(a))
            out.push_back(typed);
    }
    return out;
}

}  // namespace engine
