// The analytics hub: every SDK event passes here. It applies the privacy
// gate, adds the common properties (cohort, test name, running event index,
// then snapshot properties by flag, then the event's own), keeps the
// session, game and install bookkeeping, and hands each event to the
// back-ends:
//
//   ordinary events    analytics and emulation, only while tracking is
//                      allowed (the event index advances only then)
//   monetization       attribution always; analytics and emulation only
//                      while allowed; the index advances always
//   game start / end   the attribution back-end always; "game_start" /
//                      "game_end" only while allowed; game time always
//   ad revenue         attribution and analytics, no gate, no common
//                      properties, no index
//
// Before Initialize (which the SDK root calls once consent is settled) no
// back-end exists: events are built, logged and dropped. Initialize creates
// the back-ends (in the editor only the emulation), then starts the session:
// the session count, the first-install versions and install date (written
// once), and "zestosdk_session_start". Quitting tracks
// "zestosdk_session_end". The cohort comes from the A/B manager, the SDK
// version from the settings. A second hub removes its own object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/time/Clock.h"
#include "publisher_sdk/analytics/AnalyticsBackends.h"
#include "publisher_sdk/analytics/EventProperty.h"
#include "publisher_sdk/analytics/ZestoSnapshot.h"

namespace publisher_sdk {

enum class ZestoMonetizationEventType {
    InterstitialTrigger = 0,
    InterstitialStart = 1,
    RewardedTrigger = 2,
    RewardedStart = 3
};

class ZestoAnalyticsManager : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -31999;

    // Counters at the last game start; none before Initialize.
    std::optional<ZestoSnapshot> startSnapShot;
    double gameStartTime = 0;
    int64_t gameStartFrameCount = 0;
    bool IsGameStarted = false;
    int CurrentLevel = -1;

    static ZestoAnalyticsManager* Instance();

    void Initialize();
    bool IsInitialized() const { return initialized_; }
    void UpdatePrivacySettings();

    void TrackAnalyticsEvent(const std::string& eventName, std::uint32_t snapshotFlag,
                             const EventProperties& eventProperties);
    void TrackAnalyticsEvent(const std::string& eventName, const EventProperties& properties = {}) {
        TrackAnalyticsEvent(eventName, ZestoSnapshotFlag::Complete, properties);
    }
    void TrackUserEvent(const std::string& eventName, const EventProperties& properties);
    void TrackMonetizationEvent(ZestoMonetizationEventType eventType, std::uint32_t snapshotFlag,
                                const EventProperties& eventProperties);
    void TrackMonetizationEvent(ZestoMonetizationEventType eventType,
                                const EventProperties& properties = {}) {
        TrackMonetizationEvent(eventType, ZestoSnapshotFlag::Complete, properties);
    }
    void TrackGameStart(int level);
    void TrackGameEnd(int score, bool success, int level);
    void TrackAdRevenue(const std::string& adPlatform, const std::string& networkName,
                        const std::string& adUnitIdentifier, const std::string& adFormat,
                        double revenue, const std::string& currency);

    bool FirstInstallLessThan24hAgo() const;
    static std::string GetEventNameForType(ZestoMonetizationEventType eventType);

    // The stored running event index.
    static int eventIndex();
    static void SetEventIndex(int index);
    // The install time in local ticks; "0" (the smallest date) when nothing,
    // or something that is not a decimal, is stored.
    static int64_t installDateTicks();
    static engine::DateTime installDate();
    static void SetInstallDate(engine::DateTime localTime);

    // The back-ends in use (null when absent).
    IAttributionBackend* attribution() const;
    IAnalyticsBackend* analytics() const;
    ISocialBackend* social() const;
    IEmulationBackend* emulation() const;
    // Puts the given components (each implementing its interface, or null)
    // in place of the back-ends Initialize would create.
    void UseBackends(engine::Component* attribution, engine::Component* analytics,
                     engine::Component* social, engine::Component* emulation);

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    EventProperties CommonProperties(std::uint32_t snapshotFlag, const EventProperties& own) const;
    void CreateBackends();
    void StartSession();

    bool initialized_ = false;
    bool backendsGiven_ = false;
    engine::Ref<engine::Component> attribution_, analytics_, social_, emulation_;
};

}  // namespace publisher_sdk
