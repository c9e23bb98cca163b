// Turns one finger or mouse button into the pressed state of one logical
// button. The controller watches the screen through optional zones, starts a
// touch on a fresh tap (or on any finger already down, by start mode), owns
// it while it lasts (exclusively or shared, through the scene's touch usage
// registry), follows it and ends it as a release, a swipe or a hold. A touch
// that ends well releases the button (a click); any other end cancels it.
// It also counts taps, measures hold time and the swipe distance in
// centimetres of screen, and raises onSwipe when the swipe flag changes.
//
// Each frame has two steps: the start step (FirstUpdateController) and the
// follow-and-end step (SecondUpdateController). The scene's scheduler runs
// every controller's follow-and-end step before any start step, in priority
// order; a controller that no scheduler took on its first frame (or whose
// scheduler is gone) runs its own start step and then its follow-and-end
// step in its Update (order 0).
//
// Fingers are read only while multitouch is enabled; mouse buttons listed in
// clickFilter are read always (the engine never turns one into the other).
// A finger's index is its finger id, a mouse touch's the button index.
// Positions are screen pixels from the bottom left; times are the engine's
// scaled frame time.
#pragma once

#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Fields.h"
#include "input_ui/buttons/Button.h"
#include "input_ui/touch/TouchZoneBase.h"

namespace UniButton {

class TouchControllerScheduler;

class TouchButtonController : public engine::Behaviour {
public:
    enum class ETouchStartMode {
        MustTap = 0,
        DontNeedToTap = 1,
        MustTapButDontNeedToOnEnable = 2,
        MustTapButDontNeedToOnStart = 3,
    };
    enum class ETouchUsageMode { UseTouchExclusively = 0, DontUseTouchExclusively = 1 };
    enum class ETouchEndMode {
        EndOnRelease = 0,
        EndOnSwipe = 1,
        EndOnSwipeOrOnRelease = 2,
        EndOnHold = 3,
    };
    enum class ETouchCancelationMode {
        CancelWhenReleaseOutOfZone = 0,
        CancelWhenCursorOutOfZone = 1,
        CancelWhenSwiped = 2,
        NeverCancel = 3,
        CancelWhenHold = 4,
        CancelWhenHoldAndSwipe = 5,
    };
    enum class EOtherTouchCancelMode {
        DontCancel = 0,
        CancelAllOtherTouchesOnRelease = 1,
        CancelLesserPriorityTouchOnRelease = 2,
    };
    enum class ETouchTransfertMode {
        SelectAnOtherValidTouchOnTouchEnd = 0,
        DontTransfertTouch = 1
    };
    enum class ETouchEndType { Release = 0, Swipe = 1, Hold = 2 };
    enum class ETouchInstigator { Mouse = 0, Finger = 1 };

    struct ClickCountRules {
        int numberOfClickNeeded = 1;
        // Seconds of frame time within which taps add up.
        float clickRemanenceDuration = 0.1f;

        template <class V>
        void Fields(V& v) {
            v("numberOfClickNeeded", numberOfClickNeeded);
            v("clickRemanenceDuration", clickRemanenceDuration);
        }
    };

    struct ClickFilter {
        // The mouse buttons that may start a touch.
        std::vector<int> mouseButtons{0};

        template <class V>
        void Fields(V& v) {
            v("mouseButtons", mouseButtons);
        }
    };

    struct SwipeParameters {
        float minDistance_centimeter = 3.0f;

        template <class V>
        void Fields(V& v) {
            v("minDistance_centimeter", minDistance_centimeter);
        }
    };

    struct HoldParameters {
        float minimumHoldDuration = 0.5f;
        // Seconds the current touch has been held.
        float holdDuration = 0.0f;

        template <class V>
        void Fields(V& v) {
            v("minimumHoldDuration", minimumHoldDuration);
        }
    };

    struct TouchInfos {
        ETouchInstigator touchInstigator = ETouchInstigator::Finger;
        // -1 until a touch is taken.
        int touchIndex = -1;
        engine::Vector2 touchPosition;
        engine::Vector2 startTouchPosition;

        engine::Vector2 StartTouchPosition() const { return startTouchPosition; }
        void SetStartTouchPosition(engine::Vector2 p) { startTouchPosition = p; }
        engine::Vector2 CurrentTouchPosition() const { return touchPosition; }
        int TouchIndex() const { return touchIndex; }
        void SetTouchIndex(int index) { touchIndex = index; }
    };

    engine::Event<bool> onSwipe;
    // Raised at the end of every follow-and-end step.
    engine::Event<> afterUpdate;

    engine::Ref<Button> controlledButton;
    ETouchStartMode touchStartMode = ETouchStartMode::MustTap;
    ETouchUsageMode touchUsageMode = ETouchUsageMode::UseTouchExclusively;
    ETouchEndMode touchEndMode = ETouchEndMode::EndOnRelease;
    ETouchCancelationMode touchCancelationMode = ETouchCancelationMode::CancelWhenReleaseOutOfZone;
    EOtherTouchCancelMode otherTouchCancelMode = EOtherTouchCancelMode::DontCancel;
    ETouchTransfertMode touchTransfertMode = ETouchTransfertMode::SelectAnOtherValidTouchOnTouchEnd;
    SwipeParameters swipe;
    HoldParameters hold;
    ClickCountRules clickCountRules;
    ClickFilter clickFilter;
    // Empty: the whole screen.
    std::vector<engine::Ref<TouchZoneBase>> touchZones;
    // Empty: nothing excluded.
    std::vector<engine::Ref<TouchZoneBase>> touchZonesExcluded;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("touchSortingLayerName", touchSortingLayerName_);
        v("touchSortingOrder", touchSortingOrder_);
        v("controlledButton", controlledButton);
        v("touchStartMode", touchStartMode);
        v("touchUsageMode", touchUsageMode);
        v("touchEndMode", touchEndMode);
        v("touchCancelationMode", touchCancelationMode);
        v("otherTouchCancelMode", otherTouchCancelMode);
        v("touchTransfertMode", touchTransfertMode);
        v("swipe", swipe);
        v("hold", hold);
        v("clickCountRules", clickCountRules);
        v("clickFilter", clickFilter);
        v("touchZones", touchZones);
        v("touchZonesExcluded", touchZonesExcluded);
    }

    // Sorting: the layer ranks first, then the order; higher runs first and
    // wins priority tests. The setters mark the scheduler's order dirty.
    const std::string& TouchSortingLayerName() const { return touchSortingLayerName_; }
    void SetTouchSortingLayerName(const std::string& name);
    int TouchSortingLayerID() const { return touchSortingLayerID_; }
    void SetTouchSortingLayerID(int id);
    int TouchSortingOrder() const { return touchSortingOrder_; }
    void SetTouchSortingOrder(int order);

    engine::Vector2 StartTouchPosition() const { return currentTouchInfos_.startTouchPosition; }
    void SetStartTouchPosition(engine::Vector2 p) { currentTouchInfos_.startTouchPosition = p; }
    engine::Vector2 CurrentTouchPosition() const { return currentTouchInfos_.touchPosition; }
    // -1 before any touch.
    int CurrentTouchIndex() const { return currentTouchInfos_.touchIndex; }
    const TouchInfos& currentTouchInfos() const { return currentTouchInfos_; }
    float TouchDistanceFromStart_Pixel() const;
    engine::Vector3 TouchMovementFromStart_Pixel() const;
    float TouchDistanceFromStart_Centimeter() const;
    engine::Vector3 TouchMovementFromStart_Centimeter() const;
    bool IsSwiping() const { return swiping_; }
    bool IsTouched() const { return touched_; }

    // Run-time state, for drivers and diagnostics.
    int numberOfClick() const { return numberOfClick_; }
    float timeSinceLastClick() const { return timeSinceLastClick_; }
    bool touchHasBeenCanceled() const { return touchHasBeenCanceled_; }
    ETouchEndType touchEndType() const { return touchEndType_; }
    bool buttonEnabled() const { return buttonEnabled_; }
    bool useCurrentTouch() const { return useCurrentTouch_; }
    bool manageByScheduler() const { return manageByScheduler_; }

    // True when the point is in touchZones and not in touchZonesExcluded.
    bool IsInTheTouchZone(engine::Vector2 point) const;

    // The start step and the follow-and-end step (the scheduler calls them).
    void FirstUpdateController();
    void SecondUpdateController();
    // Both steps at once, start first.
    void ForceUpdateController();
    // Takes that finger (or mouse button) whatever the zones and the other
    // users, whom it cancels; with `forceSwipe` the touch starts as a swipe.
    void ForceStartTouch(int touchIndex, bool forceSwipe);
    // Ends any touch as a cancellation and resets the click count; the
    // controller is disabled until its next step.
    void CancelTouch();
    // Sets the current touch index and raises onSwipe with the swipe flag.
    void SendSwipeEvent(int touchIndex);

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void UpdateControlledButton();
    void OnButtonEnable();
    bool TryToGetTheTouchIfInTheZone(ETouchInstigator instigator, int index,
                                     engine::Vector2 position);
    bool FindBeginningTouch();
    bool FindAnyTouch();
    bool StartTouchIfEnoughClick();
    void StartTouch();
    bool UpdateTouchPosition();
    bool CancellationTest();
    bool EndTest();
    void UpdateSwipe();
    void SetSwiping(bool swiping);
    bool SuccessRule() const;
    void EndTouch();
    void StopUsingCurrentTouch();
    void TakeForced(ETouchInstigator instigator, int index, engine::Vector2 position,
                    bool forceSwipe);

    std::string touchSortingLayerName_;
    int touchSortingOrder_ = 0;

    bool touched_ = false;
    TouchInfos currentTouchInfos_;
    int numberOfClick_ = 0;
    float timeSinceLastClick_ = 0.0f;
    bool touchHasBeenCanceled_ = false;
    ETouchEndType touchEndType_ = ETouchEndType::Release;
    bool buttonEnabled_ = false;
    bool useCurrentTouch_ = false;
    bool manageByScheduler_ = false;
    bool swiping_ = false;
    int touchSortingLayerID_ = -1;
    engine::Ref<TouchControllerScheduler> scheduler_;
};

ENGINE_ENUM_NAMES(TouchButtonController::ETouchStartMode, {"MustTap", 0}, {"DontNeedToTap", 1},
                  {"MustTapButDontNeedToOnEnable", 2}, {"MustTapButDontNeedToOnStart", 3})
ENGINE_ENUM_NAMES(TouchButtonController::ETouchUsageMode, {"UseTouchExclusively", 0},
                  {"DontUseTouchExclusively", 1})
ENGINE_ENUM_NAMES(TouchButtonController::ETouchEndMode, {"EndOnRelease", 0}, {"EndOnSwipe", 1},
                  {"EndOnSwipeOrOnRelease", 2}, {"EndOnHold", 3})
ENGINE_ENUM_NAMES(TouchButtonController::ETouchCancelationMode, {"CancelWhenReleaseOutOfZone", 0},
                  {"CancelWhenCursorOutOfZone", 1}, {"CancelWhenSwiped", 2}, {"NeverCancel", 3},
                  {"CancelWhenHold", 4}, {"CancelWhenHoldAndSwipe", 5})
ENGINE_ENUM_NAMES(TouchButtonController::EOtherTouchCancelMode, {"DontCancel", 0},
                  {"CancelAllOtherTouchesOnRelease", 1}, {"CancelLesserPriorityTouchOnRelease", 2})
ENGINE_ENUM_NAMES(TouchButtonController::ETouchTransfertMode,
                  {"SelectAnOtherValidTouchOnTouchEnd", 0}, {"DontTransfertTouch", 1})
ENGINE_ENUM_NAMES(TouchButtonController::ETouchEndType, {"Release", 0}, {"Swipe", 1}, {"Hold", 2})
ENGINE_ENUM_NAMES(TouchButtonController::ETouchInstigator, {"Mouse", 0}, {"Finger", 1})

}  // namespace UniButton
