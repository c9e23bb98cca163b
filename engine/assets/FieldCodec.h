// Internal to engine/assets: authored JSON values to and from reflected
// fields.
//
// Reading happens in two steps. Compile checks an authored "fields" object
// against a type's field list on a scratch instance of that type: every
// problem is reported once (file, object, field) and the offending value is
// removed, and references are rewritten into a resolved form:
//   {"$n": node, "$c": component}  a node of the file's expanded object tree
//                                  (pre-order index) and a component index on
//                                  it (0 = Transform, -1 = the object itself)
//   {"$a": [slot, generation]}     an asset, already loaded
// Apply then writes a compiled object into a real instance without any
// checks or messages; node references are handed to the caller, which
// resolves them once every object of the file exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Json.h"
#include "engine/base/Log.h"
#include "engine/scene/Fields.h"

namespace engine {
class TypeInfo;
}

namespace engine::detail {

// One object of a file's expanded tree, as references see it.
struct NodeInfo {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    std::vector<const TypeInfo*> components;  // [0] is the Transform
};

// What the references of one file may point at.
struct RefScope {
    const std::vector<NodeInfo>* nodes = nullptr;
    std::vector<int> roots;       // scene: every root; template: the root alone
    bool relativeToRoot = false;  // template paths start below the root
    std::unordered_map<int64_t, std::pair<int, int>> ids;  // id -> node, component
};

// Scratch instances of registered types, one per type, for checking fields
// and reference targets without touching a scene.
class ScratchInstances {
public:
    Object* Get(const TypeInfo& type);

private:
    std::unordered_map<const TypeInfo*, std::unique_ptr<Object>> made_;
};

struct CompileContext {
    std::string_view file;
    std::string_view object;          // the object path, "" for an asset file
    std::string_view component;       // the type holding the fields
    const RefScope* scope = nullptr;  // null: only asset references are allowed
    ScratchInstances* scratch = nullptr;
};

// Reports an authored-data problem with where it was found.
void ReportAuthored(LogLevel level, std::string_view problem, std::string_view file,
                    std::string_view object, std::string_view field = {});

// Checks and rewrites `fields` (an authored "fields" object) for `type`,
// using `scratch` (an instance of `type`) as the place to try values.
void CompileFields(const TypeInfo& type, Object& scratch, Json& fields, const CompileContext& ctx);

// A node reference met while applying: resolved by the caller later.
struct PendingRef {
    FieldRef field;
    int node;
    int component;
};

// Writes compiled fields into `target` (an instance of `type`).
void ApplyFields(const TypeInfo& type, Object& target, const Json& fields,
                 std::vector<PendingRef>& pending);

// Writes one field as authored JSON; `refToJson` turns a referenced object
// into its authored form.
OrderedJson FieldToJson(const FieldRef& field,
                        const std::function<OrderedJson(ObjectId, std::string_view)>& refToJson,
                        const std::string& path);
// All fields of an instance, in order.
OrderedJson FieldsToJson(const TypeInfo& type, Object& target,
                         const std::function<OrderedJson(ObjectId, std::string_view)>& refToJson);

// Shared value forms.
bool ReadVector3(const Json& v, Vector3& out);
bool ReadEuler(const Json& v, Quaternion& out);
OrderedJson FloatToJson(float value);
OrderedJson Vector3ToJson(Vector3 v);
OrderedJson EulerToJson(Quaternion q);

}  // namespace engine::detail
