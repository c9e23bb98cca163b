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
//   and read every call made to the SDK, in order.
//
// The instance is a per-run static. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"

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

    static MediationSdk& Instance();

    MediationSdkSettings settings;

    // Banner.
    void CreateBanner(const std::string& adUnitId, BannerPosition position);
    void ShowBanner(const std::string& adUnitId);
    void HideBanner(const std::string& adUnitId);
    bool IsBannerShowing() const;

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

    // Callbacks, each with the ad unit id first.
    engine::Event<const std::string&, const AdInfo&> onBannerLoaded;
    engine::Event<const std::string&, const AdErrorInfo&> onBannerLoadFailed;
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

    // Every call made to the SDK, in order ("LoadRewardedAd rewarded-unit").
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
    AdInfo InfoFor(const std::string& adUnitId, AdFormat format) const;
    Script& ScriptFor(AdFormat format) { return scripts_[static_cast<std::size_t>(format)]; }
    void Queue(std::function<void()> callback) { queued_.push_back(std::move(callback)); }

    std::map<std::string, Unit> units_;
    std::array<Script, 3> scripts_;
    std::vector<std::function<void()>> queued_;
    std::vector<std::string> calls_;
    std::optional<Showing> showing_;
    std::string bannerId_;
    BannerPosition bannerPosition_ = BannerPosition::BottomCenter;
    bool bannerWanted_ = false;
    engine::Ref<engine::SceneObject> bannerStrip_;
};

}  // namespace platform
