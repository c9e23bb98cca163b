// The SDK root: one per application run. Its creation step loads the
// settings and the application configuration, moves its object to the top
// level and keeps it across scene loads, creates the sub-managers from their
// templates, in this order: A/B cohort, privacy, analytics hub,
// advertisements, rating, analytics SDK start-up (each one's creation step
// runs inside this one, in that order), starts the main-thread dispatcher
// and prints the launch log. A template left empty is skipped with a
// warning. A second root (a scene reload brings one) removes its own object
// without a message, so start-up runs once per run.
//
// OnPrivacySet, called once consent is settled, finishes start-up: the
// advertisement manager, then the analytics hub are initialised (each only
// when present), then OnZestoSDKInitialized is raised. It runs once.
#pragma once

#include "engine/assets/Resources.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"

namespace publisher_sdk {

class ZestoSDKManager : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;

    // Templates of the sub-managers (authored data).
    engine::Ref<engine::Template> privacyManager;
    engine::Ref<engine::Template> analyticsManager;
    engine::Ref<engine::Template> adsManager;
    engine::Ref<engine::Template> abTestManager;
    engine::Ref<engine::Template> ratingManager;
    engine::Ref<engine::Template> firebaseManager;
    // The ad emulation (authoring use; may stay empty).
    engine::Ref<engine::Template> adsEmulation;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("privacyManager", privacyManager);
        v("analyticsManager", analyticsManager);
        v("adsManager", adsManager);
        v("abTestManager", abTestManager);
        v("ratingManager", ratingManager);
        v("firebaseManager", firebaseManager);
        v("adsEmulation", adsEmulation);
    }

    static ZestoSDKManager* Instance();
    // Raised once at the end of start-up.
    static engine::Event<>& OnZestoSDKInitialized();

    void OnPrivacySet();
    bool IsInitialized() const { return initialized_; }
    // Instantiates the ad emulation under the root when one is set.
    void CreateAdsEmulator();

    void Awake() override;
    void OnDestroy() override;

private:
    bool initialized_ = false;
};

}  // namespace publisher_sdk
