// Fill values, segments and the bar's rebuild.
#include "input_ui/fillbar/FillBar.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/math/Mathf.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

// Carries a bar's whole main and trail values down to its segments. FillBar works out each
// segment's share, FillContainer hands the local and global pair to its value components, and
// those raise the change event. UpdateList creates, names and removes segments as well as filling
// them, while UpdateFill only refreshes the ones that exist. The whole values are read back from
// the value components when present, so they must be written before either of the two runs.
ENGINE_REGISTER_COMPONENT(UniFillBar::FillValueBase, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniFillBar::FillValue, UniFillBar::FillValueBase);
ENGINE_REGISTER_COMPONENT(UniFillBar::FillValue_Remapped, UniFillBar::FillValue);
ENGINE_REGISTER_COMPONENT(UniFillBar::FillContainer, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniFillBar::FillBar, engine::Behaviour);

namespace UniFillBar {

// --- FillValueBase / FillValue ---

void FillValueBase::SetFillAmount(float newFillAmount) {
    SetFillAmount(newFillAmount, newFillAmount);
}

void FillValueBase::SetFillAmount(float newFillAmount, float globalFillAmount) {
    // Local goes first: on a FillValue with no global amount yet it also fills in the global one,
    // which the next line then replaces.
    SetLocalFillAmount(newFillAmount);
    SetGlobalFillAmount(globalFillAmount);
    // The amounts are read back through the getters, so a FillValue_Remapped reports the curve's
    // results and not the numbers passed in.
    onFillAmountChange.Raise(FillAmount(), GlobalFillAmount());
}

void FillValue::SetLocalFillAmount(float value) {
    fillAmount = value;
    // SetGlobalFillAmount sets the flag, so this copy happens once: local writes of 0.4 and then
    // 0.7 leave the global amount at 0.4.
    if (!globalFillAmountSet)
        SetGlobalFillAmount(value);
}

float FillValue::GlobalFillAmount() const {
    return globalFillAmountSet ? globalFillAmount : fillAmount;
}

void FillValue::SetGlobalFillAmount(float value) {
    globalFillAmount = value;
    globalFillAmountSet = true;
}

// --- FillContainer ---

void FillContainer::SetFill(float localFill, float globalFill, float localFillTrail,
                            float globalFillTrail) {
    if (FillValueBase* f = fill.Get())
        f->SetFillAmount(localFill, globalFill);
    if (FillValueBase* t = fill_trail.Get())
        t->SetFillAmount(localFillTrail, globalFillTrail);
}

// --- FillBar ---

void FillBar::RuntimeInitialize(int newItemCount, float initialFill) {
    itemCount = newItemCount;
    // Kept as well as sent to the components, since WholeFill and WholeFillTrail fall back on
    // these when a component is missing.
    fill_ = fillTrail_ = initialFill;
    if (FillValueBase* f = fill.Get())
        f->SetFillAmount(initialFill);
    if (FillValueBase* t = fillTrail.Get())
        t->SetFillAmount(initialFill);
    UpdateList();
}

void FillBar::RuntimeUpdate(float newFill, float fill_hit) {
    fill_ = newFill;
    fillTrail_ = fill_hit;
    if (FillValueBase* f = fill.Get())
        f->SetFillAmount(newFill);
    if (FillValueBase* t = fillTrail.Get())
        t->SetFillAmount(fill_hit);
    UpdateFill();
}

void FillBar::SetItemCount(int count) {
    if (count == itemCount)
        return;
    // A negative count is stored as given; UpdateList treats it as zero segments.
    itemCount = count;
    UpdateList();
}

float FillBar::ComputeLocalFill(int itemIndex, float globalFill) const {
    // Also keeps the divisions below from dividing by zero.
    if (itemCount <= 0)
        return 1.0f;
    const float n = static_cast<float>(itemCount);
    const float i = static_cast<float>(itemIndex);
    // With 4 segments and a whole value of 0.6, segments 0 and 1 show 1, segment 2 covers 0.5 to
    // 0.75 and shows 0.4, and segment 3 shows 0.
    return engine::Mathf::Clamp01(engine::Mathf::InverseLerp(i / n, (i + 1) / n, globalFill));
}

float FillBar::WholeFill() const {
    // Through a remapped component this is the curve's result, so the segments share out the
    // remapped value.
    const FillValueBase* f = fill.Get();
    return f ? f->FillAmount() : fill_;
}

float FillBar::WholeFillTrail() const {
    const FillValueBase* t = fillTrail.Get();
    return t ? t->FillAmount() : fillTrail_;
}

std::string FillBar::ItemBaseName() const {
    const engine::Template* t = itemPrefab.Get();
    return t ? t->rootName() : std::string();
}

void FillBar::ApplyItemParameters(FillContainer& item, int index) const {
    const std::string base = ItemBaseName();
    // Without a template name the segment keeps the name it has.
    if (!base.empty())
        item.sceneObject().SetName(base + " (" + std::to_string(index + 1) + ")");
    const float whole = WholeFill();
    const float trail = WholeFillTrail();
    item.SetFill(ComputeLocalFill(index, whole), whole, ComputeLocalFill(index, trail), trail);
}

FillContainer* FillBar::CreateItem() {
    const engine::Template* t = itemPrefab.Get();
    if (!t) {
        // One flag serves both warnings and is not cleared here, so a bar with many failing
        // segments logs a single message.
        if (!reportedMissingPrefab_)
            engine::Log::Warning("FillBar : no item prefab | object = " + sceneObject().name());
        reportedMissingPrefab_ = true;
        return nullptr;
    }
    engine::Transform* pivot = itemPivot.Get() ? itemPivot.Get() : &transform();
    engine::SceneObject* copy = engine::InstantiateTemplate(*t, pivot);
    if (!copy)
        return nullptr;
    FillContainer* item = copy->GetComponent<FillContainer>();
    if (!item) {
        if (!reportedMissingPrefab_) {
            engine::Log::Warning("FillBar : the item prefab has no FillContainer | prefab = " +
                                 t->path());
        }
        reportedMissingPrefab_ = true;
        // A copy without a FillContainer cannot be held in items, so leaving it would add a stray
        // object on each rebuild.
        engine::DestroyImmediate(copy);
    }
    return item;
}

void FillBar::UpdateList() {
    const int n = std::max(itemCount, 0);
    for (int i = 0; i < n; ++i) {
        if (static_cast<int>(items.size()) <= i)
            items.emplace_back();
        engine::Ref<FillContainer>& entry = items[static_cast<std::size_t>(i)];
        // When creation fails the entry stays empty but keeps its place, and the next rebuild
        // tries again.
        if (!entry.Get())
            entry = CreateItem();
        if (FillContainer* item = entry.Get())
            ApplyItemParameters(*item, i);
    }
    // Surplus goes from the back, so the remaining segments keep their index: going from 5 to 3
    // removes index 4, then 3. The object is destroyed before its entry is dropped, while it can
    // still be reached.
    while (static_cast<int>(items.size()) > n) {
        if (FillContainer* item = items.back().Get())
            engine::DestroyImmediate(&item->sceneObject());
        items.pop_back();
    }
    // Raised last, so listeners find the list at its final length with names and fills applied.
    onUpdateFillContainer.Raise();
}

void FillBar::UpdateFill() {
    int index = 0;
    for (const engine::Ref<FillContainer>& entry : items) {
        if (FillContainer* item = entry.Get())
            ApplyItemParameters(*item, index++);
    }
}

void FillBar::ClearList() {
    for (const engine::Ref<FillContainer>& entry : items) {
        if (FillContainer* item = entry.Get())
            engine::DestroyImmediate(&item->sceneObject());
    }
    // itemCount is untouched, so the next UpdateList builds the segments again.
    items.clear();
}

}  // namespace UniFillBar
