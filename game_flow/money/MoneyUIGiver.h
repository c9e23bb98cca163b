// The flying money giver. A give (MoneyUIGiver::GiveMoney) is split by the
// spawner into at most maxSpawnCount coin items that carry exactly the
// amount (the last one takes the remainder); the items burst out of a disc
// on the screen, are pulled towards the wallet counter and each add their
// share to the wallet when they arrive. The give ends (the latest caller's
// end callback, then onGiveMoneyEnd) when the last item of every running
// give has paid; overlapping gives share one end.
//
// What is never lost: an item destroyed before it arrives (the player
// restarts during the flight, its screen goes away) pays its share into the
// wallet when it is destroyed and leaves the give, so the give still ends.
// A give of 0 or less creates no item and ends at once (unless other items
// are still flying: it then ends with them).
//
// The item template may be an object kept switched off in the scene: each
// copy is switched on once its money, place and target are written.
//
// Items move in the screen plane: positions are the x and y of world
// positions, z is kept. Motion uses the scaled frame time. Orders: the
// spawner and both arrival handlers -1, so the handlers listen before the
// item's motion starts on its first frame.
#pragma once

#include <string>
#include <unordered_set>

#include "core/activation/Activator.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Transform.h"

namespace GameFramework::SimpleGame {

namespace MoneyUIGiverInternal {
class GivenItem;
}

class MoneyUIGiver : public engine::Behaviour {
public:
    engine::Event<int, const std::string&> onGiveMoney;
    engine::Event<> onGiveMoneyStart;
    engine::Event<> onGiveMoneyEnd;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
    }

    // Keeps `onGiveMoneyEnd` as the one end callback (replacing any earlier
    // one), then raises onGiveMoney and onGiveMoneyStart.
    void GiveMoney(int moneyValue, const std::string& moneyName,
                   engine::Callback<> onGiveMoneyEnd = {});
    // Calls and clears the end callback, then raises onGiveMoneyEnd.
    void NotifyGiveMoneyEnd();

private:
    engine::Callback<> endCallback_;
};

class MoneyUIGiver_Spawner : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -1;

    struct SpawnParameters {
        int spawnCount = 0;
        int valueBySpawn = 0;
        int lastSpawnValue = 0;
        std::string moneyName;
    };

    engine::Ref<MoneyUIGiver> giver;
    int maxSpawnCount = 10;
    int minValueBySpawn = 10;
    engine::Ref<engine::Transform> givenItemsRoot;
    engine::Ref<engine::Transform> startSpawnPosition;
    engine::Ref<engine::Transform> targetTransform;
    float startSpawnRadius = 1.0f;
    engine::Ref<MoneyUIGiverInternal::GivenItem> givenItemPrefab;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("giver", giver);
        v("maxSpawnCount", maxSpawnCount);
        v("minValueBySpawn", minValueBySpawn);
        v("givenItemsRoot", givenItemsRoot);
        v("startSpawnPosition", startSpawnPosition);
        v("targetTransform", targetTransform);
        v("startSpawnRadius", startSpawnRadius);
        v("givenItemPrefab", givenItemPrefab);
    }

    // The split of `moneyValue`; the count and the per-item value are taken
    // as at least 1.
    SpawnParameters ComputeSpawnParameters(int moneyValue, const std::string& moneyName) const;
    const std::unordered_set<engine::Ref<MoneyUIGiverInternal::GivenItem>>& GivenItemsInProgress()
        const {
        return givenItemsInProgress_;
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnGiveMoney(int moneyValue, const std::string& moneyName);
    void Spawn(const SpawnParameters& parameters);
    void OnGived(MoneyUIGiverInternal::GivenItem& item);

    std::unordered_set<engine::Ref<MoneyUIGiverInternal::GivenItem>> givenItemsInProgress_;
    engine::Subscription giveMoney_;
};

namespace MoneyUIGiverInternal {

// Shows one moment of the giver's gives on an activator: index 0 when
// enabled, 1 each time `Moment` is raised.
template <engine::Event<> MoneyUIGiver::*Moment>
class GiveMomentActivator : public engine::Behaviour {
public:
    engine::Ref<MoneyUIGiver> giver;
    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("giver", giver);
        v("activator", activator);
    }

    void OnEnable() override {
        Select(0);
        if (MoneyUIGiver* g = giver.Get())
            subscription_.Set(g, g->*Moment, this, [this] { Select(1); });
    }
    void OnDisable() override { subscription_.Reset(); }

private:
    void Select(int index) {
        if (UniActivation::Activator* a = activator.Get())
            a->SetSelectedIndex(index);
    }

    engine::Subscription subscription_;
};

}  // namespace MoneyUIGiverInternal

// Index 0 when enabled, 1 at the start of a give.
class MoneyUIGiver_GiveStartActivator
    : public MoneyUIGiverInternal::GiveMomentActivator<&MoneyUIGiver::onGiveMoneyStart> {};

// Index 0 when enabled, 1 at the end of a give.
class MoneyUIGiver_GiveEndActivator
    : public MoneyUIGiverInternal::GiveMomentActivator<&MoneyUIGiver::onGiveMoneyEnd> {};

namespace MoneyUIGiverInternal {

class GivenItem_MoneyToGive;
class GivenItem_Giver;
class GivenItem_Body;
class GivenItem_Target;
class GivenItem_GoToTarget;
class GivenItem_SpawnCenter;

class GivenItem : public engine::Behaviour {
public:
    engine::Ref<GivenItem_MoneyToGive> moneyToGive;
    engine::Ref<GivenItem_Giver> giver;
    engine::Ref<GivenItem_Body> body;
    engine::Ref<GivenItem_Target> target;
    engine::Ref<GivenItem_GoToTarget> goToTarget;
    engine::Ref<GivenItem_SpawnCenter> spawnCenter;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("moneyToGive", moneyToGive);
        v("giver", giver);
        v("body", body);
        v("target", target);
        v("goToTarget", goToTarget);
        v("spawnCenter", spawnCenter);
    }

    bool Dead() const { return dead_; }
    // Destroys the item's object at the end of the frame, once.
    void Kill();

private:
    bool dead_ = false;
};

class GivenItem_MoneyToGive : public engine::Behaviour {
public:
    std::string moneyName;
    int moneyValue = 0;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("moneyName", moneyName);
        v("moneyValue", moneyValue);
    }
};

// Pays the item's money once: on arrival, or when destroyed before it.
class GivenItem_Giver : public engine::Behaviour {
public:
    engine::Event<GivenItem&> onGived;
    engine::Ref<GivenItem> givenItem;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("givenItem", givenItem);
    }

    // The wallet, then onGived, then a light haptic; nothing the second time.
    void Give();
    bool Given() const { return given_; }

    void OnDestroy() override;

private:
    // Wallet and onGived; false when already given.
    bool Pay();

    bool given_ = false;
};

class GivenItem_Body : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> controlledTransform;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("controlledTransform", controlledTransform);
    }

    engine::Vector2 Position() const;
    void SetPosition(engine::Vector2 position);
};

class GivenItem_Target : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("target", target);
    }

    engine::Vector2 TargetPosition() const;
};

class GivenItem_SpawnCenter : public engine::Behaviour {
public:
    engine::Vector2 distanceFromCenterInPercent;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("distanceFromCenterInPercent", distanceFromCenterInPercent);
    }
};

class GivenItem_ExplodeFromSpawnCenter : public engine::Behaviour {
public:
    engine::Ref<GivenItem> givenItem;
    float explosionSpeed = 10.0f;
    float explosionPercentCenter = 0.0f;
    float explosionPercentBorder = 1.0f;
    float explosionSpeedVariancePercent = 0.1f;
    float drag = 10.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("givenItem", givenItem);
        v("explosionSpeed", explosionSpeed);
        v("explosionPercentCenter", explosionPercentCenter);
        v("explosionPercentBorder", explosionPercentBorder);
        v("explosionSpeedVariancePercent", explosionSpeedVariancePercent);
        v("drag", drag);
    }

    void Start() override;

private:
    engine::Routine Explode(float speed);
};

class GivenItem_GoToTarget : public engine::Behaviour {
public:
    engine::Event<> onTargetReached;
    engine::Ref<GivenItem> givenItem;
    float attractionForce = 10.0f;
    float targetReachedRadius = 0.5f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("givenItem", givenItem);
        v("attractionForce", attractionForce);
        v("targetReachedRadius", targetReachedRadius);
    }

    void Start() override;

private:
    engine::Routine GoToTarget();
};

// Acts on the item when its motion reaches the target, while enabled.
class OnTargetReachedBase : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -1;

    engine::Ref<GivenItem> givenItem;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("givenItem", givenItem);
    }

    void OnEnable() override;
    void OnDisable() override;

protected:
    OnTargetReachedBase() = default;
    virtual void OnTargetReached(GivenItem& item) = 0;

private:
    engine::Subscription subscription_;
};

class GivenItem_OnTargetReached_Give : public OnTargetReachedBase {
protected:
    void OnTargetReached(GivenItem& item) override;
};

class GivenItem_OnTargetReached_Kill : public OnTargetReachedBase {
protected:
    void OnTargetReached(GivenItem& item) override;
};

}  // namespace MoneyUIGiverInternal

}  // namespace GameFramework::SimpleGame
