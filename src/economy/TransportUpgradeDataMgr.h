#pragma once
// The station level (room 20): one item per row of the station upgrade table, keyed by the level the
// row leads to, and the operation that raises the level.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Outcome.h"
#include "core/Singleton.h"
#include "economy/TransportUpgradeDataItem.h"

namespace terminus {

class TransportUpgradeDataMgr : public SingletonBase<TransportUpgradeDataMgr> {
public:
    int Level = 1;
    int MaxLevel = 0;

    // Level from the building record, every item from the table.
    void InitAllData();
    TransportUpgradeDataItem* GetTransportUpgradeDataItem(int level) const;
    bool IsMaxLevel() const { return Level >= MaxLevel; }
    // Every security and building requirement of the next level is met.
    bool IsCanUpgrade() const;
    // The wallet covers every price of the next level.
    bool IsCurrencyEnough() const;
    std::vector<CurrencyAmount> GetUpgradeCostInfo() const;
    CurrencyAmount GetUpgradeRewardInfo() const;
    std::vector<StationUpgradeConditionItem> GetUpgradeConditionInfo(int conditionType) const;
    // Whether one requirement is met now.
    static bool IsConditionMet(const StationUpgradeConditionItem& condition);
    // The text that names an unmet requirement.
    static std::string GetConditionStr(const StationUpgradeConditionItem& condition);

    // The player's station upgrade: checks requirements and prices (coins first), pays every price,
    // pays the bonus and raises the level.
    Outcome UpgradeStation();
    // What UpgradeStation would answer now, changing nothing.
    Outcome CheckUpgradeStation() const;

    // Raises the level without payment (a no-op at the top level).
    void DoUpgradeLevel();
    void CalculateNextItemData();

private:
    // The item of the next level, or nullptr at the top (or where the table has a gap).
    const TransportUpgradeDataItem* NextItem() const;

    std::map<int, std::unique_ptr<TransportUpgradeDataItem>> _transportUpgradeDataItems;
    TransportUpgradeDataItem* _nextUpgradeDataItem = nullptr;
};

} // namespace terminus
