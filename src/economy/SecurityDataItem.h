#pragma once
// One security machine (item `Id` of room 13): bought, built over a build time, then raised level by
// level. The level sets the check time; bands of levels (grades) set the model and the coins earned
// per passenger.
#include <string>
#include <utility>
#include <vector>

#include "config/ConfigTables.h"
#include "core/Enums.h"
#include "platform/time/Timers.h"

namespace terminus {

class SecurityDataMgr;

class SecurityDataItem {
public:
    // Reads the machine's level and build time from room 13 and starts its one-second build countdown.
    SecurityDataItem(const SecurityItemConfig& row, SecurityDataMgr& owner);
    SecurityDataItem(const SecurityDataItem&) = delete;
    SecurityDataItem& operator=(const SecurityDataItem&) = delete;

    int Id() const { return _id; }
    const std::string& Name() const { return _row.name; }
    int Grade() const { return _grade; }
    int Level() const { return _level; }
    int MaxLevel() const { return _maxLevel; }
    int LeftBuildTime() const { return _leftBuildTime; }
    int TotalBuildTime() const { return _totalBuildTime; }
    float UnlockCost() const { return _unlockCost; }
    float TicketPrice() const { return _ticketPrice; }
    const std::pair<EnumCurrency, int>& UnlockRewardInfo() const { return _unlockRewardInfo; }
    float UpgradeCost() const { return _upgradeCost; }
    float CheckTime() const { return _checkTime; }
    const std::pair<EnumCurrency, int>& UpgradeRewardInfo() const { return _upgradeRewardInfo; }
    const std::vector<int>& CurLevelStageInfo() const { return _curLevelStageInfo; }
    SecurityItemStatus ItemStatus() const { return _itemStatus; }

    bool IsMaxLevel() const { return _level >= _maxLevel; }
    // Whether the first condition of buying (`isUnlock`) or of the next level is met.
    bool IsCanUnlockOrUpgrade(bool isUnlock) const;
    // The conditions of reaching curLevel + 1, concatenated.
    std::vector<int> GetUpgradeCondition(int curLevel) const;
    // Why buying / the next level is not possible yet; empty at the cap or without a condition.
    std::string GetConditionStr(bool isUnlock) const;

    // Buys (from level 0: the build starts) or raises one level; nothing at the cap.
    void AddLevel();
    // Finishes the running build now. False, and nothing happens, when no build is running.
    bool FinishCreateOneNewMachine();
    // One second of the build countdown (fired by the item's timer).
    void Countdown();
    // Sets the build time left without side effects (offline catch-up; saved by the next tick).
    void SetLeftBuildTime(int leftTime);

    void CalculateCommonData();
    void CalculateCurGrade();
    void CalculateLevelStageInfo();
    void CalculateUpgradeCost();
    void CalculateUpgradeReward();
    void CalculateCheckTime();
    void CalculateTicketPrice();
    void CalculateItemStatus();

private:
    // Room level = machines built, presentation, task report.
    void CompleteBuild();
    void SaveLeftBuildTime();

    SecurityDataMgr& _owner;
    int _id = 0;
    int _grade = 0;
    int _level = 0;
    int _maxLevel = 0;
    int _leftBuildTime = 0;
    int _totalBuildTime = 0;
    float _unlockCost = 0;
    float _ticketPrice = 0;
    std::pair<EnumCurrency, int> _unlockRewardInfo{EnumCurrency::Default, 0};
    float _upgradeCost = 0;
    float _checkTime = 0;
    std::pair<EnumCurrency, int> _upgradeRewardInfo{EnumCurrency::Default, 0};
    std::vector<int> _curLevelStageInfo;
    SecurityItemStatus _itemStatus = SecurityItemStatus::Locked;

    SecurityItemConfig _row; // the machine's table row, with its parsed lists

    TimerOwner _timerOwner;
};

} // namespace terminus
