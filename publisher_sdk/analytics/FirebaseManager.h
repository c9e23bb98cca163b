// Starts the analytics SDK at SDK start-up: its dependency check completes
// on the SDK's worker thread, which only stores the result and then a flag
// (release) in a small state shared with this component, never touching the
// component itself. Each frame the main thread reads the flag (acquire) and
// completes: the SDK's log level becomes "error", crash-report collection is
// switched on, the SDK counts as initialised when the check succeeded, and
// onInitialisationComplete is raised. Crash collection is switched on
// whatever the consent, as the SDK has always done; it reports crashes, not
// events.
//
// Headless runs and tests (simulated clocks) wait for the worker at the
// next frame, so the completion lands in a fixed frame.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace publisher_sdk {

class FirebaseManager : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;

    // What the worker hands over: the result first, then the flag.
    struct Completion {
        bool success = false;
        std::string status;
        std::atomic<bool> done{false};
    };

    static bool IsInitialized();
    static engine::Event<bool>& onInitialisationComplete();
    // Before initialisation `callback` (owned by `owner`) waits for the
    // completion; after it, it is called at once with true.
    static void AddOnInitializationComplete(const engine::Object* owner,
                                            std::function<void(bool)> callback);

    void Initialize();

    void Awake() override;
    void Update() override;
    void OnApplicationQuit() override;

private:
    std::shared_ptr<Completion> completion_;
};

}  // namespace publisher_sdk
