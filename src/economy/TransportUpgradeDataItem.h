#pragma once
// One station level: what reaching it costs, pays and requires (a row of the station upgrade table).
#include <vector>

#include "config/ConfigTables.h"
#include "economy/StationUpgradeConditionItem.h"
#include "economy/TransportBuildingDataItem.h"

namespace terminus {

class TransportUpgradeDataItem {
public:
    explicit TransportUpgradeDataItem(const TransportUpgradeItemConfig& config);

    int Level = 0; // the level this row leads to
    std::vector<CurrencyAmount> UpgradeCostList;
    CurrencyAmount UpgradeReward{EnumCurrency::Default, 0};
    std::vector<StationUpgradeConditionItem> ConditionItemList;

private:
    std::vector<std::vector<int>> _costInfo;
    std::vector<std::vector<int>> _conditionInfo;
    std::vector<int> _rewardInfo;
};

} // namespace terminus
