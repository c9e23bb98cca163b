// Privacy link buttons and the toggle look.
#include "publisher_sdk/privacy/PrivacyButtonBase.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "platform/network/UrlOpener.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"

// Connects privacy buttons and toggles to their UI components and lays out the list of links. The
// button base looks up its Button in Awake and routes clicks to the subclass's OnClick, while link
// texts are filled later, in Start. The toggle look is driven both by value changes and by
// enabling, and both routes end in Apply.
ENGINE_REGISTER_COMPONENT(publisher_sdk::PrivacyButtonBase, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(publisher_sdk::Button_PartnerPrivacyPolicyLink,
                          publisher_sdk::PrivacyButtonBase);
ENGINE_REGISTER_COMPONENT(publisher_sdk::Button_PrivacyPolicyLink,
                          publisher_sdk::PrivacyButtonBase);
ENGINE_REGISTER_COMPONENT(publisher_sdk::ZestoToggleVisual, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(publisher_sdk::PrivacyLinkStack, engine::Behaviour);

namespace publisher_sdk {

// A subclass that overrides Awake must call this one, or its OnClick is never subscribed.
void PrivacyButtonBase::Awake() {
    button = sceneObject().GetComponent<engine::Button>();
    if (engine::Button* b = button.Get())
        clickToken_ = b->onClick.Subscribe(this, [this] { OnClick(); });
}

void PrivacyButtonBase::OnDestroy() {
    // The button is checked again because it may already be gone when this component is destroyed.
    if (engine::Button* b = button.Get())
        b->onClick.Unsubscribe(clickToken_);
}

void Button_PartnerPrivacyPolicyLink::OnClick() {
    platform::UrlOpener::OpenURL(url);
}

// The text is filled in Start rather than Awake because AddPartnerLinks assigns url only after the
// copy has been instantiated.
void Button_PartnerPrivacyPolicyLink::Start() {
    if (engine::Text* text = textComponent.Get())
        text->text = url;
}

const std::string& Button_PrivacyPolicyLink::Url() {
    return ZestoSDKSettings::Instance().BaseConfig.PrivacyPolicyLink;
}

void Button_PrivacyPolicyLink::OnClick() {
    platform::UrlOpener::OpenURL(Url());
}

void Button_PrivacyPolicyLink::Start() {
    if (engine::Text* text = textComponent.Get())
        text->text = Url();
}

void ZestoToggleVisual::Awake() {
    toggle = sceneObject().GetComponent<engine::Toggle>();
    if (engine::Toggle* t = toggle.Get())
        valueToken_ = t->onValueChanged.Subscribe(this, [this](bool on) { Apply(on); });
}

// The event reports changes only, so the handles and colour must be set from the current value
// here.
void ZestoToggleVisual::OnEnable() {
    if (engine::Toggle* t = toggle.Get())
        Apply(t->isOn());
}

void ZestoToggleVisual::OnDestroy() {
    if (engine::Toggle* t = toggle.Get())
        t->onValueChanged.Unsubscribe(valueToken_);
}

void ZestoToggleVisual::Apply(bool on) {
    if (engine::SceneObject* o = onHandle.Get())
        o->SetActive(on);
    if (engine::SceneObject* o = offHandle.Get())
        o->SetActive(!on);
    if (engine::Image* image = background.Get())
        image->color = on ? onColor : offColor;
}

// Recomputes every position from zero, so it can run again after links are added. With heights 40
// and 30 and spacing 6, the children sit at 0 and -46, and a third would start at -82.
void PrivacyLinkStack::Arrange() {
    float top = 0.0f;
    engine::Transform& holder = transform();
    for (std::size_t i = 0; i < holder.childCount(); ++i) {
        auto* rect = holder.GetChild(i).sceneObject().GetComponent<engine::RectTransform>();
        // Inactive children, and those without a RectTransform, take no space and leave no gap.
        if (!rect || !rect->sceneObject().activeSelf())
            continue;
        const float height = rect->sizeDelta.y;
        // Anchors at the parent's top edge stretch the child to full width, and the top pivot
        // makes anchoredPosition.y the offset of its upper edge.
        rect->anchorMin = {0.0f, 1.0f};
        rect->anchorMax = {1.0f, 1.0f};
        rect->pivot = {0.5f, 1.0f};
        rect->anchoredPosition = {0.0f, -top};
        top += height + spacing;
    }
}

}  // namespace publisher_sdk
