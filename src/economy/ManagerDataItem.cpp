/*
 * Runs one manager's cycle of work and rest and mirrors its stored data. An assigned manager goes
 * from ReadyToWork to Working by DoActive, then to Cd and back to ReadyToWork as AddTimer counts;
 * unassigning sends it through IdleCd to Idle. Changes are written to ManagerSaveData first, and
 * CalculateCommonData then copies the record back into the fields, so the record decides. The Do
 * methods refuse while the target building is locked.
 */
#include "economy/ManagerDataItem.h"

#include <algorithm>

#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/ManagerDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/ManagerSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/log/Log.h"

namespace terminus {

namespace {
template <class T> T At(const std::vector<T>& list, size_t i) { return i < list.size() ? list[i] : T{}; }

void RaiseManagerUpdate() { MyGameEntry::Event().Fire(nullptr, Event::ManagerUpdateEventArgs::Create()); }
} // namespace

const char* ManagerStateName(EnumManagerState state) {
    switch (state) {
    case EnumManagerState::Default: return "Default";
    case EnumManagerState::Idle: return "Idle";
    case EnumManagerState::IdleCd: return "IdleCd";
    case EnumManagerState::ReadyToWork: return "ReadyToWork";
    case EnumManagerState::Working: return "Working";
    case EnumManagerState::Cd: return "Cd";
    }
    return "Unknown";
}

ManagerDataItem::ManagerDataItem(const ManagerItemConfig& config) {
    Id = config.id;
    TargetBuilding = config.targetBuilding;
    EffectType = static_cast<EnumEffectType>(config.effectType);
    const std::vector<int>& position = config.GetPosition();
    Tab = At(position, 0);
    Row = At(position, 1);
    Slot = At(position, 2);
    _effectLevelList = config.GetEffectLevelList();
    _speedUpCostList = config.GetSpeedUpCostList();
    MaxLevel = static_cast<int>(_effectLevelList.size());
    // Comes last because it needs the level lists and MaxLevel; false leaves ManagerDataMgr's
    // building effects untouched during construction.
    CalculateCommonData(false);
}

ManagerSaveData* ManagerDataItem::Record() { return SaveComponent::Get().FindSaveData<ManagerSaveData>(); }

bool ManagerDataItem::IsBuildingUnlocked(bool isLog) const {
    const TransportBuildingDataItem* building = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(TargetBuilding);
    const bool unlocked = building && building->BuildingStatus == SecurityItemStatus::Unlocked;
    if (!unlocked && isLog)
        log::Warning(
            DataTools::FormatText("经理{0}对应建筑{1}还未解锁，不能进行操作", {std::to_string(Id), std::to_string(TargetBuilding)}));
    return unlocked;
}

std::string ManagerDataItem::GetEffectStr() const {
    // Only the plus sign has to be added: 20 gives "+20%", -15 gives "-15%" and 0 gives "0%".
    return DataTools::FormatText("{0}{1}%", {Effect > 0 ? "+" : "", std::to_string(Effect)});
}

void ManagerDataItem::CalculateCommonData(bool isUpdateBuildingAdd) {
    const ManagerSaveData* record = Record();
    const ManagerData* data = record ? record->GetManagerData(Id) : nullptr;
    // Without a stored entry the fields keep their values, and the building effects are not
    // updated either.
    if (!data) return;
    Level = data->Level;
    State = static_cast<EnumManagerState>(data->State);
    Timer = data->Timer;
    if (Level >= 1 && !_effectLevelList.empty()) {
        // A stored level beyond the table (content shortened since) keeps the last row's values.
        if (Level > MaxLevel)
            log::Warning("Manager " + std::to_string(Id) + " has stored level " + std::to_string(Level) +
                         " beyond its table; the last row is used");
        // Level 1 is row 0. With 5 rows, a stored level 7 gives min(6, 4) = row 4. The speed-up
        // list is clamped separately, since it may be shorter.
        const size_t row = std::min(static_cast<size_t>(Level - 1), _effectLevelList.size() - 1);
        const std::vector<int>& values = _effectLevelList[row];
        Effect = At(values, 0);
        UnlockCost = {static_cast<EnumCurrency>(At(values, 1)), At(values, 2)};
        WorkTimeMax = At(values, 3);
        CdTimeMax = At(values, 4);
        SpeedUpCostDict = _speedUpCostList.empty() ? std::map<int, int>{} : _speedUpCostList[std::min(row, _speedUpCostList.size() - 1)];
    }
    if (isUpdateBuildingAdd) ManagerDataMgr::instance().UpdateBuildingAddDic(*this);
}

// isUpdateBuildingAdd is true where an effect can start or stop, such as activation, unassigning
// and the end of work; moves between resting states pass false.
void ManagerDataItem::SetState(EnumManagerState state, bool isClearTime, bool isUpdateBuildingAdd) {
    if (ManagerSaveData* record = Record()) record->SetManagerState(Id, static_cast<int>(state), isClearTime);
    CalculateCommonData(isUpdateBuildingAdd);
}

bool ManagerDataItem::DoUnlock() {
    if (!IsBuildingUnlocked(true)) return false;
    ManagerSaveData* record = Record();
    if (!record || IsUnlock()) return false;
    record->AddNewManager(Id);
    CalculateCommonData(false);
    // Answered from the reread record, so an add that did not take shows up as false.
    return IsUnlock();
}

bool ManagerDataItem::DoAssign() {
    if (!IsBuildingUnlocked(true)) return false;
    switch (State) {
    // Idle starts with a fresh timer; IdleCd keeps its time, so a manager 20 seconds into a 60
    // second rest has 40 left after being assigned.
    case EnumManagerState::Idle: SetState(EnumManagerState::ReadyToWork, true, false); return true;
    case EnumManagerState::IdleCd: SetState(EnumManagerState::Cd, false, false); return true; // the rest continues
    default: return false;
    }
}

bool ManagerDataItem::DoUnassigned() {
    if (!IsBuildingUnlocked(true)) return false;
    if (!IsAssigned()) return false;
    SetState(EnumManagerState::IdleCd, true, true);
    return true;
}

bool ManagerDataItem::DoActive() {
    if (!IsBuildingUnlocked(true)) return false;
    if (State != EnumManagerState::ReadyToWork) return false;
    SetState(EnumManagerState::Working, false, true);
    RaiseManagerUpdate();
    return true;
}

bool ManagerDataItem::DoAccelerate() {
    if (!IsBuildingUnlocked(true)) return false;
    // Ends the rest at once: an assigned manager becomes ready, an unassigned one idle.
    // SpeedUpCostDict is not consulted here.
    if (State == EnumManagerState::Cd) SetState(EnumManagerState::ReadyToWork, true, false);
    else if (State == EnumManagerState::IdleCd) SetState(EnumManagerState::Idle, true, false);
    else return false;
    RaiseManagerUpdate();
    return true;
}

bool ManagerDataItem::DoUpgrade() {
    if (!IsBuildingUnlocked(true)) return false;
    ManagerSaveData* record = Record();
    if (!record || !IsUnlock() || IsMaxLevel()) return false;
    record->UpgradeManager(Id);
    // Passes true because a higher level can change Effect, also for a manager already at work.
    CalculateCommonData(true);
    RaiseManagerUpdate();
    return true;
}

void ManagerDataItem::SaveTimer(float time) {
    if (ManagerSaveData* record = Record()) record->SetManagerTimer(Id, time);
    // Timer moves only through the record; without one it stands still.
    CalculateCommonData(false);
}

void ManagerDataItem::AddTimer(float add) {
    // Timer counts elapsed time upward. At 58 of 60, adding 5 gives 63 and ends the phase; the
    // extra 3 are dropped, not passed on to the next phase, so one call moves at most one state.
    const float t = Timer + add;
    switch (State) {
    case EnumManagerState::Working:
        if (t >= static_cast<float>(WorkTimeMax)) SetState(EnumManagerState::Cd, true, true);
        else SaveTimer(t);
        return;
    case EnumManagerState::Cd:
        if (t >= static_cast<float>(CdTimeMax)) SetState(EnumManagerState::ReadyToWork, true, false);
        else SaveTimer(t);
        return;
    case EnumManagerState::IdleCd:
        if (t >= static_cast<float>(CdTimeMax)) SetState(EnumManagerState::Idle, true, false);
        else SaveTimer(t);
        return;
    default:
        log::Warning(DataTools::FormatText("经理{0}目前处于{1}状态，不需要计时", {std::to_string(Id), ManagerStateName(State)}));
        return;
    }
}

} // namespace terminus
