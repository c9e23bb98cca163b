// Shared set-up of the haptics tests: a supported manager made in a load
// (so its fields are set before it wakes) and what the plug-in played.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/haptics/HapticFeedbackManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "platform/haptics/HapticPlugin.h"

namespace core::testing {

class HapticTest : public ::testing::Test {
protected:
    HapticFeedbackManager* MakeManager(
        const std::function<void(HapticFeedbackManager&)>& configure = {}) {
        HapticFeedbackManager* m = nullptr;
        world.Load([&] {
            m = engine::SceneObject::Create("Haptics")->AddComponent<HapticFeedbackManager>();
            m->simulateHapticWithVibrationOnAndroid = true;
            if (configure)
                configure(*m);
        });
        return m;
    }
    static std::vector<EHapticFeedbackType> Played() {
        std::vector<EHapticFeedbackType> out;
        for (const platform::PlayedHaptic& p : platform::HapticPlugin::Instance().Played())
            out.push_back(static_cast<EHapticFeedbackType>(static_cast<int>(p.type)));
        return out;
    }
    static void ClearPlayed() { platform::HapticPlugin::Instance().ClearPlayed(); }

    engine::TestWorld world;
};

}  // namespace core::testing
