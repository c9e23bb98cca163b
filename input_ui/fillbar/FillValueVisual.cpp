// The fill visuals: following a value and the four looks.
#include "input_ui/fillbar/FillValueVisual.h"

#include <algorithm>

#include "engine/scene/TypeRegistry.h"

// Turns the amounts of one fill value into something visible. The base class subscribes on enable
// and funnels both change events and the initial state through Apply, which picks the amount,
// hands it to the subclass's OnSetFillAmount and then decides whether the root is shown.
ENGINE_REGISTER_COMPONENT(UniFillBar::FillValueVisualBase, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniFillBar::FillValueVisual_ImageFill, UniFillBar::FillValueVisualBase);
ENGINE_REGISTER_COMPONENT(UniFillBar::FillValueVisual_ScaleTransform,
                          UniFillBar::FillValueVisualBase);
ENGINE_REGISTER_COMPONENT(UniFillBar::FillValueVisual_ColorSteps_Image,
                          UniFillBar::FillValueVisualBase);
ENGINE_REGISTER_COMPONENT(UniFillBar::FillValueVisual_UIShiny, UniFillBar::FillValueVisualBase);

namespace UniFillBar {

void FillValueVisualBase::SetActivate(bool active) {
    if (engine::SceneObject* root = activationRoot.Get())
        root->SetActive(active);
}

void FillValueVisualBase::Apply(float local, float global) {
    const float a = useGlobalFillAmount ? global : local;
    // The look is updated before the root is switched, so a root that reappears already shows the
    // new amount.
    OnSetFillAmount(a);
    if (!activationRoot.Get())
        return;
    const bool hide = (a <= 0 && deactivateWhenEmpty) || (a >= 1 && deactivateWhenFull);
    SetActivate(!hide);
}

void FillValueVisualBase::OnEnable() {
    FillValueBase* value = fillValue.Get();
    if (!value)
        return;
    subscription_.Set(value, value->onFillAmountChange, this,
                      [this](float local, float global) { Apply(local, global); });
    // Changes raised while the visual was disabled were missed, so the current amounts are read
    // once here.
    Apply(value->FillAmount(), value->GlobalFillAmount());
}

void FillValueVisualBase::OnDisable() {
    subscription_.Reset();
}

void FillValueVisual_ImageFill::OnSetFillAmount(float fillAmount) {
    if (engine::Image* i = image.Get())
        i->fillAmount = fillAmount;
}

void FillValueVisual_ScaleTransform::OnSetFillAmount(float fillAmount) {
    engine::Transform* t = fillTransform.Get();
    if (!t)
        return;
    // Starting from the present scale keeps z and the frozen axes as they are.
    engine::Vector3 scale = t->localScale();
    if (!freezeX)
        scale.x = fillAmount;
    if (!freezeY)
        scale.y = fillAmount;
    t->SetLocalScale(scale);
}

void FillValueVisual_ColorSteps_Image::OnSetFillAmount(float fillAmount) {
    // The list is public and may be filled in any order, so it is sorted on each call; steps with
    // equal ends keep their order. With ends 0.3, 0.7 and 1, an amount of 0.5 takes the second
    // step. An amount above the last end leaves the colours unchanged.
    std::stable_sort(
        colorSteps.begin(), colorSteps.end(),
        [](const ColorStep& a, const ColorStep& b) { return a.fillAmountEnd < b.fillAmountEnd; });
    for (const ColorStep& step : colorSteps) {
        if (fillAmount <= step.fillAmountEnd) {
            for (const engine::Ref<engine::Image>& image : images) {
                if (engine::Image* i = image.Get())
                    i->color = step.color;
            }
            return;
        }
    }
}

void FillValueVisual_UIShiny::OnSetFillAmount(float fillAmount) {
    if (fillAmount - lastFillAmount > 0) {
        if (platform::UiShine* shine = uiShiny.Get())
            shine->Play(resetFromStartOnPlay);
    }
    // Falls are recorded too, so the next rise is measured from the lowest point reached.
    lastFillAmount = fillAmount;
}

}  // namespace UniFillBar
