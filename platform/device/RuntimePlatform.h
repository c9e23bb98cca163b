// The platform the game runs on, as authored data names it (advertisement
// callers are chosen by it). This build always runs on the desktop; tests
// may pretend otherwise for the current application run.
#pragma once

#include "engine/scene/Fields.h"

namespace platform {

enum class RuntimePlatform { LinuxPlayer = 0, Android = 1, IPhonePlayer = 2 };
ENGINE_ENUM_NAMES(RuntimePlatform, {"LinuxPlayer", 0}, {"Android", 1}, {"IPhonePlayer", 2})

RuntimePlatform CurrentRuntimePlatform();
// Until the next application run.
void SetRuntimePlatformForTests(RuntimePlatform platform);

}  // namespace platform
