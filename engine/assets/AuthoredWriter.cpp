// The authored-data writer (see AuthoredWriter.h). Two passes: the first
// finds which objects and components are referenced (they get ids), the
// second emits the entries.
#include "engine/assets/AuthoredWriter.h"

#include <unordered_map>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/FieldCodec.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/base/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

using detail::OrderedJson;

// Appends the id held by each reference inside one field, recursing through lists and records, so
// a reference in a record in a list is found too. Ids are appended as they come, repeats included;
// the caller's map removes the duplicates. Other field kinds add nothing.
void CollectRefs(const FieldRef& f, std::vector<ObjectId>& out) {
    switch (f.kind) {
        case FieldKind::Ref:
            out.push_back(f.ops->getRef(f.ptr));
            return;
        case FieldKind::List: {
            std::size_t n = f.ops->size(f.ptr);
            for (std::size_t i = 0; i < n; ++i)
                CollectRefs(f.ops->element(f.ptr, i), out);
            return;
        }
        case FieldKind::Record: {
            struct Each : FieldVisitor {
                std::vector<ObjectId>& out;
                explicit Each(std::vector<ObjectId>& o) : out(o) {}
                void Visit(std::string_view, const FieldRef& field) override {
                    CollectRefs(field, out);
                }
            } each(out);
            f.ops->visit(f.ptr, each);
            return;
        }
        default:
            return;
    }
}

// Gathers the ids that one component's fields point at. VisitFields hands over the top-level
// fields one by one and CollectRefs descends into each.
std::vector<ObjectId> RefsOf(const TypeInfo& type, Object& target) {
    std::vector<ObjectId> out;
    struct Each : FieldVisitor {
        std::vector<ObjectId>& out;
        explicit Each(std::vector<ObjectId>& o) : out(o) {}
        void Visit(std::string_view, const FieldRef& field) override { CollectRefs(field, out); }
    } each(out);
    type.VisitFields(target, each);
    return out;
}

// Turns a set of root objects into JSON entries. The constructor does all the work, and
// TakeEntries() hands over the result.
class Writer {
public:
    // The order of the steps matters: an entry can refer to an object that comes later, so every
    // id must be settled before the first Entry() call. Say root A has a component that points at
    // root B: order_ is A, A's component, B, and only B is referenced. B gets id 1, A's field
    // becomes {"id": 1}, and A itself is written without an id.
    explicit Writer(std::span<SceneObject* const> roots) {
        for (SceneObject* root : roots) {
            if (root && root->IsAlive())
                Collect(*root);
        }
        // Referenced targets get ids in creation order.
        std::unordered_map<ObjectId, bool> referenced;
        for (Component* c : components_) {
            // Ids go through Canonical() here as they do in Ref(), so a reference to a Transform
            // marks the object that owns it.
            for (ObjectId id : RefsOf(c->typeInfo(), *c))
                referenced[Canonical(id)] = true;
        }
        int next = 1;
        for (const Object* o : order_) {
            // Ids that belong to nothing in order_ (null, assets, objects outside the roots) are
            // never matched here and use up no number.
            if (referenced.count(o->id()))
                ids_[o->id()] = next++;
        }
        for (SceneObject* root : roots) {
            if (root && root->IsAlive())
                entries_.push_back(Entry(*root));
        }
    }

    OrderedJson TakeEntries() { return std::move(entries_); }

private:
    // Walks the subtree depth-first, which fixes the numbering order. It must skip the same dead
    // components and children as Entry(), or an id could go to something that is never written.
    void Collect(SceneObject& o) {
        order_.push_back(&o);
        for (std::size_t i = 0; i < o.componentCount(); ++i) {
            Component& c = o.componentAt(i);
            if (!c.IsAlive())
                continue;
            // Component 0 is the Transform. It is left out of order_ because references to it are
            // redirected to its object, so it never needs an id of its own.
            if (i > 0) {
                order_.push_back(&c);
                components_.push_back(&c);
            }
        }
        for (std::size_t i = 0; i < o.childCount(); ++i) {
            if (o.childAt(i).IsAlive())
                Collect(o.childAt(i));
        }
    }

    // A Transform is written as its object: a reference to an object picks
    // the object's first fitting component, which for a Transform field (or
    // any component field) is the Transform.
    static ObjectId Canonical(ObjectId id) {
        // An id that resolves to nothing makes the cast yield null, and the id is returned
        // unchanged.
        if (auto* t = dynamic_cast<Transform*>(detail::LookUp(id)))
            return t->sceneObject().id();
        return id;
    }

    // Writes one reference. The cases run from best to worst: a target that no longer resolves
    // becomes null silently, a target within the written set becomes its id, an asset with a path
    // becomes that path, and anything else becomes null with a warning. `field` and `owner` serve
    // only that warning.
    OrderedJson Ref(ObjectId id, std::string_view field, const SceneObject& owner) {
        Object* target = detail::LookUp(id);
        if (!target)
            return nullptr;
        if (auto it = ids_.find(Canonical(id)); it != ids_.end())
            return OrderedJson{{"id", it->second}};
        if (auto* asset = dynamic_cast<Asset*>(target); asset && !asset->path().empty())
            return OrderedJson{{"asset", asset->path()}};
        Log::Warning("Authored data writer : reference to " + target->DebugName() +
                     " outside the written objects written as null | object = " + owner.Path() +
                     " | field = " + std::string(field));
        return nullptr;
    }

    // Builds the entry of one object and, by recursion, of its children. Keys are written in the
    // order they are assigned here, so moving a line changes the output files.
    OrderedJson Entry(SceneObject& o) {
        OrderedJson e = OrderedJson::object();
        e["name"] = o.name();
        // Only referenced objects have an entry in ids_, so the others carry no "id" key.
        if (auto it = ids_.find(o.id()); it != ids_.end())
            e["id"] = it->second;
        e["active"] = o.activeSelf();
        std::string_view layerName = ProjectSettings::Current().LayerName(o.layer());
        // A layer without a name in the project settings is written as its number, so it is not
        // lost.
        if (!layerName.empty()) {
            e["layer"] = layerName;
        } else {
            e["layer"] = o.layer();
        }
        e["tag"] = o.tag();
        const Transform& t = o.transform();
        e["transform"] = OrderedJson{{"position", detail::Vector3ToJson(t.localPosition())},
                                     {"rotation", detail::EulerToJson(t.localRotation())},
                                     {"scale", detail::Vector3ToJson(t.localScale())}};
        OrderedJson components = OrderedJson::array();
        // Starts at 1 because the Transform was already written under "transform".
        for (std::size_t i = 1; i < o.componentCount(); ++i) {
            Component& c = o.componentAt(i);
            if (!c.IsAlive())
                continue;
            OrderedJson ce = OrderedJson::object();
            ce["type"] = c.typeInfo().name();
            if (auto it = ids_.find(c.id()); it != ids_.end())
                ce["id"] = it->second;
            // Only Behaviours have an enabled flag; other components get no "enabled" key.
            if (auto* b = dynamic_cast<Behaviour*>(&c))
                ce["enabled"] = b->enabled();
            ce["fields"] =
                detail::FieldsToJson(c.typeInfo(), c, [&](ObjectId id, std::string_view field) {
                    // Names the field as Type.field, so a warning from Ref() points at the exact
                    // component field.
                    return Ref(id, c.typeInfo().name() + "." + std::string(field), o);
                });
            components.push_back(std::move(ce));
        }
        e["components"] = std::move(components);
        OrderedJson children = OrderedJson::array();
        for (std::size_t i = 0; i < o.childCount(); ++i) {
            if (o.childAt(i).IsAlive())
                children.push_back(Entry(o.childAt(i)));
        }
        // "children" is left out when there are none, unlike "components", which is written even
        // when empty.
        if (!children.empty())
            e["children"] = std::move(children);
        return e;
    }

    // Live objects and their components in walk order, Transforms excepted; the numbering follows
    // it.
    std::vector<const Object*> order_;
    std::vector<Component*> components_;
    // Numbers handed out, keyed by object id. An id is present only if something in the written
    // set refers to it.
    std::unordered_map<ObjectId, int> ids_;
    OrderedJson entries_ = OrderedJson::array();
};

// Two-space indentation with lists of plain values kept on one line
// ("position": [1, 2, 3]), which keeps files short and diffs readable.
void Print(const OrderedJson& v, int indent, std::string& out) {
    // Starts a new line indented by two spaces per level, so depth 3 gives six spaces.
    auto newline = [&](int depth) {
        out += '\n';
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
    };
    if (v.is_object()) {
        if (v.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            newline(indent + 1);
            // The key goes through a JSON string value so that it is quoted and escaped.
            out += OrderedJson(it.key()).dump();
            out += ": ";
            Print(it.value(), indent + 1, out);
        }
        newline(indent);
        out += '}';
        return;
    }
    if (v.is_array()) {
        // One nested array or object, even an empty one, makes the list multi-line: [1, 2, 3]
        // stays on one line, while [[1, 2], [3, 4]] puts each inner list on a line of its own.
        bool flat = true;
        for (const OrderedJson& e : v)
            flat = flat && !e.is_structured();
        if (v.empty() || flat) {
            out += '[';
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i > 0)
                    out += ", ";
                out += v[i].dump();
            }
            out += ']';
            return;
        }
        out += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i > 0)
                out += ',';
            newline(indent + 1);
            Print(v[i], indent + 1, out);
        }
        newline(indent);
        out += ']';
        return;
    }
    out += v.dump();
}

std::string Dump(const OrderedJson& doc) {
    std::string out;
    Print(doc, 0, out);
    out += '\n';
    return out;
}

}  // namespace

std::string WriteScene(std::span<SceneObject* const> roots) {
    Writer writer(roots);
    OrderedJson doc = OrderedJson::object();
    doc["objects"] = writer.TakeEntries();
    return Dump(doc);
}

std::string WriteTemplate(const SceneObject& root) {
    // The cast is needed because the field visitors take a non-const object.
    SceneObject* one[] = {const_cast<SceneObject*>(&root)};
    Writer writer(one);
    OrderedJson entries = writer.TakeEntries();
    // A root that is not alive yields no entry, and the result is then an empty object.
    return Dump(entries.empty() ? OrderedJson::object() : entries[0]);
}

// An asset file has no ids, so a reference can only be a path to another asset file. An asset of
// an unregistered type gets an empty "type" and no "fields".
std::string WriteAsset(const Asset& asset) {
    const TypeInfo* type = asset.typeInfo();
    OrderedJson doc = OrderedJson::object();
    doc["type"] = type ? type->name() : std::string();
    Asset& target = const_cast<Asset&>(asset);
    if (type) {
        doc["fields"] =
            detail::FieldsToJson(*type, target, [&](ObjectId id, std::string_view field) {
                Object* o = detail::LookUp(id);
                auto* a = dynamic_cast<Asset*>(o);
                // An unset reference is ordinary data and becomes null without a warning.
                if (!o)
                    return OrderedJson();
                if (a && !a->path().empty())
                    return OrderedJson{{"asset", a->path()}};
                Log::Warning("Authored data writer : reference to " + o->DebugName() +
                             " written as null (an asset file can reference only asset files) | "
                             "asset = " +
                             asset.DebugName() + " | field = " + std::string(field));
                return OrderedJson();
            });
    }
    return Dump(doc);
}

}  // namespace engine
