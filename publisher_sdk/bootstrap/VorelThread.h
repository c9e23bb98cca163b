// The SDK's main-thread dispatcher: the one place where work crosses from the
// outside SDKs' threads to the engine's main thread. Any thread may post an
// action to one of three queues (update, late update, physics step); the
// dispatcher component, on a hidden object that survives scene loads, runs
// each queue's actions in its phase of the next frame, in posting order.
//
// Each queue has its own lock, held only to append (posting) or to take the
// whole queue (draining); actions run outside it, so an action may post
// again (it runs at the next drain). A nothing-queued flag per queue, an
// atomic stored with release after the append and read with acquire, lets an
// idle frame skip the lock: one flag read per phase. Each action runs in its
// own guard: one that throws logs an error and the rest of the batch still
// runs. The queues and locks live for the whole process, so a late post from
// an outside thread never meets a destroyed queue; a new application run
// empties them.
//
// A posted frame-stepped routine is an update action that, on the main
// thread, starts the routine on the dispatcher when there is one.
#pragma once

#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace publisher_sdk {

class VorelThread : public engine::Behaviour {
public:
    using Action = std::function<void()>;
    static constexpr const char* kObjectName = "MainThreadExecuter";

    static VorelThread* Instance();

    // Creates the dispatcher's object when there is none; `visible` is kept
    // for the callers' sake (the engine has no hidden objects).
    static void initVorelThread(bool visible);

    // A missing action throws std::invalid_argument naming "action"; nothing
    // is queued then. Any thread.
    static void executeInUpdate(Action action);
    static void executeInLateUpdate(Action action);
    static void executeInFixedUpdate(Action action);
    // Any thread; the routine starts on the main thread, at the next drain.
    static void executeCoroutine(std::function<engine::Routine()> routine);

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDisable() override;

private:
    std::vector<Action> updateWork_, lateUpdateWork_, fixedUpdateWork_;
};

}  // namespace publisher_sdk
