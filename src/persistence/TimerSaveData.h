#pragma once
// The clock record: when the player was last online, the day boundary and the daily counters, login
// days, the remaining time of the three ad boosts (which drive the boost flags in Global), and a few
// one-shot flags. From loading on it runs a one-second tick in real time (boosts count down in real seconds at any time scale).
//
// Time encodings: local ticks (100 ns since 0001-01-01 on the local wall clock) and the packed local
// date (bit 63 set, low 62 bits the UTC ticks of the instant).
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "persistence/SaveData.h"
#include "platform/time/Timers.h"

namespace terminus {

class TimerSaveData : public SaveData {
public:
    static constexpr const char* kTypeName = "TimerSaveData";
    const char* TypeName() const override { return kTypeName; }

    static constexpr float kDoubleIncomeCap = 3600;
    static constexpr float kQueueTimeAddCap = 300;
    static constexpr float kCustomerAddCap = 120;
    static constexpr float kBoostCooldown = 180;

    // Plain properties: the setters mark the record when the value differs.
    const std::string& OfflineTime() const { return _offlineTime; }
    int64_t FirstLoginTime() const { return _firstLoginTime; }
    int64_t NewDayTime() const { return _newDayTime; }
    int64_t LastLoginTime() const { return _lastLoginTime; }
    int LoginCount() const { return _loginCount; }
    void SetOfflineTime(std::string v);
    void SetFirstLoginTime(int64_t v);
    void SetNewDayTime(int64_t v);
    void SetLastLoginTime(int64_t v);
    void SetLoginCount(int v);

    float DoubleIncomeTime = 0;
    int TodayAdCount = 0;
    int ClaimedAdCount = 0;
    int LoginRewardDays = 0;
    bool IsClaimedTodayLoginReward = false;
    bool IsRated = false;
    std::map<int, bool> HUDCountdownTippedDict;
    float QueueTimeAddTime = 0;
    float CustomerAddTime = 0;
    int TurntableTimes = 0;

    void InitSaveData() override;
    // Restores the boost flags, measures the offline time, starts the tick (one at once).
    void LoadDone() override;
    // Stamps the offline time.
    void SaveWhenClose() override;
    // Offers offline earnings when there are any.
    void ReOpenGame() override;
    void OnShutdown() override;

    // Boosts: add seconds (positive grants, negative from the tick), capped; a negative add on a boost
    // that is off counts its cooldown down (no lower bound).
    void AddDoubleIncomeTime(float add);
    void AddQueueTimeAddTime(float add);
    void AddCustomerAddTime(float add);
    void SetIncomeAdd(bool isAdd);
    void SetQueueTimeAdd(bool isAdd);
    void SetCustomerAdd(bool isAdd);

    // The one-second tick: day boundary, store deadlines, boost countdowns. `gameSeconds` is the game
    // time it covers: a long step is caught up in one call (the day boundary is checked once, the
    // boosts run down by the whole span).
    void Tick(int64_t seconds = 1);
    void CheckNewDay();
    void SetNewDayData();
    void LoginGame();
    void ClaimedTodayLoginReward();

    void AddTodayAdCount();
    void SetClaimedAdCount(int count);
    void SetTurntableTimes(int times);
    // Whether the diamond bonus for today's advertisements has something to claim.
    bool CanClaimAd() const;
    void Rate();
    bool GetHUDCountdownTipped(int roomId) const;
    void SetHUDCountdownTipped(int roomId);
    void ResetOfflineTime();

    // Seconds since the offline stamp, measured in UTC (a DST change adds nothing; a clock set back
    // gives 0). nullopt when there is no valid stamp.
    std::optional<double> OfflineSeconds() const;
    bool IsTicking() const { return _tick.Active(); }

    json::Value ToJson() const override;
    bool FromJson(const json::Value& o) override;
    bool Validate() override;

private:
    void RunDown(void (TimerSaveData::*add)(float), float remaining, double perTick, int64_t ticks);
    void AddBoostTime(float& remaining, float cap, float add, void (TimerSaveData::*set)(bool), float* cooldown);
    std::string NowStamp() const;

    std::string _offlineTime;
    int64_t _firstLoginTime = 0;
    int64_t _newDayTime = 0;
    int64_t _lastLoginTime = 0;
    int _loginCount = 0;
    TimerOwner _tickOwner;
    TimerHandle _tick;
};

} // namespace terminus
