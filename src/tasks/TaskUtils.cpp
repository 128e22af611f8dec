/*
 * Passes progress reports, queries and reward claims to the two task services. Calls that need a
 * service go through EnsureStarted first, and while it fails they do nothing or answer with null,
 * an empty list, false or a NotNow outcome. The services themselves are looked up by name and hold
 * the tasks and the group, so no task data is kept here.
 */
#include "tasks/TaskUtils.h"

#include "tasks/TaskServices.h"

namespace terminus {

bool TaskUtils::EnsureStarted() {
    TaskRuntime& runtime = TaskRuntime::Get();
    if (runtime.Started) return true;
    // A failed try leaves Started false, so a later call tries again once the data has loaded.
    if (!tasksupport::Record() || !tasksupport::TaskTable() || !tasksupport::GroupTable()) return false;
    // Set before the services are made, so a call that comes back here while they are being built
    // returns at once instead of starting them again.
    runtime.Started = true;
    // The group first: it gives the record the ids of its tasks, from which the task list is built.
    TaskLocator::GetService(TaskGroupService::kName);
    TaskLocator::GetService(TaskService::kName);
    return true;
}

void TaskUtils::UpdateTask(int type, int add, int targetId) {
    // The hook is copied before it runs, so it may replace or clear itself during the call. It
    // also sees reports that the next line drops.
    if (auto hook = TaskHooks::Get().UpdateTask) hook(type, add, targetId);
    if (!EnsureStarted()) return;
    TaskLocator::GetService(TaskService::kName)->UpdateValue(type, add, targetId);
}

void TaskUtils::UpdateTaskGroup(int type, int add, int targetId) {
    if (auto hook = TaskHooks::Get().UpdateTaskGroup) hook(type, add, targetId);
    if (!EnsureStarted()) return;
    TaskLocator::GetService(TaskGroupService::kName)->UpdateValue(type, add, targetId);
}

std::shared_ptr<Task> TaskUtils::GetTask(int id) {
    if (!EnsureStarted()) return nullptr;
    return TaskLocator::Tasks()->FindTask(id);
}

std::shared_ptr<TaskGroup> TaskUtils::GetTaskGroup(int) {
    if (!EnsureStarted()) return nullptr;
    return TaskLocator::Groups()->Current();
}

std::vector<std::shared_ptr<Task>> TaskUtils::GetAllTasks() {
    if (!EnsureStarted()) return {};
    // Returned as a copy, so the caller's list stays intact when the service rebuilds its own.
    return TaskLocator::Tasks()->Tasks();
}

void TaskUtils::RefreshTasks() {
    if (!EnsureStarted()) return;
    TaskLocator::Tasks()->RefreshTasks();
}

Outcome TaskUtils::ClaimTask(int id) {
    if (!EnsureStarted()) return Outcome::NotNow("tasks are not loaded");
    // The shared pointer keeps the task alive through the claim, even if the task list is rebuilt
    // meanwhile.
    std::shared_ptr<Task> task = TaskLocator::Tasks()->FindTask(id);
    if (!task) return Outcome::NotNow("no such task in the current group");
    return task->ClaimAward();
}

Outcome TaskUtils::ClaimTaskGroup() {
    if (!EnsureStarted()) return Outcome::NotNow("tasks are not loaded");
    std::shared_ptr<TaskGroup> group = TaskLocator::Groups()->Current(); // kept alive across the group change
    if (!group) return Outcome::NotNow("no current task group");
    return group->ClaimAward();
}

Outcome TaskUtils::CanClaimTask(int id) {
    if (!EnsureStarted()) return Outcome::NotNow("tasks are not loaded");
    std::shared_ptr<Task> task = TaskLocator::Tasks()->FindTask(id);
    if (!task) return Outcome::NotNow("no such task in the current group");
    return task->CanClaimAward();
}

Outcome TaskUtils::CanClaimTaskGroup() {
    if (!EnsureStarted()) return Outcome::NotNow("tasks are not loaded");
    std::shared_ptr<TaskGroup> group = TaskLocator::Groups()->Current();
    if (!group) return Outcome::NotNow("no current task group");
    return group->CanClaimAward();
}

bool TaskUtils::IsRedPointTip() {
    if (!EnsureStarted()) return false;
    const std::shared_ptr<TaskGroup>& group = TaskLocator::Groups()->Current();
    if (group && group->IsCurrent() && group->IsComplete()) return true;
    // Reached when the group's own reward is not waiting; a single finished and unclaimed task is
    // then enough.
    for (const auto& task : TaskLocator::Tasks()->Tasks())
        if (task->IsInCurrentGroup() && task->IsComplete() && !task->IsClaimed()) return true;
    return false;
}

// Reads the runtime state directly, so it also answers before the services start: false until
// something sets it.
bool TaskUtils::IsAllComplete() { return TaskRuntime::Get().IsAllComplete; }
void TaskUtils::SetAllComplete(bool value) { TaskRuntime::Get().IsAllComplete = value; }

} // namespace terminus
