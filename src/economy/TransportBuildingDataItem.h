#pragma once
// One transport building: its level and stage, ticket price, upgrade costs and bonuses, its four
// upgrade tracks, its build state and countdown, and the player operations that change them.
#include <string>
#include <utility>
#include <vector>

#include "config/ConfigTables.h"
#include "core/Enums.h"
#include "core/Outcome.h"
#include "platform/time/Timers.h"

namespace terminus {

// A cost or reward: (currency, amount); (Default, 0) means none.
using CurrencyAmount = std::pair<EnumCurrency, int>;

class TransportBuildingDataItem {
public:
    static constexpr int kItemCount = 4; // EnumTransportItem values

    // Reads the building's saved level, build time and track levels and computes every value. The
    // build countdown runs once per second for the item's lifetime.
    explicit TransportBuildingDataItem(const TransportBuildingItemConfig& config);
    TransportBuildingDataItem(const TransportBuildingDataItem&) = delete;
    TransportBuildingDataItem& operator=(const TransportBuildingDataItem&) = delete;

    int Id = 0;
    int Level = 0;
    int LevelState = 0;
    int MaxLevel = 0;
    int UnlockedPlatformCount = 0;
    float TicketPrice = 0;
    float UpgradeCost = 0;
    CurrencyAmount UpgradeRewardInfo{EnumCurrency::Default, 0};
    CurrencyAmount UnlockCostInfo{EnumCurrency::Default, 0};
    int UnlockNeedTime = 0;
    int LeftBuildTime = 0;
    SecurityItemStatus BuildingStatus = SecurityItemStatus::Locked;
    float BreakRate = 0;
    std::vector<int> ItemLevels;
    std::vector<int> ItemMaxLevels;
    std::vector<float> ItemResultNums;
    std::vector<float> ItemUpgradeCost;
    std::vector<CurrencyAmount> ItemUpgradeRewardInfo;

    std::vector<std::vector<float>> LevelStateInfo;
    std::vector<float> TicketPriceInfo;
    std::vector<std::vector<int>> UpgradeConditions;
    std::vector<std::vector<float>> UpgradeRewards;
    std::vector<int> UnlockPlatformInfo;
    std::vector<std::vector<float>> BreakRateInfo;
    std::vector<int> RepairRewardInfo;
    std::vector<float> SeatInfo, IntervalInfo, BuyQueueInfo;
    std::vector<std::vector<int>> SeatUpgradeConditions, IntervalUpgradeConditions, BuyQueueUpgradeConditions;
    std::vector<std::vector<float>> SeatUpgradeRewards, IntervalUpgradeRewards, BuyQueueUpgradeRewards;

    // ---- player operations: check, pay and apply in one step ----
    // Pays the unlock price, then starts the build (or finishes it at once without a build time).
    Outcome Build();
    // Pays ceil(left seconds / 10) diamonds (nothing while the bus station build guide runs) and finishes
    // the running build.
    Outcome FinishBuildNow();
    // Pays the level price, pays the level bonus, raises the level.
    Outcome UpgradeLevel();
    // The same for a track (Seat, Queue, TravelTime). Seat and TravelTime raise
    // TransportItemUpdateEventArgs at once; a Queue upgrade leaves its events to RaiseQueueChanged,
    // which the panel calls when it closes.
    Outcome UpgradeItem(int itemId);
    // What each operation above would answer now, without changing anything: the same Outcome (with
    // the price it would take when done). Panels colour their buttons and write their reasons from these.
    Outcome CheckBuild() const;
    Outcome CheckFinishBuildNow() const;
    Outcome CheckUpgradeLevel() const;
    Outcome CheckUpgradeItem(int itemId) const;
    // The diamonds that finishing the running build costs now.
    int GetFinishBuildCost() const;
    // TransportItemUpdateEventArgs for Queue and QueueTime, then OnBuildingQueueListChange.
    void RaiseQueueChanged();

    // ---- queries ----
    bool IsMaxLevel() const { return Level >= MaxLevel; }
    bool IsItemMaxLevel(int itemId) const;
    bool IsCanUnlock() const;
    bool IsCanUpgradeToNextLevel(bool isItem, int itemId) const;
    std::vector<int> GetUpgradeToNextCondition() const;
    std::vector<int> GetUpgradeItemCondition(int itemId) const;
    static std::vector<int> GetUpgradeConditionBase(int curLevel, const std::vector<std::vector<int>>& rows);
    int GetCurLevelStateMaxLevel() const { return GetLevelStateMaxLevel(LevelState - 1); }
    int GetLevelStateMaxLevel(int levelStateIdx) const;
    int GetLevelStateByLevel(int level) const;
    bool IsUnlockNewPlatform(int level) const;

    // ---- effective values (boosts and manager effects) ----
    float GetTicketPriceWithAdd() const;
    float GetTravelTimeWithAdd() const;
    float GetQueueTimeWithAdd() const;
    float GetUpgradeCostWithAdd() const;
    float GetItemUpgradeCostWithAdd(int itemId) const;

    // ---- texts ----
    std::string GetConditionStr() const;
    std::string GetUpgradeToNextConditionDesStr(bool isItem, int itemId) const;
    std::string GetItemResultStr(int itemId) const;

    // ---- changes (no payment; the operations above pay) ----
    void StartBuild();
    // Finishes the running build; a no-op unless the building is under construction.
    void BuildComplete();
    void AddBuildingLevel();
    void AddItemLevel(int itemId);
    void SetLeftBuildTime(int leftTime) { LeftBuildTime = leftTime; }
    void CheckBuildingStatus();
    // One second of the build countdown.
    void BuildCountdownTick();

    // Draws the repair bonus: (Diamond, repairReward[2]) or (Coin, ceil(TicketPrice × repairReward[1])).
    void GetRepairRewardCount(int& rewardType, int& rewardCount) const;

    // ---- recomputations ----
    void CalculateLevelState();
    void CalculateTicketPrice();
    void CalculateUpgradeCost();
    void CalculateUpgradeReward();
    static void CalculateUpgradeRewardBase(CurrencyAmount& rewardInfo, int curLevel, const std::vector<std::vector<float>>& rows);
    void CalculateTransportItemMaxLevel(int itemId);
    void CalculateTransportItemResult(int itemId);
    void CalculateTransportItemCost(int itemId);
    void CalculateUpgradeItemReward(int itemId);

private:
    bool IsLevelConditionMet(const std::vector<int>& condition, size_t first) const;
    float EffectAdd(EnumEffectType type) const;
    Outcome CheckCoins(float cost) const;
    // Takes the checked coin price and pays the bonus.
    Outcome PayAndReward(const Outcome& checked, const CurrencyAmount& reward);

    std::vector<int> _unlockConditionInfo;
    float _priceAddParam = 0;
    float _upgradeCostAddParam = 0;
    TimerOwner _timerOwner;
};

} // namespace terminus
