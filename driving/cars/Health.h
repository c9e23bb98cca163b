// Hit points, and the bar that shows them.
//
// Health: RemoveHealth scales the amount by damageTakenMultiplicator, floors
// the hit points at 0 (raising onNoMoreHealth, again on every later hit of
// a car at zero) and then raises onRemoveHealth; it does nothing while the
// component is not active and enabled or while invincible. GiveHealth (not
// blocked by invincibility) logs the change and adds up to the maximum.
// ForceNoMoreHealth empties the points without onRemoveHealth. With
// autoInitialize the points are set on the component's first frame; else
// someone calls InitializeHealth.
//
// HealthBarController (order -1) shows the health fraction on a fill bar of
// capacity 1: initialised when created if the health already is, else on
// onInitializeHealth; refreshed on every give and remove. A maximum of 0
// shows an empty bar.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "input_ui/fillbar/FillBarController.h"

namespace driving {

class Health : public engine::Behaviour {
public:
    engine::Event<> onInitializeHealth;
    engine::Event<> onRemoveHealth;
    engine::Event<> onGiveHealth;
    engine::Event<> onNoMoreHealth;

    bool invincible = false;
    bool autoInitialize = true;
    float startingHealth = 3;
    float startingMaxHealth = 3;
    float damageTakenMultiplicator = 1;
    float currentHealth = 0;
    float maxHealth = 0;
    bool initialized = false;
    float lastHealthLoss = 0;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("invincible", invincible);
        v("autoInitialize", autoInitialize);
        v("startingHealth", startingHealth);
        v("startingMaxHealth", startingMaxHealth);
        v("damageTakenMultiplicator", damageTakenMultiplicator);
        v("currentHealth", currentHealth);
        v("maxHealth", maxHealth);
        v("initialized", initialized);
        v("lastHealthLoss", lastHealthLoss);
    }

    bool Initialized() const { return initialized; }
    float CurrentHealth() const { return currentHealth; }
    float MaxHealth() const { return maxHealth; }
    float LostHealth() const { return maxHealth - currentHealth; }
    float LastHealthLoss() const { return lastHealthLoss; }
    bool NoMoreHealth() const { return currentHealth <= 0; }
    bool Invincible() const { return invincible; }

    void InitializeHealth(float health, float healthMax);
    void InitializeHealth(float health) { InitializeHealth(health, health); }
    void RemoveHealth(float healthToRemove);
    void GiveHealth(float healthToGive);
    void ForceNoMoreHealth(bool ignoreInvincibility);

    void Start() override;
};

class HealthBarController : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -1;

    engine::Ref<Health> health;
    engine::Ref<UniFillBar::FillBarController> fillBarController;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("health", health);
        v("fillBarController", fillBarController);
    }

    // current / max, 0 when the maximum is 0 or less.
    float CurrentHealthPercent() const;

    void Awake() override;
    void OnDestroy() override;

private:
    void InitializeBar();
    void UpdateBar();

    engine::Subscription initialize_;
    engine::Subscription give_;
    engine::Subscription remove_;
};

}  // namespace driving
