/*
 * Keeps the station's level and the upgrade rows, keyed by the level they lead to, and carries out
 * the station upgrade. The queries go through NextItem, so they describe the step from Level to
 * Level + 1. UpgradeStation runs the same check that panels can ask for, takes the price, pays the
 * reward and leaves the level change to DoUpgradeLevel, which saves it and informs the rest of the
 * game. InitAllData reads the saved level, so the building record has to be available before it
 * runs.
 */
#include "economy/TransportUpgradeDataMgr.h"

#include <algorithm>

#include "config/ConfigTables.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/EconomyHooks.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "tasks/TaskUtils.h"

namespace terminus {
namespace {

constexpr int kStationRoom = static_cast<int>(EnumRoomID::TransportStation);
constexpr int kSecurityRoom = static_cast<int>(EnumRoomID::Security);

// Total price per currency, in the order the currencies first appear; pairs without a currency or
// amount are skipped.
std::vector<std::pair<EnumCurrency, float>> PriceByCurrency(const std::vector<CurrencyAmount>& costs) {
    // Merging matters when a currency is listed twice: coin costs of 100 and 50 become 150, so a
    // balance of 120 fails, though it would cover either entry alone. The list is searched
    // linearly to keep the order of first appearance.
    std::vector<std::pair<EnumCurrency, float>> totals;
    for (const auto& [currency, amount] : costs) {
        if (currency == EnumCurrency::Default || amount <= 0) continue;
        // The init capture copies the currency because not every C++ standard lets a lambda
        // capture a structured binding directly.
        auto it = std::find_if(totals.begin(), totals.end(), [c = currency](const auto& t) { return t.first == c; });
        if (it == totals.end()) totals.push_back({currency, static_cast<float>(amount)});
        else it->second += static_cast<float>(amount);
    }
    return totals;
}

} // namespace

void TransportUpgradeDataMgr::InitAllData() {
    _transportUpgradeDataItems.clear();
    // The old pointer refers to an item the clear above has just destroyed.
    _nextUpgradeDataItem = nullptr;
    const BuildingSaveData* record = SaveComponent::Get().FindSaveData<BuildingSaveData>();
    // The station is never below level 1: a missing record and a saved level of 0 both give 1.
    Level = record ? std::max(1, record->GetRoomLevel(kStationRoom)) : 1;
    MaxLevel = 0;
    for (const TransportUpgradeItemConfig& row : TransportUpgradeConfig::TransportBuildingConfigsDic()) {
        _transportUpgradeDataItems[row.level] = std::make_unique<TransportUpgradeDataItem>(row);
        MaxLevel = std::max(MaxLevel, row.level);
    }
    // Has to come last, since it needs Level, MaxLevel and the filled map.
    CalculateNextItemData();
}

TransportUpgradeDataItem* TransportUpgradeDataMgr::GetTransportUpgradeDataItem(int level) const {
    auto it = _transportUpgradeDataItems.find(level);
    return it == _transportUpgradeDataItems.end() ? nullptr : it->second.get();
}

void TransportUpgradeDataMgr::CalculateNextItemData() {
    if (Level < MaxLevel) _nextUpgradeDataItem = GetTransportUpgradeDataItem(Level + 1);
}

// Gives nullptr both at the highest level and when the table has a gap at Level + 1.
// CheckUpgradeStation tells the two cases apart; the other callers treat them alike.
const TransportUpgradeDataItem* TransportUpgradeDataMgr::NextItem() const {
    return IsMaxLevel() ? nullptr : GetTransportUpgradeDataItem(Level + 1);
}

// A level above the needed one also satisfies the condition, and a condition of any other type
// counts as met, so it cannot block an upgrade.
bool TransportUpgradeDataMgr::IsConditionMet(const StationUpgradeConditionItem& condition) {
    DataTools& tools = DataTools::instance();
    switch (condition.ConditionType) {
    case StationUpgradeConditionType::Security:
        return tools.GetTransportBuildingSubItemLevel(kSecurityRoom, condition.NeedId) >= condition.NeedLv;
    case StationUpgradeConditionType::Building: return tools.GetTransportBuildingLevel(condition.NeedId) >= condition.NeedLv;
    default: return true;
    }
}

std::string TransportUpgradeDataMgr::GetConditionStr(const StationUpgradeConditionItem& condition) {
    DataTools& tools = DataTools::instance();
    const std::string level = std::to_string(condition.NeedLv);
    switch (condition.ConditionType) {
    case StationUpgradeConditionType::Security:
        return DataTools::FormatText(
            "{0} {1} LV.{2} required!",
            {tools.GetTransportBuildingName(kSecurityRoom), tools.GetTransportBuildingSubItemName(kSecurityRoom, condition.NeedId), level});
    case StationUpgradeConditionType::Building:
        return DataTools::FormatText(DataTools::GetText("解锁文本"), {tools.GetTransportBuildingName(condition.NeedId), "#EF4730", level});
    default: return {};
    }
}

// Looks at the conditions only, not at the price. A row without conditions passes, because all_of
// is true for an empty list.
bool TransportUpgradeDataMgr::IsCanUpgrade() const {
    const TransportUpgradeDataItem* next = NextItem();
    if (!next) return false;
    return std::all_of(next->ConditionItemList.begin(), next->ConditionItemList.end(), IsConditionMet);
}

// Compares the merged totals, so a free row is always affordable once the wallet is loaded.
// Without a next row the answer is false.
bool TransportUpgradeDataMgr::IsCurrencyEnough() const {
    const TransportUpgradeDataItem* next = NextItem();
    if (!next) return false;
    const FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    if (!wallet) return false;
    for (const auto& [currency, amount] : PriceByCurrency(next->UpgradeCostList))
        if (!IsWalletCurrency(static_cast<int>(currency)) || wallet->GetCurrency(currency) < amount) return false;
    return true;
}

// Returns the costs as the row lists them, without merging repeated currencies; at the highest
// level the list is empty.
std::vector<CurrencyAmount> TransportUpgradeDataMgr::GetUpgradeCostInfo() const {
    const TransportUpgradeDataItem* next = NextItem();
    return next ? next->UpgradeCostList : std::vector<CurrencyAmount>{};
}

CurrencyAmount TransportUpgradeDataMgr::GetUpgradeRewardInfo() const {
    const TransportUpgradeDataItem* next = NextItem();
    return next ? next->UpgradeReward : CurrencyAmount{EnumCurrency::Default, 0};
}

std::vector<StationUpgradeConditionItem> TransportUpgradeDataMgr::GetUpgradeConditionInfo(int conditionType) const {
    std::vector<StationUpgradeConditionItem> out;
    if (const TransportUpgradeDataItem* next = NextItem())
        for (const auto& c : next->ConditionItemList)
            if (static_cast<int>(c.ConditionType) == conditionType) out.push_back(c);
    return out;
}

// The first failing step decides the answer: level cap, missing row, conditions in row order,
// wallet, then price. An unmet condition is therefore reported even when money is short too.
Outcome TransportUpgradeDataMgr::CheckUpgradeStation() const {
    if (IsMaxLevel()) return Outcome::Cap("the station is at its highest level");
    const TransportUpgradeDataItem* next = NextItem();
    if (!next) return Outcome::NotNow("the next station level has no table row");
    for (const auto& condition : next->ConditionItemList)
        if (!IsConditionMet(condition)) return Outcome::Condition(GetConditionStr(condition));

    const FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    if (!wallet) return Outcome::NotNow("the wallet is not loaded");
    auto prices = PriceByCurrency(next->UpgradeCostList);
    // A coin shortfall is reported first, whatever else is short.
    std::stable_partition(prices.begin(), prices.end(), [](const auto& p) { return p.first == EnumCurrency::Coin; });
    // The shortfall reported is the missing part, not the price: a balance of 120 against 150
    // reports 30.
    for (const auto& [currency, amount] : prices) {
        if (!IsWalletCurrency(static_cast<int>(currency))) return Outcome::NotNow("the price names no wallet currency");
        const float balance = wallet->GetCurrency(currency);
        if (balance < amount) return Outcome::NotEnough(currency, amount - balance);
    }
    // The outcome has room for one currency, so a mixed price reports only its first entry after
    // the reordering: 5 diamonds and 100 coins report the 100 coins. A free upgrade succeeds
    // without a price.
    if (prices.empty()) return Outcome::Success();
    return Outcome::Success(prices.front().first, prices.front().second);
}

// The check has compared the merged price of every currency with the wallet before anything is
// spent, so a shortage in the second currency cannot leave the first one already taken. A
// successful check also means that the row and the wallet exist, which is why neither pointer is
// tested again.
Outcome TransportUpgradeDataMgr::UpgradeStation() {
    Outcome checked = CheckUpgradeStation();
    if (!checked.Ok()) return checked;
    const TransportUpgradeDataItem* next = NextItem();
    FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    for (const auto& [currency, amount] : PriceByCurrency(next->UpgradeCostList)) wallet->TrySpendCurrency(currency, amount);

    const CurrencyAmount reward = next->UpgradeReward;
    if (reward.first != EnumCurrency::Default && reward.second != 0) wallet->AddCurrency(reward.first, static_cast<float>(reward.second));
    // Raised only after price and reward are settled, because from here on NextItem refers to the
    // following row. The returned outcome still holds the price from before the change.
    DoUpgradeLevel();
    return checked;
}

// Takes no payment and checks no conditions; UpgradeStation does both first. At the highest level
// it does nothing, so no event is fired.
void TransportUpgradeDataMgr::DoUpgradeLevel() {
    if (Level >= MaxLevel) return;
    Level += 1;
    // Level, record and next item are brought up to date before the event, so a listener that
    // reads them finds the new level. Without a record the level changes in memory only.
    if (BuildingSaveData* record = SaveComponent::Get().FindSaveData<BuildingSaveData>()) record->SetRoomLevel(kStationRoom, Level);
    CalculateNextItemData();
    MyGameEntry::Event().Fire(this, Event::BuildingUpgradeEventArgs::Create(kStationRoom));
    TaskUtils::UpdateTask(EnumTask::TransportLevel, 0, -1);
    // The hook is optional and is called only when one has been set.
    if (auto& hook = EconomyHooks::Get().SetManagerUnLockState) hook();
}

} // namespace terminus
