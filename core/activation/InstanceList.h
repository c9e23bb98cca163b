// Instance lists: a number of copies of a template component kept under a
// root transform. A rebuild (SetCount with a new count, or UpdateList)
// creates the missing copies (also one whose object was destroyed by hand),
// names and orders every copy again in index order, destroys the extra ones
// at once, last first (handles to them read null inside the call), and then
// raises onUpdateList.
//
// Nothing rebuilds a list when it goes live: the copies saved with the
// authored data (built by `author activation`) are used as they are.
//
// InstanceList_Activator is an instance list of activators that is also an
// activator list; InstanceList_CountAgregator drives one list's count from
// the sum of the counts of others. All of them run at order -32000, before
// the activators they hold.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/activation/Activator.h"
#include "engine/base/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace UniActivation {

class InstanceList_Base : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;

    engine::Event<> onUpdateList;

    virtual int Count() const = 0;
    virtual void UpdateList() = 0;
    void NotifyUpdateListCompleted() {
        if (!onUpdateList.empty())
            onUpdateList.Raise();
    }

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
    }
};

class ISetCountInstanceList {
public:
    virtual ~ISetCountInstanceList() = default;
    virtual void SetCount(int value) = 0;
};

template <class InstanceType>
class InstanceList : public InstanceList_Base {
public:
    bool updateInEditMode = false;
    engine::Ref<InstanceType> prefab;
    bool reverseSiblingOrder = false;
    engine::Ref<engine::Transform> instancesRootTransform;
    std::vector<engine::Ref<InstanceType>> instances;

    template <class V>
    void Fields(V& v) {
        InstanceList_Base::Fields(v);
        v("updateInEditMode", updateInEditMode);
        v("prefab", prefab);
        v("reverseSiblingOrder", reverseSiblingOrder);
        v("instancesRootTransform", instancesRootTransform);
        v("instances", instances);
    }

    const std::vector<engine::Ref<InstanceType>>& Instances() const { return instances; }

    void UpdateList() override {
        const int count = Count();
        for (int i = 0; i < count; ++i) {
            const auto index = static_cast<std::size_t>(i);
            if (instances.size() <= index)
                instances.emplace_back();
            if (!instances[index])
                instances[index] = CreateInstance();
            if (InstanceType* instance = instances[index].Get())
                SetupInstance(*instance, i);
        }
        while (instances.size() > static_cast<std::size_t>(count < 0 ? 0 : count)) {
            if (InstanceType* last = instances.back().Get())
                engine::DestroyImmediate(&last->sceneObject());
            instances.pop_back();
        }
        NotifyUpdateListCompleted();
    }

    // A copy of the template under the root, keeping its local placement;
    // null (with a warning) without a template.
    InstanceType* CreateInstance() {
        const InstanceType* source = prefab.Get();
        if (!source) {
            engine::Log::Warning("InstanceList : no prefab to copy | object = " + DebugName());
            return nullptr;
        }
        return engine::Instantiate(*source, instancesRootTransform.Get());
    }

    void SetupInstance(InstanceType& instance, int instanceIndex) {
        std::string base = prefab ? prefab->sceneObject().name() : std::string();
        instance.sceneObject().SetName(base + " (" + std::to_string(instanceIndex + 1) + ")");
        if (reverseSiblingOrder) {
            instance.transform().SetAsFirstSibling();
        } else {
            instance.transform().SetAsLastSibling();
        }
        OnSetupInstance(instance, instanceIndex);
    }

protected:
    virtual void OnSetupInstance(InstanceType& /*instance*/, int /*instanceIndex*/) {}
};

template <class InstanceType>
class InstanceList_WithCount : public InstanceList<InstanceType>, public ISetCountInstanceList {
public:
    int count = 3;

    template <class V>
    void Fields(V& v) {
        InstanceList<InstanceType>::Fields(v);
        v("count", count);
    }

    int Count() const override { return count; }
    void SetCount(int value) override {
        if (value == count)
            return;
        count = value;
        this->UpdateList();
    }
};

class InstanceList_Activator : public InstanceList_WithCount<Activator>, public IActivatorList {
public:
    int ActivatorCount() override { return static_cast<int>(instances.size()); }
    const std::vector<engine::Ref<Activator>>& Activators() override { return instances; }
    engine::EventToken AddListChangeListener(const engine::Object* owner,
                                             std::function<void()> listener) override {
        return onUpdateList.Subscribe(owner, std::move(listener));
    }
    void RemoveListChangeListener(engine::EventToken token) override {
        onUpdateList.Unsubscribe(token);
    }
};

// Sets the count of `instanceList` to the sum of the counts of
// `instanceLists` when enabled and whenever one of them is rebuilt. A
// target that is also among its sources is refused with one warning, at the
// first update that finds it.
class InstanceList_CountAgregator : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;

    engine::Ref<InstanceList_Base> instanceList;
    std::vector<engine::Ref<InstanceList_Base>> instanceLists;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("instanceList", instanceList);
        v("instanceLists", instanceLists);
    }

    int TotalCount() const;
    void UpdateCount();
    void OnUpdateList() { UpdateCount(); }

    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<std::pair<engine::Ref<InstanceList_Base>, engine::EventToken>> subscriptions_;
    bool warnedSelfFeeding_ = false;
};

}  // namespace UniActivation
