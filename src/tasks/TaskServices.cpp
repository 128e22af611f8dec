/*
 * Keeps the live objects of the current task group and swaps them when the group is finished. The
 * save record is the shared state: it holds the group id, the claimed flags and the counters, and
 * both services rebuild their objects from it. Progress reports reach the record at once, while
 * the task objects refresh a little later in one batch that ends in one event. ToNextTaskGroup
 * picks the following group from the table, or marks everything complete after the last. Services
 * are made on the first lookup by name and then cached.
 */
#include "tasks/TaskServices.h"

#include <algorithm>
#include <cctype>

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "persistence/SaveComponent.h"
#include "persistence/TaskSaveData.h"
#include "platform/log/Log.h"

namespace terminus {

namespace tasksupport {

TaskSaveData* Record() { return SaveComponent::Get().FindSaveData<TaskSaveData>(); }
const TaskConfig* TaskTable() { return ConfigDataComponent::Current().FindConfigData<TaskConfig>(); }
const TaskGroupConfig* GroupTable() { return ConfigDataComponent::Current().FindConfigData<TaskGroupConfig>(); }
void RaiseTaskUpdate(void* sender) { MyGameEntry::Event().Fire(sender, Event::TaskUpdateEventArgs::Create()); }

} // namespace tasksupport

namespace {

using tasksupport::GroupTable;
using tasksupport::Record;
using tasksupport::TaskTable;

std::string Upper(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The group ids in ascending order.
std::vector<int> SortedGroupIds(const TaskGroupConfig& table) {
    std::vector<int> keys = table.TaskGroupDic().Keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

// ---- NullTaskService ----

std::shared_ptr<BaseTask> NullTaskService::GetEntry(int) {
    log::Debug("服务为空");
    return nullptr;
}

void NullTaskService::UpdateValue(int, int, int) { log::Debug("服务为空"); }

// ---- TaskService ----

TaskService::TaskService() { RefreshTasks(); }

void TaskService::RefreshTasks() {
    _tasks.clear();
    // A refresh timer already running then finds no kinds and returns, unless a new report came in
    // meanwhile.
    _pendingKinds.clear();
    TaskSaveData* record = Record();
    const TaskConfig* table = TaskTable();
    if (!record || !table) return;

    // The group's own order first; ids the record holds beyond the group's list follow by id.
    std::vector<int> ids;
    const auto& claimed = record->TaskClaimedAwardDict;
    // A group list of 7, 5, 7, 9 with 5, 7 and 8 in the claimed map gives 7, 5, 8: repeats and ids
    // missing from the map are skipped, and 8 is added by the loop below.
    if (const TaskGroupConfig* groups = GroupTable()) {
        if (const TaskGroupItemConfig* row = groups->FindRow(record->TaskGroupId)) {
            for (int id : row->GetTaskArr())
                if (claimed.count(id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
    }
    for (const auto& [id, flag] : claimed)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);

    for (int id : ids) {
        const TaskItemConfig* row = table->FindRow(id);
        if (!row) {
            log::Error("任务" + std::to_string(id) + "找不见");
            continue;
        }
        auto task = std::make_shared<Task>(*this, record->TaskGroupId);
        // A malformed row still joins the list, uninitialised, so it can be found by id and
        // claimed.
        task->InitTask(*row);
        _tasks.push_back(std::move(task));
    }
}

std::shared_ptr<Task> TaskService::FindTask(int id) const {
    for (const auto& task : _tasks)
        if (task->ID() == id) return task;
    return nullptr;
}

std::shared_ptr<BaseTask> TaskService::GetEntry(int id) {
    std::shared_ptr<Task> task = FindTask(id);
    if (!task) log::Error("当前任务里没有此ID：" + std::to_string(id));
    return task;
}

void TaskService::UpdateValue(int type, int add, int targetId) {
    const bool hasKind = std::any_of(_tasks.begin(), _tasks.end(), [type](const std::shared_ptr<Task>& t) {
        return t->IsInitialised() && static_cast<int>(t->Type()) == type;
    });
    // A report that no listed task wants is dropped before it reaches the record, so progress made
    // earlier is not counted through here.
    if (!hasKind) return;
    TaskSaveData* record = Record();
    if (!record) return;
    switch (static_cast<EnumTask>(type)) {
    case EnumTask::RepairTransport: record->AddRepairTransport(add); break;
    case EnumTask::TransportedPassengers: record->AddTransportedPassengers(add, targetId); break;
    case EnumTask::GainShopIncome: record->AddGainShopIncome(add, targetId); break;
    case EnumTask::SupermarketPassengers: record->AddSupermarketPassengers(add); break;
    case EnumTask::AdCount: record->AddAdCount(add); break;
    default: break; // the other kinds read their number live
    }
    // Reports that come close together (boardings) share one refresh.
    const bool scheduled = !_pendingKinds.empty();
    // The scheduled test has to come before this insert. The first report starts the timer and
    // later ones only add their kind; the counters above are already in the record.
    _pendingKinds.insert(type);
    if (!scheduled) MyGameEntry::Timer().After(_timerOwner, kRefreshDelaySeconds, [this] { RefreshPendingKinds(); });
}

void TaskService::RefreshPendingKinds() {
    const std::set<int> kinds = std::move(_pendingKinds);
    // A moved-from set has no guaranteed content, so it is cleared outright. Emptying it before
    // the event lets a report made by a listener start a new timer.
    _pendingKinds.clear();
    if (kinds.empty()) return; // the list was rebuilt in between
    for (const auto& task : _tasks)
        if (kinds.count(static_cast<int>(task->Type()))) task->UpdateValue();
    tasksupport::RaiseTaskUpdate(this);
}

// ---- TaskGroupService ----

TaskGroupService::TaskGroupService() { RefreshTasks(); }

void TaskGroupService::BuildGroup(const TaskGroupItemConfig& row, TaskSaveData& record) {
    _group = std::make_shared<TaskGroup>(*this, row, record);
}

void TaskGroupService::RefreshTasks() {
    _group.reset();
    TaskSaveData* record = Record();
    const TaskGroupConfig* groups = GroupTable();
    if (!record || !groups) return;
    const int id = record->TaskGroupId;
    if (const TaskGroupItemConfig* row = groups->FindRow(id)) {
        BuildGroup(*row, *record);
        return;
    }
    const std::vector<int> keys = SortedGroupIds(*groups);
    // With groups 1, 2 and 4 in the table, a saved 5 means all are done, while a saved 3 is logged
    // and moved on to 4.
    if (keys.empty() || id > keys.back()) {
        SetAllComplete();
        return;
    }
    log::Error("未找到任务组：" + std::to_string(id));
    // The result is not the end iterator: id is neither a key nor above the last one, so a greater
    // key exists.
    const int next = *std::upper_bound(keys.begin(), keys.end(), id);
    record->SetTaskGroup(next);
    BuildGroup(*groups->FindRow(next), *record);
}

std::shared_ptr<BaseTask> TaskGroupService::GetEntry(int) { return _group; }

void TaskGroupService::UpdateValue(int, int, int) {
    if (_group) _group->UpdateValue();
    tasksupport::RaiseTaskUpdate(this);
}

void TaskGroupService::ToNextTaskGroup() {
    TaskSaveData* record = Record();
    const TaskGroupConfig* groups = GroupTable();
    if (!record || !groups) return;
    const int current = record->TaskGroupId;
    int next = current + 1;
    if (!groups->FindRow(next)) {
        const std::vector<int> keys = SortedGroupIds(*groups);
        auto after = std::upper_bound(keys.begin(), keys.end(), current);
        // The record then stands one past the last group, so a later RefreshTasks takes its
        // all-complete branch, unless the table has gained groups.
        if (after == keys.end()) {
            // Past the last group: no group and no tasks remain to claim.
            record->SetTaskGroup(current + 1);
            _group.reset();
            TaskUtils::RefreshTasks();
            SetAllComplete();
            return;
        }
        log::Error("未找到任务组：" + std::to_string(current + 1));
        next = *after;
    }
    record->SetTaskGroup(next);
    // The group comes first: its constructor puts the new ids into an empty claimed map, from
    // which TaskService builds its list. The event waits until both are renewed.
    RefreshTasks();
    TaskUtils::RefreshTasks();
    tasksupport::RaiseTaskUpdate(this);
}

void TaskGroupService::SetAllComplete() {
    TaskUtils::SetAllComplete(true);
    tasksupport::RaiseTaskUpdate(this);
}

// ---- cache, context, locator ----

ITaskService* TaskCache::GetService(std::string_view name) const {
    const std::string wanted = Upper(name);
    for (const auto& service : _services)
        if (Upper(service->GetName()) == wanted) return service.get();
    return nullptr;
}

ITaskService* TaskCache::AddService(std::unique_ptr<ITaskService> service) {
    if (!service) return nullptr;
    // The first service under a name stays, and the new one is destroyed on return.
    if (ITaskService* existing = GetService(service->GetName())) return existing;
    _services.push_back(std::move(service));
    return _services.back().get();
}

std::unique_ptr<ITaskService> InitialTaskContext::Lookup(std::string_view name) {
    const std::string upper = Upper(name);
    // The name has been turned to upper case, so kName must be upper case to match.
    if (upper == TaskService::kName) return std::make_unique<TaskService>();
    if (upper == TaskGroupService::kName) return std::make_unique<TaskGroupService>();
    return std::make_unique<NullTaskService>();
}

ITaskService* TaskLocator::GetService(std::string_view name) {
    TaskCache& cache = TaskRuntime::Get().Cache;
    if (ITaskService* service = cache.GetService(name)) return service;
    return cache.AddService(InitialTaskContext::Lookup(name));
}

TaskService* TaskLocator::Tasks() {
    if (!TaskRuntime::Get().Started) return nullptr;
    return dynamic_cast<TaskService*>(GetService(TaskService::kName));
}

TaskGroupService* TaskLocator::Groups() {
    // The guard comes before the lookup because a first lookup builds the service, and the
    // TaskGroupService constructor may already write a group id or task ids to the save record.
    if (!TaskRuntime::Get().Started) return nullptr;
    return dynamic_cast<TaskGroupService*>(GetService(TaskGroupService::kName));
}

} // namespace terminus
