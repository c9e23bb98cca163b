// The registry of per-run statics, in construction order.
#include "engine/scene/AppStatic.h"

#include <vector>

namespace engine::detail {
namespace {

// Trivially destructible, so statics destroyed at exit can still unlink.
constinit AppStaticBase* gFirst = nullptr;
constinit AppStaticBase* gLast = nullptr;

}  // namespace

AppStaticBase::AppStaticBase() {
    prev_ = gLast;
    if (gLast)
        gLast->next_ = this;
    else
        gFirst = this;
    gLast = this;
}

AppStaticBase::~AppStaticBase() {
    if (prev_)
        prev_->next_ = next_;
    else
        gFirst = next_;
    if (next_)
        next_->prev_ = prev_;
    else
        gLast = prev_;
}

void ResetAllAppStatics() {
    // Statics first touched while values are made are already fresh and
    // are not in the snapshot.
    std::vector<AppStaticBase*> all;
    for (AppStaticBase* s = gFirst; s; s = s->next_)
        all.push_back(s);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        (*it)->DestroyValue();
    for (AppStaticBase* s : all)
        s->MakeValue();
}

}  // namespace engine::detail
