#pragma once
// The front door of the task system. The economy, the world and the services report progress through
// UpdateTask; the task panel and the main view read the current group and its tasks and claim rewards.
// The services behind it ("TASK", "TASK_GROUP") are found through the TaskLocator on first use, once
// the task record and the two task tables are loaded; before that, reports are ignored (progress that
// is read live from the economy is picked up when the services start).
#include <functional>
#include <memory>
#include <vector>

#include "core/Outcome.h"
#include "platform/context/Context.h"

namespace terminus {

enum class EnumTask : int {
    Null = 0,
    TransportItemLevel = 1,
    ParkingItemLevel = 2,
    TransportLevel = 3,
    BuildSecurity = 4,
    RepairTransport = 5,
    TransportedPassengers = 6,
    UnlockGoods = 7,
    GainShopIncome = 8,
    UnlockShop = 9,
    UpgradeGoods = 10,
    SupermarketPassengers = 11,
    UpgradeSecurity = 12,
    BuildTransport = 13,
    AdCount = 14,
};

inline constexpr int kFirstTaskKind = 1;
inline constexpr int kLastTaskKind = 14;

// Observers of every report (tests of the reporting subsystems, tools). They see each call before the
// task services handle it; the services receive the reports whether or not an observer is installed.
struct TaskHooks {
    static TaskHooks& Get() { return Context::Current().Get<TaskHooks>(); }
    std::function<void(int type, int add, int targetId)> UpdateTask;
    std::function<void(int type, int add, int targetId)> UpdateTaskGroup;
};

class Task;
class TaskGroup;

class TaskUtils {
public:
    // Progress report: forwarded to the "TASK" service.
    static void UpdateTask(int type, int add, int targetId);
    static void UpdateTask(EnumTask type, int add, int targetId) { UpdateTask(static_cast<int>(type), add, targetId); }
    // Group recount: forwarded to the "TASK_GROUP" service.
    static void UpdateTaskGroup(int type, int add, int targetId);
    static void UpdateTaskGroup(EnumTask type, int add, int targetId) { UpdateTaskGroup(static_cast<int>(type), add, targetId); }

    // The task of the current group with that id, or null.
    static std::shared_ptr<Task> GetTask(int id);
    // The current group (the id is not used), or null when none exists (all complete, not started).
    static std::shared_ptr<TaskGroup> GetTaskGroup(int id = 0);
    // The tasks of the current group, in the group's order.
    static std::vector<std::shared_ptr<Task>> GetAllTasks();
    // Rebuilds the task list from the record's current group.
    static void RefreshTasks();

    // Claims the reward of a task of the current group / of the current group itself.
    static Outcome ClaimTask(int id);
    static Outcome ClaimTaskGroup();
    // The outcomes the two claims would answer now; nothing changes.
    static Outcome CanClaimTask(int id);
    static Outcome CanClaimTaskGroup();

    // The main view's badge: the group is complete (every task claimed) or some task is complete and
    // not claimed.
    static bool IsRedPointTip();
    // Set when no further group exists.
    static bool IsAllComplete();
    static void SetAllComplete(bool value);

    // Starts the services when the record and the tables are there; true when they run.
    static bool EnsureStarted();
};

} // namespace terminus
