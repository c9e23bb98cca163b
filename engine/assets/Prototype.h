// Internal to engine/assets: a parsed and checked scene or template file, kept
// in memory so that building objects from it never re-parses or re-checks.
//
// Compile turns the file's object entries into ProtoObjects in pre-order.
// A template entry stays one ProtoObject pointing at the template's own
// prototype plus the overrides written beside it; its objects still count in
// the file's expanded tree (`nodes`), which references are resolved against.
// Instantiate creates the objects in creation order (depth-first pre-order,
// a nested template expanded in place, components as listed), applies the
// fields and then resolves the file's references; a nested template's own
// references are resolved before the outer file's overrides are applied, so
// both layers of a field land in order. A `children` entry of a template
// entry whose name matches a child the template makes (and that is no
// template entry itself) changes that child as the entry changes the root;
// its own children entries match the same way. Components it adds are made
// right after the child's own; objects added under a changed child are made
// after the template's objects (last among that child's children).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/FieldCodec.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {
class SceneObject;
class Template;
class TypeInfo;
}  // namespace engine

namespace engine::detail {

struct ProtoComponent {
    const TypeInfo* type = nullptr;
    // Position among the object's components (0 is the Transform). For a
    // template entry, an override of the template root's component there,
    // unless `added`.
    int index = 0;
    bool added = true;
    std::optional<bool> enabled;
    Json fields;  // compiled (see FieldCodec.h)
};

struct ProtoObject {
    int parent = -1;  // index into Prototype::objects, -1 for a root
    int node = 0;     // index into Prototype::nodes
    const Template* templ = nullptr;
    // A change of an object the enclosing template entry already makes (a
    // `children` entry named like a child of the template): `node` is that
    // object's, and only the overrides are set.
    bool patch = false;
    // For a template entry: the patch entries (indices into
    // Prototype::objects) of the objects it makes, in file order.
    std::vector<int> patches;
    // For plain objects every value is set; for template entries only the
    // overrides are.
    std::optional<std::string> name;
    std::optional<bool> active;
    std::optional<int> layer;
    std::optional<std::string> tag;
    std::optional<Vector3> position;
    std::optional<Quaternion> rotation;
    std::optional<Vector3> scale;
    std::vector<ProtoComponent> components;
};

struct Prototype {
    std::string file;
    std::vector<ProtoObject> objects;
    std::vector<NodeInfo> nodes;  // the expanded tree in pre-order
    std::vector<int> roots;       // nodes without parent in this file
};

// Compiles a scene document ({"objects": [...]}) or a template document
// (one object entry). Problems inside are reported and skipped; false (with
// `error`) only when the document's shape is wrong as a whole.
bool CompileScene(Json& doc, const std::string& file, Prototype& out, std::string& error);
bool CompileTemplate(Json& doc, const std::string& file, Prototype& out, std::string& error);

// Builds the objects of `proto` under `parent` (null: as roots of the active
// scene). Returns the root objects made, in order. The caller brackets this
// with a load or staging, so everything goes live together afterwards.
std::vector<SceneObject*> Instantiate(const Prototype& proto, SceneObject* parent);

}  // namespace engine::detail
