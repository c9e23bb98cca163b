// Content size fitters that size another rectangle (the controlled one) from
// what is on their own object:
// - ContentSizeFitter_ExternalReference: to the preferred size of the own
//   rectangle's layout elements, in both layout steps and late every frame.
// - ContentSizeFitter_Text: along the constrained axes, to the size the own
//   text takes after best-fit shrinking (its preferred size scaled by the
//   best-fit size over the font size), in the layout steps only.
// Enabling or disabling either marks the controlled rectangle for a layout
// rebuild. Sizes are set keeping the controlled rectangle's anchors. The
// engine keeps no record of which properties a layout controller drives, so
// nothing is registered as driven.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace UniUI {

class ContentSizeFitter_ExternalReference : public engine::Behaviour,
                                            public engine::ILayoutController {
public:
    engine::Ref<engine::RectTransform> controlledRectTransform;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("controlledRectTransform", controlledRectTransform);
    }

    void SetLayoutHorizontal() override { Fit(engine::RectTransform::Axis::Horizontal); }
    void SetLayoutVertical() override { Fit(engine::RectTransform::Axis::Vertical); }
    void Fit(engine::RectTransform::Axis axis);

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    engine::RectTransform* OwnRect();

    engine::Ref<engine::RectTransform> rectTransform_;
};

class ContentSizeFitter_Text : public engine::Behaviour, public engine::ILayoutController {
public:
    engine::Ref<engine::RectTransform> controlledRectTransform;
    bool constrainsWidth = false;
    bool constrainsHeight = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("controlledRectTransform", controlledRectTransform);
        v("constrainsWidth", constrainsWidth);
        v("constrainsHeight", constrainsHeight);
    }

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    void Fit(engine::RectTransform::Axis axis);

    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Text* OwnText();

    engine::Ref<engine::Text> text_;
};

}  // namespace UniUI
