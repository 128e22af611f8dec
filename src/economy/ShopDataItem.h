#pragma once
// The supermarket (room 14) or one of the five small shops (rooms 15 to 19): built once, then its
// goods lines are unlocked and raised; the supermarket also raises its cashier, the small shops accrue
// income once a minute for the player to collect.
#include <memory>
#include <utility>
#include <vector>

#include "core/Enums.h"
#include "economy/GoodsDataItem.h"
#include "platform/time/Timers.h"

namespace terminus {

struct SupermarketItemConfig;
class SupermarketDataMgr;

class ShopDataItem {
public:
    static constexpr int kCashierMaxLevel = 10;
    static constexpr double kIncomeIntervalSeconds = 60;

    // Reads the room's save entry and table row, creates the goods lines, starts the income timer (a
    // built small shop) and the one-second build countdown.
    ShopDataItem(const SupermarketItemConfig& row, SupermarketDataMgr& owner);
    ShopDataItem(const ShopDataItem&) = delete;
    ShopDataItem& operator=(const ShopDataItem&) = delete;

    int RoomId() const { return _roomId; }
    int Level() const { return _level; }
    int MaxLevel() const { return _maxLevel; }
    int LeftBuildTime() const { return _leftBuildTime; }
    int TotalBuildTime() const { return _totalBuildTime; }
    const std::pair<EnumCurrency, int>& BuildCostInfo() const { return _buildCostInfo; }
    const std::pair<EnumCurrency, int>& BuildRewardInfo() const { return _buildRewardInfo; }
    SecurityItemStatus BuildingStatus() const { return _buildingStatus; }
    float CashierTime() const { return _cashierTime; }
    float CashierUpgradeCost() const { return _cashierUpgradeCost; }
    bool IsCashierMaxLevel() const;
    int UnclaimedIncome() const { return _unclaimedIncome; }
    const std::vector<int>& GoodsIds() const { return goodsIds; }
    bool IsSupermarket() const { return _roomId == static_cast<int>(EnumRoomID::SuperMarket); }
    bool IsSmallShop() const { return IsShopRoom(_roomId); }

    GoodsDataItem* GetGoodsDataItem(int itemId);
    const std::vector<std::unique_ptr<GoodsDataItem>>& GoodsDataItems() const { return goodsDataItemsList; }
    // Saved item level of this room (the cashier is item 1000).
    int GetItemLevel(int itemId) const;
    std::vector<GoodsDataItem*> GetUnlockedGoodsDataItems() const;
    // The sum of the unlocked goods' prices, rounded half to even; 0 with nothing unlocked.
    float GetAvgGoodsPrice() const;
    float GetRandomGoodsPrice() const { return GetAvgGoodsPrice(); }
    float GetAvgGoodsPriceWithAdd() const;

    // Starts the build (build time from the table). A shop without a build time is built at once.
    void StartBuild();
    // Completes the running build. False, and nothing happens, when no build is running.
    bool BuildComplete();
    // Raises the cashier (cap 10) or a goods line (cap 3); false at a cap or for an unknown item.
    bool AddItemLevel(int itemId);
    // Moves the unclaimed income into the wallet; the amount collected (0: nothing to collect).
    int ReceiveIncome();
    // One minute of small-shop income (fired by the income timer); saturates at the largest int.
    void AccrueIncome();
    // One second of the build countdown (fired by the item's timer).
    void Countdown();

    void CalculateRoomLevel();
    void CalculateCashierInfo();
    void StartCalculateShopIncome();
    // Sets the build time left without side effects (offline catch-up; saved by the next tick).
    void SetLeftBuildTime(int leftTime);

private:
    void CompleteBuild();
    void CalculateBuildingStatus();

    SupermarketDataMgr& _owner;
    int _roomId = 0;
    int _level = 0;
    int _maxLevel = 0;
    int _leftBuildTime = 0;
    int _totalBuildTime = 0;
    std::pair<EnumCurrency, int> _buildCostInfo{EnumCurrency::Default, 0};
    std::pair<EnumCurrency, int> _buildRewardInfo{EnumCurrency::Default, 0};
    SecurityItemStatus _buildingStatus = SecurityItemStatus::Locked;
    float _cashierTime = 0;
    float _cashierUpgradeCost = 0;
    int _unclaimedIncome = 0;
    std::vector<std::unique_ptr<GoodsDataItem>> goodsDataItemsList;
    std::vector<int> goodsIds;
    std::vector<float> paymentInfo;

    TimerOwner _timerOwner;
    TimerHandle _incomeTimer;
    bool _incomeHeld = false; // income accrual waits for the running game
};

} // namespace terminus
