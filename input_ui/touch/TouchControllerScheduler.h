// Steps the scene's registered touch controllers once per frame, in priority
// order (layer ID, then sorting order, both highest first; equal keys keep
// their registration order), in two passes: first every controller follows
// and ends its current touch, then every controller tries to start one. A
// finger freed in the first pass can thus be taken in the second pass of the
// same frame, by priority.
//
// A controller is stepped while it is active and enabled: a disabled
// controller cancelled its touch and must not take new ones.
//
// The scheduler runs in the Update pass at order 0, among the ordinary
// components. Registrations and removals that happen during the passes are
// applied right after them (additions last), so the passes walk a fixed list.
//
// The first instance created becomes the instance; a later one warns and
// removes its own scene object; a destroyed instance counts as absent.
#pragma once

#include <vector>

#include "engine/scene/Component.h"

namespace UniButton {

class TouchButtonController;

class TouchControllerScheduler : public engine::Behaviour {
public:
    static TouchControllerScheduler* Instance();

    // False when there is no scheduler or no controller; else the controller
    // is appended (the order becomes dirty) and leaves its stepping to the
    // scheduler.
    static bool TryToRegister(TouchButtonController* controller);
    static bool TryToUnregister(TouchButtonController* controller);
    // A controller's layer or sorting order changed.
    static void OnUpdateSorting(TouchButtonController* controller);
    static void SetSortingDirty();

    // The registered controllers in their current order.
    std::vector<TouchButtonController*> touchControllersSortedByPriorities() const;
    bool isSortingDirty() const { return isSortingDirty_; }

    void Awake() override;
    void Update() override;

private:
    void Sort();

    std::vector<engine::Ref<TouchButtonController>> controllers_;
    std::vector<engine::Ref<TouchButtonController>> pendingAdditions_;
    bool isSortingDirty_ = false;
    bool stepping_ = false;
};

}  // namespace UniButton
