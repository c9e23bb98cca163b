// The haptic output plug-in of the phone, as a stand-in: one shared instance
// that plays one of seven feedback kinds. Here it only records what it was
// asked to play, with the unscaled time of the request, and writes a verbose
// log line; tests read the record.
//
// The instance is a per-run static, so a new application run starts with an
// empty record. Main thread only.
#pragma once

#include <string_view>
#include <vector>

namespace platform {

// Numbered like the game's feedback types; the plug-in knows no "none".
enum class HapticType {
    SelectionChange = 0,
    Light = 1,
    Medium = 2,
    Heavy = 3,
    Success = 4,
    Warning = 5,
    Failure = 6
};

std::string_view ToString(HapticType type);

struct PlayedHaptic {
    HapticType type;
    double unscaledTime;
};

class HapticPlugin {
public:
    static HapticPlugin& Instance();

    // A value outside the seven kinds is refused with a warning.
    void Play(HapticType type);

    const std::vector<PlayedHaptic>& Played() const { return played_; }
    void ClearPlayed() { played_.clear(); }

private:
    std::vector<PlayedHaptic> played_;
};

}  // namespace platform
