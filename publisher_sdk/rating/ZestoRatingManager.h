// The rate-the-app prompt. Every game end the facade reports is a rating
// opportunity ("rating_opportunity"); a good moment (a won level, or a
// beaten best score in a game without levels, level -1) is counted
// ("rating_tryShow") until the player has rated. The native two-button
// pop-up shows at a counted moment when the internet is reachable, the
// application has run for the delay after launch, enough moments were
// counted and the last prompt is older than the cooldown (a stored show
// time below 1 means never shown). The show time is saved before the
// answer, so "Later" or no answer also starts the cooldown; "Rate" marks the
// player as rated and opens the app's store page.
//
// The pop-up answers with a message to OnAndroidPopUpCallBack on the object
// named "ZestoRatingManager", the name the SDK root gives this manager's
// object.
//
// Saved: "HasBeenRated", "RatingPreviousShow" (seconds on GetTime's clock),
// "RatingCounter". Main thread only; one manager per run (a second one says
// so and removes its own object).
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace publisher_sdk {

class ZestoRatingManager : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -31600;
    static constexpr const char* kObjectName = "ZestoRatingManager";

    static constexpr int minimumGameCountBeforeRating = 5;
    static constexpr int delayAfterLaunchBeforeRatingInSeconds = 60;
    static constexpr int postponeCooldownBeforeRatingInSeconds = 86400;
    static constexpr int debug_minimumGameCountBeforeRating = 1;
    static constexpr int debug_delayAfterLaunchBeforeRatingInSeconds = 0;
    static constexpr int debug_postponeCooldownBeforeRatingInSeconds = 60;

    std::string popUpTitle = "Like the game?";
    std::string popUpMessage = "Please take a moment to rate us.";
    std::string rateButton = "Rate";
    std::string postponeButton = "Later";

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("popUpTitle", popUpTitle);
        v("popUpMessage", popUpMessage);
        v("rateButton", rateButton);
        v("postponeButton", postponeButton);
    }
    template <class M>
    static void Methods(M& m) {
        m("OnAndroidPopUpCallBack", &ZestoRatingManager::OnAndroidPopUpCallBack);
    }

    static ZestoRatingManager* Instance();

    // The debug values while the settings' DebugRating is on.
    static int MinimumGameCountBeforeRating();
    static int DelayAfterLaunchBeforeRatingInSeconds();
    static int PostponeCooldownBeforeRatingInSeconds();

    static bool hasBeenRated();
    static int previousShowTime();
    static int opportunityCounter();

    // Whole seconds since 1980-01-01 08:00:00 UTC.
    static std::int64_t GetTime();
    // The store's app-details page for the configuration's bundle id.
    static std::string StoreURL();

    void NotifyShowRateBoxOpportunity(bool bestScoreBeaten, bool success, int level);
    void TryToShowRateBox();
    bool ConditionsAreMet() const;
    void ShowRateBox();
    void OnAndroidPopUpCallBack(std::string message);

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace publisher_sdk
