// The engine analytics switches.
#include "platform/engine_analytics/EngineAnalytics.h"

#include "engine/scene/AppStatic.h"

namespace platform {

EngineAnalytics& EngineAnalytics::Instance() {
    static engine::AppStatic<EngineAnalytics> instance;
    return *instance;
}

}  // namespace platform
