// The main-thread dispatcher.
#include "publisher_sdk/bootstrap/VorelThread.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"

// Carries actions from other threads into the frame phases of an engine component. The static
// execute methods append to process-wide queues, and each phase method drains its own queue
// through a member vector. Posting does not need a dispatcher to exist: actions wait until
// initVorelThread has created one and their phase comes round. Registered() holds the current
// dispatcher and, unlike the queues, has no lock, so it must stay on the main thread.
ENGINE_REGISTER_COMPONENT(publisher_sdk::VorelThread, engine::Behaviour);

namespace publisher_sdk {
namespace {

struct Queue {
    std::mutex lock;
    std::vector<VorelThread::Action> actions;
    std::atomic<bool> empty{true};

    void Post(VorelThread::Action action) {
        if (!action)
            throw std::invalid_argument("action");
        std::lock_guard guard(lock);
        actions.push_back(std::move(action));
        empty.store(false, std::memory_order_release);
    }

    void Drain(std::vector<VorelThread::Action>& work, const char* phase) {
        // An action posted just after this check is not lost; it stays queued for the next drain
        // of the same phase.
        if (empty.load(std::memory_order_acquire))
            return;
        work.clear();
        {
            std::lock_guard guard(lock);
            // The swap gives the queue the emptied `work` buffer, so both vectors can reuse their
            // capacity, and actions posted by running actions never disturb the loop below. The
            // flag must change under the same lock: set later, it could hide an action posted in
            // between.
            work.swap(actions);
            empty.store(true, std::memory_order_release);
        }
        for (VorelThread::Action& action : work) {
            try {
                action();
            } catch (const std::exception& e) {
                ZestoSDKLog::LogError(std::string("VorelThread : ") + phase +
                                      " : exception = " + e.what());
            } catch (...) {
                ZestoSDKLog::LogError(std::string("VorelThread : ") + phase +
                                      " : exception = unknown");
            }
        }
        // Releases whatever the actions captured now, rather than at the next drain that finds
        // work.
        work.clear();
    }

    void Clear() {
        std::lock_guard guard(lock);
        actions.clear();
        empty.store(true, std::memory_order_release);
    }
};

struct Queues {
    Queue update, lateUpdate, fixedUpdate;
};

// Never destroyed: an outside thread may post while the process exits.
Queues& Q() {
    static Queues* queues = new Queues;
    return *queues;
}

// Exists for its initialiser's side effect, which registers the hook during static initialisation.
const bool kEmptiedByNewRuns = [] {
    engine::TestWorld::AddRunResetHook([] {
        Q().update.Clear();
        Q().lateUpdate.Clear();
        Q().fixedUpdate.Clear();
    });
    return true;
}();

// Read and written on the main thread only.
engine::Ref<VorelThread>& Registered() {
    static engine::AppStatic<engine::Ref<VorelThread>> instance;
    return *instance;
}

}  // namespace

VorelThread* VorelThread::Instance() {
    return Registered().Get();
}

void VorelThread::initVorelThread(bool) {
    if (Instance())
        return;
    engine::SceneObject* o = engine::SceneObject::Create(kObjectName);
    engine::DontDestroyOnLoad(o);
    Registered() = o->AddComponent<VorelThread>();
}

void VorelThread::executeInUpdate(Action action) {
    Q().update.Post(std::move(action));
}

void VorelThread::executeInLateUpdate(Action action) {
    Q().lateUpdate.Post(std::move(action));
}

void VorelThread::executeInFixedUpdate(Action action) {
    Q().fixedUpdate.Post(std::move(action));
}

void VorelThread::executeCoroutine(std::function<engine::Routine()> routine) {
    // Checked here because the lambda below is never an empty function, so Post would accept it
    // and a missing routine would surface only on the main thread.
    if (!routine)
        throw std::invalid_argument("action");
    executeInUpdate([routine = std::move(routine)] {
        // Looked up when the action runs, since an earlier action may have disabled the
        // dispatcher; the routine is then dropped.
        if (VorelThread* dispatcher = Instance())
            dispatcher->StartRoutine(routine);
    });
}

void VorelThread::Awake() {
    if (!sceneObject().parentObject())
        engine::DontDestroyOnLoad(&sceneObject());
}

void VorelThread::Update() {
    Q().update.Drain(updateWork_, "Update");
}

void VorelThread::LateUpdate() {
    Q().lateUpdate.Drain(lateUpdateWork_, "LateUpdate");
}

void VorelThread::FixedUpdate() {
    Q().fixedUpdate.Drain(fixedUpdateWork_, "FixedUpdate");
}

void VorelThread::OnDisable() {
    // Disabling some other VorelThread must not unregister the current one. Once the registered
    // one is cleared, initVorelThread can create a successor, which takes over anything still
    // queued.
    if (Registered() == this)
        Registered().Reset();
}

}  // namespace publisher_sdk
