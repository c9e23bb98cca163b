// The getaway executable: everything happens in engine::RunGame; this file
// only supplies the authored data's default location.
#include <string>
#include <vector>

#include "engine/app/GameMain.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return engine::RunGame(args, GETAWAY_GAME_DIR);
}
