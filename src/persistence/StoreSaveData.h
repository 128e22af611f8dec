#pragma once
// The store's timed privileges (deadlines in local ticks), the newbie pack and today's purchase counts.
#include <cstdint>
#include <map>

#include "persistence/SaveData.h"

namespace terminus {

class StoreSaveData : public SaveData {
public:
    static constexpr const char* kTypeName = "StoreSaveData";
    const char* TypeName() const override { return kTypeName; }

    int64_t NewbieDeadline = 0;
    bool IsShowNewbie = false;
    int64_t Day30PackDeadline = 0;
    bool IsDay30PackOn = false;
    bool IsClaimDay30PackToday = false;
    int64_t AdFreeDeadline = 0;
    bool IsAdFreeOn = false;
    int64_t OfflineManagerDeadline = 0;
    bool IsOfflineManagerOn = false;
    std::map<int, int> BuyTimesTodayDict; // store item id → purchases today

    // Ends expired privileges, raising StoreDeadlineEventArgs for each; marks only when one ended.
    void CheckDeadline();
    // The daily reset: purchases today cleared, today's thirty-day share claimable again.
    void SetNewDayData();
    void BuyNewbie();
    // Deadline = now + days (a second purchase restarts the period from now).
    void BuyDay30Pack(int days);
    void BuyAdFree(int days);
    void BuyOfflineManager(int days);
    void BuyDailyLimit(int id);
    void ClaimDay30Pack();
    int GetTodayTimes(int id) const;

    void InitSaveData() override;
    void LoadDone() override {}

    json::Value ToJson() const override;
    bool FromJson(const json::Value& o) override;
    bool Validate() override;
};

} // namespace terminus
