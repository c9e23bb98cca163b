// The wallet: any number of currencies, each one integer in the key-value
// store under "MoneyManager_Money" + "_" + name (the bare key for the empty
// name). Amounts are read from the store on every access and written at
// once, so nothing is lost when the process dies right after a change; only
// the last operation lives in memory.
//
// The first manager created registers as Instance and applies the authored
// start amounts (each currency once per install, or at every creation with
// reinitializeEachAwake); a second one warns and removes its own object.
// Every change raises onMoneyChange(name); an add then raises
// onMoneyAdd(name, value), so a counter's text is already up to date when the
// add animation starts. The events are per-run statics: they survive scene
// reloads.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Fields.h"

namespace UniMoney {

struct StartMoneyValue {
    std::string moneyName;
    int moneyValue = 0;
    bool reinitializeEachAwake = false;

    template <class V>
    void Fields(V& v) {
        v("moneyName", moneyName);
        v("moneyValue", moneyValue);
        v("reinitializeEachAwake", reinitializeEachAwake);
    }
};

enum class MoneyOperationType { Set = 0, Add = 1, Use = 2 };
ENGINE_ENUM_NAMES(MoneyOperationType, {"Set", 0}, {"Add", 1}, {"Use", 2})

struct MoneyOperation {
    std::string name;
    MoneyOperationType type = MoneyOperationType::Set;
    int value = 0;

    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("type", type);
        v("value", value);
    }
    bool operator==(const MoneyOperation&) const = default;
};

class MoneyManager : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;
    static constexpr const char* kMoneySaveKey = "MoneyManager_Money";
    static constexpr const char* kMoneyInitializedSaveKey = "MoneyManager_Money_Initialized";

    std::vector<StartMoneyValue> startMoneyValues;
    bool debug_useDebugStartMoneyValues = false;
    std::vector<StartMoneyValue> debug_startMoneyValues;
    MoneyOperation lastMoneyOperation;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("startMoneyValues", startMoneyValues);
        v("debug_useDebugStartMoneyValues", debug_useDebugStartMoneyValues);
        v("debug_startMoneyValues", debug_startMoneyValues);
        v("lastMoneyOperation", lastMoneyOperation);
    }

    // The registered manager, or null.
    static MoneyManager* Instance();

    static engine::Event<const std::string&>& onMoneyChange();
    static engine::Event<const std::string&, int>& onMoneyAdd();

    static std::string GetMoneySaveKey(const std::string& moneyName);
    static std::string GetMoneyInitializedSaveKey(const std::string& moneyName);

    int GetMoney(const std::string& moneyName) const;
    void SetMoney(const std::string& moneyName, int value);
    // A negative value is added like any other (and still raises onMoneyAdd).
    // The balance stops at the ends of the int range instead of wrapping.
    void AddMoney(const std::string& moneyName, int value);
    // Spends `value`. Not enough money fails without change unless
    // useAllIfNotEnough, which spends the whole balance instead; spending
    // nothing (a value or balance of 0 or less) fails and raises nothing.
    // `usedValue` is what was (or would have been) taken: 0 when there was
    // not enough and the whole balance was not to be used.
    bool TryUseMoney(const std::string& moneyName, int value, bool useAllIfNotEnough,
                     int& usedValue);
    bool TryUseMoney(const std::string& moneyName, int value, bool useAllIfNotEnough = false);

    void SaveMoneyOperation(const std::string& moneyName, int value, MoneyOperationType type);
    const MoneyOperation& LastMoneyOperation() const { return lastMoneyOperation; }

    bool GetMoneyHaveBeenIntialized(const std::string& moneyName) const;
    void SetMoneyHaveBeenIntiliazed(const std::string& moneyName, bool value);

    void Awake() override;
    void OnDestroy() override;

private:
    void ApplyStartMoneyValues();
};

}  // namespace UniMoney
