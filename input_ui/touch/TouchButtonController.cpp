// The touch controller's steps: finding, taking, following and ending a
// touch, and what the end does to the controlled button.
#include "input_ui/touch/TouchButtonController.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"
#include "input_ui/touch/TouchControllerScheduler.h"
#include "input_ui/touch/TouchLayer.h"
#include "input_ui/touch/TouchUsageManager.h"
#include "input_ui/touch/TouchUtility.h"

// Runs one touch or mouse press through its life and passes the outcome to the controlled button.
// FirstUpdateController looks for a touch and counts hold time; SecondUpdateController follows it,
// tests for its end and calls EndTouch, which results in Release, Cancel or a restart on another
// touch. Both steps must run in that order, driven by the scheduler or by Update. The touch
// information, the swipe flag and the end type are shared state that the tests write and EndTouch
// reads, while TouchUsageManager records which controller uses which touch.
ENGINE_REGISTER_COMPONENT(UniButton::TouchButtonController, engine::Behaviour);

namespace UniButton {
namespace {

using engine::Input;
using engine::TouchPhase;
using engine::Vector2;

bool IsLive(TouchPhase phase) {
    return phase != TouchPhase::Ended && phase != TouchPhase::Canceled;
}

float FrameTime() {
    return static_cast<float>(engine::Time::deltaTime());
}

// Whether any zone of the list contains the point; a missing or destroyed
// entry counts as containing it when `missingContains`, else it is skipped.
bool AnyZoneContains(const std::vector<engine::Ref<TouchZoneBase>>& zones, Vector2 point,
                     bool missingContains) {
    for (const engine::Ref<TouchZoneBase>& entry : zones) {
        const TouchZoneBase* zone = entry.Get();
        if (!zone) {
            if (missingContains)
                return true;
            continue;
        }
        if (zone->ContainsScreenPoint(point))
            return true;
    }
    return false;
}

}  // namespace

// ---- sorting ----------------------------------------------------------------

void TouchButtonController::SetTouchSortingLayerName(const std::string& name) {
    // An unchanged name returns early, so the scheduler is not told about a sorting change that
    // did not happen. Name and id are updated together before it is told.
    if (name == touchSortingLayerName_)
        return;
    touchSortingLayerName_ = name;
    touchSortingLayerID_ = TouchLayer::TouchLayerNameToID(name);
    TouchControllerScheduler::OnUpdateSorting(this);
}

void TouchButtonController::SetTouchSortingLayerID(int id) {
    if (id == touchSortingLayerID_)
        return;
    touchSortingLayerID_ = id;
    touchSortingLayerName_ = TouchLayer::TouchLayerIDToName(id);
    TouchControllerScheduler::OnUpdateSorting(this);
}

void TouchButtonController::SetTouchSortingOrder(int order) {
    if (order == touchSortingOrder_)
        return;
    touchSortingOrder_ = order;
    TouchControllerScheduler::OnUpdateSorting(this);
}

// ---- distances --------------------------------------------------------------

float TouchButtonController::TouchDistanceFromStart_Pixel() const {
    return (currentTouchInfos_.touchPosition - currentTouchInfos_.startTouchPosition).magnitude();
}

engine::Vector3 TouchButtonController::TouchMovementFromStart_Pixel() const {
    Vector2 m = currentTouchInfos_.touchPosition - currentTouchInfos_.startTouchPosition;
    return {m.x, m.y, 0.0f};
}

float TouchButtonController::TouchDistanceFromStart_Centimeter() const {
    return TouchDistanceFromStart_Pixel() * TouchUtility::PixelToCentimeter();
}

engine::Vector3 TouchButtonController::TouchMovementFromStart_Centimeter() const {
    return TouchMovementFromStart_Pixel() * TouchUtility::PixelToCentimeter();
}

// ---- zones and finding a touch ----------------------------------------------

bool TouchButtonController::IsInTheTouchZone(Vector2 point) const {
    // An empty zone list means the whole screen. A missing entry in a non-empty list counts as
    // containing the point, so it opens the controller to the whole screen as well.
    if (!touchZones.empty() && !AnyZoneContains(touchZones, point, true))
        return false;
    // A missing excluded zone excludes nothing: one destroyed zone must not
    // shut the controller off the whole screen.
    return touchZonesExcluded.empty() || !AnyZoneContains(touchZonesExcluded, point, false);
}

bool TouchButtonController::TryToGetTheTouchIfInTheZone(ETouchInstigator instigator, int index,
                                                        Vector2 position) {
    // A refused touch leaves the current touch information untouched. An accepted one is merely
    // recorded here, with its start at the present position; StartTouch does the registering.
    if (!IsInTheTouchZone(position) || TouchUsageManager::IsTouchUsedExclusively(index))
        return false;
    currentTouchInfos_.touchInstigator = instigator;
    currentTouchInfos_.touchIndex = index;
    currentTouchInfos_.touchPosition = position;
    currentTouchInfos_.startTouchPosition = position;
    return true;
}

// Fingers are tried before mouse buttons, and the first one accepted wins. For the mouse, the
// button number takes the place of the finger id in touchIndex.
bool TouchButtonController::FindBeginningTouch() {
    if (TouchUtility::MultiTouchEnabled()) {
        for (const engine::Touch& t : Input::touches()) {
            if (t.phase == TouchPhase::Began &&
                TryToGetTheTouchIfInTheZone(ETouchInstigator::Finger, t.fingerId, t.position))
                return true;
        }
    }
    for (int button : clickFilter.mouseButtons) {
        if (Input::GetMouseButtonDown(button) &&
            TryToGetTheTouchIfInTheZone(ETouchInstigator::Mouse, button, Input::mousePosition()))
            return true;
    }
    return false;
}

bool TouchButtonController::FindAnyTouch() {
    if (TouchUtility::MultiTouchEnabled()) {
        for (const engine::Touch& t : Input::touches()) {
            // A finger in the Began phase does not count as held, so this search takes it from a
            // later frame on. Mouse buttons have no such distinction below.
            bool held = t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary;
            if (held &&
                TryToGetTheTouchIfInTheZone(ETouchInstigator::Finger, t.fingerId, t.position))
                return true;
        }
    }
    for (int button : clickFilter.mouseButtons) {
        if (Input::GetMouseButton(button) &&
            TryToGetTheTouchIfInTheZone(ETouchInstigator::Mouse, button, Input::mousePosition()))
            return true;
    }
    return false;
}

// ---- starting ---------------------------------------------------------------

bool TouchButtonController::StartTouchIfEnoughClick() {
    // With numberOfClickNeeded at 2, the first tap raises the count to 1 and returns false without
    // pressing anything; a second tap within the remanence time starts the touch. Callers use the
    // result to tell a counted click from a started touch.
    ++numberOfClick_;
    timeSinceLastClick_ = 0.0f;
    if (numberOfClick_ < clickCountRules.numberOfClickNeeded)
        return false;
    StartTouch();
    return true;
}

void TouchButtonController::StartTouch() {
    // The index must already be filled in by one of the searches or by TakeForced, since the usage
    // is registered under it.
    TouchUsageManager::StartUseTouch(currentTouchInfos_.touchIndex, this,
                                     touchUsageMode == ETouchUsageMode::UseTouchExclusively);
    useCurrentTouch_ = true;
    hold.holdDuration = 0.0f;
    touched_ = true;
    // Clears the verdict of the previous touch, which would otherwise make EndTouch cancel this
    // one.
    touchHasBeenCanceled_ = false;
    if (Button* button = controlledButton.Get())
        button->Press();
}

void TouchButtonController::UpdateControlledButton() {
    if (Button* button = controlledButton.Get()) {
        bool enabled = button->enabled();
        // Acts on the change of the button's enabled state, not on the state itself. Without a
        // controlled button the controller counts as enabled.
        if (enabled != buttonEnabled_) {
            if (enabled)
                OnButtonEnable();
            else
                CancelTouch();
        }
    } else if (!buttonEnabled_) {
        OnButtonEnable();
    }
}

void TouchButtonController::OnButtonEnable() {
    // A touch still held (one forced on the controller, say) is kept: taking
    // another would leave the first registered as used.
    if (touchStartMode == ETouchStartMode::MustTapButDontNeedToOnEnable && !touched_ &&
        FindAnyTouch())
        StartTouchIfEnoughClick();
    buttonEnabled_ = true;
}

void TouchButtonController::FirstUpdateController() {
    UpdateControlledButton();
    if (!buttonEnabled_)
        return;
    const float dt = FrameTime();
    // The test comes before the time is added, so the count is cleared on the step after the
    // duration is reached. A click resets the time to 0 and thus extends the series.
    if (timeSinceLastClick_ >= clickCountRules.clickRemanenceDuration)
        numberOfClick_ = 0;
    else
        timeSinceLastClick_ += dt;
    if (touched_) {
        // Hold time grows here, ahead of the tests in SecondUpdateController, so they see this
        // frame's time. On the frame a touch starts it stays at 0.
        hold.holdDuration += dt;
        return;
    }
    // DontNeedToTap accepts a finger that slid into the zone while held; the other modes wait for
    // a press that begins inside it.
    bool found =
        touchStartMode == ETouchStartMode::DontNeedToTap ? FindAnyTouch() : FindBeginningTouch();
    if (found)
        StartTouchIfEnoughClick();
}

// ---- following and ending ---------------------------------------------------

bool TouchButtonController::UpdateTouchPosition() {
    // Returns false once the finger or button is gone. The position then keeps its last followed
    // value, which SuccessRule later checks against the zones.
    const int index = currentTouchInfos_.touchIndex;
    if (currentTouchInfos_.touchInstigator == ETouchInstigator::Finger) {
        engine::Touch t;
        if (!TouchUtility::TryGetTouchByFingerId(index, t) || !IsLive(t.phase))
            return false;
        currentTouchInfos_.touchPosition = t.position;
        return true;
    }
    if (!Input::GetMouseButton(index))
        return false;
    currentTouchInfos_.touchPosition = Input::mousePosition();
    return true;
}

// Writes the end type only when it returns true, and the caller then marks the touch as cancelled.
bool TouchButtonController::CancellationTest() {
    const bool holdReached = hold.holdDuration >= hold.minimumHoldDuration;
    switch (touchCancelationMode) {
        case ETouchCancelationMode::CancelWhenCursorOutOfZone:
            if (!IsInTheTouchZone(currentTouchInfos_.touchPosition)) {
                // Leaving the zone is recorded as a release, so EndTouch may still move on to
                // another touch when the transfer mode allows it.
                touchEndType_ = ETouchEndType::Release;
                return true;
            }
            return false;
        case ETouchCancelationMode::CancelWhenSwiped:
            if (swiping_) {
                touchEndType_ = ETouchEndType::Swipe;
                return true;
            }
            return false;
        case ETouchCancelationMode::CancelWhenHold:
            if (holdReached) {
                touchEndType_ = ETouchEndType::Hold;
                return true;
            }
            return false;
        case ETouchCancelationMode::CancelWhenHoldAndSwipe:
            // Swipe is tested before hold, so a touch that satisfies both ends as a swipe.
            if (swiping_) {
                touchEndType_ = ETouchEndType::Swipe;
                return true;
            }
            if (holdReached) {
                touchEndType_ = ETouchEndType::Hold;
                return true;
            }
            return false;
        // The out-of-zone rule is judged at the release, in SuccessRule, so it cannot interrupt a
        // held touch here.
        case ETouchCancelationMode::CancelWhenReleaseOutOfZone:
        case ETouchCancelationMode::NeverCancel:
            return false;
    }
    return false;
}

// Unlike a cancellation, an end found here can succeed. In the release modes the end comes from
// UpdateTouchPosition failing instead.
bool TouchButtonController::EndTest() {
    switch (touchEndMode) {
        case ETouchEndMode::EndOnSwipe:
        case ETouchEndMode::EndOnSwipeOrOnRelease:
            // The flag dates from the previous UpdateSwipe, because the tests run before it.
            // Listeners therefore hear of the swipe one step before it ends the touch.
            if (swiping_) {
                touchEndType_ = ETouchEndType::Swipe;
                return true;
            }
            return false;
        case ETouchEndMode::EndOnHold:
            if (hold.holdDuration >= hold.minimumHoldDuration) {
                touchEndType_ = ETouchEndType::Hold;
                return true;
            }
            return false;
        case ETouchEndMode::EndOnRelease:
            return false;
    }
    return false;
}

void TouchButtonController::SetSwiping(bool swiping) {
    // Listeners are told of changes alone, so a long swipe raises the event once when it begins
    // and once when it stops.
    if (swiping == swiping_)
        return;
    swiping_ = swiping;
    onSwipe.Raise(swiping);
}

void TouchButtonController::UpdateSwipe() {
    Vector2 movement = (currentTouchInfos_.touchPosition - currentTouchInfos_.startTouchPosition) *
                       TouchUtility::PixelToCentimeter();
    // Squares are compared to spare the root: with a minimum of 1 cm, a movement of (0.6, 0.9)
    // gives 1.17 and counts as a swipe. Moving back near the start clears the flag again.
    const float min = swipe.minDistance_centimeter;
    SetSwiping(touched_ && movement.sqrMagnitude() >= min * min);
}

void TouchButtonController::SecondUpdateController() {
    UpdateControlledButton();
    if (buttonEnabled_ && touched_) {
        bool ended = false;
        // The order sets the priority: a lost touch is a release, even if a cancellation or end
        // condition also holds, and a cancellation beats a normal end.
        if (!UpdateTouchPosition()) {
            touchEndType_ = ETouchEndType::Release;
            ended = true;
        } else if (CancellationTest()) {
            touchHasBeenCanceled_ = true;
            ended = true;
        } else if (EndTest()) {
            ended = true;
        }
        // Runs before EndTouch, which clears the flag; the other way round, the flag could be set
        // from the position of a touch that has ended.
        UpdateSwipe();
        if (ended)
            EndTouch();
    }
    // Raised even when the button is disabled or no touch is held, so listeners can rely on it as
    // a per-step signal.
    afterUpdate.Raise();
}

// In the swipe and hold modes a finger lifted too early has the end type Release, which fails here
// and makes EndTouch cancel the button. The two remaining modes succeed unless the touch had to be
// released inside the zone and was not.
bool TouchButtonController::SuccessRule() const {
    switch (touchEndMode) {
        case ETouchEndMode::EndOnSwipe:
            return touchEndType_ == ETouchEndType::Swipe;
        case ETouchEndMode::EndOnHold:
            return touchEndType_ == ETouchEndType::Hold;
        case ETouchEndMode::EndOnRelease:
        case ETouchEndMode::EndOnSwipeOrOnRelease:
            break;
    }
    return touchCancelationMode != ETouchCancelationMode::CancelWhenReleaseOutOfZone ||
           IsInTheTouchZone(currentTouchInfos_.touchPosition);
}

void TouchButtonController::StopUsingCurrentTouch() {
    // The flag makes a second call harmless, which CancelTouch needs because it also runs when no
    // touch is held.
    if (!useCurrentTouch_)
        return;
    TouchUsageManager::StopUseTouch(currentTouchInfos_.touchIndex, this);
    useCurrentTouch_ = false;
}

void TouchButtonController::EndTouch() {
    // The claim on the touch is dropped before the search below, while touchIndex still names the
    // touch that ended.
    StopUsingCurrentTouch();
    touched_ = false;

    // Swipe, hold and other non-release ends do not transfer. When another touch starts, the
    // function returns early: the old touch produces neither Release nor Cancel, and StartTouch
    // presses the button again.
    if (touchTransfertMode == ETouchTransfertMode::SelectAnOtherValidTouchOnTouchEnd &&
        touchEndType_ == ETouchEndType::Release) {
        // The search overwrites the touch information; when the touch does
        // not restart, the rest of the end is about the touch that ended.
        const TouchInfos ended = currentTouchInfos_;
        if (FindAnyTouch() && StartTouchIfEnoughClick())
            return;
        currentTouchInfos_ = ended;
    }

    // A cancelled touch fails whatever its end type says, so SuccessRule is consulted for the
    // others alone.
    const bool success = !touchHasBeenCanceled_ && SuccessRule();
    if (success) {
        // Competing touches are cancelled before this button's Release goes out, so its handlers
        // run after the others have been dealt with.
        if (otherTouchCancelMode == EOtherTouchCancelMode::CancelAllOtherTouchesOnRelease)
            TouchUsageManager::CancelOtherUsedTouches(currentTouchInfos_.touchIndex, this, false);
        else if (otherTouchCancelMode == EOtherTouchCancelMode::CancelLesserPriorityTouchOnRelease)
            TouchUsageManager::CancelOtherUsedTouches(currentTouchInfos_.touchIndex, this, true);
        if (Button* button = controlledButton.Get())
            button->Release();
    } else if (Button* button = controlledButton.Get()) {
        button->Cancel();
    }
    SetSwiping(false);
}

// Drops the touch without consulting SuccessRule or looking for a replacement, and clears the
// click series, so a double tap has to begin again.
void TouchButtonController::CancelTouch() {
    StopUsingCurrentTouch();
    touched_ = false;
    if (Button* button = controlledButton.Get())
        button->Cancel();
    SetSwiping(false);
    numberOfClick_ = 0;
    timeSinceLastClick_ = 0.0f;
    // Marks the controller as disabled even if the button is not. The next UpdateControlledButton
    // sees the difference and goes through OnButtonEnable, which may pick up a held touch in the
    // matching start mode.
    buttonEnabled_ = false;
}

// ---- forced operations ------------------------------------------------------

void TouchButtonController::ForceUpdateController() {
    FirstUpdateController();
    SecondUpdateController();
}

// Skips the zone, exclusivity and click-count checks, and instead cancels the other users of this
// index before registering its own use.
void TouchButtonController::TakeForced(ETouchInstigator instigator, int index, Vector2 position,
                                       bool forceSwipe) {
    currentTouchInfos_.touchInstigator = instigator;
    currentTouchInfos_.touchIndex = index;
    currentTouchInfos_.touchPosition = position;
    currentTouchInfos_.startTouchPosition = position;
    TouchUsageManager::CancelOtherUsedTouches(index, this, false);
    StartTouch();
    // StartTouch leaves the swipe flag alone, so it is set afterwards. The next end test can
    // already see it, but UpdateSwipe then recomputes it from the real distance.
    if (forceSwipe)
        SetSwiping(true);
}

void TouchButtonController::ForceStartTouch(int touchIndex, bool forceSwipe) {
    // Whatever was held is given up first, so if no live finger or pressed, allowed mouse button
    // matches the index, the controller is left without a touch.
    CancelTouch();
    if (TouchUtility::MultiTouchEnabled()) {
        for (const engine::Touch& t : Input::touches()) {
            if (t.fingerId == touchIndex && IsLive(t.phase)) {
                TakeForced(ETouchInstigator::Finger, touchIndex, t.position, forceSwipe);
                return;
            }
        }
    }
    const auto& buttons = clickFilter.mouseButtons;
    // The same number is tried as a mouse button when no finger has it, and it must be listed in
    // the click filter.
    if (Input::GetMouseButton(touchIndex) &&
        std::find(buttons.begin(), buttons.end(), touchIndex) != buttons.end())
        TakeForced(ETouchInstigator::Mouse, touchIndex, Input::mousePosition(), forceSwipe);
}

void TouchButtonController::SendSwipeEvent(int touchIndex) {
    currentTouchInfos_.touchIndex = touchIndex;
    // Raises the current flag directly, bypassing the change check in SetSwiping; the index is
    // stored first so listeners read the new one.
    onSwipe.Raise(swiping_);
}

// ---- lifecycle --------------------------------------------------------------

void TouchButtonController::OnEnable() {
    OnButtonEnable();
}

void TouchButtonController::Start() {
    // The id is derived from the stored name again, so the name decides if the two differ. This
    // happens before the scheduler receives the controller.
    touchSortingLayerID_ = TouchLayer::TouchLayerNameToID(touchSortingLayerName_);
    manageByScheduler_ = TouchControllerScheduler::TryToRegister(this);
    scheduler_ = manageByScheduler_ ? TouchControllerScheduler::Instance() : nullptr;
    // Covers a finger already down when the controller starts; a touch taken earlier is kept.
    if (touchStartMode == ETouchStartMode::MustTapButDontNeedToOnStart && !touched_ &&
        FindAnyTouch())
        StartTouchIfEnoughClick();
}

void TouchButtonController::Update() {
    // A controller whose scheduler was removed steps itself rather than
    // freezing with its button held.
    if (manageByScheduler_ && !scheduler_)
        manageByScheduler_ = false;
    if (manageByScheduler_)
        return;
    FirstUpdateController();
    SecondUpdateController();
}

void TouchButtonController::OnDisable() {
    // Sends Cancel to the button and frees the touch, so a disabled controller does not keep it
    // registered as used.
    CancelTouch();
}

void TouchButtonController::OnDestroy() {
    TouchControllerScheduler::TryToUnregister(this);
}

}  // namespace UniButton
