// Haptic feedback from contacts: on a contact's start, when `active`, a
// contact whose other collider (or that collider's rigid body) carries one
// of `tags` counts (with `excludeTag`: every contact that does not carry one
// counts); the contact's relative speed picks the first range of
// `feedbackTypesByVelocity` with minVelocity <= speed < maxVelocity, and that
// type is triggered (never ignorable). After a trigger, further ones wait
// `minDurationBetweenTrigger` seconds of scaled time.
//
// The contact callback (OnCollisionEnter) hands the other collider and the
// relative velocity to OnContactEnter.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "core/haptics/HapticFeedbackManager.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"

namespace engine {
class Collider;
struct Collision;
}  // namespace engine

namespace core {

class CollisionHapticFeedback : public engine::Behaviour {
public:
    struct FeedbackTypeByVelocity {
        EHapticFeedbackType feedbackType = EHapticFeedbackType::Light;
        float minVelocity = 0;
        float maxVelocity = std::numeric_limits<float>::infinity();

        template <class V>
        void Fields(V& v) {
            v("feedbackType", feedbackType);
            v("minVelocity", minVelocity);
            v("maxVelocity", maxVelocity);
        }

        bool IsInRange(float velocity) const {
            return minVelocity <= velocity && velocity < maxVelocity;
        }
    };

    bool active = false;
    std::vector<FeedbackTypeByVelocity> feedbackTypesByVelocity{FeedbackTypeByVelocity{}};
    bool excludeTag = false;
    std::vector<std::string> tags;
    float minDurationBetweenTrigger = 0;
    float debug_collisionVelocity = 0;
    bool debug_logTriggerFeedback = false;
    bool canTrigger = true;
    float remaingTimeBeforeCanTriggerAgain = 0;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("active", active);
        v("feedbackTypesByVelocity", feedbackTypesByVelocity);
        v("excludeTag", excludeTag);
        v("tags", tags);
        v("minDurationBetweenTrigger", minDurationBetweenTrigger);
        v("debug_collisionVelocity", debug_collisionVelocity);
        v("debug_logTriggerFeedback", debug_logTriggerFeedback);
        v("canTrigger", canTrigger);
        v("remaingTimeBeforeCanTriggerAgain", remaingTimeBeforeCanTriggerAgain);
    }

    // The start of a contact with `other` (null: a contact with nothing
    // tagged).
    void OnContactEnter(const engine::Collider* other, const engine::Vector3& relativeVelocity);
    void TryTriggerFeedback(EHapticFeedbackType feedbackType);

    void OnCollisionEnter(const engine::Collision& collision) override;
    void Update() override;

private:
    bool Matches(const engine::Collider* other) const;
};

}  // namespace core
