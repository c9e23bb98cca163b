// The two-pass stepping of the touch controllers.
#include "input_ui/touch/TouchControllerScheduler.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TypeRegistry.h"
#include "input_ui/touch/TouchButtonController.h"

// Keeps the single list of touch controllers and steps it from Update. Controllers enter and leave
// through static calls that find the instance and report false when there is none, so a caller can
// tell that it must step itself. Changes of layer or order only set a dirty flag, and the list is
// sorted at the start of the next Update. While the passes run, the stepping flag diverts
// additions to a second list and turns removals into emptied entries, which are settled once both
// passes are done.
ENGINE_REGISTER_COMPONENT(UniButton::TouchControllerScheduler, engine::Behaviour);

namespace UniButton {
namespace {

engine::Ref<TouchControllerScheduler>& InstanceRef() {
    static engine::AppStatic<engine::Ref<TouchControllerScheduler>> instance;
    return *instance;
}

}  // namespace

TouchControllerScheduler* TouchControllerScheduler::Instance() {
    return InstanceRef().Get();
}

void TouchControllerScheduler::Awake() {
    TouchControllerScheduler* current = Instance();
    if (current && current != this) {
        engine::Log::Warning("A singleton can only be instantiated once!");
        engine::Destroy(&sceneObject());
        return;
    }
    InstanceRef() = this;
}

bool TouchControllerScheduler::TryToRegister(TouchButtonController* controller) {
    TouchControllerScheduler* s = Instance();
    if (!s || !controller)
        return false;
    engine::Ref<TouchButtonController> ref(controller);
    // Both lists are searched, so a repeated call adds no second entry and still returns true. An
    // entry emptied earlier in the same passes no longer matches, so a controller that left and
    // came back goes into the pending list.
    bool known =
        std::find(s->controllers_.begin(), s->controllers_.end(), ref) != s->controllers_.end() ||
        std::find(s->pendingAdditions_.begin(), s->pendingAdditions_.end(), ref) !=
            s->pendingAdditions_.end();
    if (!known)
        (s->stepping_ ? s->pendingAdditions_ : s->controllers_).push_back(ref);
    s->isSortingDirty_ = true;
    return true;
}

bool TouchControllerScheduler::TryToUnregister(TouchButtonController* controller) {
    TouchControllerScheduler* s = Instance();
    if (!s || !controller)
        return false;
    engine::Ref<TouchButtonController> ref(controller);
    // The passes never walk the pending list, so it can shrink at once, even while stepping.
    std::erase(s->pendingAdditions_, ref);
    if (s->stepping_) {
        // Emptied now, dropped after the passes.
        for (engine::Ref<TouchButtonController>& entry : s->controllers_) {
            if (entry == ref)
                entry.Reset();
        }
    } else {
        std::erase(s->controllers_, ref);
    }
    // True means that a scheduler was there, not that the controller was listed.
    return true;
}

void TouchControllerScheduler::OnUpdateSorting(TouchButtonController* controller) {
    if (controller)
        SetSortingDirty();
}

void TouchControllerScheduler::SetSortingDirty() {
    if (TouchControllerScheduler* s = Instance())
        s->isSortingDirty_ = true;
}

std::vector<TouchButtonController*> TouchControllerScheduler::touchControllersSortedByPriorities()
    const {
    std::vector<TouchButtonController*> out;
    for (const engine::Ref<TouchButtonController>& entry : controllers_) {
        if (TouchButtonController* c = entry.Get())
            out.push_back(c);
    }
    return out;
}

void TouchControllerScheduler::Sort() {
    // The comparison dereferences both entries, so empty ones must go before the sort.
    std::erase_if(controllers_, [](const auto& entry) { return !entry; });
    // With (layer, order) pairs (0, 5), (1, 0) and (1, 2), the result is (1, 2), (1, 0), (0, 5).
    std::stable_sort(controllers_.begin(), controllers_.end(), [](const auto& a, const auto& b) {
        if (a->TouchSortingLayerID() != b->TouchSortingLayerID())
            return a->TouchSortingLayerID() > b->TouchSortingLayerID();
        return a->TouchSortingOrder() > b->TouchSortingOrder();
    });
    isSortingDirty_ = false;
}

void TouchControllerScheduler::Update() {
    if (isSortingDirty_)
        Sort();
    stepping_ = true;
    // Indexes below this count stay valid through both passes because nothing is inserted or
    // erased until stepping ends.
    const std::size_t count = controllers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        TouchButtonController* c = controllers_[i].Get();
        if (c && c->isActiveAndEnabled()) {
            engine::Lifecycle::Guarded(*c, "SecondUpdateController",
                                       [c] { c->SecondUpdateController(); });
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Looked up and tested again, since a step of the first pass may have removed or disabled
        // this controller.
        TouchButtonController* c = controllers_[i].Get();
        if (c && c->isActiveAndEnabled()) {
            engine::Lifecycle::Guarded(*c, "FirstUpdateController",
                                       [c] { c->FirstUpdateController(); });
        }
    }
    stepping_ = false;
    std::erase_if(controllers_, [](const auto& entry) { return !entry; });
    if (!pendingAdditions_.empty()) {
        controllers_.insert(controllers_.end(), pendingAdditions_.begin(), pendingAdditions_.end());
        pendingAdditions_.clear();
        // The additions sit at the end unsorted; the next Update sorts them and steps them for the
        // first time.
        isSortingDirty_ = true;
    }
}

}  // namespace UniButton
