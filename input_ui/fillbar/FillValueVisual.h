// Visuals of one fill value. While enabled a visual follows its value's
// change event and applies the current amounts at once: a = the global
// amount when useGlobalFillAmount, else the local one; OnSetFillAmount(a);
// then the activation root (when set) is switched off for a <= 0 with
// deactivateWhenEmpty or a >= 1 with deactivateWhenFull, and on otherwise.
// The root should not hold the visual itself: a visual switched off stops
// following its value.
//
//   FillValueVisual_ImageFill          the image's fill amount = a
//   FillValueVisual_ScaleTransform     local scale x and y = a unless frozen
//   FillValueVisual_ColorSteps_Image   the colour of the first step (by
//                                      fillAmountEnd, ascending) with
//                                      a <= fillAmountEnd, on every image
//   FillValueVisual_UIShiny            a rise of the amount plays the shine
#pragma once

#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "input_ui/fillbar/FillBar.h"
#include "platform/ui_shine/UiShine.h"

namespace UniFillBar {

class FillValueVisualBase : public engine::Behaviour {
public:
    engine::Ref<FillValueBase> fillValue;
    engine::Ref<engine::SceneObject> activationRoot;
    bool useGlobalFillAmount = false;
    bool deactivateWhenEmpty = true;
    bool deactivateWhenFull = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("fillValue", fillValue);
        v("activationRoot", activationRoot);
        v("useGlobalFillAmount", useGlobalFillAmount);
        v("deactivateWhenEmpty", deactivateWhenEmpty);
        v("deactivateWhenFull", deactivateWhenFull);
    }

    virtual void OnSetFillAmount(float /*fillAmount*/) {}
    // Never raised by the base.
    virtual void OnFillAmountChange(float /*fillAmountChange*/) {}
    void SetActivate(bool active);
    void Apply(float local, float global);

    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Subscription subscription_;
};

class FillValueVisual_ImageFill : public FillValueVisualBase {
public:
    engine::Ref<engine::Image> image;

    template <class V>
    void Fields(V& v) {
        FillValueVisualBase::Fields(v);
        v("image", image);
    }

    void OnSetFillAmount(float fillAmount) override;
};

class FillValueVisual_ScaleTransform : public FillValueVisualBase {
public:
    engine::Ref<engine::Transform> fillTransform;
    bool freezeX = false;
    bool freezeY = false;

    template <class V>
    void Fields(V& v) {
        FillValueVisualBase::Fields(v);
        v("fillTransform", fillTransform);
        v("freezeX", freezeX);
        v("freezeY", freezeY);
    }

    void OnSetFillAmount(float fillAmount) override;
};

class FillValueVisual_ColorSteps_Image : public FillValueVisualBase {
public:
    struct ColorStep {
        float fillAmountEnd = 1.0f;
        engine::Color color;

        template <class V>
        void Fields(V& v) {
            v("fillAmountEnd", fillAmountEnd);
            v("color", color);
        }
    };

    std::vector<engine::Ref<engine::Image>> images;
    std::vector<ColorStep> colorSteps;

    template <class V>
    void Fields(V& v) {
        FillValueVisualBase::Fields(v);
        v("images", images);
        v("colorSteps", colorSteps);
    }

    void OnSetFillAmount(float fillAmount) override;
};

class FillValueVisual_UIShiny : public FillValueVisualBase {
public:
    engine::Ref<platform::UiShine> uiShiny;
    bool resetFromStartOnPlay = false;
    float lastFillAmount = 0;

    template <class V>
    void Fields(V& v) {
        FillValueVisualBase::Fields(v);
        v("uiShiny", uiShiny);
        v("resetFromStartOnPlay", resetFromStartOnPlay);
        v("lastFillAmount", lastFillAmount);
    }

    void OnSetFillAmount(float fillAmount) override;
};

}  // namespace UniFillBar
