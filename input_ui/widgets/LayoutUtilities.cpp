// Layout and look utilities.
#include "input_ui/widgets/LayoutUtilities.h"

#include <algorithm>

#include "engine/input/Screen.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/UiRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

// Adjusts rotation, scale, size, text or colour of UI objects from a source that may change: the
// main camera, the object's own rectangle, the screen or a master component. Most of the work is
// done in LateUpdate, so that changes made during Update are seen in the same frame.
// RoundedSquareImage skips frames in which its size is unchanged, while the camera and slave
// components write each time.
ENGINE_REGISTER_COMPONENT(UniUI::LookAtCamera, engine::Behaviour,
                          UniUI::LookAtCamera::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(UniUI::RoundedSquareImage, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniUI::ScaleToMatchInferiorRatio, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniUI::TextSlave, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniUI::CanvasRendererSlave, engine::Behaviour);

namespace UniUI {

void LookAtCamera::LateUpdate() {
    // Uses the reverse of the camera's view direction, not the direction towards its position, so
    // objects at different places all turn parallel to each other.
    if (engine::Camera* camera = engine::Camera::main())
        transform().SetRotation(engine::Quaternion::LookRotation(-camera->transform().forward()));
}

// --- RoundedSquareImage ------------------------------------------------------

engine::RectTransform* RoundedSquareImage::OwnRect() {
    if (!rectTransform_)
        rectTransform_ = GetComponent<engine::RectTransform>();
    return rectTransform_.Get();
}

void RoundedSquareImage::OnEnable() {
    Apply();
}

void RoundedSquareImage::LateUpdate() {
    engine::RectTransform* own = OwnRect();
    // Compares the size alone; a new sprite or roundedScale does not pass this test.
    if (own && own->rect().size() != appliedSize_)
        Apply();
}

void RoundedSquareImage::Apply() {
    engine::RectTransform* own = OwnRect();
    if (!own)
        return;
    engine::Vector2 size = own->rect().size();
    // Recorded before the early exits, so a zero size or a missing picture is not tried again
    // every frame.
    appliedSize_ = size;
    float w = size.x, h = size.y;
    if (w == 0.0f || h == 0.0f)
        return;
    std::shared_ptr<engine::Texture2D> picture =
        sprite.empty() ? nullptr : engine::UiSprites::Find(sprite);
    if (!picture)
        return;
    float sw = static_cast<float>(picture->width());
    float sh = static_cast<float>(picture->height());
    float r = roundedScale;
    // The shorter side gets r and the longer one less, which makes both scales equal for a square
    // picture. For 200 by 100, a 50 by 50 picture and r = 1, the factors are 0.5 and 1 and both
    // scales are 2.
    engine::Vector2 factors =
        w >= h ? engine::Vector2{r * h / w, r} : engine::Vector2{r, r * w / h};
    for (const auto& controlled : controlledTransforms) {
        engine::RectTransform* target = controlled.Get();
        if (!target)
            continue;
        engine::Transform& t = target->transform();
        engine::Vector3 scale{w / sw * factors.x, h / sh * factors.y, t.localScale().z};
        t.SetLocalScale(scale);
        // Dividing by the scale restores the visible size: in that example the target becomes 100
        // by 50 and, scaled by 2, covers 200 by 100.
        target->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, w / scale.x);
        target->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, h / scale.y);
    }
}

// --- ScaleToMatchInferiorRatio -----------------------------------------------

float ScaleToMatchInferiorRatio::Scale() const {
    float width = static_cast<float>(engine::Screen::width());
    float height = static_cast<float>(engine::Screen::height());
    if (width <= 0 || height <= 0 || referenceWidth <= 0 || referenceHeight <= 0)
        return 1.0f;
    // The screen's ratio over the reference ratio, at most 1. With a 1920 by 1080 reference, a
    // 1440 by 1080 screen gives 0.75, while 2400 by 1080 gives 1.25 and is held at 1.
    return std::min(
        width / height * static_cast<float>(referenceHeight) / static_cast<float>(referenceWidth),
        1.0f);
}

void ScaleToMatchInferiorRatio::Apply() {
    float s = Scale();
    transform().SetLocalScale({s, s, 1.0f});
}

void ScaleToMatchInferiorRatio::Awake() {
    Apply();
}

void ScaleToMatchInferiorRatio::Update() {
    // Without updateEachFrame, the scale set in Awake is not adapted here to a later change of
    // screen size.
    if (updateEachFrame)
        Apply();
}

// --- Slaves ----------------------------------------------------------------------

void TextSlave::Awake() {
    slave_ = GetComponent<engine::Text>();
}

void TextSlave::LateUpdate() {
    engine::Text* from = master.Get();
    engine::Text* to = slave_.Get();
    if (from && to)
        to->text = from->text;
}

void CanvasRendererSlave::Awake() {
    slave_ = GetComponent<engine::Graphic>();
}

void CanvasRendererSlave::LateUpdate() {
    engine::Graphic* from = master.Get();
    engine::Graphic* to = slave_.Get();
    // Copies the whole colour, alpha included, so the slave fades along with its master.
    if (from && to)
        to->color = from->color;
}

}  // namespace UniUI
