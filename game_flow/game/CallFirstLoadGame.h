// The three first-load components: each asks the Game for its first load
// (only if it never loaded) at a different moment. They run last (order
// +32000) so every listener has registered by then.
#pragma once

#include "engine/scene/Component.h"

namespace GameFramework {

// When created.
class CallFirstLoadGame_OnLastAwake : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 32000;
    void Awake() override;
};

// On its first enable only.
class CallFirstLoadGame_OnFirstEnable : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 32000;
    bool firstEnable = true;
    void OnEnable() override;
};

// On its first frame.
class CallFirstLoadGame_OnStart : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 32000;
    void Start() override;
};

}  // namespace GameFramework
