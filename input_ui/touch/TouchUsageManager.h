// The scene's record of which touch controllers use which touch index
// (a finger id, or a mouse button index for mouse touches: mouse button 0 and
// finger 0 share one key), and which of them use it exclusively. A
// controller never takes an index that another holds exclusively; one whose
// touch succeeds may cancel the other users of its index.
//
// Every operation is static and acts on the current instance. Without one
// (none in the scene, or destroyed) IsTouchUsedExclusively answers false and
// the others do nothing, so every controller may take every finger.
// The first instance created becomes the instance; a later one warns and
// removes its own scene object. Destroying the instance leaves it absent
// until another one is created.
#pragma once

#include "engine/scene/Component.h"
#include "input_ui/touch/MultiValueDictionary.h"

namespace UniButton {

class TouchButtonController;

class TouchUsageManager : public engine::Behaviour {
public:
    using UsageMap = MultiValueDictionary<int, engine::Ref<TouchButtonController>>;

    static TouchUsageManager* Instance();

    static bool IsTouchUsedExclusively(int fingerId);
    static void StartUseTouch(int fingerId, TouchButtonController* controller, bool exclusive);
    static void StopUseTouch(int fingerId, TouchButtonController* controller);
    // Cancels the touch of every other controller using the index; with
    // `lesserPriorityOnly`, only those of a lower sorting order than the
    // caller's (layers take no part). The users are copied first, since each
    // cancellation removes its controller; they are cancelled in creation
    // order.
    static void CancelOtherUsedTouches(int fingerId, TouchButtonController* caller,
                                       bool lesserPriorityOnly);

    const UsageMap& usedTouches() const { return usedTouches_; }
    const UsageMap& usedExclusivelyTouches() const { return usedExclusivelyTouches_; }

    void Awake() override;

private:
    UsageMap usedTouches_;
    UsageMap usedExclusivelyTouches_;
};

}  // namespace UniButton
