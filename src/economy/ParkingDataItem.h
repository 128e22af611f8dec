#pragma once
// One upgrade track of the parking lot (room 1): taxi interval, parking bays or subway arrivals. Each
// level is one row of the track's table text: value, cost of reaching it, bonus currency and amount.
#include <string>
#include <utility>
#include <vector>

#include "core/Enums.h"

namespace terminus {

class ParkingDataItem {
public:
    // Reads the track's level from the building record (room 1, item `itemId`) and its table rows.
    explicit ParkingDataItem(int itemId);

    int ItemId() const { return _itemId; }
    int Level() const { return _level; }
    int MaxLevel() const { return _maxLevel; }
    float ItemResultNum() const { return _itemResultNum; }
    float UpgradeCost() const { return _upgradeCost; }
    const std::pair<EnumCurrency, int>& UpgradeRewardInfo() const { return _upgradeRewardInfo; }

    bool IsMaxLevel() const { return _level >= _maxLevel; }
    // One level up: recompute, save, report the task. False (nothing changed) at the top level.
    bool AddLevel();
    // Subway: passengers per minute, doubled while the passenger boost runs; other tracks: the value.
    float GetSubwayNumWithAdd() const;
    // "6p/m" (subway, boosted and rounded), "4" (bays), "12s" (taxi interval).
    std::string GetItemResultStr() const;

    void CalculateItemResultNum();
    void CalculateUpgradeCost();
    void CalculateUpgradeReward();

private:
    int _itemId;
    int _level = 0;
    int _maxLevel = 0;
    float _itemResultNum = 0;
    float _upgradeCost = 0;
    std::pair<EnumCurrency, int> _upgradeRewardInfo{EnumCurrency::Default, 0};
    std::vector<std::vector<float>> _itemUpgradeInfo; // row i describes level i + 1
};

} // namespace terminus
