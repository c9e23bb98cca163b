// The slot table behind Object identities and Ref look-ups.
#include "engine/scene/Object.h"

#include <cstdio>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct SlotTable {
    std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 stays empty
    std::vector<uint32_t> free;
};

// Never destroyed: objects held by other statics (loaded assets, per-run
// statics) are released during static destruction, in no order we control,
// and must still find the table.
SlotTable& Table() {
    static SlotTable* table = new SlotTable;
    return *table;
}

}  // namespace

namespace detail {

Object* LookUp(ObjectId id) {
    SlotTable& t = Table();
    if (id.index == 0 || id.index >= t.slots.size())
        return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

void NullRefDereferenced(const std::type_info& type) {
    std::string text =
        "Null reference dereferenced: Ref<" + TypeRegistry::DemangledName(type) + ">";
    if (const Object* running = LookUp(RunningScope::Current()))
        text += " in the code of " + running->DebugName();
    Log::Error(text);
    std::fflush(stderr);
    std::abort();
}

}  // namespace detail

Object::Object() {
    SlotTable& t = Table();
    uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[index].object = this;
    id_ = {index, t.slots[index].generation};
}

Object::~Object() {
    Unregister();
}

void Object::Unregister() {
    if (id_.IsNull())
        return;
    SlotTable& t = Table();
    Slot& s = t.slots[id_.index];
    s.object = nullptr;
    ++s.generation;
    if (s.generation == 0)
        s.generation = 1;
    t.free.push_back(id_.index);
    id_ = {};
}

}  // namespace engine
