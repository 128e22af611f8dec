/*
 * Keeps the progress of the current task group: which rewards are claimed and how far each counter
 * has come. SetTaskGroup empties everything, RefreshTasks then enters the group's task ids, and
 * only ids entered there can be claimed. Counter changes go through SaturatingAdd and mark the
 * record. Validate also checks the group id against the config table, which it reaches through the
 * current Context and which may be absent.
 */
#include "persistence/TaskSaveData.h"

#include <algorithm>
#include <string>

#include <cstdint>
#include <limits>

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "persistence/SaveJson.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"

namespace terminus {

namespace {
// Adds without wrapping: the result stays within the int range.
int SaturatingAdd(int a, int b) {
    // The sum is taken in 64 bits, where two ints cannot overflow, and only then limited:
    // 2147483647 + 1 stays 2147483647.
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

int Lookup(const std::map<int, int>& m, int key) {
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
}
} // namespace

// The claimed list is left empty here, so RefreshTasks has to follow before SetClaimedAward can
// find a task of the new group.
void TaskSaveData::SetTaskGroup(int taskGroupId) {
    TaskGroupId = taskGroupId;
    TaskClaimedAwardDict.clear();
    TransportedPassengers.clear();
    GainShopIncome.clear();
    RepairTransport = 0;
    SupermarketPassengers = 0;
    AdCount = 0;
    SetDataChange();
}

void TaskSaveData::RefreshTasks(const std::vector<int>& idList) {
    // try_emplace leaves an existing entry alone, so passing the same ids again does not make a
    // claimed reward claimable.
    for (int id : idList) TaskClaimedAwardDict.try_emplace(id, false);
}

void TaskSaveData::SetClaimedAward(int id) {
    // Looked up with find, since operator[] would add an unknown id to the group as a task.
    auto it = TaskClaimedAwardDict.find(id);
    if (it == TaskClaimedAwardDict.end()) {
        log::Error("未找到任务：" + std::to_string(id));
        return;
    }
    it->second = true;
    SetDataChange();
}

bool TaskSaveData::IsClaimedAward(int id) const {
    auto it = TaskClaimedAwardDict.find(id);
    return it != TaskClaimedAwardDict.end() && it->second;
}

void TaskSaveData::AddRepairTransport(int add) {
    RepairTransport = SaturatingAdd(RepairTransport, add);
    SetDataChange();
}

void TaskSaveData::AddSupermarketPassengers(int add) {
    SupermarketPassengers = SaturatingAdd(SupermarketPassengers, add);
    SetDataChange();
}

void TaskSaveData::AddAdCount(int add) {
    AdCount = SaturatingAdd(AdCount, add);
    SetDataChange();
}

void TaskSaveData::AddTransportedPassengers(int add, int targetId) {
    // operator[] creates a missing target at 0, so the first add needs no special case.
    int& v = TransportedPassengers[targetId];
    v = SaturatingAdd(v, add);
    SetDataChange();
}

void TaskSaveData::AddGainShopIncome(int add, int targetId) {
    int& v = GainShopIncome[targetId];
    v = SaturatingAdd(v, add);
    SetDataChange();
}

int TaskSaveData::GetTransportedPassengers(int targetId) const { return Lookup(TransportedPassengers, targetId); }
int TaskSaveData::GetGainShopIncome(int targetId) const { return Lookup(GainShopIncome, targetId); }

void TaskSaveData::InitSaveData() {
    // A fresh record starts in group 1, unlike the member's initial 0, which only stands until
    // this or FromJson runs.
    TaskGroupId = 1;
    TaskClaimedAwardDict.clear();
    TransportedPassengers.clear();
    GainShopIncome.clear();
    RepairTransport = 0;
    SupermarketPassengers = 0;
    AdCount = 0;
}

json::Value TaskSaveData::ToJson() const {
    json::Value o = json::Value::object();
    o["TaskGroupId"] = TaskGroupId;
    o["TaskClaimedAwardDict"] = savejson::IntMapValue(TaskClaimedAwardDict);
    o["RepairTransport"] = RepairTransport;
    o["TransportedPassengers"] = savejson::IntMapValue(TransportedPassengers);
    o["GainShopIncome"] = savejson::IntMapValue(GainShopIncome);
    o["SupermarketPassengers"] = SupermarketPassengers;
    o["AdCount"] = AdCount;
    return o;
}

bool TaskSaveData::Validate() {
    bool changed = false;
    // Takes the value by reference and sets the shared flag, so one repaired counter is enough for
    // Validate to answer true.
    auto notNegative = [&](int& v, const char* name) {
        if (v >= 0) return;
        NoteRepair(std::string(name) + " was negative; set to 0");
        v = 0;
        changed = true;
    };
    notNegative(RepairTransport, "RepairTransport");
    notNegative(SupermarketPassengers, "SupermarketPassengers");
    notNegative(AdCount, "AdCount");
    for (auto* counts : {&TransportedPassengers, &GainShopIncome})
        for (auto& [id, n] : *counts) notNegative(n, counts == &TransportedPassengers ? "TransportedPassengers" : "GainShopIncome");

    Context* ctx = Context::TryCurrent();
    ConfigDataComponent* config = ctx ? ctx->Find<ConfigDataComponent>() : nullptr;
    const TaskGroupConfig* groups = config ? config->FindConfigData<TaskGroupConfig>() : nullptr;
    // Without a context, a config component or a filled table the id cannot be judged, so it is
    // kept rather than replaced. An id that has a row is kept too.
    if (!groups || groups->Rows().empty() || groups->FindRow(TaskGroupId)) return changed;
    std::vector<int> ids = groups->Rows().Keys();
    // back() and upper_bound below need ascending ids; the order of Keys() is not relied on.
    std::sort(ids.begin(), ids.end());
    if (TaskGroupId == ids.back() + 1) return changed; // every group done
    const int was = TaskGroupId;
    // With groups 1, 2 and 4, a stored 3 becomes 4, the next existing group, and a stored 9
    // becomes 5, the value for all done. upper_bound finds an entry here because the id is below
    // the last one: a larger id takes the other branch and an equal one has a row.
    TaskGroupId = TaskGroupId > ids.back() ? ids.back() + 1 : *std::upper_bound(ids.begin(), ids.end(), TaskGroupId);
    NoteRepair("TaskGroupId " + std::to_string(was) + " names no task group; set to " + std::to_string(TaskGroupId));
    return true;
}

bool TaskSaveData::FromJson(const json::Value& o) {
    using savejson::Read;
    using savejson::ReadIntMap;
    // The chain stops at the first member that fails to read, so later members keep their earlier
    // values. The keys must match those in ToJson.
    return Read(o, "TaskGroupId", TaskGroupId) && ReadIntMap(o, "TaskClaimedAwardDict", TaskClaimedAwardDict) &&
        Read(o, "RepairTransport", RepairTransport) && ReadIntMap(o, "TransportedPassengers", TransportedPassengers) &&
        ReadIntMap(o, "GainShopIncome", GainShopIncome) && Read(o, "SupermarketPassengers", SupermarketPassengers) &&
        Read(o, "AdCount", AdCount);
}

} // namespace terminus
