#pragma once
// The one door through which the economy, the world and the services report task progress. Until the
// task system installs its handler in TaskHooks, reports go nowhere.
#include <functional>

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

// Installed by the task system: the "TASK" and "TASK_GROUP" services' UpdateValue.
struct TaskHooks {
    static TaskHooks& Get() { return Context::Current().Get<TaskHooks>(); }
    std::function<void(int type, int add, int targetId)> UpdateTask;
    std::function<void(int type, int add, int targetId)> UpdateTaskGroup;
};

class TaskUtils {
public:
    static void UpdateTask(int type, int add, int targetId);
    static void UpdateTask(EnumTask type, int add, int targetId) { UpdateTask(static_cast<int>(type), add, targetId); }
    static void UpdateTaskGroup(int type, int add, int targetId);
    static void UpdateTaskGroup(EnumTask type, int add, int targetId) { UpdateTaskGroup(static_cast<int>(type), add, targetId); }
};

} // namespace terminus
