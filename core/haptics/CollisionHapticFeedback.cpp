// Contact filtering, speed ranges and the trigger wait.
#include "core/haptics/CollisionHapticFeedback.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Time.h"

// Turns the start of a physics contact into at most one haptic request. The contact passes the tag
// filter, its relative speed selects a feedback type, and TryTriggerFeedback sends that type
// unless an earlier trigger still blocks it. Update runs the block down and lifts it.
ENGINE_REGISTER_COMPONENT(core::CollisionHapticFeedback, engine::Behaviour);

namespace core {

bool CollisionHapticFeedback::Matches(const engine::Collider* other) const {
    if (!other)
        return false;
    auto tagged = [this](const std::string& tag) {
        return std::find(tags.begin(), tags.end(), tag) != tags.end();
    };
    if (tagged(other->sceneObject().tag()))
        return true;
    const engine::Rigidbody* body = other->attachedRigidbody();
    return body && tagged(body->sceneObject().tag());
}

void CollisionHapticFeedback::OnContactEnter(const engine::Collider* other,
                                             const engine::Vector3& relativeVelocity) {
    if (!active)
        return;
    // Equal values mean rejection: a tagged contact is dropped when excludeTag is set, an untagged
    // one when it is clear.
    if (Matches(other) == excludeTag)
        return;
    const float speed = relativeVelocity.magnitude();
    debug_collisionVelocity = speed;
    // List order decides between overlapping ranges, and a speed in a gap triggers nothing. With 0
    // to 2 and 2 to 5, a speed of exactly 2 picks the second.
    for (const FeedbackTypeByVelocity& range : feedbackTypesByVelocity) {
        if (range.IsInRange(speed)) {
            TryTriggerFeedback(range.feedbackType);
            return;
        }
    }
}

void CollisionHapticFeedback::OnCollisionEnter(const engine::Collision& collision) {
    OnContactEnter(collision.collider, collision.relativeVelocity);
}

void CollisionHapticFeedback::TryTriggerFeedback(EHapticFeedbackType feedbackType) {
    if (!canTrigger)
        return;
    if (debug_logTriggerFeedback) {
        engine::Log::Info("CollisionHapticFeedback : TryTriggerFeedback : " +
                          HapticFeedbackTypeName(feedbackType));
    }
    HapticFeedbackManager::TriggerHapticFeedback(feedbackType, false);
    // The wait starts even if the manager dropped the request. With 0 or less, canTrigger stays
    // true and every matching contact triggers.
    if (minDurationBetweenTrigger > 0) {
        canTrigger = false;
        remaingTimeBeforeCanTriggerAgain = minDurationBetweenTrigger;
    }
}

void CollisionHapticFeedback::Update() {
    if (canTrigger)
        return;
    remaingTimeBeforeCanTriggerAgain -= static_cast<float>(engine::Time::deltaTime());
    if (remaingTimeBeforeCanTriggerAgain <= 0)
        canTrigger = true;
}

}  // namespace core
