/*
 * Tracks what the player bought in the store: three privileges that run out, the newbie offer and
 * the purchase counts of the day. Each timed item is a flag with a deadline in local ticks; buying
 * a privilege sets both, and CheckDeadline clears the flag and raises an event once the deadline
 * is reached. The record has no timer of its own: TimerSaveData calls CheckDeadline on its ticks
 * and SetNewDayData when the day changes.
 */
#include "persistence/StoreSaveData.h"

#include "config/Constant.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "persistence/SaveJson.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace terminus {

namespace {
int64_t LocalNow() { return MyGameEntry::Wall().LocalNowTicks(); }
void RaiseDeadline(StoreSaveData* sender, EnumStoreItemType type) {
    MyGameEntry::Event().Fire(sender, Event::StoreDeadlineEventArgs::Create(static_cast<int>(type)));
}
} // namespace

void StoreSaveData::CheckDeadline() {
    // One clock reading serves all four tests, so they agree on what has expired.
    const int64_t now = LocalNow();
    bool ended = false;
    // The flag is tested before the deadline and cleared before the event is raised. An expiry is
    // therefore raised once, and a handler already sees the item as ended. A deadline equal to now
    // counts as reached.
    if (IsShowNewbie && now >= NewbieDeadline) {
        IsShowNewbie = false;
        RaiseDeadline(this, EnumStoreItemType::Newbie);
        ended = true;
    }
    if (IsDay30PackOn && now >= Day30PackDeadline) {
        IsDay30PackOn = false;
        RaiseDeadline(this, EnumStoreItemType::Day30Pack);
        ended = true;
    }
    if (IsAdFreeOn && now >= AdFreeDeadline) {
        IsAdFreeOn = false;
        RaiseDeadline(this, EnumStoreItemType::Day30AdFree);
        ended = true;
    }
    if (IsOfflineManagerOn && now >= OfflineManagerDeadline) {
        IsOfflineManagerOn = false;
        RaiseDeadline(this, EnumStoreItemType::Day30OfflineManager);
        ended = true;
    }
    // Called on timer ticks, where usually nothing ends; marking regardless would have an
    // unchanged record written again and again.
    if (ended) SetDataChange();
}

void StoreSaveData::SetNewDayData() {
    BuyTimesTodayDict.clear();
    IsClaimDay30PackToday = false;
    SetDataChange();
}

// Buying ends the offer early through the same event as its expiry. With the flag off,
// CheckDeadline passes over the old deadline and does not raise it a second time.
void StoreSaveData::BuyNewbie() {
    IsShowNewbie = false;
    SetDataChange();
    RaiseDeadline(this, EnumStoreItemType::Newbie);
}

void StoreSaveData::BuyDay30Pack(int days) {
    // Counted from now, not from the old deadline: 30 days bought with 10 left give 30, not 40.
    // Today's claim flag is left as it is.
    Day30PackDeadline = LocalNow() + static_cast<int64_t>(days) * kTicksPerDay;
    IsDay30PackOn = true;
    SetDataChange();
}

void StoreSaveData::BuyAdFree(int days) {
    AdFreeDeadline = LocalNow() + static_cast<int64_t>(days) * kTicksPerDay;
    IsAdFreeOn = true;
    SetDataChange();
}

void StoreSaveData::BuyOfflineManager(int days) {
    OfflineManagerDeadline = LocalNow() + static_cast<int64_t>(days) * kTicksPerDay;
    IsOfflineManagerOn = true;
    SetDataChange();
}

void StoreSaveData::BuyDailyLimit(int id) {
    // A missing id is created at 0 first, so the first purchase of the day gives 1.
    ++BuyTimesTodayDict[id];
    SetDataChange();
}

void StoreSaveData::ClaimDay30Pack() {
    IsClaimDay30PackToday = true;
    SetDataChange();
}

int StoreSaveData::GetTodayTimes(int id) const {
    auto it = BuyTimesTodayDict.find(id);
    return it == BuyTimesTodayDict.end() ? 0 : it->second;
}

void StoreSaveData::InitSaveData() {
    // The newbie offer starts with the fresh record. The other deadlines can be 0 because their
    // flags are off and CheckDeadline looks at the flag first.
    NewbieDeadline = LocalNow() + static_cast<int64_t>(Constant::Config::NEWBIE_PACK_EXIST_DAYS) * kTicksPerDay;
    IsShowNewbie = true;
    BuyTimesTodayDict.clear();
    Day30PackDeadline = AdFreeDeadline = OfflineManagerDeadline = 0;
    IsDay30PackOn = IsClaimDay30PackToday = IsAdFreeOn = IsOfflineManagerOn = false;
}

json::Value StoreSaveData::ToJson() const {
    json::Value o = json::Value::object();
    o["NewbieDeadline"] = NewbieDeadline;
    o["IsShowNewbie"] = IsShowNewbie;
    o["Day30PackDeadline"] = Day30PackDeadline;
    o["IsDay30PackOn"] = IsDay30PackOn;
    o["IsClaimDay30PackToday"] = IsClaimDay30PackToday;
    o["AdFreeDeadline"] = AdFreeDeadline;
    o["IsAdFreeOn"] = IsAdFreeOn;
    o["OfflineManagerDeadline"] = OfflineManagerDeadline;
    o["IsOfflineManagerOn"] = IsOfflineManagerOn;
    o["BuyTimesTodayDict"] = savejson::IntMapValue(BuyTimesTodayDict);
    return o;
}

bool StoreSaveData::FromJson(const json::Value& o) {
    using savejson::Read;
    return Read(o, "NewbieDeadline", NewbieDeadline) && Read(o, "IsShowNewbie", IsShowNewbie) &&
        Read(o, "Day30PackDeadline", Day30PackDeadline) && Read(o, "IsDay30PackOn", IsDay30PackOn) &&
        Read(o, "IsClaimDay30PackToday", IsClaimDay30PackToday) && Read(o, "AdFreeDeadline", AdFreeDeadline) &&
        Read(o, "IsAdFreeOn", IsAdFreeOn) && Read(o, "OfflineManagerDeadline", OfflineManagerDeadline) &&
        Read(o, "IsOfflineManagerOn", IsOfflineManagerOn) && savejson::ReadIntMap(o, "BuyTimesTodayDict", BuyTimesTodayDict);
}

// Only the counts are repaired, through a reference into the map; deadlines and flags are taken as
// stored.
bool StoreSaveData::Validate() {
    bool changed = false;
    for (auto& [id, times] : BuyTimesTodayDict) {
        if (times < 0) {
            NoteRepair("purchases today of store item " + std::to_string(id) + " were negative; set to 0");
            times = 0;
            changed = true;
        }
    }
    return changed;
}

} // namespace terminus
