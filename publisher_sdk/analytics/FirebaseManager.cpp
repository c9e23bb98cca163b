// The analytics SDK's start-up.
#include "publisher_sdk/analytics/FirebaseManager.h"

#include "engine/scene/AppStatic.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Clock.h"
#include "platform/analytics/AnalyticsSdk.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"

// Runs the SDK's dependency check and announces its result on the main thread. Awake starts the
// check and Update polls for the answer, then configures the SDK and raises the event once. The
// flags and the event are static state, so other components can ask or subscribe without holding
// this component; only the pending completion belongs to the instance.
ENGINE_REGISTER_COMPONENT(publisher_sdk::FirebaseManager, engine::Behaviour,
                          publisher_sdk::FirebaseManager::kExecutionOrder);

namespace publisher_sdk {
namespace {

struct Statics {
    bool isInitialized = false;
    bool completed = false;
    engine::Event<bool> onInitialisationComplete;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

platform::AnalyticsSdk& Sdk() {
    return platform::AnalyticsSdk::Instance();
}

}  // namespace

bool FirebaseManager::IsInitialized() {
    return S().isInitialized;
}

engine::Event<bool>& FirebaseManager::onInitialisationComplete() {
    return S().onInitialisationComplete;
}

void FirebaseManager::AddOnInitializationComplete(const engine::Object* owner,
                                                  std::function<void(bool)> callback) {
    if (S().isInitialized) {
        callback(true);
        return;
    }
    S().onInitialisationComplete.Subscribe(owner, std::move(callback));
}

void FirebaseManager::Awake() {
    Initialize();
}

void FirebaseManager::Initialize() {
    // completion_ is never reset, so it blocks a second check while the first is running and also
    // after it has failed.
    if (S().isInitialized || completion_) {
        ZestoSDKLog::LogWarning("FirebaseManager : Initialize : FireBase is already initialized");
        return;
    }
    // The worker's lambda holds its own shared pointer, so the result still has somewhere to go if
    // this component is destroyed before the check ends.
    auto completion = std::make_shared<Completion>();
    completion_ = completion;
    Sdk().CheckAndFixDependenciesAsync([completion](const std::string& status) {
        completion->status = status;
        completion->success = status == "available";
        completion->done.store(true, std::memory_order_release);
    });
}

void FirebaseManager::Update() {
    if (!completion_ || S().completed)
        return;
    if (engine::Clock::IsSimulated())
        Sdk().WaitForWorker();
    if (!completion_->done.load(std::memory_order_acquire))
        return;
    // Kept apart from isInitialized: after a failed check this is true and isInitialized false,
    // which stops Update from handling the same result every frame.
    S().completed = true;
    const bool success = completion_->success;
    if (success) {
        ZestoSDKLog::Log("FirebaseManager : Initialize : Success");
    } else {
        ZestoSDKLog::LogError(
            "FirebaseManager : Initialize : Fail : Could not resolve all Firebase dependencies: " +
            completion_->status);
    }
    ZestoSDKLog::Log(std::string("FirebaseManager : Initialization complete : ") +
                     (success ? "True" : "False"));
    Sdk().SetLogLevel("error");
    Sdk().SetCrashlyticsCollectionEnabled(true);
    // Set before the event is raised, so a handler that calls IsInitialized sees the final answer.
    S().isInitialized = success;
    S().onInitialisationComplete.Raise(success);
}

void FirebaseManager::OnApplicationQuit() {
    // Quitting waits here for the SDK's worker, so the check is not left running.
    Sdk().WaitForWorker();
}

}  // namespace publisher_sdk
