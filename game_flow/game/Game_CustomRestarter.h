// Custom restarters: a Game with one set asks it first on every restart
// request. The call count is never reset, so after an in-place restart a
// restart-on-second-call restarter restarts at once on every later request;
// a scene reload makes a new restarter that counts from 0 again.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace GameFramework {

class Game_CustomRestarter_Base : public engine::Behaviour {
public:
    int CallCount() const { return callCount_; }
    void AskForRestart();
    void DoRestart();
    virtual void OnAskForRestart() { HandleCustomRestart(); }

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
    }

protected:
    virtual void HandleCustomRestart() = 0;
    int callCount_ = 0;
};

class Game_CustomRestarter_DoRestartOnSecondCall_Base : public Game_CustomRestarter_Base {
public:
    void OnAskForRestart() override;
};

class Game_CustomRestarter_Sequence : public Game_CustomRestarter_Base {
public:
    std::vector<engine::Ref<Game_CustomRestarter_Base>> restartersSequence;

    template <class V>
    void Fields(V& v) {
        Game_CustomRestarter_Base::Fields(v);
        v("restartersSequence", restartersSequence);
    }

protected:
    void HandleCustomRestart() override;
};

}  // namespace GameFramework
