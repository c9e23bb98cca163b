// The give, its split, the coin items' motion and their payment.
#include "game_flow/money/MoneyUIGiver.h"

#include <algorithm>

#include "core/haptics/HapticFeedbackManager.h"
#include "core/utilities/PhysicsUtility.h"
#include "core/utilities/RandomUtility.h"
#include "engine/base/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/scene/Lifecycle.h"
#include "engine/time/Time.h"
#include "game_flow/money/MoneyManager.h"

namespace GameFramework::SimpleGame {

using namespace MoneyUIGiverInternal;

// Starts a give: the enabled spawner answers onGiveMoney by creating coins, each coin pays the
// wallet through GivenItem_Giver::Pay, and the last one to pay leads back to NotifyGiveMoneyEnd.
// The callback is stored before anything is raised, because an amount that spawns nothing ends the
// give from inside onGiveMoney.Raise and would otherwise find no callback.
void MoneyUIGiver::GiveMoney(int moneyValue, const std::string& moneyName,
                             engine::Callback<> onGiveMoneyEnd) {
    endCallback_ = std::move(onGiveMoneyEnd);
    onGiveMoney.Raise(moneyValue, moneyName);
    onGiveMoneyStart.Raise();
}

// The callback is moved to a local and the member reset before the call, so a callback that starts
// another GiveMoney can store its own without it being wiped here. It runs ahead of the
// onGiveMoneyEnd listeners.
void MoneyUIGiver::NotifyGiveMoneyEnd() {
    engine::Callback<> callback = std::move(endCallback_);
    endCallback_.Reset();
    callback();
    onGiveMoneyEnd.Raise();
}

// Splits the amount into coins whose values add up to it exactly. With 47, minValueBySpawn 10 and
// maxSpawnCount 20, the count is 4 + 1 = 5, each coin carries 47 / 5 = 9 and the last 9 + 2 = 11,
// so 4 * 9 + 11 = 47.
MoneyUIGiver_Spawner::SpawnParameters MoneyUIGiver_Spawner::ComputeSpawnParameters(
    int moneyValue, const std::string& moneyName) const {
    // Both floors are applied here as well as in Awake, so the divisions below hold whatever the
    // fields contain.
    const int perItem = std::max(1, minValueBySpawn);
    const int most = std::max(1, maxSpawnCount);
    SpawnParameters p;
    p.moneyName = moneyName;
    int count = 0;
    // Rounds up by testing the remainder, which cannot overflow as adding perItem - 1 to a large
    // amount could. Zero and negative amounts both leave the count at 0.
    if (moneyValue >= 0)
        count = moneyValue / perItem + (moneyValue % perItem > 0 ? 1 : 0);
    // The cap makes coins worth more, never the total smaller: 100 with perItem 1 and a cap of 8
    // gives seven coins of 12 and a last one of 16.
    p.spawnCount = std::min(count, most);
    if (p.spawnCount >= 1) {
        p.valueBySpawn = moneyValue / p.spawnCount;
        p.lastSpawnValue = p.valueBySpawn + moneyValue % p.spawnCount;
    }
    return p;
}

void MoneyUIGiver_Spawner::Awake() {
    // A value of 0 would divide by zero, and no item at all would leave the
    // amount unpaid.
    if (minValueBySpawn < 1) {
        // Logged before the assignment, so the message shows the configured value.
        engine::Log::Warning(
            "MoneyUIGiver_Spawner : minValueBySpawn raised to 1 | object = " + DebugName() +
            " | minValueBySpawn = " + std::to_string(minValueBySpawn));
        minValueBySpawn = 1;
    }
    if (maxSpawnCount < 1) {
        engine::Log::Warning("MoneyUIGiver_Spawner : maxSpawnCount raised to 1 | object = " +
                             DebugName() + " | maxSpawnCount = " + std::to_string(maxSpawnCount));
        maxSpawnCount = 1;
    }
}

// The subscription lasts only while the component is enabled; a give raised while it is disabled
// creates no coins.
void MoneyUIGiver_Spawner::OnEnable() {
    if (MoneyUIGiver* g = giver.Get()) {
        giveMoney_.Set(g, g->onGiveMoney, this,
                       [this](int value, const std::string& name) { OnGiveMoney(value, name); });
    }
}

void MoneyUIGiver_Spawner::OnDisable() {
    giveMoney_.Reset();
}

void MoneyUIGiver_Spawner::OnGiveMoney(int moneyValue, const std::string& moneyName) {
    SpawnParameters parameters = ComputeSpawnParameters(moneyValue, moneyName);
    if (parameters.spawnCount < 1) {
        // Nothing flies: the give is over at once, unless it joins items of
        // an earlier give still in flight, which end it.
        if (givenItemsInProgress_.empty()) {
            if (MoneyUIGiver* g = giver.Get())
                g->NotifyGiveMoneyEnd();
        }
        return;
    }
    Spawn(parameters);
}

// Creates the coins and fills in each one before it goes live. givenItemsInProgress_ decides when
// the give is over, and it is shared by overlapping gives, so these end together when the last
// coin of all of them has paid.
void MoneyUIGiver_Spawner::Spawn(const SpawnParameters& parameters) {
    GivenItem* prefab = givenItemPrefab.Get();
    if (!prefab) {
        engine::Log::Warning(
            "MoneyUIGiver_Spawner : no item template, the money is added at once "
            "| object = " +
            DebugName());
        if (UniMoney::MoneyManager* wallet = UniMoney::MoneyManager::Instance()) {
            // Puts the split back together: for five coins of 9 and a last of 11, 9 * 4 + 11 = 47.
            wallet->AddMoney(
                parameters.moneyName,
                parameters.valueBySpawn * (parameters.spawnCount - 1) + parameters.lastSpawnValue);
        }
        if (givenItemsInProgress_.empty()) {
            if (MoneyUIGiver* g = giver.Get())
                g->NotifyGiveMoneyEnd();
        }
        return;
    }
    const engine::Transform* center = startSpawnPosition.Get();
    // Without a start transform the coins appear around the world origin.
    const engine::Vector3 origin = center ? center->position() : engine::Vector3{};
    for (int i = 0; i < parameters.spawnCount; ++i) {
        const int value =
            i == parameters.spawnCount - 1 ? parameters.lastSpawnValue : parameters.valueBySpawn;
        GivenItem* item = engine::Instantiate(*prefab, givenItemsRoot.Get());
        if (!item)
            continue;
        if (GivenItem_MoneyToGive* money = item->moneyToGive.Get()) {
            money->moneyName = parameters.moneyName;
            money->moneyValue = value;
        }
        // One random point serves twice: scaled by startSpawnRadius it places the coin, and
        // unscaled it tells Explode which way and how far out the coin lies. With r = (0.3, 0.4)
        // and a radius of 100 the offset is (30, 40) and the relative distance 0.5.
        const engine::Vector2 r = engine::Random::insideUnitCircle();
        if (GivenItem_Body* body = item->body.Get())
            body->SetPosition(engine::Vector2{origin.x, origin.y} + r * startSpawnRadius);
        if (GivenItem_Target* target = item->target.Get())
            target->target = targetTransform;
        if (GivenItem_SpawnCenter* spawnCenter = item->spawnCenter.Get())
            spawnCenter->distanceFromCenterInPercent = r;
        // Only a coin with a giver can report its payment, so only such coins enter the set; any
        // other would keep the give open for good.
        if (GivenItem_Giver* itemGiver = item->giver.Get()) {
            // Subscribed and recorded before the activation below, so a coin switched on there is
            // already tracked when it pays.
            itemGiver->onGived.Subscribe(this, [this](GivenItem& given) { OnGived(given); });
            givenItemsInProgress_.insert(engine::Ref<GivenItem>(item));
        } else {
            engine::Log::Warning(
                "MoneyUIGiver_Spawner : the item template has no giver | object = " + DebugName());
        }
        // A template kept switched off in the scene gives copies that go
        // live only now, set up.
        if (!item->sceneObject().activeSelf())
            item->sceneObject().SetActive(true);
    }
    // Reached with an empty set when no copy was created or none has a giver: no OnGived will come
    // to end the give.
    if (givenItemsInProgress_.empty()) {
        if (MoneyUIGiver* g = giver.Get())
            g->NotifyGiveMoneyEnd();
    }
}

void MoneyUIGiver_Spawner::OnGived(GivenItem& item) {
    // An item that is not in the set has already been counted, and going on could raise the end a
    // second time.
    if (givenItemsInProgress_.erase(engine::Ref<GivenItem>(&item)) == 0)
        return;
    if (GivenItem_Giver* itemGiver = item.giver.Get())
        itemGiver->onGived.Unsubscribe(this);
    if (givenItemsInProgress_.empty()) {
        if (MoneyUIGiver* g = giver.Get())
            g->NotifyGiveMoneyEnd();
    }
}

namespace MoneyUIGiverInternal {

// The flag makes repeated calls harmless: the object is handed to Destroy once.
void GivenItem::Kill() {
    if (dead_)
        return;
    dead_ = true;
    engine::Destroy(&sceneObject());
}

// Pays at most once and returns true only for the call that did the work. given_ is set before the
// wallet and the event are touched, so neither a nested call nor the later OnDestroy can pay
// again.
bool GivenItem_Giver::Pay() {
    if (given_)
        return false;
    given_ = true;
    const GivenItem* item = givenItem.Get();
    const GivenItem_MoneyToGive* money = item ? item->moneyToGive.Get() : nullptr;
    if (!money) {
        engine::Log::Warning("GivenItem_Giver : no money to give | object = " + DebugName());
    } else if (UniMoney::MoneyManager* wallet = UniMoney::MoneyManager::Instance()) {
        wallet->AddMoney(money->moneyName, money->moneyValue);
    } else {
        engine::Log::Warning("GivenItem_Giver : no MoneyManager, the money is lost | object = " +
                             DebugName() + " | value = " + std::to_string(money->moneyValue));
    }
    // Raised even when there was no money or no wallet, since the spawner waits for this event to
    // take the coin out of its set.
    if (GivenItem* i = givenItem.Get())
        onGived.Raise(*i);
    return true;
}

// The haptic depends on Pay's result, so a coin that was already paid gives no second pulse.
void GivenItem_Giver::Give() {
    if (Pay())
        core::HapticFeedbackManager::TriggerHapticFeedback(core::EHapticFeedbackType::Light, false);
}

void GivenItem_Giver::OnDestroy() {
    // Claimed money is never lost with its coin: it is paid without the
    // coin's arrival feedback. A template that carries nothing pays nothing.
    const GivenItem* item = givenItem.Get();
    const GivenItem_MoneyToGive* money = item ? item->moneyToGive.Get() : nullptr;
    // After a normal arrival given_ is already set and Pay returns at once; this matters only for
    // a coin destroyed in flight.
    if (money && money->moneyValue != 0)
        Pay();
}

engine::Vector2 GivenItem_Body::Position() const {
    const engine::Transform* t = controlledTransform.Get();
    if (!t)
        return {};
    engine::Vector3 p = t->position();
    return {p.x, p.y};
}

// Keeps the transform's own z, so the 2D motion never changes the coin's depth.
void GivenItem_Body::SetPosition(engine::Vector2 position) {
    engine::Transform* t = controlledTransform.Get();
    if (!t)
        return;
    engine::Vector3 p = t->position();
    t->SetPosition({position.x, position.y, p.z});
}

// GoToTarget reads this every frame, so a moving target is followed. Without a transform the
// target is (0, 0).
engine::Vector2 GivenItem_Target::TargetPosition() const {
    const engine::Transform* t = target.Get();
    if (!t)
        return {};
    engine::Vector3 p = t->position();
    return {p.x, p.y};
}

void GivenItem_ExplodeFromSpawnCenter::Start() {
    const float u = engine::Random::Range(-1.0f, 1.0f);
    // The variance is the full width of the spread, hence the half: a speed of 100 with a variance
    // of 0.4 gives 80 to 120.
    const float speed = explosionSpeed * (1.0f + u * explosionSpeedVariancePercent * 0.5f);
    StartRoutine(&GivenItem_ExplodeFromSpawnCenter::Explode, this, speed);
}

// Pushes the coin outward with a velocity that drag wears down. Each frame adds a displacement to
// the current position instead of setting an absolute one, so the push combines with GoToTarget
// moving the same body.
engine::Routine GivenItem_ExplodeFromSpawnCenter::Explode(float speed) {
    GivenItem* item = givenItem.Get();
    if (!item || !item->body || !item->spawnCenter)
        co_return;
    engine::Vector2 d = item->spawnCenter->distanceFromCenterInPercent;
    float m = d.magnitude();
    engine::Vector2 direction;
    // A coin exactly at the centre has no direction and dividing by m would fail, so it gets a
    // random one.
    if (m != 0.0f) {
        direction = d / m;
    } else {
        direction = core::RandomUtility::RandomValueOnCircle();
        m = 0.0f;
    }
    // The launch speed depends on the distance from the centre: with 0.2 at the centre, 1 at the
    // border and m = 0.5 the factor is 0.6, so a speed of 100 starts at 60.
    engine::Vector2 velocity =
        direction * speed * engine::Mathf::Lerp(explosionPercentCenter, explosionPercentBorder, m);
    while (true) {
        const float dt = static_cast<float>(engine::Time::deltaTime());
        velocity = core::PhysicsUtility::ApplyDrag(velocity, drag, dt, 0.01f);
        // Compares squares to avoid a root: 1e-10 stands for a speed of 1e-5, below which the
        // routine ends.
        if (velocity.sqrMagnitude() < 1e-10f)
            co_return;
        // Fetched again each frame, because the coin may have been destroyed since the last one.
        item = givenItem.Get();
        if (!item || !item->body)
            co_return;
        item->body->SetPosition(item->body->Position() + velocity * dt);
        co_await engine::NextFrame{};
    }
}

void GivenItem_GoToTarget::Start() {
    StartRoutine(&GivenItem_GoToTarget::GoToTarget, this);
}

// Accelerates from rest towards the target. With an attractionForce of 1000 and frames of 0.02 s,
// the speed is 20 and the step 0.4 in the first frame, then 40 and 0.8.
engine::Routine GivenItem_GoToTarget::GoToTarget() {
    float speed = 0.0f;
    while (true) {
        GivenItem* item = givenItem.Get();
        if (!item || !item->body || !item->target) {
            engine::Log::Warning("GivenItem_GoToTarget : no body or target | object = " +
                                 DebugName());
            co_return;
        }
        const float dt = static_cast<float>(engine::Time::deltaTime());
        speed += attractionForce * dt;
        const float step = speed * dt;
        const engine::Vector2 p = item->body->Position();
        const engine::Vector2 t = item->target->TargetPosition();
        // Arrival is tested before moving, so the coin never overshoots: at distance 10 with a
        // radius of 2, a step of 8 or more arrives. With a radius of 0 or more this also catches a
        // coin already on the target, which has no direction to normalize.
        if (step >= engine::Vector2::Distance(p, t) - targetReachedRadius) {
            item->body->SetPosition(t);
            // Raised once per coin, as the routine ends right after; this is what triggers the
            // give and kill reactions.
            onTargetReached.Raise();
            co_return;
        }
        item->body->SetPosition(p + (t - p).normalized() * step);
        co_await engine::NextFrame{};
    }
}

void OnTargetReachedBase::OnEnable() {
    GivenItem* item = givenItem.Get();
    if (GivenItem_GoToTarget* go = item ? item->goToTarget.Get() : nullptr) {
        // The handler looks the item up again when the event fires instead of keeping the pointer
        // found here.
        subscription_.Set(go, go->onTargetReached, this, [this] {
            if (GivenItem* i = givenItem.Get())
                OnTargetReached(*i);
        });
    }
}

void OnTargetReachedBase::OnDisable() {
    subscription_.Reset();
}

void GivenItem_OnTargetReached_Give::OnTargetReached(GivenItem& item) {
    if (item.giver)
        item.giver->Give();
}

void GivenItem_OnTargetReached_Kill::OnTargetReached(GivenItem& item) {
    item.Kill();
}

}  // namespace MoneyUIGiverInternal

}  // namespace GameFramework::SimpleGame

ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyUIGiver, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyUIGiver_Spawner, engine::Behaviour,
                          GameFramework::SimpleGame::MoneyUIGiver_Spawner::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyUIGiver_GiveStartActivator,
                          engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyUIGiver_GiveEndActivator,
                          engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyUIGiverInternal::GivenItem,
                          engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyUIGiverInternal::GivenItem_MoneyToGive,
                          engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyUIGiverInternal::GivenItem_Giver,
                          engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyUIGiverInternal::GivenItem_Body,
                          engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyUIGiverInternal::GivenItem_Target,
                          engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyUIGiverInternal::GivenItem_SpawnCenter,
                          engine::Behaviour);
ENGINE_REGISTER_COMPONENT(
    GameFramework::SimpleGame::MoneyUIGiverInternal::GivenItem_ExplodeFromSpawnCenter,
    engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyUIGiverInternal::GivenItem_GoToTarget,
                          engine::Behaviour);
// The give and kill reactions listen to the same event and each has its own execution order. If
// the coin's OnDestroy paid first, Give would find it already paid and skip the haptic.
ENGINE_REGISTER_COMPONENT(
    GameFramework::SimpleGame::MoneyUIGiverInternal::GivenItem_OnTargetReached_Give,
    engine::Behaviour,
    GameFramework::SimpleGame::MoneyUIGiverInternal::GivenItem_OnTargetReached_Give::
        kExecutionOrder);
ENGINE_REGISTER_COMPONENT(
    GameFramework::SimpleGame::MoneyUIGiverInternal::GivenItem_OnTargetReached_Kill,
    engine::Behaviour,
    GameFramework::SimpleGame::MoneyUIGiverInternal::GivenItem_OnTargetReached_Kill::
        kExecutionOrder);
