#pragma once
// The services of the task system and the locator that finds them by name: "TASK" (the tasks of the
// current group), "TASK_GROUP" (the group itself) and "NULL" (does nothing). Services are made on
// first use and live in the context's cache for the rest of the run.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context/Context.h"
#include "platform/time/Timers.h"
#include "tasks/Task.h"

namespace terminus {

class TaskSaveData;
class TaskConfig;
class TaskGroupConfig;

class ITaskService {
public:
    virtual ~ITaskService() = default;
    virtual std::string GetName() const = 0;
    virtual std::shared_ptr<BaseTask> GetEntry(int id) = 0;
    virtual void UpdateValue(int type, int add, int targetId) = 0;
};

class NullTaskService final : public ITaskService {
public:
    std::string GetName() const override { return "NULL"; }
    std::shared_ptr<BaseTask> GetEntry(int id) override;
    void UpdateValue(int type, int add, int targetId) override;
};

class TaskService final : public ITaskService {
public:
    static constexpr const char* kName = "TASK";
    // Builds the task list at once.
    TaskService();

    std::string GetName() const override { return kName; }
    // The task with that id; none logs "当前任务里没有此ID：" with the id.
    std::shared_ptr<BaseTask> GetEntry(int id) override;
    std::shared_ptr<Task> FindTask(int id) const;
    // Advances the counter of a counting kind (only while the current group has a task of that kind),
    // then refreshes the tasks of that kind 0.1 s later and raises TaskUpdateEventArgs.
    void UpdateValue(int type, int add, int targetId) override;

    // One task per id of the record's current group (in the group's order).
    void RefreshTasks();
    const std::vector<std::shared_ptr<Task>>& Tasks() const { return _tasks; }

    // Seconds between a report and the refresh of the tasks it concerns.
    static constexpr double kRefreshDelaySeconds = 0.1;

private:
    void RefreshPendingKinds();

    std::vector<std::shared_ptr<Task>> _tasks;
    std::set<int> _pendingKinds; // kinds reported since the last delayed refresh
    TimerOwner _timerOwner;
};

class TaskGroupService final : public ITaskService {
public:
    static constexpr const char* kName = "TASK_GROUP";
    // Builds the current group at once.
    TaskGroupService();

    std::string GetName() const override { return kName; }
    // The current group, whatever the id (null when there is none).
    std::shared_ptr<BaseTask> GetEntry(int id) override;
    // Recounts the group's claimed tasks and raises TaskUpdateEventArgs.
    void UpdateValue(int type, int add, int targetId) override;

    // Builds the group of the record's TaskGroupId; a missing group logs "未找到任务组：{0}" and the
    // next existing one is used; past the last group, everything is complete.
    void RefreshTasks();
    // Moves the record to the group after the current one, progress cleared, and rebuilds the tasks.
    void ToNextTaskGroup();
    void SetAllComplete();

    const std::shared_ptr<TaskGroup>& Current() const { return _group; }

private:
    void BuildGroup(const TaskGroupItemConfig& row, TaskSaveData& record);

    std::shared_ptr<TaskGroup> _group;
};

// The services made so far; names are compared without regard to case.
class TaskCache {
public:
    ITaskService* GetService(std::string_view name) const;
    // Adds the service unless one of the same name is there; returns the one held.
    ITaskService* AddService(std::unique_ptr<ITaskService> service);

private:
    std::vector<std::unique_ptr<ITaskService>> _services;
};

class InitialTaskContext {
public:
    // A new service for "TASK", "TASK_GROUP" or "NULL" (upper-cased first); "NULL" for any other name.
    static std::unique_ptr<ITaskService> Lookup(std::string_view name);
};

// The task system's process-wide state (in the context).
struct TaskRuntime {
    static TaskRuntime& Get() { return Context::Current().Get<TaskRuntime>(); }
    TaskCache Cache;
    bool IsAllComplete = false;
    bool Started = false;
};

class TaskLocator {
public:
    static ITaskService* GetService(std::string_view name);
    // The two game services (null before the task system has started).
    static TaskService* Tasks();
    static TaskGroupService* Groups();
};

// Helpers shared by the task classes.
namespace tasksupport {
TaskSaveData* Record();
const TaskConfig* TaskTable();
const TaskGroupConfig* GroupTable();
void RaiseTaskUpdate(void* sender);
} // namespace tasksupport

} // namespace terminus
