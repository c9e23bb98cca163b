// The wallet's keys, operations and start amounts.
#include "game_flow/money/MoneyManager.h"

#include "engine/base/Log.h"
#include "engine/math/SaturatingInt.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/storage/KeyValueStore.h"

// Stores each currency's balance under its own key and announces changes through static events.
// Every operation works in the same order: write the store, record lastMoneyOperation, then raise
// the events, so a listener that reads the wallet sees the finished change. A second key per
// currency marks its start amount as given, which Awake checks through ApplyStartMoneyValues.
ENGINE_REGISTER_COMPONENT(UniMoney::MoneyManager, engine::Behaviour,
                          UniMoney::MoneyManager::kExecutionOrder);

namespace UniMoney {
namespace {

struct Statics {
    engine::Ref<MoneyManager> instance;
    engine::Event<const std::string&> onMoneyChange;
    engine::Event<const std::string&, int> onMoneyAdd;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

// "gems" on the base "MoneyManager_Money" gives "MoneyManager_Money_gems". Changing this format
// would orphan balances already saved.
std::string KeyFor(const char* base, const std::string& moneyName) {
    return moneyName.empty() ? std::string(base) : std::string(base) + "_" + moneyName;
}

}  // namespace

MoneyManager* MoneyManager::Instance() {
    return S().instance.Get();
}

engine::Event<const std::string&>& MoneyManager::onMoneyChange() {
    return S().onMoneyChange;
}

engine::Event<const std::string&, int>& MoneyManager::onMoneyAdd() {
    return S().onMoneyAdd;
}

std::string MoneyManager::GetMoneySaveKey(const std::string& moneyName) {
    return KeyFor(kMoneySaveKey, moneyName);
}

std::string MoneyManager::GetMoneyInitializedSaveKey(const std::string& moneyName) {
    return KeyFor(kMoneyInitializedSaveKey, moneyName);
}

int MoneyManager::GetMoney(const std::string& moneyName) const {
    return engine::KeyValueStore::Main().GetInt(GetMoneySaveKey(moneyName), 0);
}

void MoneyManager::SetMoney(const std::string& moneyName, int value) {
    engine::KeyValueStore::Main().SetInt(GetMoneySaveKey(moneyName), value);
    SaveMoneyOperation(moneyName, value, MoneyOperationType::Set);
    onMoneyChange().Raise(moneyName);
}

void MoneyManager::AddMoney(const std::string& moneyName, int value) {
    // A balance at either end of the int range (a damaged save) stays there.
    engine::KeyValueStore::Main().SetInt(GetMoneySaveKey(moneyName),
                                         engine::SaturatingAdd(GetMoney(moneyName), value));
    // The record and onMoneyAdd carry the requested value, even when the balance stopped at the
    // end of the int range and moved by less.
    SaveMoneyOperation(moneyName, value, MoneyOperationType::Add);
    onMoneyChange().Raise(moneyName);
    onMoneyAdd().Raise(moneyName, value);
}

bool MoneyManager::TryUseMoney(const std::string& moneyName, int value, bool useAllIfNotEnough,
                               int& usedValue) {
    const int amount = GetMoney(moneyName);
    if (amount < value && !useAllIfNotEnough) {
        usedValue = 0;
        return false;
    }
    // With a balance of 30 and a request of 50, useAllIfNotEnough lowers the request to 30,
    // reports 30 used and leaves 0. Without it the call has already failed with 0 used.
    if (amount < value)
        value = amount;
    usedValue = value;
    // A request of -5 ends here too, with usedValue at -5 and the balance untouched. Past this
    // point 0 < value <= amount, so the subtraction can neither overflow nor go below 0.
    if (value <= 0)
        return false;
    engine::KeyValueStore::Main().SetInt(GetMoneySaveKey(moneyName), amount - value);
    SaveMoneyOperation(moneyName, usedValue, MoneyOperationType::Use);
    onMoneyChange().Raise(moneyName);
    return true;
}

bool MoneyManager::TryUseMoney(const std::string& moneyName, int value, bool useAllIfNotEnough) {
    int usedValue = 0;
    return TryUseMoney(moneyName, value, useAllIfNotEnough, usedValue);
}

void MoneyManager::SaveMoneyOperation(const std::string& moneyName, int value,
                                      MoneyOperationType type) {
    lastMoneyOperation = MoneyOperation{moneyName, type, value};
}

bool MoneyManager::GetMoneyHaveBeenIntialized(const std::string& moneyName) const {
    return engine::KeyValueStore::Main().GetInt(GetMoneyInitializedSaveKey(moneyName), 0) == 1;
}

void MoneyManager::SetMoneyHaveBeenIntiliazed(const std::string& moneyName, bool value) {
    engine::KeyValueStore::Main().SetInt(GetMoneyInitializedSaveKey(moneyName), value ? 1 : 0);
}

void MoneyManager::Awake() {
    if (Instance()) {
        engine::Log::Warning("A singleton can only be instantiated once!");
        engine::Destroy(&sceneObject());
        // The duplicate leaves before the start amounts, which would otherwise be applied a second
        // time for entries with reinitializeEachAwake.
        return;
    }
    // Registered first, because the start amounts raise onMoneyChange and the counters look the
    // manager up through Instance().
    S().instance = this;
    ApplyStartMoneyValues();
}

void MoneyManager::OnDestroy() {
    if (Instance() == this)
        S().instance = nullptr;
}

void MoneyManager::ApplyStartMoneyValues() {
    // A copy: a listener of onMoneyChange may change the authored list.
    const std::vector<StartMoneyValue> values =
        debug_useDebugStartMoneyValues ? debug_startMoneyValues : startMoneyValues;
    for (const StartMoneyValue& start : values) {
        // Both lists share the same marks: a currency started from the debug list is later skipped
        // in the normal one, unless its entry reinitializes. Of two entries with one name, the
        // first wins in the same way.
        if (GetMoneyHaveBeenIntialized(start.moneyName) && !start.reinitializeEachAwake)
            continue;
        SetMoney(start.moneyName, start.moneyValue);
        // Marked after the amount is stored, so a process that dies in between applies the amount
        // again rather than losing it.
        SetMoneyHaveBeenIntiliazed(start.moneyName, true);
    }
}

}  // namespace UniMoney
