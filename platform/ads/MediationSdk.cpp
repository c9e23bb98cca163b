// The stand-in mediation SDK: ad units, scripted failures, the call record
// and the placeholder's countdown and taps.
#include "platform/ads/MediationSdk.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Application.h"
#include "engine/scene/Frame.h"
#include "engine/scene/Lifecycle.h"
#include "engine/time/Time.h"
#include "platform/ads/AdPlaceholders.h"

namespace platform {
namespace {

// Requests change the state of ad units and of the ad on screen, while their outcomes are queued
// as callbacks and raised later from Tick. A full-screen unit goes from not loaded through loading
// to ready, and back to not loaded when a show takes it; a banner unit stays ready. Tick runs once
// a frame: it completes loads, releases late rewards, refreshes the banner, handles the countdown
// and taps, and last raises what was queued. Scripts held per format decide which loads and
// displays fail. Callbacks carry copies of the id and ad info, because the state they describe may
// have changed by the time they run.
constexpr int kMousePointerId = -1;
constexpr int kNoPlace = 0;
constexpr int kClose = 1;
constexpr int kClick = 2;

const char* FormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "BANNER";
        case AdFormat::Interstitial:
            return "INTER";
        case AdFormat::Rewarded:
            break;
    }
    return "REWARDED";
}

constexpr const char* kInvalidAdUnit = "Invalid ad unit id";

// A JSON member `,"name":value` with the value escaped.
template <class T>
std::string Member(const char* name, const T& value) {
    // The leading comma lets members be joined end to end and appended straight after the "call"
    // member in Record.
    return std::string(",\"") + name + "\":" + nlohmann::json(value).dump();
}

const char* Text(bool value) {
    return value ? "true" : "false";
}

const char* PositionName(BannerPosition position) {
    return position == BannerPosition::TopCenter ? "TopCenter" : "BottomCenter";
}

double Now() {
    // Unscaled time keeps loads and countdowns running while the game is paused through its time
    // scale.
    return engine::Time::unscaledTime();
}

int PlaceAt(engine::Vector2 position) {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    // A screen without area has no places, and this also avoids dividing by zero.
    if (!(w > 0 && h > 0))
        return kNoPlace;
    // Places are fractions of the screen: a tap at x 540 on a 1080-wide screen gives 0.5. Close is
    // tested first and would win where the two rectangles overlapped.
    const engine::Vector2 fraction{position.x / w, position.y / h};
    if (MediationSdk::kClosePlace.Contains(fraction))
        return kClose;
    if (MediationSdk::kClickPlace.Contains(fraction))
        return kClick;
    return kNoPlace;
}

// Before the UI events, so a tap that closes the ad is not seen by the game.
[[maybe_unused]] const int kTickHook = engine::Frame::AddHook(
    engine::FrameStage::UIEvents, [] { MediationSdk::Instance().Tick(); }, -100);

}  // namespace

MediationSdk& MediationSdk::Instance() {
    static engine::AppStatic<MediationSdk> instance;
    return *instance;
}

// --- units ---

MediationSdk::Unit& MediationSdk::UnitFor(const std::string& adUnitId, AdFormat format) {
    // The first use of an id creates its unit. Asking for an existing id under another format
    // changes the format but keeps the load state.
    Unit& unit = units_[adUnitId];
    unit.format = format;
    return unit;
}

const MediationSdk::Unit* MediationSdk::FindUnit(const std::string& adUnitId) const {
    // Unlike UnitFor, a lookup leaves the map as it is, so asking about an unknown id does not
    // create a unit.
    auto it = units_.find(adUnitId);
    return it == units_.end() ? nullptr : &it->second;
}

AdInfo MediationSdk::InfoFor(const std::string& adUnitId, AdFormat format) const {
    return AdInfo{adUnitId, FormatName(format), settings.networkName,
                  settings.revenue[static_cast<std::size_t>(format)]};
}

void MediationSdk::Record(const std::string& call, const std::string& detail,
                          const std::string& members) {
    // The plain record reads "HideBanner" followed by the id, or the bare call name when there is
    // no detail.
    calls_.push_back(detail.empty() ? call : call + " " + detail);
    // SetDoNotSell(true) gives {"call":"SetDoNotSell","value":true}. The ordered type keeps "call"
    // first, and parsing throws if the members are not valid JSON.
    nlohmann::ordered_json line =
        nlohmann::ordered_json::parse("{\"call\":" + nlohmann::json(call).dump() + members + "}");
    log_.Write(line);
}

void MediationSdk::Load(const std::string& adUnitId, AdFormat format) {
    // An empty id fails without creating a unit. The failure is queued like other results, so a
    // caller is not called back from inside its own load call.
    if (adUnitId.empty()) {
        const AdErrorInfo error{kInvalidAdUnit};
        Queue([this, format, error] {
            if (format == AdFormat::Banner)
                onBannerLoadFailed.Raise("", error);
            else if (format == AdFormat::Interstitial)
                onInterstitialLoadFailed.Raise("", error);
            else
                onRewardedLoadFailed.Raise("", error);
        });
        return;
    }
    Unit& unit = UnitFor(adUnitId, format);
    // A unit that is loading or ready ignores a further load, and no second loaded callback
    // follows.
    if (unit.state != UnitState::NotLoaded)
        return;
    unit.state = UnitState::Loading;
    // A negative delay counts as zero. Even then the load completes in a Tick, not here.
    unit.due = Now() + std::fmax(settings.loadDelay, 0.0);
}

void MediationSdk::CompleteLoads() {
    for (auto& [id, unit] : units_) {
        // Results are queued instead of raised inside this loop, because a callback that loads a
        // new id would insert into the map being walked.
        if (unit.state != UnitState::Loading || Now() < unit.due)
            continue;
        // Units of one format share a script, so a count of 2 fails the next two loads of that
        // format, whichever ids they have, and the third becomes ready.
        Script& script = ScriptFor(unit.format);
        std::string failure;
        // No fill comes before the counted failures and does not use them up; they are still
        // pending once it is turned off.
        if (script.noFill) {
            failure = "No Fill";
        } else if (script.loadFailures > 0) {
            --script.loadFailures;
            failure = script.loadMessage;
        }
        const std::string adUnitId = id;
        const AdFormat format = unit.format;
        if (!failure.empty()) {
            // The unit is free again before the callback runs, so a failure handler can load the
            // same id at once.
            unit.state = UnitState::NotLoaded;
            const AdErrorInfo error{failure};
            Queue([this, adUnitId, format, error] {
                if (format == AdFormat::Banner)
                    onBannerLoadFailed.Raise(adUnitId, error);
                else if (format == AdFormat::Interstitial)
                    onInterstitialLoadFailed.Raise(adUnitId, error);
                else
                    onRewardedLoadFailed.Raise(adUnitId, error);
            });
            continue;
        }
        unit.state = UnitState::Ready;
        const AdInfo info = InfoFor(adUnitId, format);
        Queue([this, adUnitId, format, info] {
            // A banner earns its revenue on loading. Full-screen formats report theirs when
            // displayed, in Show.
            if (format == AdFormat::Banner) {
                onBannerLoaded.Raise(adUnitId, info);
                onBannerRevenuePaid.Raise(adUnitId, info);
            } else if (format == AdFormat::Interstitial)
                onInterstitialLoaded.Raise(adUnitId, info);
            else
                onRewardedLoaded.Raise(adUnitId, info);
        });
    }
}

// --- start-up and consent ---

void MediationSdk::SetSdkKey(const std::string& key) {
    sdkKey_ = key;
    Record("SetSdkKey", "", "");
}

void MediationSdk::InitializeSdk() {
    Record("InitializeSdk", "", "");
    if (initialized_)
        return;
    // The flag turns true together with the event when the queue runs, so code that subscribes
    // right after this call still hears it.
    Queue([this] {
        initialized_ = true;
        onSdkInitialized.Raise();
    });
}

void MediationSdk::SetHasUserConsent(bool consent) {
    consent_ = consent;
    Record("SetHasUserConsent", Text(consent), Member("value", consent));
}

void MediationSdk::SetIsAgeRestrictedUser(bool restricted) {
    ageRestricted_ = restricted;
    Record("SetIsAgeRestrictedUser", Text(restricted), Member("value", restricted));
}

void MediationSdk::SetDoNotSell(bool doNotSell) {
    doNotSell_ = doNotSell;
    Record("SetDoNotSell", Text(doNotSell), Member("value", doNotSell));
}

void MediationSdk::SetDataProcessingOptions(const std::vector<std::string>& options, int country,
                                            int state) {
    std::string detail;
    // Options {"A", "B"} with country 1 and state 2 give "A B 1 2"; without options only the two
    // numbers remain.
    for (const std::string& option : options)
        detail += option + " ";
    detail += std::to_string(country) + " " + std::to_string(state);
    Record("SetDataProcessingOptions", detail,
           Member("options", options) + Member("country", country) + Member("state", state));
}

void MediationSdk::ShowMediationDebugger() {
    Record("ShowMediationDebugger", "", "");
}

// --- banner ---

void MediationSdk::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    Record("CreateBanner", adUnitId + " " + PositionName(position),
           Member("adUnitId", adUnitId) + Member("position", PositionName(position)));
    // The old strip was built for the old position, so it goes. The wish to show is kept: if the
    // new banner is wanted and ready, UpdateBanner builds its strip in the next Tick.
    if (engine::SceneObject* old = bannerStrip_.Get())
        engine::Destroy(old);
    bannerStrip_ = nullptr;
    bannerId_ = adUnitId;
    bannerPosition_ = position;
    Load(adUnitId, AdFormat::Banner);
}

void MediationSdk::ShowBanner(const std::string& adUnitId) {
    Record("ShowBanner", adUnitId, Member("adUnitId", adUnitId));
    // A call for another id is recorded but does not touch the current banner.
    if (adUnitId == bannerId_)
        bannerWanted_ = true;
    // Applying the wish here shows a loaded banner at once, without waiting for Tick.
    UpdateBanner();
}

void MediationSdk::HideBanner(const std::string& adUnitId) {
    Record("HideBanner", adUnitId, Member("adUnitId", adUnitId));
    if (adUnitId == bannerId_)
        bannerWanted_ = false;
    UpdateBanner();
}

void MediationSdk::SetBannerBackgroundColor(const std::string& adUnitId, engine::Color color) {
    // Room for '#', six hex digits and the terminator. Clamping each channel to 0 to 1 keeps it to
    // two digits: 0.5 x 255 is 127.5, rounded to 128 and written as 80.
    char hex[8];
    auto channel = [](float c) {
        return static_cast<unsigned>(std::lround(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f));
    };
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", channel(color.r), channel(color.g),
                  channel(color.b));
    Record("SetBannerBackgroundColor", adUnitId + " " + hex,
           Member("adUnitId", adUnitId) + Member("color", std::string(hex)));
}

void MediationSdk::ClickBanner() {
    // A banner that is hidden or not yet built cannot be clicked.
    if (!IsBannerShowing())
        return;
    const std::string adUnitId = bannerId_;
    const AdInfo info = InfoFor(adUnitId, AdFormat::Banner);
    Queue([this, adUnitId, info] { onBannerClicked.Raise(adUnitId, info); });
}

bool MediationSdk::IsBannerShowing() const {
    const engine::SceneObject* strip = bannerStrip_.Get();
    return strip && strip->activeSelf();
}

void MediationSdk::UpdateBanner() {
    const Unit* unit = bannerId_.empty() ? nullptr : FindUnit(bannerId_);
    // Both the wish and a loaded unit are needed, and they may come in either order: ShowBanner
    // before the load has finished takes effect when a later Tick finds the unit ready.
    const bool show = bannerWanted_ && unit && unit->state == UnitState::Ready;
    engine::SceneObject* strip = bannerStrip_.Get();
    // The strip is built on first showing; hiding deactivates it and a later show reuses it.
    if (show && !strip) {
        strip = ads_detail::BuildBannerStrip(bannerPosition_);
        bannerStrip_ = strip;
    }
    if (strip && strip->activeSelf() != show)
        strip->SetActive(show);
}

// --- full-screen ads ---

void MediationSdk::LoadInterstitial(const std::string& adUnitId) {
    Record("LoadInterstitial", adUnitId, Member("adUnitId", adUnitId));
    Load(adUnitId, AdFormat::Interstitial);
}

bool MediationSdk::IsInterstitialReady(const std::string& adUnitId) const {
    const Unit* unit = FindUnit(adUnitId);
    // The format must match too: an id loaded as rewarded is not a ready interstitial.
    return unit && unit->format == AdFormat::Interstitial && unit->state == UnitState::Ready;
}

void MediationSdk::ShowInterstitial(const std::string& adUnitId) {
    Record("ShowInterstitial", adUnitId, Member("adUnitId", adUnitId));
    Show(adUnitId, AdFormat::Interstitial);
}

void MediationSdk::LoadRewardedAd(const std::string& adUnitId) {
    Record("LoadRewardedAd", adUnitId, Member("adUnitId", adUnitId));
    Load(adUnitId, AdFormat::Rewarded);
}

bool MediationSdk::IsRewardedAdReady(const std::string& adUnitId) const {
    const Unit* unit = FindUnit(adUnitId);
    return unit && unit->format == AdFormat::Rewarded && unit->state == UnitState::Ready;
}

void MediationSdk::ShowRewardedAd(const std::string& adUnitId) {
    Record("ShowRewardedAd", adUnitId, Member("adUnitId", adUnitId));
    Show(adUnitId, AdFormat::Rewarded);
}

bool MediationSdk::IsFullScreenAdShowing() const {
    return showing_.has_value();
}

double MediationSdk::CountdownRemaining() const {
    return showing_ ? std::fmax(showing_->endsAt - Now(), 0.0) : 0.0;
}

void MediationSdk::Show(const std::string& adUnitId, AdFormat format) {
    const AdInfo info = InfoFor(adUnitId, format);
    // Refusals go through the queue as well, so a show call returns before its failure is heard.
    auto fail = [&](std::string message) {
        const AdErrorInfo error{std::move(message)};
        Queue([this, adUnitId, format, error, info] {
            if (format == AdFormat::Interstitial)
                onInterstitialDisplayFailed.Raise(adUnitId, error, info);
            else
                onRewardedDisplayFailed.Raise(adUnitId, error, info);
        });
    };
    const Unit* unit = FindUnit(adUnitId);
    if (!unit || unit->format != format || unit->state != UnitState::Ready) {
        fail("Ad not ready");
        return;
    }
    // This test comes before the unit is used up, so a refused ad stays ready and can be shown
    // once the current one closes.
    if (showing_) {
        fail("Another ad is showing");
        return;
    }
    // From here the unit is spent, even if a scripted failure follows: a failed display needs a
    // new load as much as a successful one.
    UnitFor(adUnitId, format).state = UnitState::NotLoaded;
    Script& script = ScriptFor(format);
    if (script.displayFailures > 0) {
        --script.displayFailures;
        fail(script.displayMessage);
        return;
    }
    Showing s;
    s.adUnitId = adUnitId;
    s.format = format;
    // A zero or negative duration puts the end at the present moment, so the ad counts as finished
    // from the start.
    s.endsAt = Now() + std::fmax(settings.watchDuration, 0.0);
    s.placeholder = ads_detail::BuildFullScreenPlaceholder(format == AdFormat::Rewarded);
    showing_ = std::move(s);
    // Close releases this capture, so an ad must leave the screen through Close. Tick reads raw
    // touches and mouse buttons for the ad meanwhile.
    engine::Input::SetPointerCapture(true);
    // Queued at opening, these precede the hidden callback even if the ad is closed before the
    // next Tick.
    Queue([this, adUnitId, format, info] {
        if (format == AdFormat::Interstitial) {
            onInterstitialDisplayed.Raise(adUnitId, info);
            onInterstitialRevenuePaid.Raise(adUnitId, info);
        } else {
            onRewardedDisplayed.Raise(adUnitId, info);
            onRewardedRevenuePaid.Raise(adUnitId, info);
        }
    });
    // Fills the empty countdown label now, so the first picture already has its text.
    UpdateShowing();
}

void MediationSdk::UpdateShowing() {
    if (!showing_)
        return;
    Showing& s = *showing_;
    const double left = s.endsAt - Now();
    std::string line;
    if (left > 0) {
        // Rounding up shows 5 for 4.2 seconds left and 1 for 0.1, so 0 does not appear while time
        // remains.
        const int seconds = static_cast<int>(std::ceil(left));
        line = (s.format == AdFormat::Rewarded ? "Reward in " : "Ad ends in ") +
               std::to_string(seconds);
    } else if (s.format == AdFormat::Rewarded) {
        line = "Reward earned";
        // Close reads this flag: a rewarded ad closed before its countdown ends earns nothing.
        s.watched = true;
        // A negative rewardAfterClose grants the reward as soon as the countdown ends, with the ad
        // still open; zero or more leaves it to Close. As this runs every frame, the rewarded flag
        // limits it to one grant.
        if (!s.rewarded && settings.rewardAfterClose < 0) {
            s.rewarded = true;
            const std::string adUnitId = s.adUnitId;
            const AdInfo info = InfoFor(adUnitId, s.format);
            Queue([this, adUnitId, info] {
                onRewardedReceivedReward.Raise(adUnitId, AdReward{"reward", 1}, info);
            });
        }
    } else {
        line = "You can close the ad";
    }
    if (engine::SceneObject* placeholder = s.placeholder.Get())
        ads_detail::SetPlaceholderCountdown(*placeholder, line);
}

void MediationSdk::Click() {
    // An ad must be showing, which Tick has checked. A click leaves the ad open and its countdown
    // running.
    const std::string adUnitId = showing_->adUnitId;
    const AdFormat format = showing_->format;
    const AdInfo info = InfoFor(adUnitId, format);
    Queue([this, adUnitId, format, info] {
        if (format == AdFormat::Interstitial)
            onInterstitialClicked.Raise(adUnitId, info);
        else
            onRewardedClicked.Raise(adUnitId, info);
    });
}

void MediationSdk::CloseFullScreenAd() {
    if (showing_) {
        // Close does not look at the clock. This refresh lets an ad whose countdown ended since
        // the last Tick still count as watched.
        UpdateShowing();
        Close();
    }
}

void MediationSdk::Close() {
    // The caller must have checked that an ad is showing. The state is moved out and cleared
    // first, so the ad counts as gone right away and the hidden callback may show the next one.
    Showing s = std::move(*showing_);
    showing_.reset();
    Record("Close", s.adUnitId,
           Member("adUnitId", s.adUnitId) + Member("format", FormatName(s.format)));
    if (engine::SceneObject* placeholder = s.placeholder.Get())
        engine::Destroy(placeholder);
    engine::Input::SetPointerCapture(false);
    const AdInfo info = InfoFor(s.adUnitId, s.format);
    const std::string adUnitId = s.adUnitId;
    const AdFormat format = s.format;
    Queue([this, adUnitId, format, info] {
        if (format == AdFormat::Interstitial)
            onInterstitialHidden.Raise(adUnitId, info);
        else
            onRewardedHidden.Raise(adUnitId, info);
        // The general event follows the one for the format, in the same callback.
        onFullScreenAdClosed.Raise();
    });
    // Rewards already granted at the end of the countdown are skipped, so an ad pays at most once.
    if (s.format == AdFormat::Rewarded && s.watched && !s.rewarded) {
        // Closing at 20.0 with a delay of 0.5 releases the reward in the first Tick at or after
        // 20.5. Even a delay of 0 puts it behind the hidden callback, since RunDue adds it to the
        // queue in a later Tick.
        due_.emplace_back(Now() + settings.rewardAfterClose, [this, adUnitId, info] {
            onRewardedReceivedReward.Raise(adUnitId, AdReward{"reward", 1}, info);
        });
    }
}

// --- scripting ---

void MediationSdk::FailNextLoads(AdFormat format, int count, std::string message) {
    Script& script = ScriptFor(format);
    // The count replaces what was left from an earlier call; it does not add to it.
    script.loadFailures = count;
    script.loadMessage = std::move(message);
}

void MediationSdk::FailNextDisplays(AdFormat format, int count, std::string message) {
    Script& script = ScriptFor(format);
    script.displayFailures = count;
    script.displayMessage = std::move(message);
}

void MediationSdk::SetNoFill(AdFormat format, bool noFill) {
    // Stays in force until switched off, unlike the counted failures.
    ScriptFor(format).noFill = noFill;
}

// --- the frame's work ---

void MediationSdk::RunQueued() {
    // Callbacks may queue more (a load from a hidden callback); those wait
    // for the next frame, as the real SDK's would.
    std::vector<std::function<void()>> batch = std::move(queued_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. This has to
    // happen before the callbacks run, or what they queue would be lost.
    queued_.clear();
    for (const std::function<void()>& callback : batch)
        callback();
}

void MediationSdk::RunDue() {
    // The test also does the work: a due callback is moved to the queue and its entry removed. It
    // is not called here, because a callback that closes an ad could add to the list while it is
    // being compacted.
    std::erase_if(due_, [this](std::pair<double, std::function<void()>>& entry) {
        if (Now() < entry.first)
            return false;
        Queue(std::move(entry.second));
        return true;
    });
}

void MediationSdk::Tick() {
    // Loads come before the banner, so a strip appears in the frame its load completes, and both
    // steps come before RunQueued, so their callbacks are raised in this same Tick.
    CompleteLoads();
    RunDue();
    UpdateBanner();
    if (showing_) {
        // The countdown is settled before taps are read, so a tap on Close in the frame the time
        // runs out still earns the reward.
        UpdateShowing();
        Showing& s = *showing_;
        // A tap needs its press and release in the same place: pressing Close and sliding off does
        // nothing. A release without a recorded press, such as a finger already down when the ad
        // opened, is ignored, and a cancelled touch clears its press without counting.
        auto release = [&](int pointer, engine::Vector2 position, bool ended) {
            auto it = s.presses.find(pointer);
            if (it == s.presses.end())
                return kNoPlace;
            const int pressed = it->second;
            s.presses.erase(it);
            return ended && pressed == PlaceAt(position) ? pressed : kNoPlace;
        };
        int tapped = kNoPlace;
        for (const engine::Touch& t : engine::Input::rawTouches()) {
            if (t.phase == engine::TouchPhase::Began) {
                s.presses[t.fingerId] = PlaceAt(t.position);
            } else if (t.phase == engine::TouchPhase::Ended ||
                       t.phase == engine::TouchPhase::Canceled) {
                const int place =
                    release(t.fingerId, t.position, t.phase == engine::TouchPhase::Ended);
                // The first tap of the frame wins, but later releases are still processed so that
                // their presses are removed.
                if (tapped == kNoPlace)
                    tapped = place;
            }
        }
        const engine::Vector2 mouse = engine::Input::mousePosition();
        // The mouse shares the press map under its own id, -1.
        if (engine::Input::GetRawMouseButtonDown(0))
            s.presses[kMousePointerId] = PlaceAt(mouse);
        // A touch that has already tapped takes precedence, so one frame leads to one action.
        if (engine::Input::GetRawMouseButtonUp(0) && tapped == kNoPlace)
            tapped = release(kMousePointerId, mouse, true);
        // The action waits until the input has been read, because Close ends the state that the
        // presses belong to.
        if (tapped == kClick)
            Click();
        else if (tapped == kClose)
            Close();
    }
    // Runs last and with or without an ad on screen, since load, banner and start-up callbacks
    // depend on it too.
    RunQueued();
}

}  // namespace platform
