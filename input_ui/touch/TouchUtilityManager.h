// The scene's touch utility manager. Its fields only serve the authoring
// tools (a DPI override for the authoring view); the run time reads neither.
// The first instance becomes the instance; a later one warns and removes its
// own scene object; destroying the instance clears it.
#pragma once

#include "engine/scene/Component.h"

namespace UniButton {

class TouchUtilityManager : public engine::Behaviour {
public:
    bool editor_override_dpi = true;
    float editor_dpi_override = 272.8395f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("editor_override_dpi", editor_override_dpi);
        v("editor_dpi_override", editor_dpi_override);
    }

    static TouchUtilityManager* Instance();

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace UniButton
