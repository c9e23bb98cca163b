// Components that switch content by the level: LevelActivator shows the
// content of the level to play (group k of its activator holds level k + 1),
// LevelingActivator picks group 0 in leveling mode and 1 otherwise, and
// SetLevelingOnEnable switches the manager's leveling mode. Each does nothing
// while the level manager or its activator is missing.
#pragma once

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"

namespace GameFramework::SimpleGame {

// Applies the level when created, instantly. While enabled it follows level
// changes too, unless onlySetOnStart is set. Runs after the ordinary
// components, so the level content is chosen once the scene has woken.
class LevelActivator : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 1;

    engine::Ref<UniActivation::Activator> activator;
    bool onlySetOnStart = true;
    // Authoring only.
    bool editor_autoFill = true;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
        v("onlySetOnStart", onlySetOnStart);
        v("editor_autoFill", editor_autoFill);
    }

    void Apply();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::EventToken levelChange_;
};

class LevelingActivator : public engine::Behaviour {
public:
    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
    }

    static int Index();

    void Awake() override;
    void OnDestroy() override;

private:
    engine::EventToken levelingChange_;
};

// Sets the manager's leveling mode when created and on every later enable,
// without raising any event. Runs before the ordinary components so they
// read the mode it sets.
class SetLevelingOnEnable : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -31998;

    bool leveling = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("leveling", leveling);
    }

    bool awaken() const { return awaken_; }

    void Awake() override;
    void OnEnable() override;

private:
    void Apply() const;

    bool awaken_ = false;
};

}  // namespace GameFramework::SimpleGame
