/*
 * Keeps the time side of the save: day changes, logins, time spent away, three timed boosts and a
 * few daily counters. LoadDone puts the boosts into effect again and starts a timer of one second;
 * each Tick checks for a new day and the store's deadlines, then runs the boosts down. Boost
 * effects live in Global, not in the record, and are switched only when the remaining time crosses
 * zero. Times come in two forms: plain local ticks for the first login and the next midnight, and
 * packed dates, which are negative numbers, for the last login and the offline stamp.
 */
#include "persistence/TimerSaveData.h"

#include <algorithm>
#include <cmath>

#include "config/Constant.h"
#include "core/GameEvents.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "persistence/SaveHooks.h"
#include "persistence/SaveJson.h"
#include "persistence/SaveManager.h"
#include "persistence/StoreSaveData.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace terminus {

namespace {

int64_t LocalNow() { return MyGameEntry::Wall().LocalNowTicks(); }
// The next local midnight: one minute ahead at 23:59, a full day ahead at exactly 00:00.
int64_t TomorrowMidnight() { return DayStart(LocalNow()) + kTicksPerDay; }
// Midnight is found in local time, then converted, because PackLocalDate is given UTC ticks here
// as in NowStamp.
int64_t PackedTodayMidnight() {
    WallClock& clock = MyGameEntry::Wall();
    return PackLocalDate(clock.LocalToUtcTicks(DayStart(clock.LocalNowTicks())));
}

// The sign tells a packed date from other numbers: "123" parses but is refused.
bool ParsePackedStamp(const std::string& text, int64_t& packed) { return savejson::ParseDecimalInt64(text, packed) && packed < 0; }

} // namespace

void TimerSaveData::SetOfflineTime(std::string v) {
    // An equal value returns early, so setting the same time again causes no write. The setters
    // below follow the same rule.
    if (_offlineTime == v) return;
    _offlineTime = std::move(v);
    SetDataChange();
}
void TimerSaveData::SetFirstLoginTime(int64_t v) {
    if (_firstLoginTime == v) return;
    _firstLoginTime = v;
    SetDataChange();
}
void TimerSaveData::SetNewDayTime(int64_t v) {
    if (_newDayTime == v) return;
    _newDayTime = v;
    SetDataChange();
}
void TimerSaveData::SetLastLoginTime(int64_t v) {
    if (_lastLoginTime == v) return;
    _lastLoginTime = v;
    SetDataChange();
}
void TimerSaveData::SetLoginCount(int v) {
    if (_loginCount == v) return;
    _loginCount = v;
    SetDataChange();
}

void TimerSaveData::InitSaveData() {
    _offlineTime.clear();
    _firstLoginTime = LocalNow();
    _newDayTime = TomorrowMidnight();
    // Today is already entered as a login and the count starts at 1, so LoginGame on the same day
    // does not count it twice.
    _lastLoginTime = PackedTodayMidnight();
    _loginCount = 1;
    HUDCountdownTippedDict.clear();
}

void TimerSaveData::LoadDone() {
    // Only the remaining times are stored, so the effects in Global are rebuilt from them. For the
    // queue and customer boosts, a remaining time of 0 also sets the cooldown to its full length.
    SetIncomeAdd(DoubleIncomeTime > 0);
    SetQueueTimeAdd(QueueTimeAddTime > 0);
    SetCustomerAdd(CustomerAddTime > 0);
    if (auto& measure = SaveHooks::Get().MeasureOfflineTime) measure();
    // Clears timers from an earlier load; two running at once would take two seconds off a boost
    // for each real one.
    _tickOwner.CancelAll();
    // Runs the day check and the store's deadlines at once instead of a second later. This relies
    // on StoreSaveData being loaded before this record.
    Tick();
    // Real seconds: the boosts last their nominal time at any time scale, a pause (scale 0) included;
    // a long frame counts every second it held.
    _tick = MyGameEntry::Timer().EveryCounted(_tickOwner, 1.0, [this](int64_t seconds) { Tick(seconds); }, true);
}

// The timer callback captures this record and must stop once the record is retired.
void TimerSaveData::OnShutdown() { _tickOwner.CancelAll(); }

std::string TimerSaveData::NowStamp() const { return std::to_string(PackLocalDate(MyGameEntry::Wall().UtcNowTicks())); }

// The fresh stamp marks the record as well, so boost time that ran down unmarked is written along
// with it.
void TimerSaveData::SaveWhenClose() { SetOfflineTime(NowStamp()); }

void TimerSaveData::ReOpenGame() {
    SaveHooks& hooks = SaveHooks::Get();
    // The popup opens only when the hook measured time away; LoadDone calls the same hook but
    // ignores its result.
    if (hooks.MeasureOfflineTime && hooks.MeasureOfflineTime() > 0 && hooks.OpenOfflinePopup) hooks.OpenOfflinePopup();
}

void TimerSaveData::ResetOfflineTime() {
    // Set directly instead of through SetOfflineTime, so the record is marked even when the stamp
    // is unchanged.
    _offlineTime = NowStamp();
    SetDataChange();
}

// Tells two cases apart: no usable stamp gives nullopt, while a stamp later than now, as after the
// clock was set back, gives 0 seconds.
std::optional<double> TimerSaveData::OfflineSeconds() const {
    int64_t packed = 0;
    if (!ParsePackedStamp(_offlineTime, packed)) return std::nullopt;
    int64_t span = MyGameEntry::Wall().UtcNowTicks() - UnpackUtcTicks(packed);
    if (span < 0) return 0.0;
    return static_cast<double>(span) / static_cast<double>(kTicksPerSecond);
}

// ---- boosts ------------------------------------------------------------------------------------

void TimerSaveData::AddBoostTime(float& remaining, float cap, float add, void (TimerSaveData::*set)(bool), float* cooldown) {
    // NaN would fail the test for below 0 further down and be stored as the remaining time.
    if (std::isnan(add)) return;
    // With no boost running, negative time counts down the cooldown instead. Double income passes
    // no cooldown, so nothing happens.
    if (add < 0 && remaining <= 0) {
        if (cooldown) *cooldown += add;
        return;
    }
    const bool wasOn = remaining > 0;
    // With 0.4 seconds left, a step of -1 lands here and is cut to 0. With exactly 1 left the
    // other branch reaches 0 and switches the boost off through its comparison with wasOn.
    if (remaining + add < 0) {
        remaining = 0;
        if (wasOn) (this->*set)(false);
    } else {
        remaining = std::min(remaining + add, cap);
        // The setter runs only when the boost starts or ends, so topping up a running one raises
        // no event and leaves its cooldown alone.
        if (wasOn != (remaining > 0)) (this->*set)(remaining > 0);
    }
    // Only added time marks the record. Marking each countdown step would call for writes all
    // through a boost; those steps are stored with the next marked change.
    if (add > 0) SetDataChange();
}

void TimerSaveData::AddDoubleIncomeTime(float add) {
    AddBoostTime(DoubleIncomeTime, kDoubleIncomeCap, add, &TimerSaveData::SetIncomeAdd, nullptr);
}
void TimerSaveData::AddQueueTimeAddTime(float add) {
    AddBoostTime(QueueTimeAddTime, kQueueTimeAddCap, add, &TimerSaveData::SetQueueTimeAdd, &Global::Get().AdQueueTimeAddCd);
}
void TimerSaveData::AddCustomerAddTime(float add) {
    AddBoostTime(CustomerAddTime, kCustomerAddCap, add, &TimerSaveData::SetCustomerAdd, &Global::Get().AdCustomerAddCd);
}

void TimerSaveData::SetIncomeAdd(bool isAdd) {
    // Global is updated before the event, so handlers read the new value.
    Global::Get().IncomeAdd = isAdd ? 1.0f : 0.0f;
    MyGameEntry::Event().Fire(this, Event::DoubleIncomeEventArgs::Create());
}

void TimerSaveData::SetQueueTimeAdd(bool isAdd) {
    Global& g = Global::Get();
    g.AdQueueTimeAdd = isAdd ? Constant::Config::AD_QUEUE_TIME_ADD : 0.0f;
    // Bonus and cooldown exclude each other: starting the boost clears the cooldown, ending it
    // starts the full wait that later ticks count down.
    g.AdQueueTimeAddCd = isAdd ? 0.0f : kBoostCooldown;
    MyGameEntry::Event().Fire(this, Event::QueueTimeAddEventArgs::Create());
}

void TimerSaveData::SetCustomerAdd(bool isAdd) {
    Global& g = Global::Get();
    g.AdCustomerAdd = isAdd ? Constant::Config::AD_CUSTOMER_ADD : 0.0f;
    g.AdCustomerAddCd = isAdd ? 0.0f : kBoostCooldown;
    MyGameEntry::Event().Fire(this, Event::CustomerAddEventArgs::Create());
}

// ---- day and login -----------------------------------------------------------------------------

void TimerSaveData::Tick(int64_t seconds) {
    CheckNewDay();
    const double perTick = -1.0; // one real second a tick
    RunDown(&TimerSaveData::AddDoubleIncomeTime, DoubleIncomeTime, perTick, seconds);
    RunDown(&TimerSaveData::AddQueueTimeAddTime, QueueTimeAddTime, perTick, seconds);
    RunDown(&TimerSaveData::AddCustomerAddTime, CustomerAddTime, perTick, seconds);
}

// Splits a long step where the boost ends. With 2.5 seconds left and 10 ticks, ceil gives 3 ticks
// to end the boost, which starts the cooldown, and the other 7 come off that cooldown. One call
// with -10 would end the boost but lose those 7 seconds. With nothing left, all 10 go to the
// cooldown.
void TimerSaveData::RunDown(void (TimerSaveData::*add)(float), float remaining, double perTick, int64_t ticks) {
    if (ticks <= 0) return;
    // As the ticks one by one would: those up to the one that ends the boost, then the rest on its
    // cooldown.
    const int64_t toEnd = remaining > 0 ? static_cast<int64_t>(std::min(std::ceil(remaining / -perTick), static_cast<double>(ticks))) : 0;
    if (toEnd > 0) (this->*add)(static_cast<float>(perTick * static_cast<double>(toEnd)));
    if (ticks > toEnd) (this->*add)(static_cast<float>(perTick * static_cast<double>(ticks - toEnd)));
}

void TimerSaveData::CheckNewDay() {
    // The next midnight is computed from now, so several days away cause one reset, not one for
    // each day.
    if (LocalNow() >= _newDayTime) SetNewDayData();
    if (SaveManager* manager = Manager()) {
        // Outside the day test on purpose of timing: deadlines can fall at any hour, so they are
        // checked on each call.
        if (auto* store = manager->FindData<StoreSaveData>()) store->CheckDeadline();
    }
}

void TimerSaveData::SetNewDayData() {
    // Moved on first, so a day check made while the reset is still running does not start another.
    SetNewDayTime(TomorrowMidnight());
    TodayAdCount = 0;
    ClaimedAdCount = 0;
    TurntableTimes = 0;
    LoginGame();
    if (SaveManager* manager = Manager()) {
        if (auto* store = manager->FindData<StoreSaveData>()) store->SetNewDayData();
    }
    // Raised last, so handlers see this record and the store already reset.
    MyGameEntry::Event().Fire(this, Event::NewDayEventArgs::Create());
}

void TimerSaveData::LoginGame() {
    WallClock& clock = MyGameEntry::Wall();
    const CivilTime today = TicksToCivil(clock.LocalNowTicks());
    // A value that is not negative is no packed date; it is not compared and today counts as a new
    // login.
    if (_lastLoginTime < 0) {
        const CivilTime last = TicksToCivil(PackedToLocalTicks(clock, _lastLoginTime));
        // The day number alone would match the same day of another year. A login on day 200 seen
        // again on day 200 of that year is not counted; on day 201 the count rises by one and the
        // reward can be claimed again.
        if (last.year == today.year && last.dayOfYear == today.dayOfYear) {
            SetDataChange();
            return;
        }
    }
    _lastLoginTime = PackedTodayMidnight();
    ++_loginCount;
    IsClaimedTodayLoginReward = false;
    SetDataChange();
}

void TimerSaveData::ClaimedTodayLoginReward() {
    IsClaimedTodayLoginReward = true;
    ++LoginRewardDays;
    SetDataChange();
}

// ---- counters and flags ------------------------------------------------------------------------

void TimerSaveData::AddTodayAdCount() {
    ++TodayAdCount;
    SetDataChange();
}

void TimerSaveData::SetClaimedAdCount(int count) {
    ClaimedAdCount = count;
    SetDataChange();
}

void TimerSaveData::SetTurntableTimes(int times) {
    TurntableTimes = times;
    SetDataChange();
}

bool TimerSaveData::CanClaimAd() const {
    const auto& diamonds = Constant::Config::VideoDiamondArr;
    const int end = std::min(TodayAdCount, static_cast<int>(diamonds.size()));
    // Looks at the ads watched but not yet claimed. With diamonds {0, 5}, none claimed and one
    // watched, only the 0 is seen and the answer is false; a second ad reaches the 5 and gives
    // true. The bounds keep the index inside the array even when more ads were watched than it has
    // entries.
    for (int i = std::max(ClaimedAdCount, 0); i < end; ++i) {
        if (diamonds[static_cast<size_t>(i)] > 0) return true;
    }
    return false;
}

void TimerSaveData::Rate() {
    IsRated = true;
    SetDataChange();
}

bool TimerSaveData::GetHUDCountdownTipped(int roomId) const {
    auto it = HUDCountdownTippedDict.find(roomId);
    return it != HUDCountdownTippedDict.end() && it->second;
}

void TimerSaveData::SetHUDCountdownTipped(int roomId) {
    HUDCountdownTippedDict[roomId] = true;
    SetDataChange();
}

// ---- text form ---------------------------------------------------------------------------------

json::Value TimerSaveData::ToJson() const {
    json::Value o = json::Value::object();
    o["OfflineTime"] = _offlineTime;
    o["FirstLoginTime"] = _firstLoginTime;
    o["NewDayTime"] = _newDayTime;
    o["LastLoginTime"] = _lastLoginTime;
    o["LoginCount"] = _loginCount;
    // The three boost times go through FloatValue, unlike the integer members.
    o["DoubleIncomeTime"] = savejson::FloatValue(DoubleIncomeTime);
    o["TodayAdCount"] = TodayAdCount;
    o["ClaimedAdCount"] = ClaimedAdCount;
    o["LoginRewardDays"] = LoginRewardDays;
    o["IsClaimedTodayLoginReward"] = IsClaimedTodayLoginReward;
    o["IsRated"] = IsRated;
    o["HUDCountdownTippedDict"] = savejson::IntMapValue(HUDCountdownTippedDict);
    o["QueueTimeAddTime"] = savejson::FloatValue(QueueTimeAddTime);
    o["CustomerAddTime"] = savejson::FloatValue(CustomerAddTime);
    o["TurntableTimes"] = TurntableTimes;
    return o;
}

bool TimerSaveData::FromJson(const json::Value& o) {
    using savejson::Read;
    // Reading stops at the first member that fails, leaving the later ones as they were.
    return Read(o, "OfflineTime", _offlineTime) && Read(o, "FirstLoginTime", _firstLoginTime) && Read(o, "NewDayTime", _newDayTime) &&
        Read(o, "LastLoginTime", _lastLoginTime) && Read(o, "LoginCount", _loginCount) && Read(o, "DoubleIncomeTime", DoubleIncomeTime) &&
        Read(o, "TodayAdCount", TodayAdCount) && Read(o, "ClaimedAdCount", ClaimedAdCount) && Read(o, "LoginRewardDays", LoginRewardDays) &&
        Read(o, "IsClaimedTodayLoginReward", IsClaimedTodayLoginReward) && Read(o, "IsRated", IsRated) &&
        savejson::ReadIntMap(o, "HUDCountdownTippedDict", HUDCountdownTippedDict) && Read(o, "QueueTimeAddTime", QueueTimeAddTime) &&
        Read(o, "CustomerAddTime", CustomerAddTime) && Read(o, "TurntableTimes", TurntableTimes);
}

bool TimerSaveData::Validate() {
    bool changed = false;
    int64_t packed = 0;
    // An empty stamp is valid and means none was taken; any other text must pass the test
    // OfflineSeconds uses.
    if (!_offlineTime.empty() && !ParsePackedStamp(_offlineTime, packed)) {
        NoteRepair("OfflineTime '" + _offlineTime + "' is not a packed date; cleared");
        _offlineTime.clear();
        changed = true;
    }
    auto clampTime = [&](float& t, float cap, const char* name) {
        // NaN is tested by name because it compares false with both limits and would slip through.
        if (std::isnan(t) || t < 0) {
            NoteRepair(std::string(name) + " was negative; set to 0");
            t = 0;
            changed = true;
        } else if (t > cap) {
            NoteRepair(std::string(name) + " was above its cap; set to " + json::FormatFloat(cap));
            t = cap;
            changed = true;
        }
    };
    clampTime(DoubleIncomeTime, kDoubleIncomeCap, "DoubleIncomeTime");
    clampTime(QueueTimeAddTime, kQueueTimeAddCap, "QueueTimeAddTime");
    clampTime(CustomerAddTime, kCustomerAddCap, "CustomerAddTime");
    auto clampCount = [&](int& v, const char* name) {
        if (v >= 0) return;
        NoteRepair(std::string(name) + " was negative; set to 0");
        v = 0;
        changed = true;
    };
    clampCount(_loginCount, "LoginCount");
    clampCount(TodayAdCount, "TodayAdCount");
    clampCount(ClaimedAdCount, "ClaimedAdCount");
    clampCount(LoginRewardDays, "LoginRewardDays");
    clampCount(TurntableTimes, "TurntableTimes");
    return changed;
}

} // namespace terminus
