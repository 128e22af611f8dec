#pragma once
// One manager: its level, its work and cool-down cycle, and the values of its current level. The
// manager record is the source of truth; every change is written there first and then copied back
// (CalculateCommonData). The state changes are reached through ManagerDataMgr, which checks, pays and
// keeps one assigned manager per building.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/ConfigTables.h"
#include "core/Enums.h"

namespace terminus {

class ManagerSaveData;

enum class EnumManagerState : int { Default = 0, Idle = 1, IdleCd = 2, ReadyToWork = 3, Working = 4, Cd = 5 };
const char* ManagerStateName(EnumManagerState state);

class ManagerDataItem {
public:
    explicit ManagerDataItem(const ManagerItemConfig& config);

    int Id = 0;
    int Level = 0; // 0 = not recruited
    EnumManagerState State = EnumManagerState::Default;
    float Timer = 0; // seconds spent in the current timed state
    int TargetBuilding = 0;
    EnumEffectType EffectType = EnumEffectType::None;
    int MaxLevel = 0;
    // Where the manager is listed: tab 1..3 and row 1..10 of the manager room view, slot 1..3 in its
    // building (0 when the table gives none).
    int Tab = 0, Row = 0, Slot = 0;

    // Values of the current level (unchanged while not recruited).
    int Effect = 0; // signed percent
    std::pair<EnumCurrency, int> UnlockCost{EnumCurrency::Default, 0}; // price of the next level
    int WorkTimeMax = 0;
    int CdTimeMax = 0;
    std::map<int, int> SpeedUpCostDict; // currency → amount: price of skipping the cool-down

    bool IsUnlock() const { return Level > 0; }
    bool IsAssigned() const { return State > EnumManagerState::IdleCd; }
    bool IsMaxLevel() const { return Level >= MaxLevel; }
    bool IsInCd() const { return State == EnumManagerState::Cd || State == EnumManagerState::IdleCd; }
    // The target building is built; logs the refusal when `isLog`.
    bool IsBuildingUnlocked(bool isLog) const;
    // The effect as a signed fraction (-20 % → -0.2).
    float EffectFraction() const { return static_cast<float>(Effect) / 100.0f; }
    // "+20%", "-20%", "0%".
    std::string GetEffectStr() const;

    // Copies level, state and timer from the record and the values of that level from the table;
    // nothing changes while the manager is not recruited.
    void CalculateCommonData(bool isUpdateBuildingAdd);

private:
    friend class ManagerDataMgr;

    // Raw state changes; each answers whether it applied. They do not pay (ManagerDataMgr does).
    bool DoUnlock();
    bool DoAssign();
    bool DoUnassigned();
    bool DoActive();
    bool DoAccelerate();
    bool DoUpgrade();
    // One step of the work or cool-down countdown.
    void AddTimer(float add);
    void SetState(EnumManagerState state, bool isClearTime, bool isUpdateBuildingAdd);
    void SaveTimer(float time);

    static ManagerSaveData* Record();

    std::vector<std::vector<int>> _effectLevelList;
    std::vector<std::map<int, int>> _speedUpCostList;
};

} // namespace terminus
