// The analytics hub.
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"

#include <charconv>

#include "engine/math/SaturatingInt.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/time/Time.h"
#include "platform/editor/EditorSwitch.h"
#include "publisher_sdk/analytics/AppsFlyerManager.h"
#include "publisher_sdk/analytics/FacebookSDKManager.h"
#include "publisher_sdk/analytics/FirebaseAnalyticsManager.h"
#include "publisher_sdk/analytics/VorelAnalyticsManager.h"
#include "publisher_sdk/analytics/ZestoAnalyticsEmulationManager.h"
#include "publisher_sdk/bootstrap/ZestoABTestManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"
#include "publisher_sdk/bootstrap/ZestoUtility.h"
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"

// Turns session, game and ad calls into events and hands them to whichever back-ends are present.
// Initialize sets up the back-ends and then opens the session. Ordinary and monetization events
// get their property list from CommonProperties, go out, and then advance the stored index.
// TrackGameStart and TrackGameEnd work as a pair: the end is measured against the time, frame
// count and snapshot left by the start. Counters and install data are kept through ZestoSnapshot
// and ZestoSavekeep, not in the component.
ENGINE_REGISTER_COMPONENT(publisher_sdk::ZestoAnalyticsManager, engine::Behaviour,
                          publisher_sdk::ZestoAnalyticsManager::kExecutionOrder);

namespace publisher_sdk {
namespace {

// The first-install versions are written only while they still read as this text.
constexpr const char* kUndefined = "undefined";
// 3,600 seconds of 10,000,000 ticks each, so one tick is 100 nanoseconds.
constexpr int64_t kTicksPerHour = 36'000'000'000;

engine::Ref<ZestoAnalyticsManager>& Registered() {
    static engine::AppStatic<engine::Ref<ZestoAnalyticsManager>> instance;
    return *instance;
}

std::string PropertiesText(const EventProperties& properties) {
    std::string out;
    for (const EventProperty& p : properties)
        out += p.ToString() + " | ";
    return out;
}

// Casts sideways from the component to an interface it also implements. The result is null for an
// empty reference and for a component without that interface, so callers test the pointer before
// use.
template <class I>
I* As(const engine::Ref<engine::Component>& ref) {
    return dynamic_cast<I*>(ref.Get());
}

}  // namespace

ZestoAnalyticsManager* ZestoAnalyticsManager::Instance() {
    return Registered().Get();
}

void ZestoAnalyticsManager::Awake() {
    // The first hub to wake keeps the slot. A later one destroys its whole scene object and leaves
    // the registration alone.
    if (ZestoAnalyticsManager* live = Instance()) {
        if (live != this)
            engine::Destroy(&sceneObject());
        return;
    }
    Registered() = this;
}

void ZestoAnalyticsManager::OnDestroy() {
    // The check keeps a duplicate that is being destroyed from unregistering the live hub.
    if (Registered() == this)
        Registered().Reset();
}

IAttributionBackend* ZestoAnalyticsManager::attribution() const {
    return As<IAttributionBackend>(attribution_);
}
IAnalyticsBackend* ZestoAnalyticsManager::analytics() const {
    return As<IAnalyticsBackend>(analytics_);
}
ISocialBackend* ZestoAnalyticsManager::social() const {
    return As<ISocialBackend>(social_);
}
IEmulationBackend* ZestoAnalyticsManager::emulation() const {
    return As<IEmulationBackend>(emulation_);
}

void ZestoAnalyticsManager::UseBackends(engine::Component* attribution,
                                        engine::Component* analytics, engine::Component* social,
                                        engine::Component* emulation) {
    // Call this before Initialize, which skips CreateBackends once the flag is set, even if all
    // four pointers are null. The given components are only stored: their own Initialize is not
    // called here or later by the hub.
    backendsGiven_ = true;
    attribution_ = attribution;
    analytics_ = analytics;
    social_ = social;
    emulation_ = emulation;
}

void ZestoAnalyticsManager::Initialize() {
    if (initialized_)
        return;
    // Set before the work starts, so a repeated call cannot create the back-ends twice or count a
    // second session.
    initialized_ = true;
    if (!backendsGiven_)
        CreateBackends();
    // The snapshot object has to exist before the first game, since TrackGameStart refreshes it
    // only if it is present.
    startSnapShot = ZestoSnapshot();
    StartSession();
}

void ZestoAnalyticsManager::CreateBackends() {
    engine::Transform& parent = transform();
    if (platform::EditorSwitch::IsEditor()) {
        auto* e = ZestoUtility::CreateSubManager<ZestoAnalyticsEmulationManager>(parent);
        emulation_ = e;
        e->Initialize();
        // In the editor the other three references stay empty, so attribution, analytics and
        // social calls are skipped by the null checks.
        return;
    }
    auto* a = ZestoUtility::CreateSubManager<AppsFlyerManager>(parent);
    attribution_ = a;
    a->Initialize();
    auto* s = ZestoUtility::CreateSubManager<FacebookSDKManager>(parent);
    social_ = s;
    s->Initialize();
    auto* f = ZestoUtility::CreateSubManager<FirebaseAnalyticsManager>(parent);
    analytics_ = f;
    f->Initialize();
}

void ZestoAnalyticsManager::StartSession() {
    // The counter, versions and install date are updated before the session event is tracked, so
    // its snapshot is built after them. The addition stops at the largest int instead of
    // overflowing.
    ZestoSnapshot::SetSessionCount(engine::SaturatingAdd(ZestoSnapshot::SessionCount(), 1));
    if (ZestoSnapshot::FirstInstallAppVersion() == kUndefined)
        ZestoSnapshot::SetFirstInstallAppVersion(ZestoSnapshot::CurrentInstallAppVersion());
    if (ZestoSnapshot::FirstInstallZestoVersion() == kUndefined)
        ZestoSnapshot::SetFirstInstallZestoVersion(ZestoSnapshot::CurrentInstallZestoVersion());
    // Zero also stands for stored text that cannot be read, so a damaged date is replaced with the
    // current time.
    if (installDateTicks() == 0)
        SetInstallDate(engine::Clock::LocalNow());
    TrackAnalyticsEvent("zestosdk_session_start", ZestoSnapshotFlag::Complete,
                        {{"lat_status", ZestoPrivacyManager::GetLATStatus()}});
}

void ZestoAnalyticsManager::OnApplicationQuit() {
    TrackAnalyticsEvent("zestosdk_session_end", ZestoSnapshotFlag::Complete, {});
}

void ZestoAnalyticsManager::UpdatePrivacySettings() {
    // No consent value is passed along. Absent back-ends are skipped, while the engine's
    // analytics, which are not a component, are updated on every call.
    if (IAnalyticsBackend* a = analytics())
        a->UpdatePrivacySettings();
    if (ISocialBackend* s = social())
        s->UpdatePrivacySettings();
    if (IAttributionBackend* a = attribution())
        a->UpdatePrivacySettings();
    if (IEmulationBackend* e = emulation())
        e->UpdatePrivacySettings();
    VorelAnalyticsManager::UpdatePrivacySettings();
}

EventProperties ZestoAnalyticsManager::CommonProperties(std::uint32_t snapshotFlag,
                                                        const EventProperties& own) const {
    // Lists are simply appended with no check for duplicates: 3 common, 12 snapshot and 2 own
    // properties give 17, and a name used twice appears twice. The index is read here before the
    // caller advances it, so with 7 stored the event carries 7 and 8 is stored afterwards.
    EventProperties all{
        {"ab_test_variant_index", ZestoABTestManager::CurrentCohortIndex()},
        {"ab_test_name", ZestoSDKSettings::Instance().AbTestName()},
        {"event_index", eventIndex()},
    };
    EventProperties snapshot = ZestoSnapshot(true).GetProperties(snapshotFlag);
    all.insert(all.end(), snapshot.begin(), snapshot.end());
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

void ZestoAnalyticsManager::TrackAnalyticsEvent(const std::string& eventName,
                                                std::uint32_t snapshotFlag,
                                                const EventProperties& eventProperties) {
    if (!ZestoPrivacyManager::IsAllowedToTrackData()) {
        ZestoSDKLog::Verbose("ZestoAnalyticsManager : TrackEvent : eventName = " + eventName +
                             " can't be send because of privacy settings");
        return;
    }
    EventProperties all = CommonProperties(snapshotFlag, eventProperties);
    ZestoSDKLog::Verbose("ZestoAnalyticsManager : TrackAnalyticsEvent : eventName = " + eventName +
                         " with " + std::to_string(all.size()) +
                         " : Properties : " + PropertiesText(all));
    if (IAnalyticsBackend* a = analytics())
        a->SendEvent(eventName, all);
    if (IEmulationBackend* e = emulation())
        e->SendEvent(eventName, all);
    // Advances even when no back-end is present, as the gate above is the only early exit.
    SetEventIndex(engine::SaturatingAdd(eventIndex(), 1));
}

void ZestoAnalyticsManager::TrackUserEvent(const std::string& eventName,
                                           const EventProperties& properties) {
    // The prefix keeps game events apart from the SDK's own names: "level_up" becomes
    // "x_level_up". The consent gate and the index are handled by the called method.
    TrackAnalyticsEvent("x_" + eventName, ZestoSnapshotFlag::None, properties);
}

void ZestoAnalyticsManager::TrackMonetizationEvent(ZestoMonetizationEventType eventType,
                                                   std::uint32_t snapshotFlag,
                                                   const EventProperties& eventProperties) {
    const std::string name = GetEventNameForType(eventType);
    EventProperties all = CommonProperties(snapshotFlag, eventProperties);
    ZestoSDKLog::Verbose("ZestoAnalyticsManager : TrackEvent : eventName = " + name + " with " +
                         std::to_string(all.size()) + " : Properties : " + PropertiesText(all));
    // Attribution comes before the consent check, so the list is built even when tracking is
    // refused. This is also why the index advances outside the check: the event has already
    // carried the current number.
    if (IAttributionBackend* a = attribution())
        a->SendMonetizationEvent(name, all);
    if (ZestoPrivacyManager::IsAllowedToTrackData()) {
        if (IAnalyticsBackend* a = analytics())
            a->SendEvent(name, all);
        if (IEmulationBackend* e = emulation())
            e->SendEvent(name, all);
    }
    SetEventIndex(engine::SaturatingAdd(eventIndex(), 1));
}

void ZestoAnalyticsManager::TrackGameStart(int level) {
    // The game is counted before the start snapshot is taken, so that snapshot is taken with the
    // new game already included.
    ZestoSnapshot::SetGameCount(engine::SaturatingAdd(ZestoSnapshot::GameCount(), 1));
    IsGameStarted = true;
    CurrentLevel = level;
    gameStartTime = engine::Time::fixedUnscaledTime();
    gameStartFrameCount = engine::Time::frameCount();
    if (IAttributionBackend* a = attribution())
        a->SendGameStart(level);
    if (startSnapShot)
        startSnapShot->TakeSnaphshot();
    // TrackAnalyticsEvent has the same gate; checking here as well lets each outcome write its own
    // log line.
    if (ZestoPrivacyManager::IsAllowedToTrackData()) {
        ZestoSDKLog::Verbose("ZestoAnalyticsManager : TrackGameStart : level = " +
                             std::to_string(level));
        TrackAnalyticsEvent("game_start", ZestoSnapshotFlag::Complete, {});
    } else {
        ZestoSDKLog::Verbose(
            "ZestoAnalyticsManager : TrackEvent : eventName = game_start can't be send because "
            "of privacy settings");
    }
}

void ZestoAnalyticsManager::TrackGameEnd(int score, bool success, int level) {
    IsGameStarted = false;
    // A start at 100.0 and an end at 162.5 give 62.5. The subtraction is done in double and only
    // the difference is narrowed to float, which keeps precision when the clock value is large.
    const float gameTime = static_cast<float>(engine::Time::fixedUnscaledTime() - gameStartTime);
    // Added before the consent check and before the closing snapshot is built, so the total grows
    // even when "game_end" is not sent.
    ZestoSnapshot::SetTotalGameTime(ZestoSnapshot::TotalGameTime() + gameTime);
    if (IAttributionBackend* a = attribution())
        a->SendGameEnd(level, success, gameTime);
    if (!ZestoPrivacyManager::IsAllowedToTrackData()) {
        ZestoSDKLog::Verbose(
            "ZestoAnalyticsManager : TrackEvent : eventName = game_end can't be send because of "
            "privacy settings");
        return;
    }
    ZestoSDKLog::Verbose(
        "ZestoAnalyticsManager : TrackGameCompleted : score = " + std::to_string(score) +
        " | success = " + (success ? "True" : "False") + " | level = " + std::to_string(level));
    EventProperties own;
    // Without Initialize there is no start snapshot to compare with, and the event then carries
    // only the four values added below besides the common ones.
    if (startSnapShot)
        own = ZestoSnapshot(true).GetDifferentialProperties(*startSnapShot);
    own.emplace_back("game_time", gameTime);
    own.emplace_back("game_fps",
                     static_cast<float>(engine::Time::frameCount() - gameStartFrameCount));
    own.emplace_back("score", score);
    own.emplace_back("success", success);
    TrackAnalyticsEvent("game_end", ZestoSnapshotFlag::Complete, own);
}

void ZestoAnalyticsManager::TrackAdRevenue(const std::string& adPlatform,
                                           const std::string& networkName,
                                           const std::string& adUnitIdentifier,
                                           const std::string& adFormat, double revenue,
                                           const std::string& currency) {
    // Attribution gets only the network, revenue and currency; analytics gets all six values. Each
    // call is skipped when its back-end is absent.
    if (IAttributionBackend* a = attribution())
        a->SendAdRevenue(networkName, revenue, currency);
    if (IAnalyticsBackend* a = analytics())
        a->SendAdImpressionEvent(adPlatform, networkName, adUnitIdentifier, adFormat, revenue,
                                 currency);
}

bool ZestoAnalyticsManager::FirstInstallLessThan24hAgo() const {
    // The limit is 864,000,000,000 ticks, and exactly 24 hours counts as no longer less. With no
    // stored date the elapsed time is the whole current tick count, so the answer is false; a
    // clock set back before the install gives a negative value and true.
    const int64_t elapsed = engine::Clock::LocalNow().Ticks() - installDateTicks();
    return elapsed < 24 * kTicksPerHour;
}

std::string ZestoAnalyticsManager::GetEventNameForType(ZestoMonetizationEventType eventType) {
    switch (eventType) {
        case ZestoMonetizationEventType::InterstitialTrigger:
            return "interstitial_trigger";
        case ZestoMonetizationEventType::InterstitialStart:
            return "interstitial_start";
        case ZestoMonetizationEventType::RewardedTrigger:
            return "rewarded_trigger";
        case ZestoMonetizationEventType::RewardedStart:
            return "rewarded_start";
    }
    // Reached only for a value outside the four enumerators, for instance one cast from an
    // integer.
    return "unknow";
}

int ZestoAnalyticsManager::eventIndex() {
    return ZestoSavekeep::GetInt(ZestoSavekeep::EventIndex);
}

void ZestoAnalyticsManager::SetEventIndex(int index) {
    ZestoSavekeep::SetInt(ZestoSavekeep::EventIndex, index);
}

int64_t ZestoAnalyticsManager::installDateTicks() {
    const std::string text = ZestoSavekeep::GetString(ZestoSavekeep::InstallDate, "0");
    int64_t ticks = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ticks);
    // The whole text must be a non-negative number that fits 64 bits. "12a" stops at the letter,
    // "-5" is negative and too many digits set an error; each gives 0, which StartSession treats
    // as no date.
    if (ec != std::errc() || end != text.data() + text.size() || ticks < 0)
        return 0;
    return ticks;
}

engine::DateTime ZestoAnalyticsManager::installDate() {
    // Only ticks are stored, without an offset, so the date is given the device's current offset,
    // which may differ from the one at install.
    return engine::DateTime::FromTicks(installDateTicks(),
                                       engine::Clock::LocalNow().OffsetMinutes());
}

void ZestoAnalyticsManager::SetInstallDate(engine::DateTime localTime) {
    ZestoSavekeep::SetString(ZestoSavekeep::InstallDate, std::to_string(localTime.Ticks()));
}

}  // namespace publisher_sdk
