/*
 * Measures the goals of the current task group and pays their rewards. InitTask turns a config row
 * into a target, and UpdateValue compares that target with a live number from the building record
 * or the task record. A claim runs in a fixed order: check, refresh, pay, then mark the claim in
 * the record, where the group counts those marks as its own progress. A finished group pays as
 * well and asks its service for the next one. The save record is the shared state, so an object
 * kept too long finds another group there and refuses.
 */
#include "tasks/Task.h"

#include <algorithm>
#include <limits>

#include "config/ConfigTables.h"
#include "core/Global.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/TaskSaveData.h"
#include "platform/log/Log.h"
#include "tasks/TaskServices.h"

namespace terminus {

namespace {

// Elements of `info` by kind (kind first, reward currency and amount last).
int ExpectedInfoCount(int kind) {
    // Each layout is one kind, one to three goal numbers and two reward numbers, which makes 4, 5
    // or 6. The -1 for an unknown kind equals no list size, so InitTask rejects the row.
    switch (static_cast<EnumTask>(kind)) {
    case EnumTask::TransportLevel:
    case EnumTask::TransportedPassengers:
    case EnumTask::GainShopIncome:
    case EnumTask::BuildSecurity:
    case EnumTask::UnlockGoods: return 5;
    case EnumTask::RepairTransport:
    case EnumTask::SupermarketPassengers:
    case EnumTask::AdCount:
    case EnumTask::UnlockShop:
    case EnumTask::BuildTransport: return 4;
    case EnumTask::TransportItemLevel:
    case EnumTask::ParkingItemLevel:
    case EnumTask::UpgradeGoods:
    case EnumTask::UpgradeSecurity: return 6;
    default: return -1;
    }
}

const BuildingSaveData* Building() { return SaveComponent::Get().FindSaveData<BuildingSaveData>(); }

int RoomLevel(int roomId) {
    const BuildingSaveData* building = Building();
    return building ? building->GetRoomLevel(roomId) : 0;
}

const ItemData* RoomItem(int roomId, int itemId) {
    const BuildingSaveData* building = Building();
    const RoomData* room = building ? building->GetRoomData(roomId) : nullptr;
    return room ? room->FindItem(itemId) : nullptr;
}

int ItemLevel(int roomId, int itemId) {
    const ItemData* item = RoomItem(roomId, itemId);
    return item ? item->GetLevel() : 0;
}

// Task item numbers (1 level, 2 seats, 3 travel time, 4 queue) → the building's own level or a track.
enum class EnumTaskTransportItem : int { Level = 1, Seat = 2, TravelTime = 3, Queue = 4 };
// Task item numbers of the parking lot: the tracks Taxi, Parking, Subway counted from 1.
enum class EnumTaskParkingItem : int { Taxi = 1, Parking = 2, Subway = 3 };

std::string ProgressText(int cur, int target) { return std::to_string(cur) + "/" + std::to_string(target); }

} // namespace

// ---- BaseTask ----

void BaseTask::Clear() {
    _id = 0;
    _targetNum = 0;
    _reward = {EnumCurrency::Default, 0};
    _curNum = 0;
}

// False stops a claim, so it is kept for a missing wallet. A reward of Default currency or zero
// amount returns true with nothing added, which lets a goal without a reward still be claimed.
bool BaseTask::PayReward(const TaskReward& reward, int taskId) {
    FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    if (!wallet) return false;
    if (reward.first == EnumCurrency::Default || reward.second == 0) return true;
    // A wrong currency in the table counts as paid; returning false would leave the task
    // unclaimable and its group could not finish.
    if (!IsWalletCurrency(static_cast<int>(reward.first))) {
        log::Error("任务" + std::to_string(taskId) + "奖励货币类型配置错误：" + std::to_string(static_cast<int>(reward.first)));
        return true;
    }
    // Table amounts are ints; the wallet holds floats within [0, largest finite float].
    const double amount = std::clamp(static_cast<double>(reward.second), 0.0, static_cast<double>(std::numeric_limits<float>::max()));
    // A negative table amount is 0 by now, so a reward of -50 adds nothing instead of taking
    // currency away.
    wallet->AddCurrency(reward.first, static_cast<float>(amount));
    return true;
}

// ---- Task ----

Task::Task(TaskService& owner, int groupId) : _owner(owner), _groupId(groupId) {}

bool Task::InitTask(const TaskItemConfig& row) {
    _id = row.id;
    _des = row.des;
    const std::vector<int> info = row.GetInfo();
    const int n = static_cast<int>(info.size());
    const int expected = n > 0 ? ExpectedInfoCount(info[0]) : -1;
    if (n < 4 || n > 6 || expected != n) {
        log::Error("任务" + std::to_string(_id) + "任务数值配置错误");
        return false;
    }
    // The middle elements depend on the kind. A TransportedPassengers row of {kind, 3, 20,
    // currency, 100} gives target id 3, target number 20 and a reward of 100.
    _type = static_cast<EnumTask>(info[0]);
    switch (_type) {
    case EnumTask::TransportLevel:
    case EnumTask::TransportedPassengers:
    case EnumTask::GainShopIncome:
        _targetId = info[1];
        _targetNum = info[2];
        break;
    case EnumTask::BuildSecurity:
    case EnumTask::UnlockGoods:
        _targetId = info[1];
        _targetItemId = info[2];
        _targetNum = 1;
        break;
    case EnumTask::RepairTransport:
    case EnumTask::SupermarketPassengers:
    case EnumTask::AdCount: _targetNum = info[1]; break;
    case EnumTask::UnlockShop:
    case EnumTask::BuildTransport:
        _targetId = info[1];
        _targetNum = 1;
        break;
    default: // TransportItemLevel, ParkingItemLevel, UpgradeGoods, UpgradeSecurity
        _targetId = info[1];
        _targetItemId = info[2];
        _targetNum = info[3];
        break;
    }
    // Counted from the end because the reward sits last in every layout: with five elements it is
    // at indexes 3 and 4.
    _reward = {static_cast<EnumCurrency>(info[static_cast<size_t>(n - 2)]), info[static_cast<size_t>(n - 1)]};
    // Must come before UpdateValue, which does nothing while the flag is false.
    _initialised = true;
    UpdateValue();
    return true;
}

// Gives the raw number, which may exceed the target; UpdateValue and CanClaimAward cap it. Without
// save records the result is 0, or 1 for TransportLevel.
int Task::GetTaskCurNum() const {
    const TaskSaveData* record = tasksupport::Record();
    switch (_type) {
    case EnumTask::TransportItemLevel:
        switch (static_cast<EnumTaskTransportItem>(_targetItemId)) {
        case EnumTaskTransportItem::Level: return RoomLevel(_targetId);
        case EnumTaskTransportItem::Seat: return ItemLevel(_targetId, static_cast<int>(EnumTransportItem::Seat));
        case EnumTaskTransportItem::TravelTime: return ItemLevel(_targetId, static_cast<int>(EnumTransportItem::TravelTime));
        case EnumTaskTransportItem::Queue: return ItemLevel(_targetId, static_cast<int>(EnumTransportItem::Queue));
        }
        log::Error("任务" + std::to_string(_id) + "客运站没有可升级项目" + std::to_string(_targetItemId));
        return 0;
    case EnumTask::ParkingItemLevel: {
        const int parking = static_cast<int>(EnumRoomID::Parking);
        switch (static_cast<EnumTaskParkingItem>(_targetItemId)) {
        case EnumTaskParkingItem::Taxi: return ItemLevel(parking, static_cast<int>(EnumParkingItem::Taxi));
        case EnumTaskParkingItem::Parking: return ItemLevel(parking, static_cast<int>(EnumParkingItem::Parking));
        case EnumTaskParkingItem::Subway: return ItemLevel(parking, static_cast<int>(EnumParkingItem::Subway));
        }
        log::Error("任务" + std::to_string(_id) + "停车场没有可升级项目" + std::to_string(_targetItemId));
        return 0;
    }
    // The floor of 1 makes a station without a stored level count as level 1. The row's target id
    // plays no part here.
    case EnumTask::TransportLevel: return std::max(1, RoomLevel(static_cast<int>(EnumRoomID::TransportStation)));
    case EnumTask::BuildSecurity: {
        // The task row numbers security machines one higher than the building record does, so item
        // 3 is read as id 2. A machine still under construction does not count, even with a level
        // above 0.
        const ItemData* machine = RoomItem(static_cast<int>(EnumRoomID::Security), _targetItemId - 1);
        return machine && machine->GetLevel() > 0 && machine->GetLeftBuildTime() <= 0 ? 1 : 0;
    }
    case EnumTask::RepairTransport: return record ? record->RepairTransport : 0;
    case EnumTask::TransportedPassengers: return record ? record->GetTransportedPassengers(_targetId) : 0;
    case EnumTask::UnlockGoods: return ItemLevel(_targetId, _targetItemId) > 0 ? 1 : 0;
    case EnumTask::GainShopIncome: return record ? record->GetGainShopIncome(_targetId) : 0;
    case EnumTask::UnlockShop: return RoomLevel(_targetId) > 0 ? 1 : 0;
    case EnumTask::UpgradeGoods: return ItemLevel(_targetId, _targetItemId);
    case EnumTask::SupermarketPassengers: return record ? record->SupermarketPassengers : 0;
    case EnumTask::UpgradeSecurity: return ItemLevel(static_cast<int>(EnumRoomID::Security), _targetItemId - 1);
    case EnumTask::BuildTransport: return RoomLevel(_targetId) > 0 ? 1 : 0;
    case EnumTask::AdCount: return record ? record->AdCount : 0;
    case EnumTask::Null: break;
    }
    return 0;
}

void Task::UpdateValue() {
    if (!_initialised) return;
    // This tests the stored count, so a goal once reached is not undone by a lower live number.
    // The latch belongs to this object alone: a rebuilt task starts from 0 and reads the live
    // number again.
    if (IsComplete()) {
        _curNum = _targetNum;
        return;
    }
    _curNum = std::min(GetTaskCurNum(), _targetNum);
    // A task that was already complete has returned above, so the flag is raised at the moment of
    // change. An object left from an earlier group does not raise it.
    if (IsComplete() && !IsClaimed() && IsInCurrentGroup()) Global::Get().HasTaskCompleted = true;
}

bool Task::IsClaimed() const {
    const TaskSaveData* record = tasksupport::Record();
    return record && record->IsClaimedAward(_id);
}

bool Task::IsInCurrentGroup() const {
    const TaskSaveData* record = tasksupport::Record();
    // Both tests count: a task built for group 4 fails the first once the record moves to 5, and
    // an id absent from the claimed map fails the second.
    return record && record->TaskGroupId == _groupId && record->TaskClaimedAwardDict.count(_id) > 0;
}

Outcome Task::CanClaimAward() const {
    if (!IsInCurrentGroup()) return Outcome::NotNow("task is not in the current group");
    if (IsClaimed()) return Outcome::NotNow("task reward already claimed");
    // The number UpdateValue would settle on.
    const int cur = !_initialised ? _curNum : IsComplete() ? _targetNum : std::min(GetTaskCurNum(), _targetNum);
    // The caller gets the progress as text, such as 12/20. An uninitialised task stands at 0 of 0
    // and passes, so a malformed row can be claimed for no reward and does not block its group.
    if (cur < _targetNum) return Outcome::Condition(ProgressText(cur, _targetNum));
    if (!SaveComponent::Get().FindSaveData<FrequentSaveData>()) return Outcome::NotNow("no wallet");
    return Outcome::Success(_reward.first, static_cast<float>(std::max(0, _reward.second)));
}

Outcome Task::ClaimAward() {
    const Outcome check = CanClaimAward();
    if (!check.Ok()) return check;
    UpdateValue();
    if (!PayReward(_reward, _id)) return Outcome::NotNow("no wallet");
    // The record exists, since the check above needs it. Marking comes after payment, so a failed
    // payment leaves the task claimable, and before the group update, because
    // TaskGroup::UpdateValue counts these flags.
    tasksupport::Record()->SetClaimedAward(_id);
    TaskUtils::UpdateTaskGroup(EnumTask::Null, 0, -1);
    return check;
}

// ---- TaskGroup ----

TaskGroup::TaskGroup(TaskGroupService& owner, const TaskGroupItemConfig& row, TaskSaveData& record) : _owner(owner) {
    _id = row.id;
    _taskIdList = row.GetTaskArr();
    const std::vector<int> reward = row.GetReward();
    if (reward.size() >= 2) _reward = {static_cast<EnumCurrency>(reward[0]), reward[1]};
    _targetNum = static_cast<int>(_taskIdList.size());
    // Only an empty map is filled, so claims already in the save survive a rebuild of the group
    // object.
    if (record.TaskClaimedAwardDict.empty()) record.RefreshTasks(_taskIdList);
    UpdateValue();
}

void TaskGroup::UpdateValue() {
    const TaskSaveData* record = tasksupport::Record();
    if (!record || record->TaskGroupId != _id) return; // an earlier group keeps its last count
    int claimed = 0;
    for (const auto& [id, flag] : record->TaskClaimedAwardDict) claimed += flag ? 1 : 0;
    _curNum = std::min(claimed, _targetNum);
}

bool TaskGroup::IsCurrent() const {
    const TaskSaveData* record = tasksupport::Record();
    // The pointer test catches an older object with the same group id, which would otherwise pass
    // once the service has built a new one.
    return record && !TaskUtils::IsAllComplete() && record->TaskGroupId == _id && _owner.Current().get() == this;
}

Outcome TaskGroup::CanClaimAward() const {
    if (!IsCurrent()) return Outcome::NotNow("task group is not the current group");
    int claimed = 0;
    for (const auto& [id, flag] : tasksupport::Record()->TaskClaimedAwardDict) claimed += flag ? 1 : 0;
    const int cur = std::min(claimed, _targetNum);
    if (cur < _targetNum) return Outcome::Condition(ProgressText(cur, _targetNum));
    if (!SaveComponent::Get().FindSaveData<FrequentSaveData>()) return Outcome::NotNow("no wallet");
    return Outcome::Success(_reward.first, static_cast<float>(std::max(0, _reward.second)));
}

Outcome TaskGroup::ClaimAward() {
    const Outcome check = CanClaimAward();
    if (!check.Ok()) return check;
    UpdateValue();
    if (!PayReward(_reward, _id)) return Outcome::NotNow("no wallet");
    // This may drop the last shared reference to the object, so nothing after it may touch a
    // member; check is a local.
    _owner.ToNextTaskGroup(); // replaces this object as the current group
    return check;
}

} // namespace terminus
