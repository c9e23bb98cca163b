// The reachability state, on the local network until a test sets another.
#include "platform/network/Reachability.h"

#include "engine/scene/AppStatic.h"

namespace platform {
namespace {

// Holds one reachability value for the run, handed out by reference so that the getter and the
// setter work on the same storage. Name is independent of that state and only maps a value to
// text.
NetworkReachability& State() {
    static engine::AppStatic<NetworkReachability> state{
        NetworkReachability::ReachableViaLocalAreaNetwork};
    return *state;
}

}  // namespace

NetworkReachability Reachability::internetReachability() {
    return State();
}

void Reachability::SetInternetReachability(NetworkReachability state) {
    State() = state;
}

std::string_view Reachability::Name(NetworkReachability state) {
    switch (state) {
        case NetworkReachability::NotReachable:
            return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork:
            return "ReachableViaCarrierDataNetwork";
        // Leaves the switch for the shared return below, so a value outside the enum gets the
        // local network name too.
        case NetworkReachability::ReachableViaLocalAreaNetwork:
            break;
    }
    return "ReachableViaLocalAreaNetwork";
}

}  // namespace platform
