#pragma once
// The goals of the task system: one Task per task of the current group, and the TaskGroup that pays
// once all of them are claimed. Both are rebuilt whenever the group changes; an object kept from an
// earlier group refuses to pay.
#include <string>
#include <utility>
#include <vector>

#include "core/Enums.h"
#include "core/Outcome.h"
#include "tasks/TaskUtils.h"

namespace terminus {

struct TaskItemConfig;
struct TaskGroupItemConfig;
class TaskSaveData;
class TaskService;
class TaskGroupService;

using TaskReward = std::pair<EnumCurrency, int>;

class BaseTask {
public:
    virtual ~BaseTask() = default;

    int ID() const { return _id; }
    int TargetNum() const { return _targetNum; }
    const TaskReward& Reward() const { return _reward; }
    // Never above TargetNum.
    int CurNum() const { return _curNum; }

    virtual void UpdateValue() = 0;
    virtual bool IsComplete() const { return _curNum >= _targetNum; }
    // Pays the reward once, when the goal is reached; the outcome says why it did not.
    virtual Outcome ClaimAward() = 0;
    virtual bool IsClaimed() const = 0;
    virtual void Clear();

protected:
    // Pays `reward` into the wallet (amount clamped to the wallet's range). False when there is no
    // wallet to pay into.
    static bool PayReward(const TaskReward& reward, int taskId);

    int _id = 0;
    int _targetNum = 0;
    TaskReward _reward{EnumCurrency::Default, 0};
    int _curNum = 0;
};

class Task : public BaseTask {
public:
    Task(TaskService& owner, int groupId);

    // Fills the task from its row. A malformed `info` (wrong element count for its kind, or a kind
    // outside 1 to 14) logs "任务{0}任务数值配置错误" and leaves the task uninitialised.
    bool InitTask(const TaskItemConfig& row);

    const std::string& Des() const { return _des; }
    EnumTask Type() const { return _type; }
    int targetId() const { return _targetId; }
    int targetItemId() const { return _targetItemId; }
    int GroupId() const { return _groupId; }
    bool IsInitialised() const { return _initialised; }

    // The live number this task measures (levels from the building record, counters from the task
    // record).
    int GetTaskCurNum() const;

    // CurNum = min(current number, TargetNum); once complete it stays complete. Becoming complete
    // while unclaimed sets Global.HasTaskCompleted.
    void UpdateValue() override;
    // Refused when the task is not of the current group, already claimed, or not complete.
    Outcome ClaimAward() override;
    // The outcome ClaimAward would answer now; nothing changes.
    Outcome CanClaimAward() const;
    bool IsClaimed() const override;
    // Whether the record's current group holds this task.
    bool IsInCurrentGroup() const;

private:
    TaskService& _owner;
    int _groupId = 0;
    bool _initialised = false;
    std::string _des;
    EnumTask _type = EnumTask::Null;
    int _targetId = 0;
    int _targetItemId = 0;
};

class TaskGroup : public BaseTask {
public:
    // TargetNum = number of task ids; the record learns the ids when its claimed map is empty.
    TaskGroup(TaskGroupService& owner, const TaskGroupItemConfig& row, TaskSaveData& record);

    const std::vector<int>& taskIdList() const { return _taskIdList; }

    // CurNum = number of claimed tasks of the group.
    void UpdateValue() override;
    // Refused unless every task is claimed and this is still the current group; pays, then moves to
    // the next group.
    Outcome ClaimAward() override;
    // The outcome ClaimAward would answer now; nothing changes.
    Outcome CanClaimAward() const;
    // The group reward has not been claimed while the group is current.
    bool IsClaimed() const override { return !IsCurrent(); }
    bool IsCurrent() const;

private:
    TaskGroupService& _owner;
    std::vector<int> _taskIdList;
};

} // namespace terminus
