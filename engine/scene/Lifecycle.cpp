// The lifecycle scheduler's state and rules (see Lifecycle.h for the rules
// themselves). All of it runs on the main thread.
#include "engine/scene/Lifecycle.h"

#include <algorithm>
#include <cassert>
#include <initializer_list>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// Creation indexes are unique, so this is a total order and sorting by it gives the same result on
// every run.
bool Before(const Component* a, const Component* b) {
    if (a->executionOrder() != b->executionOrder())
        return a->executionOrder() < b->executionOrder();
    return a->creationIndex() < b->creationIndex();
}

// Equal pointers end up side by side because no two components share a creation index, so unique
// removes every duplicate. Duplicates are normal: a parent and its child may both have been
// staged, and the child's components are then collected twice.
void SortForward(std::vector<Component*>& v) {
    std::sort(v.begin(), v.end(), Before);
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Removal order: later components are shut down before the earlier ones they may depend on.
void SortReverse(std::vector<Component*>& v) {
    SortForward(v);
    std::reverse(v.begin(), v.end());
}

// The hooks are bit flags, as `inPass_` uses them, so they need mapping to a slot of
// State::passes.
int PassIndex(UpdateHook hook) {
    switch (hook) {
        case kHookFixedUpdate:
            return 0;
        case kHookUpdate:
            return 1;
        case kHookLateUpdate:
            return 2;
    }
    return 1;
}

constexpr UpdateHook kHooks[] = {kHookFixedUpdate, kHookUpdate, kHookLateUpdate};

// A pass's components, sorted by (execution order, creation order). Removal
// leaves a hole, addition waits in `pending`; both are folded in before the
// next walk, so a walk never sees its array move.
struct PassList {
    // The sort key is copied out of the component, so a hole keeps its place and the binary search
    // in Remove still works across it.
    struct Entry {
        int order;
        uint64_t index;
        Component* component;
    };
    std::vector<Entry> entries;
    std::vector<Component*> pending;
    std::size_t holes = 0;

    static bool EntryBefore(const Entry& a, const Entry& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.index < b.index;
    }

    void Add(Component* c) { pending.push_back(c); }

    // A component removed and added again during one walk has a hole in `entries` and a place in
    // `pending` under the same key. The pointer test then fails on the hole and the search goes on
    // to `pending`.
    void Remove(Component* c) {
        Entry key{c->executionOrder(), c->creationIndex(), c};
        auto it = std::lower_bound(entries.begin(), entries.end(), key, EntryBefore);
        if (it != entries.end() && it->component == c) {
            it->component = nullptr;
            ++holes;
            return;
        }
        auto p = std::find(pending.begin(), pending.end(), c);
        if (p != pending.end())
            pending.erase(p);
    }

    // Holes go first, so that a component added again does not meet its old entry with the same
    // key in the merge.
    void Fold() {
        if (holes > 0) {
            std::erase_if(entries, [](const Entry& e) { return e.component == nullptr; });
            holes = 0;
        }
        if (pending.empty())
            return;
        std::vector<Entry> added;
        added.reserve(pending.size());
        for (Component* c : pending)
            added.push_back({c->executionOrder(), c->creationIndex(), c});
        pending.clear();
        std::sort(added.begin(), added.end(), EntryBefore);
        // Only the new entries are sorted, then merged in. Orders 1, 4, 9 with 2 and 5 added
        // become 1, 4, 9, 2, 5, with `middle` at 3, and merge to 1, 2, 4, 5, 9.
        std::size_t middle = entries.size();
        entries.insert(entries.end(), added.begin(), added.end());
        std::inplace_merge(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(middle),
                           entries.end(), EntryBefore);
    }

    void Clear() {
        entries.clear();
        pending.clear();
        holes = 0;
    }
};

// Names its target by id, so a request whose target has gone by the due time finds nothing and is
// dropped.
struct DestroyRequest {
    ObjectId id;
    double due;
};

struct State {
    std::unique_ptr<Scene> active = std::make_unique<Scene>("Untitled", -1);
    std::unique_ptr<Scene> persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    PassList passes[3];
    std::vector<Component*> startQueue;
    std::vector<DestroyRequest> destroys;
    // Removed objects and components stay allocated here until ReleaseRemoved. Loops and callers
    // further up the stack can therefore still test their raw pointers with IsAlive.
    std::vector<std::unique_ptr<SceneObject>> removedObjects;
    std::vector<std::unique_ptr<Component>> removedComponents;
    // Nesting depth. While it is above 0, activations are noted in `stagedRoots` instead of
    // running callbacks.
    int staging = 0;
    std::vector<ObjectId> stagedRoots;
    int loading = 0;
    // One per load whose objects are being collected for its checks. A load
    // begun inside another that is still building joins it; one begun once
    // the other's checks ran (from an Awake, say) gets its own. Objects made
    // by code while going live belong to no load.
    struct LoadCollection {
        int level = 0;  // `loading` at its BeginLoad
        bool checked = false;
        std::vector<ObjectId> created;
    };
    std::vector<LoadCollection> loads;
    bool tearingDown = false;
    std::vector<std::function<void(Component&)>> removalHooks;
    std::vector<std::function<void(Component&)>> deactivationHooks;
    // ResetAll leaves this counter alone, so creation indexes stay unique across application runs.
    uint64_t nextCreationIndex = 1;
};

// Built on first use, so hooks registered by static initialisers of other files, as the
// delayed-call queue does, find it ready whatever the initialisation order.
State& S() {
    static State state;
    return state;
}

const char* HookName(UpdateHook hook) {
    switch (hook) {
        case kHookFixedUpdate:
            return "FixedUpdate";
        case kHookUpdate:
            return "Update";
        case kHookLateUpdate:
            return "LateUpdate";
    }
    return "?";
}

// Appends in pre-order without clearing `out`, so callers can gather several trees into one list.
// With `onlyActive`, an inactive object cuts off its whole subtree, since nothing below it can be
// active in the hierarchy.
void CollectComponents(SceneObject& o, bool onlyActive, std::vector<Component*>& out) {
    if (onlyActive && !o.activeInHierarchy())
        return;
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
        Component& c = o.componentAt(i);
        if (c.IsAlive())
            out.push_back(&c);
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) {
        SceneObject& child = o.childAt(i);
        if (child.IsAlive())
            CollectComponents(child, onlyActive, out);
    }
}

// Takes objects whether alive or not, unlike CollectComponents; a parent comes before its
// children.
void CollectObjects(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (std::size_t i = 0; i < o.childCount(); ++i)
        CollectObjects(o.childAt(i), out);
}

}  // namespace

// Internal helpers with access to the private state of objects and components.
struct LifecycleAccess {
    // Updates flags without running any callback; going live or being disabled is up to the
    // caller. A child with its own flag on still turns inactive below an inactive parent.
    static void SetHierarchyActive(SceneObject& o, bool parentActive) {
        o.activeInHierarchy_ = parentActive && o.activeSelf_;
        for (auto& child : o.children_)
            SetHierarchyActive(*child, o.activeInHierarchy_);
    }

    // The `inPass_` bits record which lists hold the component, so repeated calls cannot list it
    // twice.
    static void AddToPasses(Component& c) {
        for (UpdateHook hook : kHooks) {
            if (c.typeInfo().overrides(hook) && !(c.inPass_ & hook)) {
                S().passes[PassIndex(hook)].Add(&c);
                c.inPass_ |= hook;
            }
        }
    }

    static void RemoveFromPasses(Component& c) {
        for (UpdateHook hook : kHooks) {
            if (c.inPass_ & hook) {
                S().passes[PassIndex(hook)].Remove(&c);
                c.inPass_ &= static_cast<uint8_t>(~hook);
            }
        }
    }

    // Leaves a hole (null) in the queue: a teardown unqueues every component
    // that has not started, and erasing each would take quadratic time.
    static void Unqueue(Component& c) {
        if (!c.startQueued_)
            return;
        auto& q = S().startQueue;
        if (c.startQueueIndex_ < q.size() && q[c.startQueueIndex_] == &c)
            q[c.startQueueIndex_] = nullptr;
        c.startQueued_ = false;
    }

    static void Enqueue(Component& c) {
        c.startQueued_ = true;
        c.startQueueIndex_ = static_cast<uint32_t>(S().startQueue.size());
        S().startQueue.push_back(&c);
    }

    // A component that has started returns to its passes at once; one that has not waits in the
    // start queue and enters them from RunStartPhase, so no update precedes Start. The bookkeeping
    // comes before OnEnable, so a component that disables itself there is taken out again
    // properly.
    static void MakeLive(Component& c) {
        c.live_ = true;
        if (c.started_) {
            AddToPasses(c);
        } else if (!c.startQueued_) {
            Enqueue(c);
        }
        Lifecycle::Guarded(c, "OnEnable", [&] { c.OnEnable(); });
    }

    // `live_` is cleared before the callback, so an OnDisable that disables or destroys its own
    // component does not get called a second time. A queued Start entry stays, and RunStartPhase
    // skips it unless the component is live again by then.
    static void Disable(Component& c) {
        c.live_ = false;
        RemoveFromPasses(c);
        Lifecycle::Guarded(c, "OnDisable", [&] { c.OnDisable(); });
    }

    static bool Usable(const Component& c) {
        return c.IsAlive() && !c.removing_ && c.object_->activeInHierarchy_ &&
               !c.object_->removing_;
    }

    // Runs Awake and then OnEnable on one component before moving to the next. Callbacks of
    // earlier components can deactivate or remove later ones, so usability is tested at each turn
    // and not when the list is built.
    static void GoLive(std::vector<Component*> candidates) {
        SortForward(candidates);
        for (Component* c : candidates) {
            if (!Usable(*c))
                continue;
            // Awake depends on the object being active, not on the component being enabled. The
            // flag is set before the call, so an Awake that switches its own object off and on
            // does not run again.
            if (!c->awoken_) {
                c->awoken_ = true;
                Lifecycle::Guarded(*c, "Awake", [&] { c->Awake(); });
                // Awake may have destroyed the component or deactivated its object, in which case
                // OnEnable must not follow.
                if (!Usable(*c))
                    continue;
            }
            // Awake may also have toggled the component and made it live already; testing `live_`
            // prevents a second OnEnable.
            if (c->enabled_ && !c->live_)
                MakeLive(*c);
        }
    }

    // Makes the active parts of `o`'s subtree live now, or when staging ends.
    static void GoLiveOrStage(SceneObject& o) {
        // Stored as an id because the object may be removed before staging ends.
        if (S().staging > 0) {
            S().stagedRoots.push_back(o.id());
            return;
        }
        std::vector<Component*> candidates;
        CollectComponents(o, true, candidates);
        GoLive(std::move(candidates));
    }

    static void DeactivateSubtree(SceneObject& o) {
        std::vector<Component*> all;
        // Must come before the flags are cleared below, since this collection goes by those flags.
        CollectComponents(o, true, all);
        std::vector<Component*> live = all;
        std::erase_if(live, [](Component* c) { return !c->live_; });
        // The flags drop before the first OnDisable, so callbacks see the whole subtree as
        // inactive and Usable refuses to bring any of it back.
        SetHierarchyActive(o, false);
        SortReverse(live);
        for (Component* c : live) {
            if (c->IsAlive() && c->live_)
                Disable(*c);
        }
        // Goes over `all` and not `live`, so the hooks also reach components that were disabled. A
        // component is passed over if an OnDisable switched its object back on.
        for (Component* c : all) {
            if (!c->IsAlive() || c->object_->activeInHierarchy_)
                continue;
            for (auto& hook : S().deactivationHooks)
                hook(*c);
        }
    }

    // The last step of a removal: no more passes, Start or references.
    static void Finalize(Component& c) {
        if (!c.IsAlive())
            return;
        // RemoveTree and the scene teardown mark only the objects, so the component's own mark is
        // set here. It keeps the removal hooks from making it live again.
        c.removing_ = true;
        c.live_ = false;
        RemoveFromPasses(c);
        Unqueue(c);
        // The hooks run before Unregister, while the component is still registered, so they can
        // clear what they keep under its id.
        for (auto& hook : S().removalHooks)
            hook(c);
        c.Unregister();
    }

    // Hands ownership to the caller, or returns null when no list holds the object. For a child,
    // `parent_` is left as it was; a caller that keeps the object in use has to set it.
    static std::unique_ptr<SceneObject> Detach(SceneObject& o) {
        auto take = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](const auto& p) { return p.get() == &o; });
            std::unique_ptr<SceneObject> owned;
            if (it != list.end()) {
                owned = std::move(*it);
                list.erase(it);
            }
            return owned;
        };
        if (o.parent_)
            return take(o.parent_->children_);
        Scene* scene = o.scene_;
        o.scene_ = nullptr;
        return scene ? take(scene->roots_) : nullptr;
    }

    // Runs in three sweeps: OnDisable over the whole tree, OnDestroy over the whole tree, then
    // finalising. During OnDestroy the other components of the tree are still registered, unless a
    // callback removed them itself.
    static void RemoveTree(SceneObject& root) {
        if (root.removing_ || !root.IsAlive())
            return;
        std::vector<SceneObject*> objects;
        CollectObjects(root, objects);
        // Marked before any callback, so a nested request to destroy an object of this tree
        // returns at once and nothing in it can go live again.
        for (SceneObject* o : objects)
            o->removing_ = true;
        std::vector<Component*> components;
        CollectComponents(root, false, components);
        SortReverse(components);
        for (Component* c : components) {
            if (c->IsAlive() && c->live_)
                Disable(*c);
        }
        for (Component* c : components) {
            // A component that never awoke gets no OnDestroy, so the two callbacks stay paired.
            if (c->IsAlive() && c->awoken_) {
                Lifecycle::Guarded(*c, "OnDestroy", [&] { c->OnDestroy(); });
            }
        }
        // Callbacks may have added to the tree: everything in it goes now.
        objects.clear();
        components.clear();
        CollectObjects(root, objects);
        CollectComponents(root, false, components);
        for (Component* c : components)
            Finalize(*c);
        for (SceneObject* o : objects) {
            o->activeInHierarchy_ = false;
            o->Unregister();
        }
        // Detaching the root carries the whole subtree along, since parents own their children. It
        // is parked and not freed because a method of one of these components may be what is
        // calling.
        if (auto owned = Detach(root))
            S().removedObjects.push_back(std::move(owned));
    }

    // One teardown sweep over all the given scenes together.
    static void TearDownScenes(std::initializer_list<Scene*> scenes);

    static void RemoveComponent(Component& c) {
        if (c.removing_ || !c.IsAlive())
            return;
        // Set first, so an OnDisable or OnDestroy that destroys this component again returns at
        // once.
        c.removing_ = true;
        if (c.live_)
            Disable(c);
        if (c.awoken_)
            Lifecycle::Guarded(c, "OnDestroy", [&] { c.OnDestroy(); });
        Finalize(c);
        auto& list = c.object_->components_;
        // Looked up after the callbacks, because they may have changed the component list and
        // shifted positions.
        auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
        if (it != list.end()) {
            S().removedComponents.push_back(std::move(*it));
            list.erase(it);
        }
    }

    static SceneObject* NewObject(std::string name, SceneObject* parent) {
        auto owned = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
        SceneObject* o = owned.get();
        auto transform = std::make_unique<Transform>();
        o->transform_ = transform.get();
        // The Transform is attached before anything else and so sits at index 0, which CopyTree
        // relies on.
        AttachRaw(*o, std::move(transform), TypeRegistry::Get<Transform>());
        if (parent) {
            o->parent_ = parent;
            parent->children_.push_back(std::move(owned));
            o->activeInHierarchy_ = parent->activeInHierarchy_;
        } else {
            o->scene_ = S().active.get();
            S().active->roots_.push_back(std::move(owned));
            o->activeInHierarchy_ = true;
        }
        // Recorded only while the newest load is still building; after its checks ran, new objects
        // belong to none.
        if (!S().loads.empty() && !S().loads.back().checked)
            S().loads.back().created.push_back(o->id());
        return o;
    }

    // Links the component to its object and gives it its place in the order, without any callback.
    // Making it live is a separate step, which lets CopyTree attach components before their fields
    // are filled.
    static Component* AttachRaw(SceneObject& o, std::unique_ptr<Component> c,
                                const TypeInfo& type) {
        Component* raw = c.get();
        raw->object_ = &o;
        raw->type_ = &type;
        raw->order_ = type.executionOrder();
        raw->creationIndex_ = S().nextCreationIndex++;
        o.components_.push_back(std::move(c));
        return raw;
    }

    // Copies the structure and the built-in properties, but not the fields of components. It
    // records original and copy in pairs, because a field may refer to an object further on that
    // has no copy yet. `root` receives the first object made, which is the top of the copy.
    static void CopyTree(const SceneObject& from, SceneObject* parent,
                         std::vector<std::pair<const SceneObject*, SceneObject*>>& objects,
                         std::vector<std::pair<Component*, Component*>>& components,
                         SceneObject*& root) {
        SceneObject* copy = NewObject(from.name_, parent);
        if (!root)
            root = copy;
        copy->tag_ = from.tag_;
        copy->layer_ = from.layer_;
        copy->activeSelf_ = from.activeSelf_;
        // NewObject set the flag before the copied `activeSelf_` was known, so it is worked out
        // again. Without this, a copy of an inactive object would count as active.
        SetHierarchyActive(*copy, parent ? parent->activeInHierarchy_ : true);
        const Transform& ft = from.transform();
        copy->transform().SetLocalScale(ft.localScale());
        copy->transform().SetLocalPositionAndRotation(ft.localPosition(), ft.localRotation());
        objects.emplace_back(&from, copy);
        // Starts at 1 because index 0 is the Transform, which NewObject has made already.
        for (std::size_t i = 1; i < from.components_.size(); ++i) {
            Component& fc = *from.components_[i];
            if (!fc.IsAlive())
                continue;
            std::unique_ptr<Component> made = fc.typeInfo().Create();
            if (!made) {
                // One type that cannot be created costs only that component; the rest of the tree
                // is still copied.
                Log::Error("Instantiate : cannot create a copy of " + fc.typeInfo().name() +
                           " on " + from.Path());
                continue;
            }
            Component* cc = AttachRaw(*copy, std::move(made), fc.typeInfo());
            cc->enabled_ = fc.enabled_;
            components.emplace_back(&fc, cc);
        }
        for (const auto& child : from.children_) {
            if (child->IsAlive())
                CopyTree(*child, copy, objects, components, root);
        }
    }
};

using A = LifecycleAccess;

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
Scene::~Scene() = default;

// Leaves out roots that are no longer alive but still in the list. The result is a copy, so
// callers may add or remove roots while walking it.
std::vector<SceneObject*> Scene::rootObjects() const {
    std::vector<SceneObject*> out;
    for (const auto& r : roots_) {
        if (r->IsAlive())
            out.push_back(r.get());
    }
    return out;
}

namespace {
// Built on first use, so checks can be added from static initialisers in any order.
std::vector<SceneLoader::Check>& Checks() {
    static std::vector<SceneLoader::Check> checks;
    return checks;
}
}  // namespace

void SceneLoader::AddCheck(Check check) {
    Checks().push_back(std::move(check));
}

void SceneLoader::RunChecks(std::span<SceneObject* const> createdInOrder) {
    for (auto& check : Checks())
        check(createdInOrder);
}

Scene& Lifecycle::ActiveScene() {
    return *S().active;
}
Scene& Lifecycle::PersistentScene() {
    return *S().persistent;
}

// TearDown moves the old scene's objects to the removed list, so they outlive the Scene replaced
// here. References to the old Scene are invalid afterwards.
Scene& Lifecycle::ResetActiveScene(std::string name, int buildIndex) {
    TearDown(*S().active);
    S().active = std::make_unique<Scene>(std::move(name), buildIndex);
    return *S().active;
}

// A parent that is being removed is ignored, and the object becomes a root of the active scene
// instead of going down with it.
SceneObject* Lifecycle::CreateObject(std::string name, SceneObject* parent) {
    if (parent && parent->IsBeingDestroyed())
        parent = nullptr;
    return A::NewObject(std::move(name), parent);
}

// On refusal the component is freed with its unique_ptr and the caller gets null. Otherwise Awake
// and OnEnable have run by the time this returns, unless the object is inactive or staging is
// open.
Component* Lifecycle::Attach(SceneObject& object, std::unique_ptr<Component> component,
                             const TypeInfo& type) {
    if (object.IsBeingDestroyed() || S().tearingDown)
        return nullptr;
    if (type.cppType() == typeid(Transform)) {
        Log::Error("AddComponent : a scene object has exactly one Transform : " + object.Path());
        return nullptr;
    }
    Component* c = A::AttachRaw(object, std::move(component), type);
    if (object.activeInHierarchy()) {
        if (S().staging > 0) {
            // Stages the whole object, not just the new component. That does no harm: GoLive skips
            // Awake and OnEnable for components that already had them.
            S().stagedRoots.push_back(object.id());
        } else {
            A::GoLive({c});
        }
    }
    return c;
}

// The object's own flag is stored even when an inactive parent keeps it from taking effect;
// activating the parent later applies it through SetHierarchyActive.
void Lifecycle::SetActive(SceneObject& o, bool active) {
    if (o.activeSelf_ == active)
        return;
    // Returns before the flag changes, so a callback during teardown cannot bring objects back to
    // life. Deactivating is still possible.
    if (active && S().tearingDown)
        return;
    o.activeSelf_ = active;
    bool parentActive = o.parent_ ? o.parent_->activeInHierarchy_ : true;
    if (!parentActive || o.removing_)
        return;
    if (active) {
        A::SetHierarchyActive(o, true);
        A::GoLiveOrStage(o);
    } else {
        A::DeactivateSubtree(o);
    }
}

// The flag is recorded whatever the object's state; on an inactive object it takes effect when
// GoLive next reaches the component.
void Lifecycle::SetEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled)
        return;
    c.enabled_ = enabled;
    if (enabled) {
        if (!A::Usable(c) || S().tearingDown)
            return;
        if (S().staging > 0) {
            S().stagedRoots.push_back(c.object_->id());
        } else {
            A::GoLive({&c});
        }
    } else if (c.live_) {
        // A component that was enabled but not yet live, for instance one still staged, gets no
        // OnDisable because it had no OnEnable.
        A::Disable(c);
    }
}

bool Lifecycle::Reparent(SceneObject& o, SceneObject* newParent) {
    if (o.IsBeingDestroyed() || (newParent && newParent->IsBeingDestroyed()))
        return false;
    bool wasActive = o.activeInHierarchy_;
    // Read before Detach, while the object is still linked, so an object leaving its parent stays
    // in the scene it was in.
    Scene* scene = o.scene();
    std::unique_ptr<SceneObject> owned = A::Detach(o);
    if (!owned)
        return false;
    o.parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(std::move(owned));
    } else {
        o.scene_ = scene ? scene : S().active.get();
        o.scene_->roots_.push_back(std::move(owned));
    }
    // Callbacks run only when the effective state changes. Moving an active object below an
    // inactive parent disables its subtree, the reverse makes it live, and a move between two
    // active parents runs none. The object is already in its new place when they run.
    bool nowActive = o.activeSelf_ && (newParent ? newParent->activeInHierarchy_ : true);
    if (wasActive && !nowActive) {
        A::DeactivateSubtree(o);
    } else if (!wasActive && nowActive && !S().tearingDown) {
        A::SetHierarchyActive(o, true);
        A::GoLiveOrStage(o);
    } else {
        A::SetHierarchyActive(o, newParent ? newParent->activeInHierarchy_ : true);
    }
    return true;
}

// Returns 0 for an object that is in no list, the same as for a first sibling.
int Lifecycle::SiblingIndex(const SceneObject& o) {
    if (SceneObject* p = o.parent_) {
        for (std::size_t i = 0; i < p->children_.size(); ++i) {
            if (p->children_[i].get() == &o)
                return static_cast<int>(i);
        }
    } else if (Scene* s = o.scene_) {
        for (std::size_t i = 0; i < s->roots_.size(); ++i) {
            if (s->roots_[i].get() == &o)
                return static_cast<int>(i);
        }
    }
    return 0;
}

void Lifecycle::SetSiblingIndex(SceneObject& o, int index) {
    std::vector<std::unique_ptr<SceneObject>>* list = nullptr;
    if (o.parent_) {
        list = &o.parent_->children_;
    } else if (o.scene_) {
        list = &o.scene_->roots_;
    }
    if (!list)
        return;
    int from = SiblingIndex(o);
    int last = static_cast<int>(list->size()) - 1;
    // An index beyond either end means the first or last place. `last` is at least 0 because the
    // list holds the object itself.
    int to = std::clamp(index, 0, last);
    if (from == to)
        return;
    // The target index counts positions after the removal. Moving index 0 to 2 in W, X, Y, Z
    // leaves X, Y, Z after the erase, and inserting at 2 gives X, Y, W, Z.
    auto owned = std::move((*list)[static_cast<std::size_t>(from)]);
    list->erase(list->begin() + from);
    list->insert(list->begin() + to, std::move(owned));
}

// Takes roots only, since a child belongs to the scene of its parent. No callback runs, because a
// root stays a root and its active state does not change.
bool Lifecycle::MoveToPersistentScene(SceneObject& root) {
    if (root.parent_ || root.IsBeingDestroyed())
        return false;
    if (root.scene_ == S().persistent.get())
        return true;
    std::unique_ptr<SceneObject> owned = A::Detach(root);
    if (!owned)
        return false;
    root.scene_ = S().persistent.get();
    S().persistent->roots_.push_back(std::move(owned));
    return true;
}

// Only queues the request; ProcessDestroys carries it out. Several requests for one target do no
// harm, because the later ones no longer find its id.
void Lifecycle::Destroy(Object& target, double delay) {
    if (!target.IsAlive())
        return;
    if (!dynamic_cast<SceneObject*>(&target) && !dynamic_cast<Component*>(&target)) {
        Log::Warning("Destroy : only scene objects and components can be destroyed : " +
                     target.DebugName());
        return;
    }
    // A negative delay counts as 0, and so does NaN, because max returns its first argument when
    // the comparison fails.
    S().destroys.push_back({target.id(), Time::time() + std::max(0.0, delay)});
}

void Lifecycle::DestroyImmediate(Object& target) {
    if (!target.IsAlive())
        return;
    if (auto* o = dynamic_cast<SceneObject*>(&target)) {
        A::RemoveTree(*o);
    } else if (auto* c = dynamic_cast<Component*>(&target)) {
        // Refused because every object has one Transform from creation and other code reaches it
        // without a check. It goes only with its object.
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("Destroy : a Transform cannot be removed from its object : " +
                       c->sceneObject().Path());
            return;
        }
        A::RemoveComponent(*c);
    } else {
        Log::Warning("Destroy : only scene objects and components can be destroyed : " +
                     target.DebugName());
    }
}

bool Lifecycle::ProcessDestroys() {
    auto& all = S().destroys;
    if (all.empty())
        return false;
    double now = Time::time();
    std::vector<DestroyRequest> due;
    std::vector<DestroyRequest> later;
    // Splitting keeps request order in both lists. The small tolerance lets a request due at 3.0
    // run when time has come out a rounding error below that.
    for (const auto& r : all)
        (r.due <= now + 1e-9 ? due : later).push_back(r);
    // The queue is replaced before anything is destroyed, so a request made from an OnDestroy is
    // kept for the next call. The return value tells the caller that another round may be
    // worthwhile.
    all = std::move(later);
    bool any = false;
    for (const auto& r : due) {
        // The target may have gone since the request, possibly along with its parent earlier in
        // this same loop.
        if (Object* o = detail::LookUp(r.id)) {
            DestroyImmediate(*o);
            any = true;
        }
    }
    return any;
}

void Lifecycle::ReleaseRemoved() {
    // Destructors may remove further things; loop until quiet.
    while (!S().removedComponents.empty() || !S().removedObjects.empty()) {
        // Moved to locals first, so destructors that remove further things add to the state's
        // lists and not to the ones being cleared.
        auto components = std::move(S().removedComponents);
        auto objects = std::move(S().removedObjects);
        S().removedComponents.clear();
        S().removedObjects.clear();
        components.clear();
        objects.clear();
    }
}

SceneObject* Lifecycle::Instantiate(const SceneObject& original, Transform* parent) {
    if (S().tearingDown || !original.IsAlive())
        return nullptr;
    SceneObject* parentObject = parent ? &parent->sceneObject() : nullptr;
    if (parentObject && parentObject->IsBeingDestroyed())
        return nullptr;
    // Holds back Awake and OnEnable until the fields are copied; otherwise they would see default
    // values.
    BeginStaging();
    std::vector<std::pair<const SceneObject*, SceneObject*>> objects;
    std::vector<std::pair<Component*, Component*>> components;
    SceneObject* root = nullptr;
    A::CopyTree(original, parentObject, objects, components, root);

    struct Mapper : RefMapper {
        std::unordered_map<ObjectId, Object*> map;
        Object* Map(ObjectId id) const override {
            auto it = map.find(id);
            // References to something inside the copied tree lead to its copy, while those
            // pointing outside keep sharing the original target.
            return it != map.end() ? it->second : detail::LookUp(id);
        }
    } mapper;
    for (auto& [from, to] : objects) {
        mapper.map[from->id()] = to;
        // Transforms need their own entry because CopyTree leaves them out of the component pairs.
        mapper.map[from->transform().id()] = &to->transform();
    }
    for (auto& [from, to] : components)
        mapper.map[from->id()] = to;

    struct Collector : FieldVisitor {
        std::vector<FieldRef> fields;
        void Visit(std::string_view, const FieldRef& f) override { fields.push_back(f); }
    };
    // Runs after the map is complete, so references between components work in either direction.
    for (auto& [from, to] : components) {
        Collector src, dst;
        from->typeInfo().VisitFields(*from, src);
        to->typeInfo().VisitFields(*to, dst);
        // Fields are paired by position, which works because both sides are of the same type and
        // are visited by the same function. The double bound covers lists of different length.
        for (std::size_t i = 0; i < src.fields.size() && i < dst.fields.size(); ++i) {
            CopyField(dst.fields[i], src.fields[i], mapper);
        }
    }
    // Under an inactive parent nothing is staged; the copy awakes once the parent becomes active.
    if (!parentObject || parentObject->activeInHierarchy())
        S().stagedRoots.push_back(root->id());
    EndStaging();
    // An Awake or OnEnable of the copy may have destroyed it already. If an outer staging is still
    // open, those callbacks have not run yet when the caller gets the copy.
    return root->IsAlive() ? root : nullptr;
}

void Lifecycle::BeginStaging() {
    ++S().staging;
}

void Lifecycle::EndStaging() {
    assert(S().staging > 0);
    // Only the outermost end brings things live. The depth is 0 by then, so objects made from an
    // Awake below go live at once.
    if (--S().staging > 0)
        return;
    auto roots = std::move(S().stagedRoots);
    S().stagedRoots.clear();
    // The roots share one list, so execution order holds across them: a component of order -10 in
    // the last root awakes before one of order 0 in the first.
    std::vector<Component*> candidates;
    for (ObjectId id : roots) {
        if (auto* o = dynamic_cast<SceneObject*>(detail::LookUp(id))) {
            CollectComponents(*o, true, candidates);
        }
    }
    A::GoLive(std::move(candidates));
}

void Lifecycle::BeginLoad() {
    ++S().loading;
    // `level` tells EndLoad which load owns the collection. A load at depth 1 creates it; one
    // begun at depth 2 while the first is building joins it, and its EndLoad sees level 1 against
    // depth 2 and leaves it alone.
    if (S().loads.empty() || S().loads.back().checked)
        S().loads.push_back({S().loading, false, {}});
    BeginStaging();
}

// The order matters: checks first, then Awake and OnEnable through EndStaging, then the destroys.
// Checks thus see the complete objects before any of their callbacks has run, unless an earlier
// staging already ended.
void Lifecycle::EndLoad() {
    assert(S().loading > 0);
    const bool owner = !S().loads.empty() && S().loads.back().level == S().loading;
    if (owner) {
        State::LoadCollection& load = S().loads.back();
        // Set before the checks run, so objects they create are not recorded and a load begun from
        // them gets its own collection.
        load.checked = true;
        std::vector<SceneObject*> created;
        for (ObjectId id : load.created) {
            if (auto* o = dynamic_cast<SceneObject*>(detail::LookUp(id)))
                created.push_back(o);
        }
        // The last use of `load`: a check or an Awake that begins a load can grow the vector and
        // leave this reference dangling.
        load.created.clear();
        SceneLoader::RunChecks(created);
        for (SceneObject* o : created) {
            // Staging a root covers its whole subtree, so children need no entry of their own.
            if (!o->parentObject() && o->IsAlive())
                S().stagedRoots.push_back(o->id());
        }
    }
    EndStaging();
    // Stays in place, marked as checked, while the Awake calls run, so a load begun from one of
    // them pushes and pops its own collection above it.
    if (owner)
        S().loads.pop_back();
    // Waits for the outermost load, so an inner load does not destroy things while the outer one
    // is still building. Requests with time left stay queued.
    if (--S().loading == 0)
        ProcessDestroys();
}

bool Lifecycle::IsLoading() {
    return S().loading > 0;
}

void Lifecycle::RunStartPhase() {
    auto& queue = S().startQueue;
    // Starting a component may create others, and they start in the next round of the same phase.
    // The limit keeps a chain that creates a new component each time from hanging the frame.
    for (int round = 0; round < 100 && !queue.empty(); ++round) {
        std::vector<Component*> batch = std::move(queue);
        queue.clear();
        std::erase(batch, nullptr);
        SortForward(batch);
        // Cleared for the whole batch before any Start runs, because the stored queue indexes no
        // longer apply. A component disabled before its turn is skipped below and can be queued
        // again when it next goes live.
        for (Component* c : batch)
            c->startQueued_ = false;
        for (Component* c : batch) {
            if (!c->IsAlive() || !c->live_ || c->started_)
                continue;
            c->started_ = true;
            // Comes before Start, so a component that disables itself in Start leaves the passes
            // properly; adding it afterwards would put a disabled one back.
            A::AddToPasses(*c);
            Guarded(*c, "Start", [&] { c->Start(); });
        }
    }
    if (!queue.empty()) {
        Log::Error(
            "Start : components kept starting new components for 100 rounds; the rest "
            "start at the next Start point");
    }
}

void Lifecycle::RunPass(UpdateHook hook) {
    PassList& list = S().passes[PassIndex(hook)];
    // The one point where the array changes shape. Components added during the walk wait for the
    // next run of the same pass.
    list.Fold();
    const char* name = HookName(hook);
    // Index-based: additions wait in `pending`, so the array does not move.
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        Component* c = list.entries[i].component;
        // A hole left by a component disabled or removed earlier in this walk. Leaving the list is
        // part of being disabled, so no further test of its state is needed.
        if (!c)
            continue;
        detail::RunningScope running(c->id());
        // Caught per component, so one that throws does not keep the rest of the pass from
        // running.
        try {
            switch (hook) {
                case kHookFixedUpdate:
                    c->FixedUpdate();
                    break;
                case kHookUpdate:
                    c->Update();
                    break;
                case kHookLateUpdate:
                    c->LateUpdate();
                    break;
            }
        } catch (const std::exception& e) {
            LogException(*c, name, e.what());
        } catch (...) {
            LogException(*c, name, "unknown exception");
        }
    }
}

void LifecycleAccess::TearDownScenes(std::initializer_list<Scene*> scenes) {
    // Saved and restored, so a teardown started from a callback of another does not end the outer
    // one's state early.
    bool was = S().tearingDown;
    S().tearingDown = true;
    std::vector<Component*> components;
    for (Scene* scene : scenes) {
        for (auto& root : scene->roots_)
            CollectComponents(*root, false, components);
    }
    // All scenes are sorted together, so the reverse order holds across them and not just within
    // each one.
    SortReverse(components);
    for (Component* c : components) {
        if (c->IsAlive() && c->live_)
            Disable(*c);
    }
    for (Component* c : components) {
        if (c->IsAlive() && c->awoken_)
            Lifecycle::Guarded(*c, "OnDestroy", [&] { c->OnDestroy(); });
    }
    // Gathered anew because callbacks may have created or removed roots. Raw pointers are enough,
    // since ownership stays with the scenes until the end.
    std::vector<SceneObject*> roots;
    for (Scene* scene : scenes) {
        for (auto& root : scene->roots_)
            roots.push_back(root.get());
    }
    for (SceneObject* root : roots) {
        std::vector<SceneObject*> objects;
        std::vector<Component*> all;
        CollectObjects(*root, objects);
        CollectComponents(*root, false, all);
        // Set only after the callbacks, unlike in RemoveTree. During them an object can still be
        // destroyed on its own, which is why the loops above test IsAlive before each call.
        for (SceneObject* o : objects)
            o->removing_ = true;
        for (Component* c : all)
            Finalize(*c);
        for (SceneObject* o : objects) {
            o->activeInHierarchy_ = false;
            o->Unregister();
        }
    }
    for (Scene* scene : scenes) {
        for (auto& root : scene->roots_)
            S().removedObjects.push_back(std::move(root));
        // Drops the null pointers left behind by the moves, so later walks over the roots do not
        // meet them.
        scene->roots_.clear();
    }
    S().tearingDown = was;
}

void Lifecycle::TearDown(Scene& scene) {
    A::TearDownScenes({&scene});
}

// One sweep for both scenes; two calls of TearDown would finish one scene before the first
// OnDisable of the other.
void Lifecycle::TearDownAll() {
    A::TearDownScenes({S().active.get(), S().persistent.get()});
}

bool Lifecycle::IsTearingDown() {
    return S().tearingDown;
}

// Active refers to the object: disabled components are included. The list is fixed before the
// first call, so one deactivated by an earlier callback is still visited, while a removed one is
// skipped.
void Lifecycle::ForEachActiveComponent(const std::function<void(Component&)>& fn,
                                       const char* hookName) {
    std::vector<Component*> components;
    for (Scene* scene : {S().active.get(), S().persistent.get()}) {
        for (auto& root : scene->roots_)
            CollectComponents(*root, true, components);
    }
    SortForward(components);
    for (Component* c : components) {
        if (c->IsAlive())
            Guarded(*c, hookName, [&] { fn(*c); });
    }
}

// Hooks run in the order they were added and stay through ResetAll, since they belong to engine
// modules and not to one run.
void Lifecycle::AddRemovalHook(std::function<void(Component&)> hook) {
    S().removalHooks.push_back(std::move(hook));
}

// Called for each component still alive whose object became inactive through deactivation or a new
// parent, enabled or not. Removal does not call it.
void Lifecycle::AddDeactivationHook(std::function<void(Component&)> hook) {
    S().deactivationHooks.push_back(std::move(hook));
}

void Lifecycle::LogException(const Component& component, const char* hook,
                             std::string_view message) {
    Log::Error("Exception in " + component.typeInfo().name() + "." + hook + " on " +
               component.sceneObject().Path() + " : " + std::string(message));
}

// Includes inactive objects, but not removed ones waiting for ReleaseRemoved, since those have
// left their scene.
std::size_t Lifecycle::LiveObjectCount() {
    std::size_t n = 0;
    for (Scene* scene : {S().active.get(), S().persistent.get()}) {
        for (auto& root : scene->roots_) {
            std::vector<SceneObject*> objects;
            CollectObjects(*root, objects);
            n += objects.size();
        }
    }
    return n;
}

void Lifecycle::ResetAll() {
    TearDown(*S().persistent);
    TearDown(*S().active);
    // Destructors run here, before the queues and counters are cleared, so whatever they still
    // request is wiped with the rest.
    ReleaseRemoved();
    S().active = std::make_unique<Scene>("Untitled", -1);
    S().persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    // Clears what callbacks may have left behind, including holes. Registered hooks and the
    // creation counter are kept.
    for (auto& p : S().passes)
        p.Clear();
    S().startQueue.clear();
    S().destroys.clear();
    S().staging = 0;
    S().stagedRoots.clear();
    S().loading = 0;
    S().loads.clear();
    S().tearingDown = false;
}

// Null is ignored, so callers can pass a reference that may be empty.
void Destroy(Object* target, double delay) {
    if (target)
        Lifecycle::Destroy(*target, delay);
}

void DestroyImmediate(Object* target) {
    if (target)
        Lifecycle::DestroyImmediate(*target);
}

SceneObject* Instantiate(const SceneObject& original, Transform* parent) {
    return Lifecycle::Instantiate(original, parent);
}

namespace {
// The first component in depth-first pre-order that `isT` accepts.
Component* FindInTree(SceneObject& o, bool onlyActive, const std::function<bool(Component&)>& isT) {
    if (onlyActive && !o.activeInHierarchy())
        return nullptr;
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
        Component& c = o.componentAt(i);
        // The component's enabled state plays no part; `onlyActive` concerns the object alone.
        if (c.IsAlive() && isT(c))
            return &c;
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) {
        SceneObject& child = o.childAt(i);
        if (child.IsAlive()) {
            if (Component* found = FindInTree(child, onlyActive, isT))
                return found;
        }
    }
    return nullptr;
}
}  // namespace

// Searches the active scene before the persistent one, in root order, and stops at the first
// match.
Component* FindObjectOfType(const std::function<bool(Component&)>& isT, bool includeInactive) {
    for (Scene* scene : {S().active.get(), S().persistent.get()}) {
        for (std::size_t i = 0; i < scene->rootCount(); ++i) {
            SceneObject& root = scene->rootAt(i);
            if (!root.IsAlive())
                continue;
            if (Component* found = FindInTree(root, !includeInactive, isT))
                return found;
        }
    }
    return nullptr;
}

namespace {
// An inactive object hides its whole subtree, even from an exact name match below it. Objects
// already being removed are passed over too. The object itself is tested before its children.
SceneObject* FindActiveByName(SceneObject& o, std::string_view name) {
    if (!o.IsAlive() || o.IsBeingDestroyed() || !o.activeInHierarchy())
        return nullptr;
    if (o.name() == name)
        return &o;
    for (std::size_t i = 0; i < o.childCount(); ++i) {
        if (SceneObject* found = FindActiveByName(o.childAt(i), name))
            return found;
    }
    return nullptr;
}
}  // namespace

// With duplicate names the first in tree order wins, and one in the active scene wins over one in
// the persistent scene.
SceneObject* FindObjectByName(std::string_view name) {
    for (Scene* scene : {S().active.get(), S().persistent.get()}) {
        for (std::size_t i = 0; i < scene->rootCount(); ++i) {
            SceneObject& root = scene->rootAt(i);
            if (!root.IsAlive())
                continue;
            if (SceneObject* found = FindActiveByName(root, name))
                return found;
        }
    }
    return nullptr;
}

}  // namespace engine
