// Small layout and look utilities of the screen layer:
// - LookAtCamera: late every frame, faces the way the main camera looks
//   (its forward is the opposite of the camera's), after the ordinary
//   components have moved things.
// - RoundedSquareImage: sizes the controlled rectangles (images of a
//   rounded-corner sprite) so the corners keep a radius proportional to the
//   shorter side of its own rectangle, whenever that rectangle's size
//   changes (checked when enabled and late every frame).
// - ScaleToMatchInferiorRatio: shrinks its object on screens narrower than
//   the reference ratio (9:16), when created and, optionally, every frame.
// - TextSlave / CanvasRendererSlave: late every frame, copy the master's
//   text or colour. The engine has no separate canvas renderer: the colour
//   mirrored is the graphic's.
// Missing targets make each step do nothing.
#pragma once

#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace UniUI {

class LookAtCamera : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 100;

    void LateUpdate() override;
};

class RoundedSquareImage : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::RectTransform>> controlledTransforms;
    // A sprite registered with the UI renderer, by name.
    std::string sprite;
    // Authoring range 0.0001 to 1.
    float roundedScale = 1.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("controlledTransforms", controlledTransforms);
        v("sprite", sprite);
        v("roundedScale", roundedScale);
    }

    // Sizes the controlled rectangles for the current own size.
    void Apply();

    void OnEnable() override;
    void LateUpdate() override;

private:
    engine::RectTransform* OwnRect();

    engine::Ref<engine::RectTransform> rectTransform_;
    engine::Vector2 appliedSize_{-1.0f, -1.0f};
};

class ScaleToMatchInferiorRatio : public engine::Behaviour {
public:
    int referenceWidth = 9;
    int referenceHeight = 16;
    bool updateEachFrame = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("referenceWidth", referenceWidth);
        v("referenceHeight", referenceHeight);
        v("updateEachFrame", updateEachFrame);
    }

    // min(screen width / height x referenceHeight / referenceWidth, 1); 1
    // for a reference or screen with a side that is not positive.
    float Scale() const;
    void Apply();

    void Awake() override;
    void Update() override;
};

class TextSlave : public engine::Behaviour {
public:
    engine::Ref<engine::Text> master;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("master", master);
    }

    engine::Text* slave() const { return slave_.Get(); }

    void Awake() override;
    void LateUpdate() override;

private:
    engine::Ref<engine::Text> slave_;
};

class CanvasRendererSlave : public engine::Behaviour {
public:
    engine::Ref<engine::Graphic> master;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("master", master);
    }

    engine::Graphic* slave() const { return slave_.Get(); }

    void Awake() override;
    void LateUpdate() override;

private:
    engine::Ref<engine::Graphic> slave_;
};

}  // namespace UniUI
