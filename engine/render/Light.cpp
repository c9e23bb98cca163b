// Lights and the per-run render settings.
#include "engine/render/Light.h"

#include <algorithm>

#include "engine/scene/AppStatic.h"
#include "engine/scene/TypeRegistry.h"

// Keeps the enabled lights in one list ordered by creation index and picks the light that the
// scene is lit by. OnEnable inserts, OnDisable and the destructor erase, and ActiveLight takes the
// front of the list when the sun is unset or not active.
ENGINE_REGISTER_COMPONENT(engine::Light, engine::Behaviour);

namespace engine {
namespace {

std::vector<Light*>& Registry() {
    static std::vector<Light*> lights;
    return lights;
}

struct Settings {
    Color ambient = RenderSettings::kDefaultAmbient;
    Ref<Light> sun;
};

Settings& S() {
    static AppStatic<Settings> settings;
    return *settings;
}

}  // namespace

const std::vector<Light*>& Light::allLights() {
    return Registry();
}

void Light::OnEnable() {
    auto& lights = Registry();
    if (std::find(lights.begin(), lights.end(), this) != lights.end())
        return;
    // A light that is switched off and on again returns to its old place, not to the end.
    auto at = std::upper_bound(lights.begin(), lights.end(), this, [](Light* a, Light* b) {
        return a->creationIndex() < b->creationIndex();
    });
    lights.insert(at, this);
}

void Light::OnDisable() {
    std::erase(Registry(), this);
}

// The list holds raw pointers, so none may outlive its light; erasing an absent one does nothing.
Light::~Light() {
    std::erase(Registry(), this);
}

Color RenderSettings::ambientLight() {
    return S().ambient;
}

void RenderSettings::SetAmbientLight(Color color) {
    S().ambient = color;
}

Light* RenderSettings::sun() {
    return S().sun.Get();
}

void RenderSettings::SetSun(Light* light) {
    S().sun = Ref<Light>(light);
}

Light* RenderSettings::ActiveLight() {
    Light* chosen = S().sun.Get();
    if (chosen && chosen->isActiveAndEnabled())
        return chosen;
    const auto& lights = Registry();
    return lights.empty() ? nullptr : lights.front();
}

}  // namespace engine
