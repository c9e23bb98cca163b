// Content size fitters.
#include "input_ui/widgets/ContentSizeFitters.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/TextLayout.h"

// Measures the content on the fitter's own object and writes the result as the size of another
// rectangle. Layout passes call Fit through SetLayoutHorizontal and SetLayoutVertical, and the
// external-reference fitter also calls it from LateUpdate. Both fitters find their own component
// on first need and ask for a rebuild of the controlled rectangle when their state changes.
ENGINE_REGISTER_COMPONENT(UniUI::ContentSizeFitter_ExternalReference, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniUI::ContentSizeFitter_Text, engine::Behaviour);

namespace UniUI {
namespace {

using Axis = engine::RectTransform::Axis;

// Used on enabling, where the fitter must be active for the request to make sense. The OnDisable
// methods mark the rectangle directly, since a fitter being disabled need not pass this check.
void MarkForRebuild(const engine::Behaviour& fitter,
                    const engine::Ref<engine::RectTransform>& controlled) {
    if (engine::RectTransform* r = controlled.Get(); r && fitter.isActiveAndEnabled())
        engine::LayoutRebuilder::MarkLayoutForRebuild(*r);
}

}  // namespace

// --- ContentSizeFitter_ExternalReference -------------------------------------

engine::RectTransform* ContentSizeFitter_ExternalReference::OwnRect() {
    // Repeats the lookup as long as the reference is empty, so it also works before any other
    // method has run and after the component was replaced.
    if (!rectTransform_)
        rectTransform_ = GetComponent<engine::RectTransform>();
    return rectTransform_.Get();
}

void ContentSizeFitter_ExternalReference::Fit(Axis axis) {
    engine::RectTransform* controlled = controlledRectTransform.Get();
    engine::RectTransform* own = OwnRect();
    if (!controlled || !own)
        return;
    controlled->SetSizeWithCurrentAnchors(axis,
                                          engine::LayoutUtility::GetPreferredSize(*own, axis));
}

void ContentSizeFitter_ExternalReference::OnEnable() {
    MarkForRebuild(*this, controlledRectTransform);
}

void ContentSizeFitter_ExternalReference::OnDisable() {
    if (engine::RectTransform* r = controlledRectTransform.Get())
        engine::LayoutRebuilder::MarkLayoutForRebuild(*r);
}

void ContentSizeFitter_ExternalReference::LateUpdate() {
    // Width goes first because a preferred height can depend on the width, as with wrapped text.
    Fit(Axis::Horizontal);
    Fit(Axis::Vertical);
}

// --- ContentSizeFitter_Text ----------------------------------------------------

engine::Text* ContentSizeFitter_Text::OwnText() {
    if (!text_)
        text_ = GetComponent<engine::Text>();
    return text_.Get();
}

void ContentSizeFitter_Text::SetLayoutHorizontal() {
    if (constrainsWidth)
        Fit(Axis::Horizontal);
}

void ContentSizeFitter_Text::SetLayoutVertical() {
    if (constrainsHeight)
        Fit(Axis::Vertical);
}

// Texts are laid out in canvas units, so the generation's scale factor is 1
// and the best-fit size compares directly with the font size.
void ContentSizeFitter_Text::Fit(Axis axis) {
    engine::RectTransform* controlled = controlledRectTransform.Get();
    engine::Text* text = OwnText();
    if (!controlled || !text)
        return;
    engine::RectTransform* own = text->rectTransform();
    // A text without a rectangle is measured with zero extents.
    engine::TextSettings settings =
        text->GetGenerationSettings(own ? own->rect().size() : engine::Vector2::zero());
    float k = static_cast<float>(text->fontSize);
    // Guards the division below; a font size of 0 leaves the controlled rectangle as it was.
    if (k <= 0)
        return;
    float preferred = axis == Axis::Horizontal ? engine::PreferredTextWidth(text->text, settings)
                                               : engine::PreferredTextHeight(text->text, settings);
    float usedSize = static_cast<float>(text->fontSizeUsedForBestFit());
    // With font size 40, a best-fit size of 20 and a preferred width of 300, the width becomes 20
    // / 40 * 300 = 150.
    controlled->SetSizeWithCurrentAnchors(axis, usedSize / k * preferred);
}

void ContentSizeFitter_Text::OnEnable() {
    MarkForRebuild(*this, controlledRectTransform);
}

void ContentSizeFitter_Text::OnDisable() {
    if (engine::RectTransform* r = controlledRectTransform.Get())
        engine::LayoutRebuilder::MarkLayoutForRebuild(*r);
}

}  // namespace UniUI
