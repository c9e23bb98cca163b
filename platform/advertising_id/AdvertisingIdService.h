// The phone's advertising-id service, as a stand-in: the advertising id and
// the limit-ad-tracking switch the player sets in the phone's settings.
//
// The id is a random version-4 UUID drawn once per installation by a
// generator of its own (the game's deterministic generator is never touched,
// so drawing it cannot change a replay) and kept in `advertising-id.txt` in
// the data folder; a file that does not hold such an id is replaced with a
// warning. Without a data folder (tests) the id lives for the run only. The
// id is never logged: it identifies the player.
//
// Limit-ad-tracking is off. Tests set the switch, the id, and a failing
// service; every id request is counted, so a test can tell that no id was
// asked for. The state is a per-run static. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class AdvertisingIdService {
public:
    static constexpr std::string_view kFileName = "advertising-id.txt";

    static AdvertisingIdService& Instance();

    // Nullopt when the service fails.
    std::optional<bool> LimitAdTrackingEnabled() const;
    // The advertising id (drawn or read on first use); nullopt when the
    // service fails.
    std::optional<std::string> AdvertisingId();
    int idRequestCount() const { return idRequests_; }

    // Test controls.
    void SetLimitAdTracking(bool enabled) { limitAdTracking_ = enabled; }
    void SetAdvertisingId(std::string id) { id_ = std::move(id); }
    void SetFailing(bool failing) { failing_ = failing; }

    // Whether `text` is a UUID in the 8-4-4-4-12 hexadecimal form.
    static bool IsWellFormed(std::string_view text);

private:
    std::string LoadOrDraw();

    bool limitAdTracking_ = false;
    bool failing_ = false;
    std::optional<std::string> id_;
    int idRequests_ = 0;
};

}  // namespace platform
