// The running platform: the desktop unless a test says otherwise.
#include "platform/device/RuntimePlatform.h"

#include "engine/scene/AppStatic.h"

namespace platform {
namespace {

RuntimePlatform& Current() {
    static engine::AppStatic<RuntimePlatform> current{RuntimePlatform::LinuxPlayer};
    return *current;
}

}  // namespace

RuntimePlatform CurrentRuntimePlatform() {
    return Current();
}

void SetRuntimePlatformForTests(RuntimePlatform platform) {
    Current() = platform;
}

}  // namespace platform
