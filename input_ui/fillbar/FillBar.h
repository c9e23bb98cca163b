// Segmented fill bars: a value between 0 and 1 (and a second "trail" value)
// shown over a row of equal segments made from a template.
//
// - FillValueBase holds one value as a local and a global amount and tells
//   its listeners when SetFillAmount changes them (FillValue stores them;
//   FillValue_Remapped reads them through a curve).
// - FillContainer is one segment: its share of the main value and of the
//   trail.
// - FillBar makes `itemCount` segments from `itemPrefab` under `itemPivot`
//   (its own transform when empty). With n segments and a whole value v,
//   segment i shows InverseLerp(i / n, (i + 1) / n, v), clamped to [0, 1]
//   (every segment shows 1 when n <= 0). A rebuild recreates entries that
//   are missing or were destroyed, renames every segment "<template root>
//   (i + 1)", destroys surplus segments at once and raises
//   onUpdateFillContainer, which the layouts follow.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/math/Curve.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace UniFillBar {

class FillValueBase : public engine::Behaviour {
public:
    // (local, global), raised by SetFillAmount.
    engine::Event<float, float> onFillAmountChange;

    virtual float FillAmount() const = 0;
    virtual void SetLocalFillAmount(float value) = 0;
    virtual float GlobalFillAmount() const = 0;
    virtual void SetGlobalFillAmount(float value) = 0;

    // Both amounts to the same value, then the change event.
    void SetFillAmount(float newFillAmount);
    void SetFillAmount(float newFillAmount, float globalFillAmount);

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
    }
};

class FillValue : public FillValueBase {
public:
    float fillAmount = 1.0f;
    bool globalFillAmountSet = false;
    float globalFillAmount = 1.0f;

    template <class V>
    void Fields(V& v) {
        FillValueBase::Fields(v);
        v("fillAmount", fillAmount);
        v("globalFillAmountSet", globalFillAmountSet);
        v("globalFillAmount", globalFillAmount);
    }

    float FillAmount() const override { return fillAmount; }
    // Also sets the global amount while that has never been set.
    void SetLocalFillAmount(float value) override;
    // The local amount until a global one has been set.
    float GlobalFillAmount() const override;
    void SetGlobalFillAmount(float value) override;
};

// Stores like FillValue; both getters answer through the curve.
class FillValue_Remapped : public FillValue {
public:
    engine::AnimationCurve fillAmountRemapping = engine::AnimationCurve::Linear(0, 0, 1, 1);

    template <class V>
    void Fields(V& v) {
        FillValue::Fields(v);
        v("fillAmountRemapping", fillAmountRemapping);
    }

    float RemapFillAmount(float x) const { return fillAmountRemapping.Evaluate(x); }
    float FillAmount() const override { return RemapFillAmount(FillValue::FillAmount()); }
    float GlobalFillAmount() const override {
        return RemapFillAmount(FillValue::GlobalFillAmount());
    }
};

class FillContainer : public engine::Behaviour {
public:
    engine::Ref<FillValueBase> fill;
    engine::Ref<FillValueBase> fill_trail;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("fill", fill);
        v("fill_trail", fill_trail);
    }

    void SetFill(float localFill, float globalFill, float localFillTrail, float globalFillTrail);
};

class FillBar : public engine::Behaviour {
public:
    engine::Event<> onUpdateFillContainer;

    int itemCount = 1;
    engine::Ref<FillValueBase> fill;
    engine::Ref<FillValueBase> fillTrail;
    engine::Ref<engine::Transform> itemPivot;
    engine::Ref<engine::Template> itemPrefab;
    std::vector<engine::Ref<FillContainer>> items;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("itemCount", itemCount);
        v("fill", fill);
        v("fillTrail", fillTrail);
        v("itemPivot", itemPivot);
        v("itemPrefab", itemPrefab);
        v("items", items);
    }

    // Count and value in one go, then a rebuild.
    void RuntimeInitialize(int newItemCount, float initialFill);
    // New main and trail values, then every segment refreshed.
    void RuntimeUpdate(float newFill, float fill_hit);

    int ItemCount() const { return itemCount; }
    // Rebuilds when the count changes.
    void SetItemCount(int count);
    const std::vector<engine::Ref<FillContainer>>& Items() const { return items; }

    // The share of `globalFill` segment `itemIndex` shows.
    float ComputeLocalFill(int itemIndex, float globalFill) const;
    // The whole values the segments show (the value components', else the
    // last ones given).
    float WholeFill() const;
    float WholeFillTrail() const;

    void UpdateList();
    void UpdateFill();
    void ClearList();

private:
    FillContainer* CreateItem();
    void ApplyItemParameters(FillContainer& item, int index) const;
    std::string ItemBaseName() const;

    float fill_ = 1.0f;
    float fillTrail_ = 1.0f;
    bool reportedMissingPrefab_ = false;
};

}  // namespace UniFillBar
