// The SDK's key store: the one door through which the SDK reads and writes
// the engine's key-value store. Every key is "ZestoSDK_" + its name; a bool
// is stored as the integer 1 or 0 and reads true only for 1. Reads of absent
// keys (or of a key holding another type) return the given default; every
// write is saved at once by the store.
//
// DeleteAll removes the SDK's declared keys only, never the game's.
//
// Main thread only (the engine's store is).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace publisher_sdk {

class ZestoSavekeep {
public:
    static constexpr std::string_view kPrefix = "ZestoSDK_";

    // Key names, without the prefix.
    static constexpr std::string_view BestScore = "BestScore";
    static constexpr std::string_view FirstInstallAppVersion = "FirstInstallAppVersion";
    static constexpr std::string_view FirstInstallZestoVersion = "FirstInstallZestoVersion";
    static constexpr std::string_view TotalGameCount = "TotalGameCount";
    static constexpr std::string_view TotalSessionCount = "TotalSessionCount";
    static constexpr std::string_view TotalBannerCount = "TotalBannerCount";
    static constexpr std::string_view TotalInterstitialCount = "TotalInterstitialCount";
    static constexpr std::string_view TotalRewardedCount = "TotalRewardedCount";
    static constexpr std::string_view TotalGameTime = "TotalGameTime";
    static constexpr std::string_view CurrentRevenue = "CurrentRevenue";
    static constexpr std::string_view EventIndex = "EventIndex";
    static constexpr std::string_view InstallDate = "InstallDate";
    static constexpr std::string_view AnalyticsEnabled = "AnalyticsEnabled";
    static constexpr std::string_view AdsEnabled = "AdsEnabled";
    static constexpr std::string_view AgeEnabled = "AgeEnabled";
    static constexpr std::string_view HasBeenWelcomed = "HasBeenWelcomed_1.0";
    static constexpr std::string_view CohortIndex = "CohortIndex";
    static constexpr std::string_view HasBeenRated = "HasBeenRated";
    static constexpr std::string_view RatingPreviousShow = "RatingPreviousShow";
    static constexpr std::string_view RatingCounter = "RatingCounter";
    // Declared (and deleted by DeleteAll) but never read or written.
    static constexpr std::string_view UseVerboseLogs = "UseVerboseLogs";
    static constexpr std::string_view TotalApplicationTime = "TotalApplicationTime";
    static constexpr std::string_view TotalRealTime = "TotalRealTime";
    static constexpr std::string_view IsConversionValueSend = "IsConversionValueSend";
    static constexpr std::string_view ConversionValue = "ConversionValue";

    static constexpr std::array<std::string_view, 25> kDeclaredKeys = {BestScore,
                                                                       FirstInstallAppVersion,
                                                                       FirstInstallZestoVersion,
                                                                       TotalGameCount,
                                                                       TotalSessionCount,
                                                                       TotalBannerCount,
                                                                       TotalInterstitialCount,
                                                                       TotalRewardedCount,
                                                                       TotalGameTime,
                                                                       CurrentRevenue,
                                                                       EventIndex,
                                                                       InstallDate,
                                                                       AnalyticsEnabled,
                                                                       AdsEnabled,
                                                                       AgeEnabled,
                                                                       HasBeenWelcomed,
                                                                       CohortIndex,
                                                                       HasBeenRated,
                                                                       RatingPreviousShow,
                                                                       RatingCounter,
                                                                       UseVerboseLogs,
                                                                       TotalApplicationTime,
                                                                       TotalRealTime,
                                                                       IsConversionValueSend,
                                                                       ConversionValue};

    // The stored key for a name.
    static std::string Key(std::string_view name);

    static bool HasKey(std::string_view name);
    static void DeleteKey(std::string_view name);
    static void DeleteAll();

    static bool GetBool(std::string_view name, bool def = false);
    static std::int32_t GetInt(std::string_view name, std::int32_t def = 0);
    static float GetFloat(std::string_view name, float def = 0.0f);
    static std::string GetString(std::string_view name, std::string_view def = "");

    static void SetBool(std::string_view name, bool value);
    static void SetInt(std::string_view name, std::int32_t value);
    static void SetFloat(std::string_view name, float value);
    static void SetString(std::string_view name, std::string_view value);
};

}  // namespace publisher_sdk
