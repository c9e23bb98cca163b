// The list of live events (for the end-of-test check), subscription tokens and
// the report of a throwing subscriber.
#include "engine/scene/Event.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"

namespace engine::detail {
namespace {

// Trivially destructible, so events destroyed during static destruction can
// still unlink themselves.
constinit EventBase* gFirstEvent = nullptr;
constinit uint64_t gLastToken = 0;

}  // namespace

EventBase::EventBase() {
    next_ = gFirstEvent;
    if (gFirstEvent)
        gFirstEvent->prev_ = this;
    gFirstEvent = this;
}

EventBase::~EventBase() {
    if (prev_)
        prev_->next_ = next_;
    else
        gFirstEvent = next_;
    if (next_)
        next_->prev_ = prev_;
}

std::size_t LiveSubscriptionCount() {
    std::size_t n = 0;
    for (EventBase* e = gFirstEvent; e; e = e->next_)
        n += e->LiveSubscriptionCount();
    return n;
}

void ClearAllSubscriptions() {
    for (EventBase* e = gFirstEvent; e; e = e->next_)
        e->Clear();
}

uint64_t NextEventToken() {
    return ++gLastToken;
}

void LogSubscriberException(ObjectId owner, bool owned, const char* what,
                            std::string_view message) {
    Object* o = owned ? LookUp(owner) : nullptr;
    if (auto* c = dynamic_cast<Component*>(o)) {
        Lifecycle::LogException(*c, what, message);
        return;
    }
    std::string who = o ? o->DebugName() : owned ? std::string("a removed object") : "static code";
    Log::Error("Exception in " + std::string(what) + " of " + who + " : " + std::string(message));
}

}  // namespace engine::detail
