#pragma once
// The recruited managers (level, state, running timer) and the moment of the next free recruitment.
#include <cstdint>
#include <map>

#include "persistence/SaveData.h"

namespace terminus {

// State values of a manager (EnumManagerState): 0 Default, 1 Idle, 2 IdleCd, 3 ReadyToWork,
// 4 Working, 5 Cd.
inline constexpr int kManagerStateIdle = 1;
inline constexpr int kManagerStateMax = 5;

struct ManagerData {
    int Id = 0;
    int Level = 0;
    int State = 0;
    float Timer = 0; // seconds

    json::Value ToJson() const;
    bool FromJson(const json::Value& o);
};

class ManagerSaveData : public SaveData {
public:
    static constexpr const char* kTypeName = "ManagerSaveData";
    const char* TypeName() const override { return kTypeName; }

    // Manager id → manager.
    std::map<int, ManagerData> ManagerDataDic;
    // Local ticks from which the next free recruitment is allowed; 0 when never set.
    int64_t FreeRecruitTimeStamp = 0;

    // The manager, or nullptr.
    ManagerData* GetManagerData(int id);
    const ManagerData* GetManagerData(int id) const;
    // Adds {id, level 1, Idle, timer 0} when absent and marks; nothing when present.
    void AddNewManager(int id);
    // The operations below do nothing for an id that is not in the map.
    void UpgradeManager(int id);
    void SetManagerState(int id, int state, bool isClearTime);
    void SetManagerTimer(int id, float time);
    int64_t GetFreeRecruitTimeStamp() const { return FreeRecruitTimeStamp; }
    void SetFreeRecruitTimeStamp(int64_t timeStamp);

    void InitSaveData() override;
    void LoadDone() override;

    json::Value ToJson() const override;
    bool FromJson(const json::Value& o) override;
    bool Validate() override;
};

} // namespace terminus
