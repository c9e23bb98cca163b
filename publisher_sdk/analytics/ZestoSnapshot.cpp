// Snapshot of the persisted counters.
#include "publisher_sdk/analytics/ZestoSnapshot.h"

#include "engine/math/SaturatingInt.h"
#include "engine/scene/Application.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

namespace publisher_sdk {

using K = ZestoSavekeep;

// Static getters and setters read and write the saved values straight through ZestoSavekeep, with
// nothing cached in between. An instance works differently: TakeSnaphshot copies the counters into
// its fields, and the two property methods turn those fields into event data without rereading the
// store. A difference needs two instances, with the earlier one passed to the later one. Version
// strings are the exception, since GetProperties looks them up at the moment it is called.
std::string ZestoSnapshot::FirstInstallAppVersion() {
    return K::GetString(K::FirstInstallAppVersion, "undefined");
}
void ZestoSnapshot::SetFirstInstallAppVersion(const std::string& v) {
    K::SetString(K::FirstInstallAppVersion, v);
}
std::string ZestoSnapshot::FirstInstallZestoVersion() {
    return K::GetString(K::FirstInstallZestoVersion, "undefined");
}
void ZestoSnapshot::SetFirstInstallZestoVersion(const std::string& v) {
    K::SetString(K::FirstInstallZestoVersion, v);
}
int ZestoSnapshot::GameCount() {
    return K::GetInt(K::TotalGameCount);
}
void ZestoSnapshot::SetGameCount(int v) {
    K::SetInt(K::TotalGameCount, v);
}
int ZestoSnapshot::SessionCount() {
    return K::GetInt(K::TotalSessionCount);
}
void ZestoSnapshot::SetSessionCount(int v) {
    K::SetInt(K::TotalSessionCount, v);
}
int ZestoSnapshot::TotalBanner() {
    return K::GetInt(K::TotalBannerCount);
}
void ZestoSnapshot::SetTotalBanner(int v) {
    K::SetInt(K::TotalBannerCount, v);
}
int ZestoSnapshot::TotalInterstitial() {
    return K::GetInt(K::TotalInterstitialCount);
}
void ZestoSnapshot::SetTotalInterstitial(int v) {
    K::SetInt(K::TotalInterstitialCount, v);
}
int ZestoSnapshot::TotalRewarded() {
    return K::GetInt(K::TotalRewardedCount);
}
void ZestoSnapshot::SetTotalRewarded(int v) {
    K::SetInt(K::TotalRewardedCount, v);
}
float ZestoSnapshot::TotalGameTime() {
    return K::GetFloat(K::TotalGameTime);
}
void ZestoSnapshot::SetTotalGameTime(float v) {
    K::SetFloat(K::TotalGameTime, v);
}
// Revenue has accessors only: TakeSnaphshot does not copy it and GetProperties has no group that
// reports it.
float ZestoSnapshot::CurrentRevenue() {
    return K::GetFloat(K::CurrentRevenue);
}
void ZestoSnapshot::SetCurrentRevenue(float v) {
    K::SetFloat(K::CurrentRevenue, v);
}
std::string ZestoSnapshot::CurrentInstallAppVersion() {
    return engine::Application::version();
}
std::string ZestoSnapshot::CurrentInstallZestoVersion() {
    return ZestoSDKSettings::SdkVersion();
}

// Overwrites the fields in place, so an earlier copy that is still needed for
// GetDifferentialProperties must be a separate object.
void ZestoSnapshot::TakeSnaphshot() {
    ZestoAnalyticsManager* hub = ZestoAnalyticsManager::Instance();
    // Without an analytics manager the level is -1, which tells this case apart from the field's
    // initial 0 in a snapshot that was never taken.
    levelIndex = hub ? hub->CurrentLevel : -1;
    gameCount = GameCount();
    sessionCount = SessionCount();
    totalBanner = TotalBanner();
    totalInterstitial = TotalInterstitial();
    totalRewarded = TotalRewarded();
    totalGameTime = TotalGameTime();
}

// Flags are tested bit by bit, and the groups come out in a fixed order. For example, 12 is Game
// (4) plus Ads (8) and gives six properties, level_index through total_rewarded; None or Device
// alone gives an empty list.
EventProperties ZestoSnapshot::GetProperties(std::uint32_t flags) const {
    EventProperties out;
    if (flags & ZestoSnapshotFlag::Version) {
        out.emplace_back("zestosdk_version", CurrentInstallZestoVersion());
        out.emplace_back("first_zestosdk_version", FirstInstallZestoVersion());
        out.emplace_back("app_version", CurrentInstallAppVersion());
        out.emplace_back("first_app_version", FirstInstallAppVersion());
    }
    if (flags & ZestoSnapshotFlag::Game) {
        out.emplace_back("level_index", levelIndex);
        out.emplace_back("game_count", gameCount);
        out.emplace_back("session_count", sessionCount);
    }
    if (flags & ZestoSnapshotFlag::Ads) {
        out.emplace_back("total_banner", totalBanner);
        out.emplace_back("total_interstitial", totalInterstitial);
        out.emplace_back("total_rewarded", totalRewarded);
    }
    if (flags & ZestoSnapshotFlag::Time)
        out.emplace_back("total_game_time", totalGameTime);
    return out;
}

// Plain int subtraction could overflow when a stored counter is extreme, which is undefined
// behaviour in C++, so the differences saturate instead. With 12 banners here and 9 in `earlier`,
// game_banner is 3.
EventProperties ZestoSnapshot::GetDifferentialProperties(const ZestoSnapshot& earlier) const {
    return {
        {"game_banner", engine::SaturatingSub(totalBanner, earlier.totalBanner)},
        {"game_interstitial", engine::SaturatingSub(totalInterstitial, earlier.totalInterstitial)},
        {"game_rewarded", engine::SaturatingSub(totalRewarded, earlier.totalRewarded)}};
}

}  // namespace publisher_sdk
