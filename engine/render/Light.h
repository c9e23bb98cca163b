// Lighting: one directional light and an ambient colour.
//
// A Light shines along the forward axis of its transform. Lights register
// while enabled; the scene is lit by RenderSettings::sun() when that is set
// and enabled on an active object, else by the first enabled light in
// creation order, else by the ambient colour alone. RenderSettings is per
// application run (a new run restores the defaults).
#pragma once

#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {

class Light : public Behaviour {
public:
    Color color = Color::white();
    float intensity = 1.0f;

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("color", color);
        v("intensity", intensity);
    }

    // The enabled lights, in creation order.
    static const std::vector<Light*>& allLights();

    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;
};

class RenderSettings {
public:
    static constexpr Color kDefaultAmbient{0.212f, 0.227f, 0.259f, 1.0f};

    static Color ambientLight();
    static void SetAmbientLight(Color color);
    static Light* sun();
    static void SetSun(Light* light);
    // The light the scene is lit by now (see above), or null.
    static Light* ActiveLight();
};

}  // namespace engine
