// Compiling scene and template files into prototypes, and building objects
// from them (see Prototype.h for the order rules).
//
// Object entry:   {"name", "id", "active", "layer", "tag",
//                  "transform": {"position", "rotation", "scale"},
//                  "components": [...], "children": [...]}
// Template entry: {"template": "path", then any of the keys above as
//                  overrides of the template's root; components whose type
//                  the root already has override its fields, others are added;
//                  a child entry named like one of the template's children
//                  changes that child the same way, others are added}
// Component:      {"type", "enabled", "id", "fields": {...}}
#include "engine/assets/Prototype.h"

#include <functional>

#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Resources.h"
#include "engine/assets/ResourcesInternal.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

namespace engine::detail {
namespace {

// Takes whole numbers only, so 3.0, stored as a float, is refused. The parser keeps non-negative
// integers as unsigned, and one above INT64_MAX, such as 9223372036854775808, would turn negative
// in the cast.
bool ReadInt64Exact(const Json& v, int64_t& out) {
    if (v.is_number_integer() || v.is_number_unsigned()) {
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            return false;
        out = v.get<int64_t>();
        return true;
    }
    return false;
}

// Turns one file into a Prototype in two phases. Entry runs once per root and appends nodes and
// objects depth first, noting components in jobs_. Finish then runs once and compiles their
// fields. The split is needed because a field may refer to an object that comes later in the file.
class Compiler {
public:
    // Keeps references to `file` and `out`, so both must outlive the compiler.
    Compiler(const std::string& file, bool isTemplate, Prototype& out)
        : file_(file), isTemplate_(isTemplate), out_(out) {
        out_.file = file;
    }

    // Deeper object trees than this are refused (they would only come from
    // a broken or generated file, and building them recurses per level).
    static constexpr int kMaxDepth = 256;

    // The objects a template entry makes, which its children entries (and
    // theirs) may change by name.
    struct PatchScope {
        int entry;      // the template entry in out_.objects
        int nodeBegin;  // its nodes in out_.nodes: [nodeBegin, nodeEnd)
        int nodeEnd;
    };

    // Handles one object entry and then its children. An entry is one of three kinds: a patch of a
    // node that an enclosing template entry made, a new template entry, or a plain object. A
    // refused entry returns before anything is appended, so its whole subtree is left out and the
    // indices stay in step.
    void Entry(Json& e, int parentObject, int parentNode, const std::string& parentPath,
               int depth = 0, const PatchScope* scope = nullptr) {
        // Depths 0 to 255 are accepted, which makes 256 levels.
        if (depth >= kMaxDepth) {
            Warn("objects nested deeper than " + std::to_string(kMaxDepth) +
                     " levels; the deeper ones are skipped",
                 parentPath);
            return;
        }
        if (!e.is_object()) {
            Warn("an object entry must be a JSON object, found " + std::string(JsonKindName(e)),
                 parentPath);
            return;
        }
        std::optional<std::string> name;
        if (auto it = e.find("name"); it != e.end()) {
            if (it->is_string()) {
                name = it->get<std::string>();
            } else {
                Warn("\"name\" must be a string", parentPath);
            }
        }

        ProtoObject o;
        o.parent = parentObject;
        // The index the next pushed node will get; a patch replaces it with the node it changes.
        o.node = static_cast<int>(out_.nodes.size());
        // An entry with its own "template" is not matched by name. It adds a further child, even
        // beside one of the same name.
        if (scope && name && !e.contains("template")) {
            const int matched = MatchChild(*scope, parentNode, *name);
            if (matched >= 0) {
                o.node = matched;
                o.patch = true;
            }
        }
        const int node = o.node;
        std::string path;
        if (o.patch) {
            path = Child(parentPath, *name);
        } else if (auto t = e.find("template"); t != e.end()) {
            std::string where = Child(parentPath, name.value_or("?"));
            if (!t->is_string()) {
                Warn("\"template\" must be a path", where);
                return;
            }
            std::string error;
            // The entry keeps this pointer and Builder reads through it at each instantiation, so
            // the template must live as long as the prototype does.
            const Template* templ = LoadTemplateForEntry(t->get<std::string>(), error);
            if (!templ) {
                Warn("template " + t->get<std::string>() + " skipped: " + error, where);
                return;
            }
            const Prototype& inner = templ->prototype();
            // Copies the template's already expanded nodes and shifts their indices by `node`.
            // With node = 5 and a template of three nodes, they become 5, 6 and 7; an inner parent
            // of 1 turns into 6, and the inner root's parent of -1 turns into parentNode. This
            // counts on the template's root being its node 0.
            for (const NodeInfo& n : inner.nodes) {
                NodeInfo copy = n;
                copy.parent = n.parent < 0 ? parentNode : n.parent + node;
                for (int& c : copy.children)
                    c += node;
                out_.nodes.push_back(std::move(copy));
            }
            // Renames the copy as well, so that references, child matching and reported paths see
            // the name used in this file.
            if (name)
                out_.nodes[static_cast<std::size_t>(node)].name = *name;
            o.templ = templ;
            o.name = name;
            path = Child(parentPath, out_.nodes[static_cast<std::size_t>(node)].name);
        } else {
            NodeInfo n;
            n.name = name.value_or("SceneObject");
            n.parent = parentNode;
            n.components.push_back(&TypeRegistry::Get<Transform>());
            out_.nodes.push_back(std::move(n));
            o.name = name.value_or("SceneObject");
            // A plain object gets a value for every optional here because Builder dereferences
            // them without checking. Template and patch entries leave them unset, which means
            // "keep what the template has".
            o.active = true;
            o.layer = 0;
            o.tag = "Untagged";
            o.position = Vector3::zero();
            o.rotation = Quaternion::identity();
            o.scale = Vector3::one();
            path = Child(parentPath, *o.name);
        }
        if (o.patch) {
            // Already a child of its parent.
        } else if (parentNode >= 0) {
            out_.nodes[static_cast<std::size_t>(parentNode)].children.push_back(node);
        } else {
            out_.roots.push_back(node);
        }

        for (auto& [key, value] : e.items()) {
            if (key == "name" || key == "template" || key == "children" || key == "components")
                continue;
            if (key == "active") {
                if (value.is_boolean()) {
                    o.active = value.get<bool>();
                } else {
                    Warn("\"active\" must be true or false", path);
                }
            } else if (key == "layer") {
                Layer(value, o, path);
            } else if (key == "tag") {
                if (!value.is_string()) {
                    Warn("\"tag\" must be a string", path);
                } else if (!ProjectSettings::Current().HasTag(value.get<std::string>())) {
                    Warn("unknown tag " + value.get<std::string>() + " (not in project.json)",
                         path);
                } else {
                    o.tag = value.get<std::string>();
                }
            } else if (key == "transform") {
                TransformEntry(value, o, path);
            } else if (key == "id") {
                // Component -1 stands for the object itself.
                Id(value, node, -1, path);
            } else {
                Warn("unknown key \"" + key + "\"", path);
            }
        }

        if (auto c = e.find("components"); c != e.end()) {
            if (!c->is_array()) {
                Warn("\"components\" must be a list", path);
            } else {
                for (Json& entry : *c)
                    Component(entry, o, node, path);
            }
        }

        const int self = static_cast<int>(out_.objects.size());
        // Jobs hold indices, not pointers, because out_.objects grows while the children are
        // handled. They are noted before `o` is moved away below.
        for (std::size_t i = 0; i < o.components.size(); ++i)
            jobs_.push_back({self, i, path});
        // The end is taken before the children are handled, so the range covers exactly the
        // template's nodes. For a three-node template at node 5 it is [5, 8), and a child added by
        // this entry gets index 8 or more.
        PatchScope own{self, node, static_cast<int>(out_.nodes.size())};
        const PatchScope* childScope = nullptr;
        if (o.templ) {
            // A template entry opens its own scope and a patch passes on the one it was found in.
            // A plain object passes none, since no template made children below it.
            childScope = &own;
        } else if (o.patch) {
            childScope = scope;
            // Listed at the template entry so that Builder can add the patch's components while
            // that template is being built.
            out_.objects[static_cast<std::size_t>(scope->entry)].patches.push_back(self);
        }
        // Must come before the children: they store `self` as their parent index, and Builder
        // relies on parents preceding children in this list.
        out_.objects.push_back(std::move(o));

        if (auto c = e.find("children"); c != e.end()) {
            if (!c->is_array()) {
                Warn("\"children\" must be a list", path);
            } else {
                for (Json& child : *c)
                    Entry(child, self, node, path, depth + 1, childScope);
            }
        }
    }

    // Checks every component's fields, now that the whole tree is known.
    void Finish() {
        // Moves ids_ into the scope, so Finish may run only once and after the last Entry.
        RefScope scope;
        scope.nodes = &out_.nodes;
        scope.roots = out_.roots;
        scope.relativeToRoot = isTemplate_;
        scope.ids = std::move(ids_);
        for (const Job& job : jobs_) {
            ProtoComponent& pc =
                out_.objects[static_cast<std::size_t>(job.object)].components[job.component];
            // Also skips a component without a "fields" key, as a null value counts as empty.
            if (pc.fields.empty())
                continue;
            Object* scratch = scratch_.Get(*pc.type);
            if (!scratch)
                continue;
            CompileContext ctx{file_, job.path, pc.type->name(), &scope, &scratch_};
            CompileFields(*pc.type, *scratch, pc.fields, ctx);
        }
    }

private:
    struct Job {
        int object;
        std::size_t component;
        std::string path;
    };

    // The child of `parent` named `name` that the scope's template makes
    // (the first of that name), or -1.
    int MatchChild(const PatchScope& scope, int parent, const std::string& name) const {
        if (parent < 0)
            return -1;
        for (int c : out_.nodes[static_cast<std::size_t>(parent)].children) {
            // The range check leaves out children this file added under the same parent, so a
            // second entry with such a name adds another object instead of patching the first.
            if (c >= scope.nodeBegin && c < scope.nodeEnd &&
                out_.nodes[static_cast<std::size_t>(c)].name == name)
                return c;
        }
        return -1;
    }

    // Joins with a slash: "Car" and "Wheel" give "Car/Wheel", while a root is just its name.
    static std::string Child(const std::string& parent, const std::string& name) {
        return parent.empty() ? name : parent + "/" + name;
    }

    void Warn(const std::string& problem, const std::string& object, std::string_view field = {}) {
        ReportAuthored(LogLevel::Warning, problem, file_, object, field);
    }

    // Names are looked up in the current project settings at compile time, so those must be loaded
    // first; the prototype stores the number. On a bad value o.layer stays as it was: 0 for a
    // plain object, unset for a template entry or patch.
    void Layer(const Json& v, ProtoObject& o, const std::string& path) {
        if (v.is_string()) {
            int layer = ProjectSettings::Current().LayerFromName(v.get<std::string>());
            if (layer < 0) {
                Warn("unknown layer name " + v.get<std::string>() + " (not in project.json)", path);
            } else {
                o.layer = layer;
            }
            return;
        }
        int64_t i = -1;
        if (!ReadInt64Exact(v, i) || i < 0 || i > 31) {
            Warn("\"layer\" must be a layer name or a number from 0 to 31", path);
            return;
        }
        o.layer = static_cast<int>(i);
    }

    // Sets just the parts that are given and readable. A template entry with only "position" thus
    // keeps the template's rotation and scale.
    void TransformEntry(const Json& v, ProtoObject& o, const std::string& path) {
        if (!v.is_object()) {
            Warn("\"transform\" must be an object", path);
            return;
        }
        for (auto& [key, value] : v.items()) {
            if (key == "position" || key == "scale") {
                Vector3 p = key == "scale" ? o.scale.value_or(Vector3::one())
                                           : o.position.value_or(Vector3::zero());
                if (!ReadVector3(value, p)) {
                    Warn("expected [x, y, z]", path, "transform." + key);
                    continue;
                }
                (key == "scale" ? o.scale : o.position) = p;
            } else if (key == "rotation") {
                Quaternion q;
                if (!ReadEuler(value, q)) {
                    Warn("expected Euler degrees [x, y, z]", path, "transform.rotation");
                    continue;
                }
                o.rotation = q;
            } else {
                Warn("unknown key \"" + key + "\"", path, "transform");
            }
        }
    }

    // Records what an id refers to, for Finish. The ids of objects and components share one map,
    // so they must differ from one another across the whole file.
    void Id(const Json& v, int node, int component, const std::string& path) {
        int64_t id = 0;
        if (!ReadInt64Exact(v, id)) {
            Warn("\"id\" must be an integer", path);
            return;
        }
        // emplace leaves an existing entry alone, which is why the first use holds.
        if (!ids_.emplace(id, std::make_pair(node, component)).second)
            Warn("id " + std::to_string(id) + " is used twice in the file; the first one holds",
                 path);
    }

    // Decides whether an entry overrides a component the node already has or adds a new one, and
    // gives it its index in the node's component list. The fields are only stored here, still in
    // authored form; Finish compiles them.
    void Component(Json& e, ProtoObject& o, int node, const std::string& path) {
        if (!e.is_object()) {
            Warn("a component entry must be a JSON object", path);
            return;
        }
        auto t = e.find("type");
        if (t == e.end() || !t->is_string()) {
            Warn("a component entry needs a \"type\" name; skipped", path);
            return;
        }
        const std::string typeName = t->get<std::string>();
        bool ambiguous = false;
        const TypeInfo* type = TypeRegistry::FindByName(typeName, &ambiguous);
        if (!type) {
            Warn(std::string(ambiguous ? "ambiguous" : "unknown") + " component type " + typeName +
                     (ambiguous ? " (write its qualified name)" : "") + "; skipped",
                 path);
            return;
        }
        // The Transform already sits in slot 0 of the node, so an entry for it would make a second
        // one.
        if (type->cppType() == typeid(Transform)) {
            Warn("the Transform is set by the object's \"transform\"; component entry skipped",
                 path);
            return;
        }
        if (type->IsAbstract()) {
            Warn("component type " + type->name() + " cannot be created; skipped", path);
            return;
        }
        NodeInfo& info = out_.nodes[static_cast<std::size_t>(node)];
        ProtoComponent pc;
        pc.type = type;
        pc.added = true;
        if (o.templ || o.patch) {
            // Starts at 1 to pass over the Transform. `taken` stops two entries of one type from
            // overriding the same component: if a template's root holds [Transform, A, A], the
            // first A entry gets index 1 and the second index 2.
            for (std::size_t i = 1; i < info.components.size(); ++i) {
                bool taken = false;
                for (const ProtoComponent& other : o.components)
                    taken = taken || (!other.added && other.index == static_cast<int>(i));
                if (!taken && info.components[i] == type) {
                    pc.added = false;
                    pc.index = static_cast<int>(i);
                    break;
                }
            }
        }
        if (pc.added) {
            // The new component goes at the end of the node's list. Builder appends in this same
            // order, so the index also fits the list of live components.
            pc.index = static_cast<int>(info.components.size());
            info.components.push_back(type);
        }
        for (auto& [key, value] : e.items()) {
            if (key == "type") {
                continue;
            } else if (key == "enabled") {
                if (!value.is_boolean()) {
                    Warn("\"enabled\" must be true or false", path, type->name());
                    continue;
                }
                // The scratch instance tells whether the type is a Behaviour. Only false needs
                // one; "enabled": true is accepted on any component.
                Object* scratch = scratch_.Get(*type);
                if (!value.get<bool>() && !dynamic_cast<Behaviour*>(scratch)) {
                    Warn("component has no enabled switch", path, type->name());
                    continue;
                }
                pc.enabled = value.get<bool>();
            } else if (key == "id") {
                Id(value, node, pc.index, path);
            } else if (key == "fields") {
                if (!value.is_object()) {
                    Warn("\"fields\" must be an object of field values", path, type->name());
                    continue;
                }
                // Takes the value out of the document, so the document cannot be compiled a second
                // time.
                pc.fields = std::move(value);
            } else {
                Warn("unknown key \"" + key + "\"", path, type->name());
            }
        }
        // Tests whether a value is present, not whether it is true. An override without "enabled"
        // stays unset and so keeps the template's state.
        if (pc.added && !pc.enabled)
            pc.enabled = true;
        o.components.push_back(std::move(pc));
    }

    const std::string& file_;
    bool isTemplate_;
    Prototype& out_;
    std::vector<Job> jobs_;
    std::unordered_map<int64_t, std::pair<int, int>> ids_;
    ScratchInstances scratch_;
};

// ---- Instantiate ----------------------------------------------------------

class Builder {
public:
    // The live side of one node. Entries in `components` line up with NodeInfo::components, and
    // one that could not be made stays as null to hold its place.
    struct Created {
        SceneObject* object = nullptr;
        std::vector<Component*> components;
    };
    // Called right after an object's own components are made, with the
    // object's node in the scope's prototype and its place in the table, so
    // that enclosing template entries add their components there.
    using NodeHook = std::function<void(int, std::size_t)>;

    // Grows in node order: node n of a scope is at base + n, where base is the table's size when
    // that scope began. Nested templates append to the same table.
    std::vector<Created> table;

    // Builds one prototype under `parent`, calling itself for template entries. The first pass
    // creates objects and writes fields; the second sets the references collected on the way,
    // since they may point at objects created later.
    void Scope(const Prototype& p, SceneObject* parent, const NodeHook* hook) {
        const std::size_t base = table.size();
        std::vector<PendingRef> pending;
        for (std::size_t i = 0; i < p.objects.size(); ++i) {
            const ProtoObject& o = p.objects[i];
            if (o.patch) {
                // The template entry that made this node comes earlier in the list, so the object
                // exists by now and the patch's values replace the template's.
                std::size_t at = base + static_cast<std::size_t>(o.node);
                if (at < table.size() && table[at].object) {
                    Overrides(o, *table[at].object);
                    ApplyComponents(o, table[at], pending);
                }
                continue;
            }
            if (table.size() != base + static_cast<std::size_t>(o.node))
                break;  // cannot happen: every entry makes exactly its nodes
            SceneObject* par = parent;
            bool parentMissing = false;
            if (o.parent >= 0) {
                par = table[base + static_cast<std::size_t>(
                                       p.objects[static_cast<std::size_t>(o.parent)].node)]
                          .object;
                parentMissing = par == nullptr;
            }
            if (o.templ && parentMissing) {
                // Empty entries stand in for the whole template, so that the nodes after it keep
                // their places.
                table.resize(table.size() + o.templ->prototype().nodes.size());
            } else if (o.templ) {
                std::size_t at = table.size();
                // Runs for each object the template makes, before that object's fields are
                // written. `inner` is a node of the template: with o.node = 5, inner 2 is node 7
                // here. The order is this entry's components, then those of its patches, then
                // those of the enclosing entries, matching the order in which the compiler gave
                // out indices.
                NodeHook addHere = [&](int inner, std::size_t index) {
                    const int outer = o.node + inner;
                    if (inner == 0)
                        AddComponents(o, table[index]);
                    for (int j : o.patches) {
                        const ProtoObject& change = p.objects[static_cast<std::size_t>(j)];
                        if (change.node == outer)
                            AddComponents(change, table[index]);
                    }
                    // Passes the node on in this prototype's own numbering, which is what the
                    // enclosing entry's hook expects.
                    if (hook)
                        (*hook)(outer, index);
                };
                // The nested scope also sets its own references before it returns, so the
                // overrides written below come last and win.
                Scope(o.templ->prototype(), par, &addHere);
                if (table.size() == at)
                    continue;
                // Taken only after the nested Scope, because growing the table could move its
                // elements.
                Created& root = table[at];
                if (root.object)
                    Overrides(o, *root.object);
                ApplyComponents(o, root, pending);
            } else {
                Created made;
                if (!parentMissing) {
                    made.object = SceneObject::Create(*o.name, par ? &par->transform() : nullptr);
                    SceneObject& obj = *made.object;
                    // Done before the components are added, so they join an object that is already
                    // inactive.
                    if (!*o.active)
                        obj.SetActive(false);
                    obj.SetTag(*o.tag);
                    obj.SetLayer(*o.layer);
                    obj.transform().SetLocalScale(*o.scale);
                    obj.transform().SetLocalPositionAndRotation(*o.position, *o.rotation);
                    // Puts the Transform in slot 0, where component index 0 of a reference looks
                    // for it.
                    made.components.push_back(&obj.transform());
                }
                std::size_t at = table.size();
                table.push_back(std::move(made));
                // Runs even without an object; it then appends nulls and keeps the component
                // indices aligned.
                AddComponents(o, table[at]);
                if (hook)
                    (*hook)(o.node, at);
                // Comes after the hook, so components added by enclosing template entries already
                // exist when fields are written.
                ApplyComponents(o, table[at], pending);
            }
        }
        for (const PendingRef& r : pending) {
            std::size_t index = base + static_cast<std::size_t>(r.node);
            // The sign of r.node is checked before the index is used, since a negative one would
            // wrap to a huge value.
            if (r.node < 0 || index >= table.size())
                continue;
            const Created& t = table[index];
            Object* target = t.object;
            // -1 keeps the object itself as the target. A component that is missing or was not
            // created gives null, and the field is then left as it is.
            if (r.component >= 0) {
                target = static_cast<std::size_t>(r.component) < t.components.size()
                             ? t.components[static_cast<std::size_t>(r.component)]
                             : nullptr;
            }
            if (target)
                r.field.ops->setRef(r.field.ptr, target);
        }
    }

private:
    static void Overrides(const ProtoObject& o, SceneObject& obj) {
        if (o.name)
            obj.SetName(*o.name);
        if (o.tag)
            obj.SetTag(*o.tag);
        if (o.layer)
            obj.SetLayer(*o.layer);
        Transform& t = obj.transform();
        if (o.scale)
            t.SetLocalScale(*o.scale);
        if (o.position)
            t.SetLocalPosition(*o.position);
        if (o.rotation)
            t.SetLocalRotation(*o.rotation);
        // Comes last, so the name, tag, layer and transform are in place when the active state
        // changes.
        if (o.active)
            obj.SetActive(*o.active);
    }

    // Creates the components an entry adds (all of a plain object's).
    static void AddComponents(const ProtoObject& o, Created& into) {
        for (const ProtoComponent& pc : o.components) {
            if (!pc.added)
                continue;
            Component* c = into.object ? into.object->AddComponent(*pc.type) : nullptr;
            // Null is stored too; dropping it would shift the indices of the components after it.
            into.components.push_back(c);
            // Switched off right after creation, before the fields are written.
            if (c && pc.enabled && !*pc.enabled) {
                if (auto* b = dynamic_cast<Behaviour*>(c))
                    b->SetEnabled(false);
            }
        }
    }

    // Writes the fields of added and overridden components alike. The enabled state is set here
    // only for overrides, as AddComponents has dealt with it for new ones.
    static void ApplyComponents(const ProtoObject& o, Created& on,
                                std::vector<PendingRef>& pending) {
        for (const ProtoComponent& pc : o.components) {
            std::size_t index = static_cast<std::size_t>(pc.index);
            Component* c = index < on.components.size() ? on.components[index] : nullptr;
            if (!c)
                continue;
            if (!pc.added && pc.enabled) {
                if (auto* b = dynamic_cast<Behaviour*>(c))
                    b->SetEnabled(*pc.enabled);
            }
            ApplyFields(*pc.type, *c, pc.fields, pending);
        }
    }
};

}  // namespace

// Fails only when there is no "objects" list. Bad entries are reported and left out, and an empty
// list gives an empty prototype. `doc` is changed on the way, as component fields are moved out of
// it.
bool CompileScene(Json& doc, const std::string& file, Prototype& out, std::string& error) {
    if (!doc.is_object()) {
        error = "a scene file holds one JSON object with an \"objects\" list";
        return false;
    }
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) {
        error = "a scene file needs an \"objects\" list";
        return false;
    }
    for (auto& [key, value] : doc.items()) {
        if (key != "objects")
            ReportAuthored(LogLevel::Warning, "unknown key \"" + key + "\"", file, {});
    }
    Compiler compiler(file, false, out);
    for (Json& entry : *objects)
        compiler.Entry(entry, -1, -1, "");
    // Called after the last root, so fields can refer to objects under any root.
    compiler.Finish();
    return true;
}

bool CompileTemplate(Json& doc, const std::string& file, Prototype& out, std::string& error) {
    if (!doc.is_object()) {
        error = "a template file holds one object entry (a JSON object)";
        return false;
    }
    Compiler compiler(file, true, out);
    compiler.Entry(doc, -1, -1, "");
    // Entry appends nothing when it refuses the root, so an empty node list is the sign of
    // failure. Its reason has already been reported.
    if (out.nodes.empty()) {
        error = "the template's root entry could not be used";
        return false;
    }
    compiler.Finish();
    return true;
}

// Leaves the prototype unchanged, so it can be built from repeatedly. Returns the roots in file
// order, leaving out those that were not made.
std::vector<SceneObject*> Instantiate(const Prototype& proto, SceneObject* parent) {
    Builder builder;
    // The node list already counts the nodes of nested templates, so this is the table's final
    // size.
    builder.table.reserve(proto.nodes.size());
    builder.Scope(proto, parent, nullptr);
    std::vector<SceneObject*> roots;
    for (int node : proto.roots) {
        // The outermost scope starts at base 0, so node numbers are table positions here.
        std::size_t index = static_cast<std::size_t>(node);
        if (index < builder.table.size() && builder.table[index].object)
            roots.push_back(builder.table[index].object);
    }
    return roots;
}

}  // namespace engine::detail
