// The touch usage registry.
#include "input_ui/touch/TouchUsageManager.h"

#include <algorithm>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TypeRegistry.h"
#include "input_ui/touch/TouchButtonController.h"

// Keeps two maps from a touch index to the controllers holding it, one for every use and one for
// exclusive uses. StartUseTouch fills them, StopUseTouch takes the pair out again, and the query
// and the cancellation read them through the current instance. StartUseTouch refuses nothing
// itself, so a controller has to ask IsTouchUsedExclusively before it registers.
ENGINE_REGISTER_COMPONENT(UniButton::TouchUsageManager, engine::Behaviour);

namespace UniButton {
namespace {

engine::Ref<TouchUsageManager>& InstanceRef() {
    static engine::AppStatic<engine::Ref<TouchUsageManager>> instance;
    return *instance;
}

}  // namespace

// Reads as null once the stored component is destroyed, which lets a later Awake claim the place.
TouchUsageManager* TouchUsageManager::Instance() {
    return InstanceRef().Get();
}

void TouchUsageManager::Awake() {
    TouchUsageManager* current = Instance();
    if (current && current != this) {
        engine::Log::Warning("A singleton can only be instantiated once!");
        engine::Destroy(&sceneObject());
        return;
    }
    InstanceRef() = this;
}

bool TouchUsageManager::IsTouchUsedExclusively(int fingerId) {
    TouchUsageManager* m = Instance();
    return m && m->usedExclusivelyTouches_.ContainsKey(fingerId);
}

void TouchUsageManager::StartUseTouch(int fingerId, TouchButtonController* controller,
                                      bool exclusive) {
    TouchUsageManager* m = Instance();
    if (!m || !controller)
        return;
    m->usedTouches_.Add(fingerId, controller);
    // An exclusive use stands in both maps, because CancelOtherUsedTouches reads usedTouches_
    // alone and must find exclusive holders too.
    if (exclusive)
        m->usedExclusivelyTouches_.Add(fingerId, controller);
}

void TouchUsageManager::StopUseTouch(int fingerId, TouchButtonController* controller) {
    TouchUsageManager* m = Instance();
    if (!m || !controller)
        return;
    // The pair leaves both maps whatever mode it started in, since the caller does not pass that
    // mode here.
    m->usedTouches_.Remove(fingerId, controller);
    m->usedExclusivelyTouches_.Remove(fingerId, controller);
}

void TouchUsageManager::CancelOtherUsedTouches(int fingerId, TouchButtonController* caller,
                                               bool lesserPriorityOnly) {
    TouchUsageManager* m = Instance();
    if (!m)
        return;
    const UsageMap::ValueSet* users = m->usedTouches_.GetValues(fingerId);
    if (!users)
        return;
    std::vector<TouchButtonController*> copy;
    for (const engine::Ref<TouchButtonController>& user : *users) {
        if (TouchButtonController* c = user.Get(); c && c != caller)
            copy.push_back(c);
    }
    std::sort(copy.begin(), copy.end(),
              [](const auto* a, const auto* b) { return a->creationIndex() < b->creationIndex(); });
    // References replace the sorted raw pointers because one CancelTouch may destroy a controller
    // further down the list; each is checked again before use.
    std::vector<engine::Ref<TouchButtonController>> others(copy.begin(), copy.end());
    for (const engine::Ref<TouchButtonController>& ref : others) {
        TouchButtonController* other = ref.Get();
        if (!other)
            continue;
        // With a caller of order 5 and lesserPriorityOnly, a user of order 3 is cancelled while
        // those of 5 and 7 stay. With no caller, that mode cancels nobody.
        if (!lesserPriorityOnly ||
            (caller && other->TouchSortingOrder() < caller->TouchSortingOrder()))
            other->CancelTouch();
    }
}

}  // namespace UniButton
