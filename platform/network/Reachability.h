// The phone's internet reachability, as a stand-in: the state the platform
// reports, with its three names. A run starts on the local network (this
// machine is online as far as the game can tell); tests set another state.
//
// The state is a per-run static. Main thread only.
#pragma once

#include <string_view>

namespace platform {

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

class Reachability {
public:
    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability state);

    // "NotReachable", "ReachableViaCarrierDataNetwork",
    // "ReachableViaLocalAreaNetwork".
    static std::string_view Name(NetworkReachability state);
};

}  // namespace platform
