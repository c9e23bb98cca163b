// The game executable's body: options, start-up checks, the main loop and
// quit. app/main.cpp only forwards to it, so tests can run it in-process.
//
// Exit status: 0 after a normal quit; 2 for bad options, a malformed input
// file or an unknown scene (with a message, usage where it helps); 1 for a
// missing game folder, unreadable project settings, a data folder that
// cannot be created or a display that cannot be used.
#pragma once

#include <string>
#include <vector>

namespace engine {

// `defaultGameDir` is the source tree's game/ recorded at configure time.
int RunGame(const std::vector<std::string>& args, const std::string& defaultGameDir);

}  // namespace engine
