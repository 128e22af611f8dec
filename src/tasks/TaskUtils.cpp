#include "tasks/TaskUtils.h"

namespace terminus {

void TaskUtils::UpdateTask(int type, int add, int targetId) {
    if (auto& hook = TaskHooks::Get().UpdateTask) hook(type, add, targetId);
}

void TaskUtils::UpdateTaskGroup(int type, int add, int targetId) {
    if (auto& hook = TaskHooks::Get().UpdateTaskGroup) hook(type, add, targetId);
}

} // namespace terminus
