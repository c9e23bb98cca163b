// Hit points and the health bar.
#include "driving/cars/Health.h"

#include <algorithm>
#include <string>

#include "engine/base/Log.h"
#include "engine/math/NumberFormat.h"
#include "engine/scene/TypeRegistry.h"

// Tracks hit points and mirrors them on a fill bar through events. The events carry no values:
// Health changes its fields first and raises afterwards, and the bar's handlers read the fraction
// back from it.
ENGINE_REGISTER_COMPONENT(driving::Health, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::HealthBarController, engine::Behaviour,
                          driving::HealthBarController::kExecutionOrder);

namespace driving {

// --- Health ---

void Health::InitializeHealth(float health, float healthMax) {
    currentHealth = health;
    maxHealth = healthMax;
    // Both values are set by now, so the bar can read them, but Initialized() still returns false
    // inside the handlers.
    onInitializeHealth.Raise();
    initialized = true;
}

void Health::Start() {
    if (autoInitialize)
        InitializeHealth(startingHealth, startingMaxHealth);
}

void Health::RemoveHealth(float healthToRemove) {
    if (!isActiveAndEnabled() || invincible)
        return;
    // With a multiplicator of 2, a hit of 1 takes 3 points down to 1 and the next one to 0.
    // lastHealthLoss keeps the full 2 even when fewer points were left.
    const float amount = healthToRemove * damageTakenMultiplicator;
    lastHealthLoss = amount;
    currentHealth -= amount;
    if (currentHealth <= 0) {
        currentHealth = 0;
        // On an emptying hit this event comes before onRemoveHealth, and its handlers already see
        // 0 points.
        onNoMoreHealth.Raise();
    }
    onRemoveHealth.Raise();
}

void Health::GiveHealth(float healthToGive) {
    if (!isActiveAndEnabled())
        return;
    // The separator after the bar is a no-break space (U+00A0).
    engine::Log::Info("GiveHealth : currentHealth = " + engine::FormatFloatShortest(currentHealth) +
                      " |\u00A0healthToGive = " + engine::FormatFloatShortest(healthToGive));
    // With a maximum of 3, giving 2 to a car at 2 stops at 3.
    currentHealth = std::min(currentHealth + healthToGive, maxHealth);
    onGiveHealth.Raise();
}

void Health::ForceNoMoreHealth(bool ignoreInvincibility) {
    if (invincible && !ignoreInvincibility)
        return;
    currentHealth = 0;
    onNoMoreHealth.Raise();
}

// --- HealthBarController ---

float HealthBarController::CurrentHealthPercent() const {
    const Health* h = health.Get();
    if (!h || h->MaxHealth() <= 0)
        return 0;
    return h->CurrentHealth() / h->MaxHealth();
}

void HealthBarController::InitializeBar() {
    if (UniFillBar::FillBarController* bar = fillBarController.Get())
        bar->Initialize(1, CurrentHealthPercent());
}

void HealthBarController::UpdateBar() {
    if (UniFillBar::FillBarController* bar = fillBarController.Get())
        bar->SetFill(CurrentHealthPercent());
}

void HealthBarController::Awake() {
    Health* h = health.Get();
    if (!h)
        return;
    // If the points were set before this bar woke, that onInitializeHealth has already passed, so
    // the bar is filled directly instead of waiting for it.
    if (h->Initialized()) {
        InitializeBar();
    } else {
        initialize_.Set(h, h->onInitializeHealth, this, [this] { InitializeBar(); });
    }
    give_.Set(h, h->onGiveHealth, this, [this] { UpdateBar(); });
    remove_.Set(h, h->onRemoveHealth, this, [this] { UpdateBar(); });
}

void HealthBarController::OnDestroy() {
    initialize_.Reset();
    give_.Reset();
    remove_.Reset();
}

}  // namespace driving
