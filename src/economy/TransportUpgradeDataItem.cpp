/*
 * Turns one station upgrade row from plain number lists into typed costs, a reward and a flat list
 * of conditions. All the work happens once, in the constructor.
 */
#include "economy/TransportUpgradeDataItem.h"

namespace terminus {
namespace {
// An element missing from a short row reads as 0 instead of going out of bounds.
template <class T> T At(const std::vector<T>& list, size_t i) { return i < list.size() ? list[i] : T{}; }
} // namespace

TransportUpgradeDataItem::TransportUpgradeDataItem(const TransportUpgradeItemConfig& config) {
    Level = config.level;
    _costInfo = config.GetCostInfo();
    _conditionInfo = config.GetConditionInfo();
    _rewardInfo = config.GetRewardInfo();

    for (const auto& row : _costInfo) UpgradeCostList.push_back({static_cast<EnumCurrency>(At(row, 0)), At(row, 1)});
    UpgradeReward = {static_cast<EnumCurrency>(At(_rewardInfo, 0)), At(_rewardInfo, 1)};

    // A Security row can yield several conditions: after the type, the values 0, 3, 5 ask for
    // level 3 of machine 1 and level 5 of machine 2. A Building row yields at most one, from its
    // id and level. Other types add nothing.
    for (const auto& row : _conditionInfo) {
        if (row.empty()) continue;
        if (row[0] == static_cast<int>(StationUpgradeConditionType::Security)) {
            // Element k is the level machine k - 1 needs; 0 asks for nothing.
            for (size_t k = 1; k < row.size(); ++k)
                if (row[k] > 0) ConditionItemList.push_back({StationUpgradeConditionType::Security, static_cast<int>(k) - 1, row[k]});
        } else if (row[0] == static_cast<int>(StationUpgradeConditionType::Building)) {
            if (At(row, 2) > 0) ConditionItemList.push_back({StationUpgradeConditionType::Building, At(row, 1), At(row, 2)});
        }
    }
}

} // namespace terminus
