// The ad mediation SDK, as a stand-in: banner, interstitial and rewarded
// advertisements loaded by ad unit id, shown as in-game placeholders, and
// every step reported through callbacks, as the real SDK reports them.
//
// - A load completes loadDelay seconds of unscaled time after the request,
//   and never inside the request: at the earliest in the next frame's tick
//   (before the UI events). Loading an ad unit that is loading or ready
//   changes nothing. Every callback is raised on the main thread from that
//   tick, after the request that caused it.
// - An interstitial or rewarded ad that is shown is used up: the unit goes
//   back to not loaded. It shows a full-screen placeholder ("Advertisement", a
//   countdown of watchDuration seconds of unscaled time, a Close button and a
//   button that counts as a click) drawn above every canvas and every pop-up,
//   surviving scene loads, and holding the engine's pointer capture so the
//   game sees no pointer meanwhile. A rewarded ad reports its reward when the
//   countdown ends; closing it earlier reports none. Taps are read from the
//   raw input snapshot at the fixed screen places below (fractions of the
//   screen from the bottom left; a press and its release both inside).
// - Showing an ad that is not ready, or while another full-screen ad shows,
//   reports a display failure.
// - The banner is a strip of banner size at the top or bottom centre, shown
//   while it is loaded and asked to show; it takes no pointer.
// - Tests script load and display failures and a lack of fill per format,
//   the revenue of each impression, when a rewarded ad's reward arrives
//   (before the close, at the end of the countdown, or a given time after
//   it), and read every call made to the SDK, in order.
// - Start-up: the SDK key, the consent flags and the ad network's data-
//   processing option are set, then InitializeSdk reports onSdkInitialized
//   at the next tick. Loads work without it, as the stand-in needs no
//   network. An empty ad unit id fails its load ("Invalid ad unit id").
// - A revenue-paid callback follows each impression: a banner's load, a
//   full-screen ad's display.
// - Every call made to the SDK (consent flags, initialise, load, show,
//   banner and debugger calls) and every close of a full-screen ad is one
//   JSON line in sdk/ads.jsonl in the data folder, written and flushed at
//   once; without a data folder the calls are only recorded, and a file
//   that cannot be written gives one warning. The SDK key is written
//   nowhere: the record shows only that one was set.
//
// The instance is a per-run static. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "platform/sdk_log/JsonLinesLog.h"

namespace engine {
class SceneObject;
}

namespace platform {

enum class AdFormat { Banner = 0, Interstitial = 1, Rewarded = 2 };
enum class BannerPosition { TopCenter = 0, BottomCenter = 1 };

// What the SDK tells about a loaded ad.
struct AdInfo {
    std::string adUnitIdentifier;
    std::string adFormat;  // "BANNER", "INTER" or "REWARDED"
    std::string networkName;
    double revenue = 0;
};

struct AdErrorInfo {
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

struct MediationSdkSettings {
    // Unscaled seconds from a load request to the ad being ready.
    double loadDelay = 3.0;
    // Unscaled seconds a full-screen ad must be watched for its reward.
    double watchDuration = 5.0;
    // What each impression earns, per format (banner, interstitial,
    // rewarded), and the network said to have served it.
    std::array<double, 3> revenue{0.0, 0.0, 0.0};
    std::string networkName = "StandIn";
    // Unscaled seconds after the close at which a rewarded ad watched to the
    // end reports its reward; negative: at the end of the countdown, while
    // the ad is still open.
    double rewardAfterClose = -1.0;
};

class MediationSdk {
public:
    // Above every canvas of the game and every pop-up.
    static constexpr int kFullScreenSortingOrder = 32000;
    static constexpr int kBannerSortingOrder = 31000;
    // The full-screen placeholder's buttons, as fractions of the screen.
    static constexpr engine::Rect kClosePlace =
        engine::Rect::MinMaxRect(0.80f, 0.90f, 0.96f, 0.97f);
    static constexpr engine::Rect kClickPlace =
        engine::Rect::MinMaxRect(0.25f, 0.18f, 0.75f, 0.28f);
    // The banner, in units of a 360-unit-wide screen.
    static constexpr float kBannerWidth = 320.0f;
    static constexpr float kBannerHeight = 50.0f;

    // Under the data folder.
    static constexpr const char* kLogFile = "sdk/ads.jsonl";

    static MediationSdk& Instance();

    MediationSdkSettings settings;

    // Start-up and consent.
    void SetSdkKey(const std::string& key);
    bool HasSdkKey() const { return !sdkKey_.empty(); }
    void InitializeSdk();
    bool IsInitialized() const { return initialized_; }
    void SetHasUserConsent(bool consent);
    void SetIsAgeRestrictedUser(bool restricted);
    void SetDoNotSell(bool doNotSell);
    // The ad network's limited-data-processing option: an empty list for
    // none, or ["LDU"] with a country and a state.
    void SetDataProcessingOptions(const std::vector<std::string>& options, int country = 0,
                                  int state = 0);
    // The consent as last set; nullopt until set.
    std::optional<bool> HasUserConsent() const { return consent_; }
    std::optional<bool> IsAgeRestrictedUser() const { return ageRestricted_; }
    std::optional<bool> IsDoNotSell() const { return doNotSell_; }
    void ShowMediationDebugger();

    // Banner.
    void CreateBanner(const std::string& adUnitId, BannerPosition position);
    void ShowBanner(const std::string& adUnitId);
    void HideBanner(const std::string& adUnitId);
    void SetBannerBackgroundColor(const std::string& adUnitId, engine::Color color);
    bool IsBannerShowing() const;
    BannerPosition bannerPosition() const { return bannerPosition_; }

    // Interstitial.
    void LoadInterstitial(const std::string& adUnitId);
    bool IsInterstitialReady(const std::string& adUnitId) const;
    void ShowInterstitial(const std::string& adUnitId);

    // Rewarded.
    void LoadRewardedAd(const std::string& adUnitId);
    bool IsRewardedAdReady(const std::string& adUnitId) const;
    void ShowRewardedAd(const std::string& adUnitId);

    // A full-screen placeholder is on screen; anything else that would come
    // on top of the game (a pop-up) waits for onFullScreenAdClosed.
    bool IsFullScreenAdShowing() const;
    // The unscaled seconds left of the showing ad's countdown (0 when none).
    double CountdownRemaining() const;

    // Callbacks; those of an ad carry its unit id first.
    engine::Event<> onSdkInitialized;
    engine::Event<const std::string&, const AdInfo&> onBannerLoaded;
    engine::Event<const std::string&, const AdErrorInfo&> onBannerLoadFailed;
    engine::Event<const std::string&, const AdInfo&> onBannerClicked;
    engine::Event<const std::string&, const AdInfo&> onBannerExpanded;
    engine::Event<const std::string&, const AdInfo&> onBannerCollapsed;
    engine::Event<const std::string&, const AdInfo&> onBannerRevenuePaid;
    engine::Event<const std::string&, const AdInfo&> onInterstitialRevenuePaid;
    engine::Event<const std::string&, const AdInfo&> onRewardedRevenuePaid;
    engine::Event<const std::string&, const AdInfo&> onInterstitialLoaded;
    engine::Event<const std::string&, const AdErrorInfo&> onInterstitialLoadFailed;
    engine::Event<const std::string&, const AdInfo&> onInterstitialDisplayed;
    engine::Event<const std::string&, const AdErrorInfo&, const AdInfo&>
        onInterstitialDisplayFailed;
    engine::Event<const std::string&, const AdInfo&> onInterstitialClicked;
    engine::Event<const std::string&, const AdInfo&> onInterstitialHidden;
    engine::Event<const std::string&, const AdInfo&> onRewardedLoaded;
    engine::Event<const std::string&, const AdErrorInfo&> onRewardedLoadFailed;
    engine::Event<const std::string&, const AdInfo&> onRewardedDisplayed;
    engine::Event<const std::string&, const AdErrorInfo&, const AdInfo&> onRewardedDisplayFailed;
    engine::Event<const std::string&, const AdInfo&> onRewardedClicked;
    engine::Event<const std::string&, const AdReward&, const AdInfo&> onRewardedReceivedReward;
    engine::Event<const std::string&, const AdInfo&> onRewardedHidden;
    // After the hidden callback of a full-screen ad.
    engine::Event<> onFullScreenAdClosed;

    // Scripting: the next `count` loads (or displays) of the format fail with
    // `message`; without fill every load of the format fails ("No Fill").
    void FailNextLoads(AdFormat format, int count, std::string message = "Load failed");
    void FailNextDisplays(AdFormat format, int count, std::string message = "Display failed");
    void SetNoFill(AdFormat format, bool noFill);

    // The showing full-screen ad closes, as when its Close button is tapped.
    void CloseFullScreenAd();
    // The banner is tapped.
    void ClickBanner();

    // Every call made to the SDK, in order ("LoadRewardedAd rewarded-unit",
    // "SetHasUserConsent true", "Close rewarded-unit").
    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    // The frame's work: due loads, queued callbacks, the placeholder's
    // countdown and taps. Installed as a frame hook; tests need not call it.
    void Tick();

private:
    enum class UnitState { NotLoaded, Loading, Ready };
    struct Unit {
        AdFormat format = AdFormat::Interstitial;
        UnitState state = UnitState::NotLoaded;
        double due = 0;
    };
    struct Script {
        int loadFailures = 0;
        std::string loadMessage;
        int displayFailures = 0;
        std::string displayMessage;
        bool noFill = false;
    };
    struct Showing {
        std::string adUnitId;
        AdFormat format = AdFormat::Interstitial;
        double endsAt = 0;
        bool rewarded = false;
        bool watched = false;
        engine::Ref<engine::SceneObject> placeholder;
        // The place each held pointer was pressed in (0 none, 1 close, 2 click).
        std::map<int, int> presses;
    };

    Unit& UnitFor(const std::string& adUnitId, AdFormat format);
    const Unit* FindUnit(const std::string& adUnitId) const;
    void Load(const std::string& adUnitId, AdFormat format);
    void Show(const std::string& adUnitId, AdFormat format);
    void CompleteLoads();
    void RunQueued();
    void UpdateShowing();
    void Close();
    void Click();
    void UpdateBanner();
    void RunDue();
    // Records "call detail" and writes the call's JSON line; `members` are
    // JSON members (`,"adUnitId":"x"`), already escaped.
    void Record(const std::string& call, const std::string& detail, const std::string& members);
    AdInfo InfoFor(const std::string& adUnitId, AdFormat format) const;
    Script& ScriptFor(AdFormat format) { return scripts_[static_cast<std::size_t>(format)]; }
    void Queue(std::function<void()> callback) { queued_.push_back(std::move(callback)); }

    std::map<std::string, Unit> units_;
    std::array<Script, 3> scripts_;
    std::vector<std::function<void()>> queued_;
    // Callbacks due at an unscaled time (a late reward), in order.
    std::vector<std::pair<double, std::function<void()>>> due_;
    std::string sdkKey_;
    bool initialized_ = false;
    std::optional<bool> consent_, ageRestricted_, doNotSell_;
    JsonLinesLog log_{"ads.jsonl"};
    std::vector<std::string> calls_;
    std::optional<Showing> showing_;
    std::string bannerId_;
    BannerPosition bannerPosition_ = BannerPosition::BottomCenter;
    bool bannerWanted_ = false;
    engine::Ref<engine::SceneObject> bannerStrip_;
};

}  // namespace platform
