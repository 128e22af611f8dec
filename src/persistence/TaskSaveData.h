#pragma once
// The current task group and the progress counters within it (cleared when the group changes).
#include <map>
#include <vector>

#include "persistence/SaveData.h"

namespace terminus {

class TaskSaveData : public SaveData {
public:
    static constexpr const char* kTypeName = "TaskSaveData";
    const char* TypeName() const override { return kTypeName; }

    int TaskGroupId = 0;
    std::map<int, bool> TaskClaimedAwardDict; // task id → reward claimed
    int RepairTransport = 0;
    std::map<int, int> TransportedPassengers; // transport building id → passengers carried
    std::map<int, int> GainShopIncome; // shop room id → coins collected
    int SupermarketPassengers = 0;
    int AdCount = 0;

    // Moves to a new group: every counter and the claimed list cleared; marks.
    void SetTaskGroup(int taskGroupId);
    // Adds each id not yet present as unclaimed (not marked).
    void RefreshTasks(const std::vector<int>& idList);
    // Marks the task's reward claimed; error log "未找到任务：{0}" for an id not in the group.
    void SetClaimedAward(int id);
    bool IsClaimedAward(int id) const;
    // Counters add and mark; they saturate at the int range instead of wrapping.
    void AddRepairTransport(int add);
    void AddSupermarketPassengers(int add);
    void AddAdCount(int add);
    void AddTransportedPassengers(int add, int targetId);
    void AddGainShopIncome(int add, int targetId);
    int GetTransportedPassengers(int targetId) const;
    int GetGainShopIncome(int targetId) const;
    // The three maps always exist here; kept for the record's load step.
    void CheckDate() {}
    // Counters below 0 are set to 0; a group id that names no row of the task groups' table (when it
    // has loaded) is set to the next group, or to the one past the last (all done) when above it.
    bool Validate() override;

    void InitSaveData() override;
    void LoadDone() override { CheckDate(); }

    json::Value ToJson() const override;
    bool FromJson(const json::Value& o) override;
};

} // namespace terminus
