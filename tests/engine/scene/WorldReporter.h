// Makes what survives a TestWorld fail the running test instead of aborting
// the suite (installed for the whole suite by WorldReporter.cpp).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/TestWorld.h"

namespace engine::testing {

inline void InstallFailingReporter() {
    TestWorld::SetFailureReporter([](const std::string& message) { ADD_FAILURE() << message; });
}

}  // namespace engine::testing
