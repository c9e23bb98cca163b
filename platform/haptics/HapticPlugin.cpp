// The recording haptic plug-in.
#include "platform/haptics/HapticPlugin.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/time/Time.h"

namespace platform {

// Records requested feedback for the run and writes each accepted request to the verbose log. Play
// checks the value first, so ToString names only known kinds there.
std::string_view ToString(HapticType type) {
    switch (type) {
        case HapticType::SelectionChange:
            return "SelectionChange";
        case HapticType::Light:
            return "Light";
        case HapticType::Medium:
            return "Medium";
        case HapticType::Heavy:
            return "Heavy";
        case HapticType::Success:
            return "Success";
        case HapticType::Warning:
            return "Warning";
        case HapticType::Failure:
            return "Failure";
    }
    // Reached only by a value cast from outside the enum, since each enumerator returns above.
    return "?";
}

HapticPlugin& HapticPlugin::Instance() {
    static engine::AppStatic<HapticPlugin> instance;
    return *instance;
}

void HapticPlugin::Play(HapticType type) {
    int value = static_cast<int>(type);
    // A cast can put any int in the enum, so both ends are checked: 6 passes, while -1 and 7 are
    // logged and never recorded.
    if (value < 0 || value > static_cast<int>(HapticType::Failure)) {
        engine::Log::Warning("HapticPlugin : unknown feedback type " + std::to_string(value));
        return;
    }
    played_.push_back({type, engine::Time::unscaledTime()});
    engine::Log::Verbose("HapticPlugin : Play " + std::string(ToString(type)));
}

}  // namespace platform
