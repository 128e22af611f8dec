#pragma once
// The managers: one data item per row of the manager table, the three manager slots of every
// transport building, the effect table the transport buildings read (GetBuildingAdd), recruiting and
// the once-per-second work and cool-down countdown. Player actions go through the operations that
// answer an Outcome; each checks, pays and applies in one step and changes nothing when it refuses.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/Outcome.h"
#include "core/Singleton.h"
#include "economy/ManagerDataItem.h"
#include "platform/context/Context.h"
#include "platform/time/Timers.h"

namespace terminus {

// What the managers call in the agent subsystem, installed there (an empty hook is skipped).
struct ManagerHooks {
    static ManagerHooks& Get() { return Context::Current().Get<ManagerHooks>(); }
    // Spawns the manager character of a built transport building.
    std::function<void(int buildingId)> SpawnManagerCharacter;
};

class ManagerDataMgr : public SingletonBase<ManagerDataMgr> {
public:
    static constexpr int kSlotCount = 3;
    static constexpr int kTabCount = 3;
    static constexpr int kRowCount = 10;
    static constexpr int kAllBuildings = -1;
    static constexpr int kUnlockStationLevel = 3;
    static constexpr float kRecruitDiamonds = 70;
    static constexpr int64_t kFreeRecruitIntervalTicks = 72'000'000'000; // 2 hours
    static constexpr int kGuideManagerId = 1;

    // Builds every item from the table and the manager record (replacing earlier ones), starts the
    // one-second countdown, fills the recruit list and the availability, and wires EconomyHooks.
    // Called when the manager record has loaded (SaveHooks::OnManagerLoaded).
    void InitAllData();
    bool IsDataBuilt() const { return _dataBuilt; }
    // Points the economy's manager hooks (effects, new building, station level) at this manager. The
    // hooks reach the manager once its data is built; before that they answer the neutral value.
    static void InstallHooks();

    // ---- look-ups ----
    ManagerDataItem* GetManagerDataItem(int id) const;
    // The three manager ids of the building by slot; -1 for an empty slot or a building without managers.
    std::array<int, kSlotCount> GetManagersByBuilding(int buildingId) const;
    // Buildings with managers, in the order of their first manager in the table.
    const std::vector<int>& GetManagerBuildings() const { return _buildingOrder; }
    // Building ids per tab of the manager room view, in row order.
    const std::array<std::vector<int>, kTabCount>& ToggleArr() const { return _toggleArr; }
    // The building's first assigned manager in slot order, or -1.
    int GetAssignedManager(int buildingId) const;
    // Recruited, unassigned managers of the building in slot order.
    std::vector<int> GetUnAssignedManagers(int buildingId) const;
    // kAllBuildings: some built building has a manager left to recruit; otherwise the building has one.
    bool IsCanRecruit(int buildingId) const;
    const std::vector<int>& GetRecruitList() const { return _recruitList; }
    void UpdateRecruitList();

    // ---- availability and characters ----
    // Managers become available at station level 3 and stay so; the characters appear then.
    void SetUnLockState();
    bool IsUnlock() const { return _isUnlock; }
    void CreateRoleManagerEntity(int roomId);
    void CreateRoleManagerEntityAllBuildings();

    // ---- effects ----
    // The working manager's effect on the building as a signed fraction (0 when none works).
    float GetBuildingAdd(int buildingId, EnumEffectType effectType) const;
    // Recomputes the building's entry for the item's effect type and raises ManagerAddEventArgs.
    void UpdateBuildingAddDic(const ManagerDataItem& item);

    // ---- badges and prices ----
    bool CanManagerUpgrade(const ManagerDataItem& item) const;
    bool IsRedPointTip() const;
    int64_t GetFreeRecruitTimeStamp() const;
    void SetFreeRecruitTimeStamp(int64_t ticks);
    bool IsFreeRecruit() const;
    // The price of the next recruitment: (Default, 0) while free, else 70 diamonds.
    std::pair<EnumCurrency, float> GetRecruitPrice() const;
    // The price of the manager's next level: its UnlockCost, or nothing for the tutorial's free upgrade.
    std::pair<EnumCurrency, int> GetUpgradePrice(int id) const;

    // ---- queries: the Outcome the operation of the same name would answer now; nothing changes ----
    Outcome CanRecruit(int buildingId) const;
    Outcome CanAssign(int id) const;
    Outcome CanUnassign(int id) const;
    Outcome CanActivate(int id) const;
    Outcome CanUpgrade(int id) const;
    Outcome CanSpeedUp(int id) const;
    Outcome CanSpeedUpWithAd(int id) const;

    // ---- player operations: check, pay and apply in one step ----
    // Recruits a random not yet recruited manager of the building (kAllBuildings: of every built
    // building); free once the free-recruit stamp has passed, which then moves 2 hours ahead.
    Outcome Recruit(int buildingId, int* recruitedId = nullptr);
    // Assigns the manager to its building, unassigning the one assigned there before.
    Outcome Assign(int id);
    Outcome Unassign(int id);
    // Starts the work of a manager that is ready to work.
    Outcome Activate(int id);
    // Pays the next level's price and raises the level.
    Outcome Upgrade(int id);
    // Pays the skip price and ends the running cool-down.
    Outcome SpeedUp(int id);
    // Ends the running cool-down after a watched rewarded advertisement (nothing to pay).
    Outcome SpeedUpWithAd(int id);

private:
    void Tick();
    std::vector<int> RecruitCandidates(int buildingId) const;
    // The candidates as the buildings stand now (the recruit list may lag behind a finished build).
    std::vector<int> LiveRecruitCandidates(int buildingId) const;
    int DoRecruit(bool isFree, int buildingId);
    // Unknown, not recruited or not built: why the manager cannot act now (empty when it can).
    Outcome CheckUsable(const ManagerDataItem* item) const;
    bool IsBuildingBuilt(int buildingId) const;
    // The manager guide runs: recruiting yields the guide's manager and its first upgrade is free.
    bool IsManagerGuideRunning() const;

    std::map<int, std::unique_ptr<ManagerDataItem>> _managerDataItemDic;
    std::vector<int> _managerOrder; // table order
    std::map<int, std::array<int, kSlotCount>> _buildingManagersDic;
    std::vector<int> _buildingOrder;
    std::array<std::vector<int>, kTabCount> _toggleArr;
    std::vector<int> _recruitList;
    std::map<int, std::map<EnumEffectType, float>> _buildingAddDic;
    bool _isUnlock = false;
    bool _guideFreeUpgradeGiven = false;
    bool _dataBuilt = false;
    TimerOwner _timerOwner;
};

} // namespace terminus
