// Authored JSON forms of every field kind, and the check-then-apply split
// described in FieldCodec.h. Accepted forms:
//   bool, int, float, double, string  the JSON value (an int may be written
//                                     as an integral number like 3.0)
//   enum                              a name of its table, or a number
//   Vector2/3/4                       [x, y, ...] or {"x": .., "y": ..}
//   Quaternion                        Euler degrees [x, y, z]
//   Color                             [r, g, b] / [r, g, b, a] or "#RRGGBB[AA]"
//   AnimationCurve                    a list of keys [time, value] or
//                                     [time, value, inTangent, outTangent]
//                                     (tangents may be "inf" / "-inf") or
//                                     {"time", "value", "inTangent", "outTangent"}
//   LayerMask                         a list of layer names, or a number
//   list                              a JSON list of element forms
//   record                            an object of its fields
//   reference                         null, {"ref": "Path/To/Object"},
//                                     {"ref": "Path/To/Object#Type"},
//                                     {"id": 12} or {"asset": "path"}
#include "engine/assets/FieldCodec.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "engine/assets/ProjectSettings.h"
#include "engine/assets/ResourcesInternal.h"
#include "engine/math/NumberFormat.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

namespace engine::detail {
namespace {

// Collects a type's declared fields so they can be looked up by name after the visit. The entries
// refer into the visited object, so a list is usable only while that object lives.
struct FieldList : FieldVisitor {
    std::vector<std::pair<std::string_view, FieldRef>> fields;
    void Visit(std::string_view name, const FieldRef& field) override {
        fields.emplace_back(name, field);
    }
};

// Compares the exact type, so a field of a derived or merely convertible type does not match.
template <class T>
bool IsType(const FieldRef& f) {
    return *f.ops->type == typeid(T);
}

// Reads an integer written as a JSON integer or an integral number.
bool ReadInt64(const Json& v, int64_t& out) {
    // The unsigned test has to come first: the JSON library also reports unsigned values as
    // integers, and a number above the int64 maximum would then wrap to a negative one instead of
    // being refused.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return false;
        out = static_cast<int64_t>(u);
        return true;
    }
    if (v.is_number_integer()) {
        out = v.get<int64_t>();
        return true;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Below 2^53, about 9.007e15, a double holds each whole number exactly, so the limit keeps
        // the conversion exact. 3.0 gives 3; 2.5, infinities and 1e16 are refused.
        if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e15)
            return false;
        out = static_cast<int64_t>(d);
        return true;
    }
    return false;
}

// Leaves out untouched on failure. 3000000000 passes ReadInt64 but is refused here because it is
// above INT_MAX.
bool ReadInt(const Json& v, int& out) {
    int64_t i = 0;
    if (!ReadInt64(v, i) || i < INT_MIN || i > INT_MAX)
        return false;
    out = static_cast<int>(i);
    return true;
}

// A float component of a vector: an array of exactly `n` numbers, or an
// object whose keys are a subset of the component names.
template <std::size_t N>
bool ReadFloats(const Json& v, float (&out)[N], const char* const (&names)[N]) {
    if (v.is_array()) {
        if (v.size() != N)
            return false;
        // Gathered in a temporary first, so a bad third number does not leave out with two new
        // components and one old one.
        float tmp[N];
        for (std::size_t i = 0; i < N; ++i) {
            if (!ReadFloat(v[i], tmp[i]))
                return false;
        }
        for (std::size_t i = 0; i < N; ++i)
            out[i] = tmp[i];
        return true;
    }
    if (v.is_object()) {
        float tmp[N];
        // The object form starts from the current components, so keys left out keep their values:
        // {"y": 5} over (1, 2, 3) gives (1, 5, 3), and {} changes nothing.
        for (std::size_t i = 0; i < N; ++i)
            tmp[i] = out[i];
        std::size_t matched = 0;
        for (std::size_t i = 0; i < N; ++i) {
            auto it = v.find(names[i]);
            if (it == v.end())
                continue;
            if (!ReadFloat(*it, tmp[i]))
                return false;
            ++matched;
        }
        // Each matched name stands for one key, so a difference means the object has a key that is
        // no component. {"x": 1, "q": 2} matches 1 of 2 and is refused.
        if (matched != v.size())
            return false;
        for (std::size_t i = 0; i < N; ++i)
            out[i] = tmp[i];
        return true;
    }
    return false;
}

// The order must follow the component order of the array given to ReadFloats, which pairs names[i]
// with out[i].
constexpr const char* kXY[] = {"x", "y"};
constexpr const char* kXYZ[] = {"x", "y", "z"};
constexpr const char* kXYZW[] = {"x", "y", "z", "w"};

// Returns -1 for anything that is not a hex digit, which ReadColor tests before combining two
// digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ReadColor(const Json& v, Color& out) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            return false;
        // Alpha starts at 1, so "#RRGGBB" and [r, g, b] both give an opaque color.
        float channels[4] = {0, 0, 0, 1};
        // Runs once per digit pair: length 7 gives i = 0 to 2, length 9 gives i = 0 to 3. Both
        // digits at 1 + 2i and 2 + 2i are then inside the string.
        for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            int hi = HexDigit(s[1 + i * 2]);
            int lo = HexDigit(s[2 + i * 2]);
            if (hi < 0 || lo < 0)
                return false;
            // Maps 0..255 onto 0..1, so "#FF8000" becomes 1, about 0.502, and 0. The array form
            // below takes its numbers as they are, without this scaling.
            channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = Color(channels[0], channels[1], channels[2], channels[3]);
        return true;
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        return false;
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!ReadFloat(v[i], c[i]))
            return false;
    }
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
}

// A tangent may be infinite (a step), which JSON numbers cannot hold.
bool ReadTangent(const Json& v, float& out) {
    // Only the two exact spellings are taken as infinite; another string is refused, and
    // everything that is not a string goes through ReadFloat.
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if (s == "inf") {
            out = std::numeric_limits<float>::infinity();
        } else if (s == "-inf") {
            out = -std::numeric_limits<float>::infinity();
        } else {
            return false;
        }
        return true;
    }
    return ReadFloat(v, out);
}

// A failed read may leave key partly changed. That is harmless to the field because ReadValueField
// drops the whole key list when one key fails.
bool ReadKey(const Json& v, Keyframe& key) {
    if (v.is_array()) {
        // Tangents come as a pair or not at all, so an array of three is refused. With two entries
        // the tangents keep the Keyframe defaults.
        if (v.size() != 2 && v.size() != 4)
            return false;
        if (!ReadFloat(v[0], key.time) || !ReadFloat(v[1], key.value))
            return false;
        if (v.size() == 4)
            return ReadTangent(v[2], key.inTangent) && ReadTangent(v[3], key.outTangent);
        return true;
    }
    if (v.is_object()) {
        std::size_t matched = 0;
        // A missing name counts as success and keeps the key's default. The && chain below runs
        // left to right, so matched is complete when it is compared with the size, and an unknown
        // key makes the read fail.
        auto read = [&](const char* name, float& out, bool tangent) {
            auto it = v.find(name);
            if (it == v.end())
                return true;
            ++matched;
            return tangent ? ReadTangent(*it, out) : ReadFloat(*it, out);
        };
        return read("time", key.time, false) && read("value", key.value, false) &&
               read("inTangent", key.inTangent, true) && read("outTangent", key.outTangent, true) &&
               matched == v.size();
    }
    return false;
}

bool ReadLayerMask(const Json& v, LayerMask& out, std::string& problem) {
    if (v.is_number()) {
        int64_t i = 0;
        // The range covers both ways of writing 32 bits, signed and unsigned: -1 and 4294967295
        // both mean all layers. The signed form is needed because WriteValueField writes the
        // mask's int value.
        if (!ReadInt64(v, i) || i < INT_MIN || i > static_cast<int64_t>(UINT32_MAX)) {
            problem = "a layer mask number must fit in 32 bits";
            return false;
        }
        out.value = static_cast<int>(static_cast<uint32_t>(i & 0xFFFFFFFF));
        return true;
    }
    if (!v.is_array()) {
        problem = "expected a list of layer names or a number";
        return false;
    }
    uint32_t bits = 0;
    for (const Json& name : v) {
        if (!name.is_string()) {
            problem = "expected a list of layer names or a number";
            return false;
        }
        // Names are resolved against the project settings current at the time of the call. The
        // JSON keeps the names through compilation, so they are looked up again each time the
        // field is applied.
        int layer = ProjectSettings::Current().LayerFromName(name.get_ref<const std::string&>());
        if (layer < 0) {
            problem = "unknown layer name " + name.get<std::string>();
            return false;
        }
        // Layers 3 and 5 give 8 + 32 = 40, and a name listed twice sets the same bit again. The
        // shift is defined only for layer numbers below 32.
        bits |= 1u << layer;
    }
    out.value = static_cast<int>(bits);
    return true;
}

// The value kinds; `problem` explains a rejection.
bool ReadValueField(const FieldRef& f, const Json& v, std::string& problem) {
    // Runs in both phases: FieldCompiler calls it on a scratch object to check the JSON, and
    // ApplyValue calls it with the same JSON on the real target. Each branch writes the field only
    // after the whole value has been read, so a rejection leaves it as it was.
    bool ok = false;
    if (IsType<Vector2>(f)) {
        Vector2& t = f.As<Vector2>();
        // Seeded with the current components because ReadFloats keeps the ones that an object form
        // leaves out.
        float c[2] = {t.x, t.y};
        ok = ReadFloats(v, c, kXY);
        if (ok)
            t = Vector2(c[0], c[1]);
        if (!ok)
            problem = "expected [x, y]";
    } else if (IsType<Vector3>(f)) {
        ok = ReadVector3(v, f.As<Vector3>());
        if (!ok)
            problem = "expected [x, y, z]";
    } else if (IsType<Vector4>(f)) {
        Vector4& t = f.As<Vector4>();
        float c[4] = {t.x, t.y, t.z, t.w};
        ok = ReadFloats(v, c, kXYZW);
        if (ok)
            t = Vector4(c[0], c[1], c[2], c[3]);
        if (!ok)
            problem = "expected [x, y, z, w]";
    } else if (IsType<Quaternion>(f)) {
        ok = ReadEuler(v, f.As<Quaternion>());
        if (!ok)
            problem = "expected Euler degrees [x, y, z]";
    } else if (IsType<Color>(f)) {
        ok = ReadColor(v, f.As<Color>());
        if (!ok)
            problem = "expected [r, g, b, a] or \"#RRGGBB[AA]\"";
    } else if (IsType<AnimationCurve>(f)) {
        ok = v.is_array();
        std::vector<Keyframe> keys;
        // Stops at the first bad key, and the curve is replaced only if all keys were read. An
        // empty list is valid and gives a curve built from no keys.
        for (std::size_t i = 0; ok && i < v.size(); ++i) {
            Keyframe key;
            ok = ReadKey(v[i], key);
            keys.push_back(key);
        }
        if (ok)
            f.As<AnimationCurve>() = AnimationCurve(std::move(keys));
        else
            problem = "expected a list of keys [time, value(, inTangent, outTangent)]";
    } else if (IsType<LayerMask>(f)) {
        ok = ReadLayerMask(v, f.As<LayerMask>(), problem);
    } else {
        problem = "unsupported value type";
    }
    return ok;
}

// Builds the dotted path used in reports: "stats" and "speed" give "stats.speed", and an empty
// prefix gives just "speed".
std::string Join(const std::string& prefix, std::string_view name) {
    if (prefix.empty())
        return std::string(name);
    return prefix + "." + std::string(name);
}

// ---- Compile --------------------------------------------------------------

class FieldCompiler {
public:
    explicit FieldCompiler(const CompileContext& ctx) : ctx_(ctx) {}

    // Checks each declared field that is present and lets Value rewrite its JSON in place. A bad
    // or unknown entry is reported and dropped without failing the rest, so applying the result
    // leaves that field of the target alone.
    void Record(FieldList& list, Json& obj, const std::string& prefix) {
        // Removal waits until both loops are done, because erasing a key while walking obj.items()
        // would invalidate the iteration.
        std::vector<std::string> remove;
        std::size_t matched = 0;
        for (auto& [name, field] : list.fields) {
            auto it = obj.find(name);
            if (it == obj.end())
                continue;
            ++matched;
            std::string path = Join(prefix, name);
            std::string problem;
            if (!Value(field, *it, path, problem)) {
                Report(problem, path);
                remove.emplace_back(name);
            }
        }
        // Rejected fields still count as matched, since they have not been erased yet. Equal
        // counts therefore mean there are no unknown keys and the search of every key against
        // every field can be skipped.
        if (matched < obj.size()) {
            for (auto& [key, value] : obj.items()) {
                bool known = false;
                for (auto& entry : list.fields)
                    known = known || entry.first == key;
                if (!known) {
                    Report("unknown field", Join(prefix, key));
                    remove.push_back(key);
                }
            }
        }
        for (const std::string& key : remove)
            obj.erase(key);
    }

private:
    // Prefixes the component name when the context has one, so a path "stats.speed" on component
    // Mover is reported as "Mover.stats.speed".
    void Report(std::string_view problem, const std::string& path) {
        std::string field =
            ctx_.component.empty() ? path : std::string(ctx_.component) + "." + path;
        ReportAuthored(LogLevel::Warning, problem, ctx_.file, ctx_.object, field);
    }

    static std::string Wrong(std::string_view expected, const Json& v) {
        return "expected " + std::string(expected) + ", found " + std::string(JsonKindName(v));
    }

    // Checks one field's JSON against its kind and turns it into the form ApplyValue expects:
    // integers and enums become plain ints and references become "$a" or "$n" objects, while the
    // other scalar and value kinds stay as written. On false, problem holds the reason and the
    // caller reports it, because only the caller decides whether to erase a key or blank a list
    // element.
    bool Value(const FieldRef& f, Json& v, const std::string& path, std::string& problem) {
        switch (f.kind) {
            case FieldKind::Bool:
                if (!v.is_boolean())
                    problem = Wrong("true or false", v);
                return v.is_boolean();
            case FieldKind::Int: {
                int i = 0;
                if (!ReadInt(v, i)) {
                    problem =
                        v.is_number() ? "expected an integer in int range" : Wrong("an integer", v);
                    return false;
                }
                // Normalises 3.0 to the integer 3, so the apply step needs no check for fractions
                // or range.
                v = i;
                return true;
            }
            case FieldKind::Float: {
                // Read only to test the range. The JSON number stays as it is, and ApplyValue does
                // the narrowing to float.
                float x = 0;
                if (!ReadFloat(v, x)) {
                    problem = v.is_number() ? "number out of float range" : Wrong("a number", v);
                    return false;
                }
                return true;
            }
            case FieldKind::Double:
                if (!v.is_number())
                    problem = Wrong("a number", v);
                return v.is_number();
            case FieldKind::String:
                if (!v.is_string())
                    problem = Wrong("a string", v);
                return v.is_string();
            case FieldKind::Enum:
                return Enum(f, v, problem);
            case FieldKind::Value:
                return ReadValueField(f, v, problem);
            case FieldKind::List: {
                if (!v.is_array()) {
                    problem = Wrong("a list", v);
                    return false;
                }
                // The scratch list needs as many elements as the JSON, because each entry is
                // checked against a real element obtained by index.
                f.ops->resize(f.ptr, v.size());
                for (std::size_t i = 0; i < v.size(); ++i) {
                    std::string elementPath = path + "[" + std::to_string(i) + "]";
                    std::string elementProblem;
                    if (!Value(f.ops->element(f.ptr, i), v[i], elementPath, elementProblem)) {
                        Report(elementProblem, elementPath);
                        // Erasing the entry would shift all later ones. For a list of ints, [1,
                        // "x", 3] becomes [1, null, 3], and ApplyValue skips the null, so 3 still
                        // lands at index 2.
                        v[i] = nullptr;  // the element keeps its default
                    }
                }
                return true;
            }
            case FieldKind::Record: {
                if (!v.is_object()) {
                    problem = Wrong("an object of fields", v);
                    return false;
                }
                FieldList list;
                f.ops->visit(f.ptr, list);
                // The nested call reports and removes its own bad fields under the longer path, so
                // one bad member does not cost the whole record.
                Record(list, v, path);
                return true;
            }
            case FieldKind::Ref:
                return Reference(f, v, problem);
        }
        problem = "unsupported field kind";
        return false;
    }

    // Names are matched exactly, including case, and replaced by their number. A number only has
    // to fit an int and is not looked up in the table, which lets values that FieldToJson writes
    // as numbers for lack of a name be read back.
    bool Enum(const FieldRef& f, Json& v, std::string& problem) {
        auto names = f.ops->enumNames();
        if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            for (const EnumName& n : names) {
                if (s == n.name) {
                    v = n.value;
                    return true;
                }
            }
            problem = "unknown name " + s + " (one of:";
            for (const EnumName& n : names)
                problem += std::string(" ") + n.name;
            problem += ")";
            return false;
        }
        int i = 0;
        if (ReadInt(v, i)) {
            v = i;
            return true;
        }
        problem = Wrong("a name or a number", v);
        return false;
    }

    // Which component of node `node` a reference to the object means for
    // this field: the object itself for object fields, else the first
    // component the field accepts.
    bool PickOnObject(const FieldRef& f, int node, int& component, std::string& problem) {
        const std::type_info& target = *f.ops->refTarget;
        if (target == typeid(SceneObject) || target == typeid(Object)) {
            // -1 stands for the scene object itself, while 0 and up are indices into the node's
            // component list.
            component = -1;
            return true;
        }
        const NodeInfo& info = (*ctx_.scope->nodes)[static_cast<std::size_t>(node)];
        // Component order decides: when several components would fit the field, the first one is
        // taken.
        for (std::size_t i = 0; i < info.components.size(); ++i) {
            if (Accepts(f, *info.components[i])) {
                component = static_cast<int>(i);
                return true;
            }
        }
        problem = "object " + NodePath(node) + " has no component this field can reference";
        return false;
    }

    bool Accepts(const FieldRef& f, const TypeInfo& type) {
        Object* candidate = ctx_.scratch->Get(type);
        bool ok = candidate && f.ops->setRef(f.ptr, candidate);
        f.ops->setRef(f.ptr, nullptr);
        return ok;
    }

    std::string NodePath(int node) const {
        const auto& nodes = *ctx_.scope->nodes;
        std::string path = nodes[static_cast<std::size_t>(node)].name;
        // Climbs until a negative parent, which marks a root, and puts each name in front: Hand,
        // then Arm/Hand, then Body/Arm/Hand.
        for (int p = nodes[static_cast<std::size_t>(node)].parent; p >= 0;
             p = nodes[static_cast<std::size_t>(p)].parent)
            path = nodes[static_cast<std::size_t>(p)].name + "/" + path;
        return path;
    }

    bool FindPath(std::string_view path, int& node) const {
        const auto& nodes = *ctx_.scope->nodes;
        const auto& roots = ctx_.scope->roots;
        // -1 means that no node is chosen yet, so the first segment is searched among the roots.
        // With relativeToRoot the walk starts inside roots[0] instead, and the path must not
        // repeat that root's name.
        int current = -1;
        if (ctx_.scope->relativeToRoot) {
            if (roots.empty())
                return false;
            current = roots[0];
            if (path.empty() || path == ".") {
                node = current;
                return true;
            }
        }
        while (!path.empty()) {
            std::size_t slash = path.find('/');
            std::string_view segment = path.substr(0, slash);
            // Cuts off one segment per round: "Arm/Hand" gives "Arm" with "Hand" left, then "Hand"
            // with nothing left, which ends the loop. A trailing slash makes no difference.
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            const std::vector<int>& candidates =
                current < 0 ? roots : nodes[static_cast<std::size_t>(current)].children;
            int found = -1;
            // Among siblings with the same name the first in list order is found; later ones
            // cannot be reached by path.
            for (int c : candidates) {
                if (nodes[static_cast<std::size_t>(c)].name == segment) {
                    found = c;
                    break;
                }
            }
            if (found < 0)
                return false;
            current = found;
        }
        node = current;
        // Still -1 when an empty path was given without relativeToRoot, which makes that a failure
        // rather than a match.
        return current >= 0;
    }

    // Resolves a reference as far as it can be before the real objects are at hand. An asset
    // becomes {"$a": [index, generation]} and a node or component becomes {"$n": node, "$c":
    // component}. The JSON is overwritten only once every check has passed, and null stays null.
    bool Reference(const FieldRef& f, Json& v, std::string& problem) {
        if (v.is_null())
            return true;
        if (!v.is_object() || v.size() != 1) {
            problem =
                "expected null, {\"ref\": path}, {\"id\": number} or {\"asset\": path}, found " +
                std::string(JsonKindName(v));
            return false;
        }
        const std::string key = v.begin().key();
        // A copy, because v is overwritten at the end while the string views taken from a "ref"
        // path below still point into this value.
        const Json value = v.begin().value();
        if (key == "asset") {
            if (!value.is_string()) {
                problem = "an asset reference needs a path";
                return false;
            }
            std::string error;
            Asset* asset = LoadAssetForReference(value.get<std::string>(), error);
            if (!asset) {
                problem = error;
                return false;
            }
            // The trial assignment on the scratch field is the type check, and the field is
            // cleared again right after it.
            if (!f.ops->setRef(f.ptr, asset)) {
                problem = "asset " + value.get<std::string>() + " is not of the field's type";
                return false;
            }
            f.ops->setRef(f.ptr, nullptr);
            // Stores the asset's id instead of a pointer; ApplyValue rebuilds the ObjectId from
            // these two numbers and looks the asset up.
            v = Json{{"$a", {asset->id().index, asset->id().generation}}};
            return true;
        }
        if (key != "ref" && key != "id") {
            problem = "unknown reference form \"" + key + "\"";
            return false;
        }
        // Without a scope there are no nodes to search. The test comes after the "asset" branch,
        // so asset references still work in that case.
        if (!ctx_.scope) {
            problem = "an asset can reference only assets";
            return false;
        }
        int node = -1;
        int component = -2;  // not chosen yet
        if (key == "id") {
            int64_t id = 0;
            if (!ReadInt64(value, id)) {
                problem = "an id reference needs a number";
                return false;
            }
            auto it = ctx_.scope->ids.find(id);
            if (it == ctx_.scope->ids.end()) {
                problem = "no object or component has id " + std::to_string(id);
                return false;
            }
            node = it->second.first;
            // A negative second entry means the id belongs to the object itself. The component
            // then stays unchosen, and PickOnObject selects one to suit the field.
            if (it->second.second >= 0)
                component = it->second.second;
        } else {
            if (!value.is_string()) {
                problem = "a ref needs an object path";
                return false;
            }
            std::string_view text = value.get_ref<const std::string&>();
            std::string_view typeName;
            // Splits at the last '#', so "Door#2#Collider" means type Collider on object "Door#2".
            // An object name with its own '#' therefore needs a closing one: "Door#2#" has an
            // empty type name, which counts as no type given.
            if (std::size_t hash = text.rfind('#'); hash != std::string_view::npos) {
                typeName = text.substr(hash + 1);
                text = text.substr(0, hash);
            }
            if (!FindPath(text, node)) {
                problem = "no object at path " + std::string(text);
                return false;
            }
            if (!typeName.empty()) {
                bool ambiguous = false;
                const TypeInfo* type = TypeRegistry::FindByName(typeName, &ambiguous);
                if (!type) {
                    problem = std::string(ambiguous ? "ambiguous" : "unknown") + " type name " +
                              std::string(typeName);
                    return false;
                }
                const NodeInfo& info = (*ctx_.scope->nodes)[static_cast<std::size_t>(node)];
                // Takes the first component that derives from the named type. If the field then
                // refuses it, the reference fails; later components of that type are not tried.
                for (std::size_t i = 0; i < info.components.size() && component < 0; ++i) {
                    if (info.components[i]->IsSubclassOf(*type))
                        component = static_cast<int>(i);
                }
                if (component < 0) {
                    problem = "object " + std::string(text) + " has no " + type->name();
                    return false;
                }
            }
        }
        // A component chosen by id or type name must still fit the field. Any negative value means
        // the reference names just the object, so the field's own type decides.
        if (component >= 0) {
            const NodeInfo& info = (*ctx_.scope->nodes)[static_cast<std::size_t>(node)];
            if (!Accepts(f, *info.components[static_cast<std::size_t>(component)])) {
                problem = info.components[static_cast<std::size_t>(component)]->name() + " on " +
                          NodePath(node) + " is not of the field's type";
                return false;
            }
        } else if (!PickOnObject(f, node, component, problem)) {
            return false;
        }
        // Both numbers are indices into the scope's node list and that node's components. They
        // mean something only together with objects laid out in the same order.
        v = Json{{"$n", node}, {"$c", component}};
        return true;
    }

    // Held by reference, so the context must outlive the compiler; CompileFields meets this by
    // using the compiler within a single statement.
    const CompileContext& ctx_;
};

// ---- Apply ----------------------------------------------------------------

void ApplyValue(const FieldRef& f, const Json& v, std::vector<PendingRef>& pending);

// Goes by the declared fields, not by the JSON, so a field without a key keeps the target's value
// and applying happens in declaration order.
void ApplyRecord(FieldList& list, const Json& obj, std::vector<PendingRef>& pending) {
    for (auto& [name, field] : list.fields) {
        auto it = obj.find(name);
        if (it != obj.end())
            ApplyValue(field, *it, pending);
    }
}

// Expects JSON that has been through FieldCompiler: an enum still given by name, for example,
// would be ignored. A value of the wrong JSON type is skipped without a report, and null leaves a
// field unchanged, except for references, where it clears them.
void ApplyValue(const FieldRef& f, const Json& v, std::vector<PendingRef>& pending) {
    switch (f.kind) {
        case FieldKind::Bool:
            if (v.is_boolean())
                f.As<bool>() = v.get<bool>();
            return;
        case FieldKind::Int:
            if (v.is_number())
                f.As<int>() = static_cast<int>(v.get<int64_t>());
            return;
        case FieldKind::Float:
            if (v.is_number())
                f.As<float>() = static_cast<float>(v.get<double>());
            return;
        case FieldKind::Double:
            if (v.is_number())
                f.As<double>() = v.get<double>();
            return;
        case FieldKind::String:
            if (v.is_string())
                f.As<std::string>() = v.get<std::string>();
            return;
        case FieldKind::Enum:
            if (v.is_number())
                f.ops->setEnum(f.ptr, static_cast<int>(v.get<int64_t>()));
            return;
        case FieldKind::Value: {
            std::string ignored;
            ReadValueField(f, v, ignored);
            return;
        }
        case FieldKind::List:
            if (v.is_array()) {
                // The authored length replaces the old one instead of adding to it. Resizing must
                // come before the elements are applied, because a queued PendingRef keeps a
                // reference to its element and a later resize could move it.
                f.ops->resize(f.ptr, v.size());
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (!v[i].is_null())
                        ApplyValue(f.ops->element(f.ptr, i), v[i], pending);
                }
            }
            return;
        case FieldKind::Record:
            if (v.is_object()) {
                FieldList list;
                f.ops->visit(f.ptr, list);
                ApplyRecord(list, v, pending);
            }
            return;
        case FieldKind::Ref:
            if (v.is_null()) {
                f.ops->setRef(f.ptr, nullptr);
            } else if (auto n = v.find("$n"); n != v.end()) {
                // Node references cannot be set here, so the field is queued with its two indices.
                // The target must stay in place until the caller has worked through pending.
                pending.push_back({f, n->get<int>(), v.contains("$c") ? v["$c"].get<int>() : -1});
            } else if (auto a = v.find("$a"); a != v.end() && a->is_array() && a->size() == 2) {
                ObjectId id{(*a)[0].get<uint32_t>(), (*a)[1].get<uint32_t>()};
                f.ops->setRef(f.ptr, detail::LookUp(id));
            }
            return;
    }
}

// ---- Write ----------------------------------------------------------------

using RefToJson = std::function<OrderedJson(ObjectId, std::string_view)>;

// Writes forms that ReadValueField accepts. A value type without a branch here becomes null.
OrderedJson WriteValueField(const FieldRef& f) {
    if (IsType<Vector2>(f)) {
        Vector2 v = f.As<Vector2>();
        return OrderedJson::array({FloatToJson(v.x), FloatToJson(v.y)});
    }
    if (IsType<Vector3>(f))
        return Vector3ToJson(f.As<Vector3>());
    if (IsType<Vector4>(f)) {
        Vector4 v = f.As<Vector4>();
        return OrderedJson::array(
            {FloatToJson(v.x), FloatToJson(v.y), FloatToJson(v.z), FloatToJson(v.w)});
    }
    if (IsType<Quaternion>(f))
        return EulerToJson(f.As<Quaternion>());
    if (IsType<Color>(f)) {
        Color c = f.As<Color>();
        return OrderedJson::array(
            {FloatToJson(c.r), FloatToJson(c.g), FloatToJson(c.b), FloatToJson(c.a)});
    }
    if (IsType<AnimationCurve>(f)) {
        // FloatToJson turns infinities into null, so a step tangent is written as one of the two
        // strings ReadTangent knows.
        auto tangent = [](float t) -> OrderedJson {
            if (std::isinf(t))
                return t > 0 ? "inf" : "-inf";
            return FloatToJson(t);
        };
        OrderedJson keys = OrderedJson::array();
        for (const Keyframe& k : f.As<AnimationCurve>().keys()) {
            OrderedJson key = OrderedJson::array({FloatToJson(k.time), FloatToJson(k.value)});
            // The two-number form is used only when both tangents are zero, and it reads back the
            // same only while a default Keyframe has zero tangents. If just one is nonzero both
            // are written, since ReadKey accepts no three-entry key.
            if (k.inTangent != 0.0f || k.outTangent != 0.0f) {
                key.push_back(tangent(k.inTangent));
                key.push_back(tangent(k.outTangent));
            }
            keys.push_back(std::move(key));
        }
        return keys;
    }
    if (IsType<LayerMask>(f)) {
        uint32_t bits = static_cast<uint32_t>(f.As<LayerMask>().value);
        OrderedJson names = OrderedJson::array();
        for (int layer = 0; layer < 32; ++layer) {
            if (!(bits & (1u << layer)))
                continue;
            std::string_view name = ProjectSettings::Current().LayerName(layer);
            // One set bit without a name turns the whole mask into a number, so no layer is lost.
            // A full mask is caught at bit 0 and written as -1, and an empty mask never gets here
            // and gives [].
            if (name.empty() || bits == 0xFFFFFFFFu)
                return f.As<LayerMask>().value;
            names.push_back(name);
        }
        return names;
    }
    return nullptr;
}

// Keeps the visiting order, which becomes the key order in the file because OrderedJson preserves
// insertion order.
struct WriteList : FieldVisitor {
    std::vector<std::pair<std::string_view, FieldRef>> fields;
    void Visit(std::string_view name, const FieldRef& field) override {
        fields.emplace_back(name, field);
    }
};

}  // namespace

// Writes one log line and leaves out empty parts: an unknown field "speed" in a.json with no
// object gives "Authored data : unknown field | file = a.json | field = speed".
void ReportAuthored(LogLevel level, std::string_view problem, std::string_view file,
                    std::string_view object, std::string_view field) {
    std::string line = "Authored data : " + std::string(problem) + " | file = " + std::string(file);
    if (!object.empty())
        line += " | object = " + std::string(object);
    if (!field.empty())
        line += " | field = " + std::string(field);
    Log::Write(level, line);
}

// Creates one instance per type on first request and reuses it. The cache owns it, so callers must
// not delete it or keep it beyond the cache's life. Values set during one check are still there at
// the next one.
Object* ScratchInstances::Get(const TypeInfo& type) {
    auto it = made_.find(&type);
    if (it != made_.end())
        return it->second.get();
    std::unique_ptr<Object> made;
    if (type.IsAsset()) {
        made = type.CreateAsset();
    } else {
        made = type.Create();
    }
    Object* raw = made.get();
    // A failed creation is stored too, so later requests for that type return null again without
    // another attempt.
    made_.emplace(&type, std::move(made));
    return raw;
}

// Checks fields against scratch, which must be an instance of type, and edits the JSON in place.
// Afterwards it holds only declared fields in the form ApplyFields reads. Problems are logged, not
// returned.
void CompileFields(const TypeInfo& type, Object& scratch, Json& fields, const CompileContext& ctx) {
    FieldList list;
    type.VisitFields(scratch, list);
    FieldCompiler(ctx).Record(list, fields, "");
}

// Expects fields already processed by CompileFields for the same type. Node references are
// appended to pending, and they stay unset until the caller resolves them.
void ApplyFields(const TypeInfo& type, Object& target, const Json& fields,
                 std::vector<PendingRef>& pending) {
    if (fields.empty())
        return;
    FieldList list;
    type.VisitFields(target, list);
    ApplyRecord(list, fields, pending);
}

// The reverse of compiling and applying: returns the authored form of one field, calling itself
// for list elements and record members. The path, such as "slots[2].target", is only carried along
// for refToJson.
OrderedJson FieldToJson(const FieldRef& f, const RefToJson& refToJson, const std::string& path) {
    switch (f.kind) {
        case FieldKind::Bool:
            return f.As<bool>();
        case FieldKind::Int:
            return f.As<int>();
        case FieldKind::Float:
            return FloatToJson(f.As<float>());
        case FieldKind::Double: {
            double d = f.As<double>();
            if (!std::isfinite(d))
                return nullptr;
            // Whole numbers are written without a fraction, so 5.0 becomes 5. Below 1e15 the
            // conversion to int64 is exact and cannot overflow; larger values stay floating-point.
            if (d == std::floor(d) && std::fabs(d) < 1e15)
                return static_cast<int64_t>(d);
            return d;
        }
        case FieldKind::String:
            return f.As<std::string>();
        case FieldKind::Enum: {
            int value = f.ops->getEnum(f.ptr);
            // When two names share a value, the first in the table is written. A value without a
            // name falls through and is written as a number.
            for (const EnumName& n : f.ops->enumNames()) {
                if (n.value == value)
                    return n.name;
            }
            return value;
        }
        case FieldKind::Value:
            return WriteValueField(f);
        case FieldKind::List: {
            OrderedJson out = OrderedJson::array();
            std::size_t n = f.ops->size(f.ptr);
            for (std::size_t i = 0; i < n; ++i) {
                out.push_back(FieldToJson(f.ops->element(f.ptr, i), refToJson,
                                          path + "[" + std::to_string(i) + "]"));
            }
            return out;
        }
        case FieldKind::Record: {
            WriteList list;
            f.ops->visit(f.ptr, list);
            OrderedJson out = OrderedJson::object();
            for (auto& [name, field] : list.fields)
                out[std::string(name)] = FieldToJson(field, refToJson, Join(path, name));
            return out;
        }
        case FieldKind::Ref:
            return refToJson(f.ops->getRef(f.ptr), path);
    }
    return nullptr;
}

// Writes every field the type visits, including those that still have their default value.
OrderedJson FieldsToJson(const TypeInfo& type, Object& target, const RefToJson& refToJson) {
    WriteList list;
    type.VisitFields(target, list);
    OrderedJson out = OrderedJson::object();
    for (auto& [name, field] : list.fields)
        out[std::string(name)] = FieldToJson(field, refToJson, std::string(name));
    return out;
}

bool ReadVector3(const Json& v, Vector3& out) {
    // Starts from the current vector, so an object form such as {"y": 5} changes only y.
    float c[3] = {out.x, out.y, out.z};
    if (!ReadFloats(v, c, kXYZ))
        return false;
    out = Vector3(c[0], c[1], c[2]);
    return true;
}

// Takes only a list of three numbers; the {"x", "y", "z"} form that ReadVector3 accepts is refused
// here.
bool ReadEuler(const Json& v, Quaternion& out) {
    if (!v.is_array() || v.size() != 3)
        return false;
    float e[3];
    for (std::size_t i = 0; i < 3; ++i) {
        if (!ReadFloat(v[i], e[i]))
            return false;
    }
    out = Quaternion::Euler(e[0], e[1], e[2]);
    return true;
}

OrderedJson FloatToJson(float value) {
    if (!std::isfinite(value))
        return nullptr;
    // Negative zero compares equal to zero, so it is also written as a plain 0.
    if (value == 0.0f)
        return 0;
    // The shortest text that reads back as the same float, so files show
    // 0.1 rather than 0.10000000149011612.
    std::string text = FormatFloatShortest(value);
    double d = 0;
    // Parsing the short text as a double is what carries its few digits into the JSON; widening
    // the float directly would bring the long tail back. from_chars does not depend on the locale.
    std::from_chars(text.data(), text.data() + text.size(), d);
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return static_cast<int64_t>(d);
    return d;
}

OrderedJson Vector3ToJson(Vector3 v) {
    return OrderedJson::array({FloatToJson(v.x), FloatToJson(v.y), FloatToJson(v.z)});
}

OrderedJson EulerToJson(Quaternion q) {
    // Rounded to a thousandth of a degree and kept in [0, 360), so that
    // writing what was read back gives the same text.
    Vector3 e = q.eulerAngles();
    auto angle = [](float a) -> OrderedJson {
        // Rounding comes before the wrap: 359.9996 becomes 360 and then 0, whereas wrapping first
        // would let the rounding produce 360 afterwards.
        double r = std::round(static_cast<double>(a) * 1000.0) / 1000.0;
        r = std::fmod(r, 360.0);
        // fmod keeps the sign of its input, so -90 is still -90 here and becomes 270.
        if (r < 0)
            r += 360.0;
        // Also replaces a negative zero, left when a tiny negative angle such as -0.0002 is
        // rounded, with a plain 0.
        if (r >= 360.0 || r == 0.0)
            r = 0.0;
        if (r == std::floor(r))
            return static_cast<int64_t>(r);
        return r;
    };
    return OrderedJson::array({angle(e.x), angle(e.y), angle(e.z)});
}

}  // namespace engine::detail
