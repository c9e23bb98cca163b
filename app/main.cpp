// The getaway executable. It will start the start scene of game/project.json;
// until the scene runtime exists it only reports that there is none.
#include <cstdio>

int main() {
    std::puts("getaway: no scene to run yet");
    return 0;
}
