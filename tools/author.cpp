// The `author` command: runs the authoring-time builders registered by the
// linked libraries and lets them rewrite the authored files they own.
//     author --list
//     author [--game-dir DIR] [NAME...]
// The game directory defaults to the source tree's game/ folder.
#include <iostream>
#include <string>
#include <vector>

#include "engine/assets/AuthoringBuilder.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return engine::RunAuthorCommand(args, GETAWAY_GAME_DIR, std::cout, std::cerr);
}
