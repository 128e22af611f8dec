#pragma once
// One goods line of a shop or of the supermarket: locked (level 0), then levels 1 to 3. The level
// sets its price; each step costs coins and may pay a bonus.
#include <utility>
#include <vector>

#include "core/Enums.h"

namespace terminus {

class GoodsDataItem {
public:
    static constexpr int kMaxLevel = 3;

    // Reads the goods row `goodsId` of the goods table (a missing row gives a free line priced 0).
    GoodsDataItem(int roomId, int goodsId, int level);

    int GoodsId() const { return _goodsId; }
    int RoomId() const { return _roomId; }
    int Level() const { return _level; }
    float Price() const { return _price; }
    float UpgradeCost() const { return _upgradeCost; }
    const std::pair<EnumCurrency, int>& UpgradeRewardInfo() const { return _upgradeRewardInfo; }

    bool IsMaxLevel() const { return _level > 2; }
    // Sets the level, recomputes, and reports the task progress (also the unlock at level 1).
    void SetItemLevel(int level);
    float GetPriceWithAdd() const;

    void CalculateUpgradeInfo();
    void CalculatePrice();

private:
    int _goodsId;
    int _roomId;
    int _level;
    float _price = 0;
    float _upgradeCost = 0;
    std::pair<EnumCurrency, int> _upgradeRewardInfo{EnumCurrency::Default, 0};
    std::vector<std::vector<int>> upgradeInfo;
    std::vector<float> priceInfo;
};

} // namespace terminus
