// The consent pop-ups' small UI parts: buttons that open a privacy-policy
// link, and the on/off look of a toggle.
//
// PrivacyButtonBase takes the UI button on its own object when created and
// calls OnClick on each click until it is destroyed. The link buttons open
// their address through the platform's URL opener (which opens web and mail
// addresses only) and, on their first frame, show it in their text when one
// is set.
//
// ZestoToggleVisual follows the toggle on its own object: on shows onHandle
// and colours the background onColor, off shows offHandle and offColor;
// enabling it applies the current value.
//
// PrivacyLinkStack lists the links a pop-up adds under its holder.
#pragma once

#include <string>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace publisher_sdk {

class PrivacyButtonBase : public engine::Behaviour {
public:
    engine::Ref<engine::Button> button;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
    }

    virtual void OnClick() = 0;

    void Awake() override;
    void OnDestroy() override;

private:
    engine::EventToken clickToken_;
};

class Button_PartnerPrivacyPolicyLink : public PrivacyButtonBase {
public:
    std::string url;
    engine::Ref<engine::Text> textComponent;

    template <class V>
    void Fields(V& v) {
        PrivacyButtonBase::Fields(v);
        v("url", url);
        v("textComponent", textComponent);
    }

    void OnClick() override;
    void Start() override;
};

// Opens the configuration's privacy-policy link.
class Button_PrivacyPolicyLink : public PrivacyButtonBase {
public:
    engine::Ref<engine::Text> textComponent;

    template <class V>
    void Fields(V& v) {
        PrivacyButtonBase::Fields(v);
        v("textComponent", textComponent);
    }

    static const std::string& Url();
    void OnClick() override;
    void Start() override;
};

class ZestoToggleVisual : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> offHandle;
    engine::Ref<engine::SceneObject> onHandle;
    engine::Ref<engine::Image> background;
    engine::Color offColor{0.6f, 0.6f, 0.6f, 1.0f};
    engine::Color onColor{0.3f, 0.75f, 0.35f, 1.0f};
    engine::Ref<engine::Toggle> toggle;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("offHandle", offHandle);
        v("onHandle", onHandle);
        v("background", background);
        v("offColor", offColor);
        v("onColor", onColor);
    }

    void Apply(bool on);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::EventToken valueToken_;
};

// Stacks the link holder's children from its top edge down, each at its own
// height plus `spacing`, so partner links added at run time form a list.
class PrivacyLinkStack : public engine::Behaviour {
public:
    float spacing = 6.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("spacing", spacing);
    }

    void Arrange();

    void OnEnable() override { Arrange(); }
    void Start() override { Arrange(); }
};

}  // namespace publisher_sdk
