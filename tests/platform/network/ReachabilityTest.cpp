// The reachability stand-in: online on the local network until set, back to
// it with a new run, and the state names the analytics events carry.
#include <gtest/gtest.h>

#include "engine/scene/TestWorld.h"
#include "platform/network/Reachability.h"

namespace platform {
namespace {

TEST(Reachability, StartsOnTheLocalNetworkAndKeepsWhatATestSetsForTheRun) {
    engine::TestWorld world;
    EXPECT_EQ(Reachability::internetReachability(),
              NetworkReachability::ReachableViaLocalAreaNetwork);
    Reachability::SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(Reachability::internetReachability(), NetworkReachability::NotReachable);
    engine::TestWorld::NewApplicationRun();
    EXPECT_EQ(Reachability::internetReachability(),
              NetworkReachability::ReachableViaLocalAreaNetwork);

    EXPECT_EQ(Reachability::Name(NetworkReachability::NotReachable), "NotReachable");
    EXPECT_EQ(Reachability::Name(NetworkReachability::ReachableViaCarrierDataNetwork),
              "ReachableViaCarrierDataNetwork");
    EXPECT_EQ(Reachability::Name(NetworkReachability::ReachableViaLocalAreaNetwork),
              "ReachableViaLocalAreaNetwork");
}

}  // namespace
}  // namespace platform
