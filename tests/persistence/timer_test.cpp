// The timer record: day boundary and login days on a manual wall clock, the boosts and their flags,
// the one-second tick, the offline stamp.
#include <gtest/gtest.h>

#include <cmath>

#include "SaveTestSupport.h"
#include "core/GameEvents.h"
#include "persistence/StoreSaveData.h"
#include "persistence/TimerSaveData.h"

namespace terminus::testing {
namespace {

// Drives the timer record through a manual wall clock and simulated frames, and checks the day
// rollover, the boost countdowns with their global flags, and the packed offline stamp. A typical
// test loads the save, moves the clock or runs seconds, then reads the record and the Global
// flags. New-day events are queued, so a test must call Event().Update() before it reads newDays.
// CountNewDays has to run before the load or frames whose events are to be counted.
class TimerRecordTest : public SaveTest {
protected:
    // The handler runs inside Event().Update(), not when the day changes, so newDays stays behind
    // until the queue is pumped.
    void CountNewDays() {
        MyGameEntry::Event().Subscribe(Event::NewDayEventArgs::EventId(), this, [this](void*, const GameEventArgs&) { ++newDays; });
    }
    // Looked up on every call instead of being kept in the fixture, so a test that loads twice
    // reads the record after its second load.
    TimerSaveData& Timer() { return Record<TimerSaveData>(); }
    int newDays = 0;
};

TEST_F(TimerRecordTest, FirstStartCountsOneLoginAndResetsAtTheNextLocalMidnight) {
    CountNewDays();
    LoadAll(); // local 2024-03-10 12:00
    TimerSaveData& t = Timer();
    EXPECT_EQ(t.LoginCount(), 1);
    EXPECT_EQ(t.FirstLoginTime(), CivilToTicks(2024, 3, 10, 12));
    EXPECT_EQ(t.NewDayTime(), CivilToTicks(2024, 3, 11));
    EXPECT_EQ(PackedToLocalTicks(*clock, t.LastLoginTime()), CivilToTicks(2024, 3, 10));
    // The packed form is negative as a signed 64-bit number, so it has to be unpacked before it
    // can be compared with plain ticks, as the line above does.
    EXPECT_LT(t.LastLoginTime(), 0);
    EXPECT_TRUE(t.IsTicking());

    t.TodayAdCount = 3;
    t.ClaimedAdCount = 1;
    t.TurntableTimes = 2;
    // A purchase in another record, to show that the day change reaches the store's daily limits
    // as well as the timer's own counters.
    Record<StoreSaveData>().BuyDailyLimit(4);
    SetLocalNow(2024, 3, 10, 23, 59, 58);
    RunSeconds(1.0);
    // Pumping the queue first makes the zero below mean that no event was raised, not that one is
    // still waiting. The clock stands at 23:59:59 here.
    MyGameEntry::Event().Update();
    EXPECT_EQ(newDays, 0);
    EXPECT_EQ(t.LoginCount(), 1);

    RunSeconds(2.0); // passes local midnight
    MyGameEntry::Event().Update();
    EXPECT_EQ(newDays, 1);
    EXPECT_EQ(t.LoginCount(), 2);
    EXPECT_EQ(t.NewDayTime(), CivilToTicks(2024, 3, 12));
    EXPECT_EQ(t.TodayAdCount, 0);
    EXPECT_EQ(t.ClaimedAdCount, 0);
    EXPECT_EQ(t.TurntableTimes, 0);
    EXPECT_EQ(Record<StoreSaveData>().GetTodayTimes(4), 0);
    EXPECT_FALSE(Record<StoreSaveData>().IsClaimDay30PackToday);
    EXPECT_TRUE(t.IsDataChanged());

    // The boundary has already moved to March 12, so further ticks on March 11 must not raise a
    // second event.
    RunSeconds(5.0);
    MyGameEntry::Event().Update();
    EXPECT_EQ(newDays, 1);
}

// Four midnights pass between the two loads, yet the login count goes from 1 to 2, not to 5: it
// counts days with a login, not calendar days. The next boundary is taken from the new date, March
// 15, not from the old boundary plus one day.
TEST_F(TimerRecordTest, StartingDaysLaterResetsOnceDuringLoading) {
    LoadAll();
    Timer().ClaimedTodayLoginReward();
    EXPECT_TRUE(Timer().IsClaimedTodayLoginReward);
    Save().OnApplicationQuit();

    SetLocalNow(2024, 3, 14, 9, 30);
    CountNewDays();
    LoadAll();
    TimerSaveData& t = Timer();
    EXPECT_EQ(t.LoginCount(), 2);
    EXPECT_FALSE(t.IsClaimedTodayLoginReward);
    EXPECT_EQ(t.LoginRewardDays, 1);
    EXPECT_EQ(t.NewDayTime(), CivilToTicks(2024, 3, 15));
    // The event raised while loading is still queued at this point and reaches the handler only
    // now.
    MyGameEntry::Event().Update();
    EXPECT_EQ(newDays, 1);

    // A second reset on the same day (clock moved): counters cleared, no extra login day.
    t.TodayAdCount = 4;
    t.SetNewDayData();
    EXPECT_EQ(t.LoginCount(), 2);
    EXPECT_EQ(t.TodayAdCount, 0);
}

// March 9 lies before the stored boundary of March 11, so ticking there neither counts a login nor
// pulls the boundary back.
TEST_F(TimerRecordTest, ClockSetBackDoesNotReset) {
    LoadAll();
    SetLocalNow(2024, 3, 9, 12);
    RunSeconds(3);
    EXPECT_EQ(Timer().LoginCount(), 1);
    EXPECT_EQ(Timer().NewDayTime(), CivilToTicks(2024, 3, 11));
}

TEST_F(TimerRecordTest, BoostsAreCappedAndDriveTheGlobalFlags) {
    LoadAll();
    Global& g = Global::Get();
    TimerSaveData& t = Timer();
    EXPECT_EQ(g.IncomeAdd, 0.0f);
    EXPECT_EQ(g.AdQueueTimeAddCd, 179.0f); // 180 at start, one tick at once

    t.AddDoubleIncomeTime(3000);
    EXPECT_EQ(g.IncomeAdd, 1.0f);
    // 3000 + 3000 would be 6000; the grant stops at the cap of 3600.
    t.AddDoubleIncomeTime(3000);
    EXPECT_EQ(t.DoubleIncomeTime, 3600.0f);
    EXPECT_TRUE(t.IsDataChanged());

    t.AddQueueTimeAddTime(200);
    EXPECT_EQ(g.AdQueueTimeAdd, 1.0f);
    EXPECT_EQ(g.AdQueueTimeAddCd, 0.0f);
    // 200 + 300 would be 500; the queue boost is capped at 300.
    t.AddQueueTimeAddTime(300);
    EXPECT_EQ(t.QueueTimeAddTime, 300.0f);

    t.AddCustomerAddTime(2.5f);
    EXPECT_EQ(g.AdCustomerAdd, 1.0f);
    // Half-second frames give three one-second ticks: 2.5, 1.5, 0.5, then 0. The last tick stops
    // at zero instead of going to -0.5.
    RunSeconds(3.0, 0.5f);
    EXPECT_EQ(t.CustomerAddTime, 0.0f);
    EXPECT_EQ(g.AdCustomerAdd, 0.0f);
    EXPECT_EQ(g.AdCustomerAddCd, 180.0f); // the tick that ended it set the cooldown
    RunSeconds(200.0, 0.5f);
    EXPECT_LT(g.AdCustomerAddCd, 0.0f); // no lower bound
    // 203 seconds have run since the grant, so 300 - 203 = 97 remain and the flag is still up.
    EXPECT_EQ(t.QueueTimeAddTime, 97.0f);
    EXPECT_EQ(g.AdQueueTimeAdd, 1.0f);
}

// Ticks change the remaining time without marking the record as changed, so a running boost does
// not ask for a save each second. The 4.5 seconds hold four whole ticks, which takes 10 down to 6.
TEST_F(TimerRecordTest, CountdownDoesNotMarkButAGrantDoes) {
    LoadAll();
    TimerSaveData& t = Timer();
    t.AddDoubleIncomeTime(10);
    RunSeconds(1.5);
    // An assert, because the check after the next three seconds proves nothing about the countdown
    // unless the grant's own mark is already gone.
    ASSERT_FALSE(t.IsDataChanged()); // written by the grant's save
    RunSeconds(3.0);
    EXPECT_FALSE(t.IsDataChanged());
    EXPECT_EQ(t.DoubleIncomeTime, 6.0f);
}

TEST_F(TimerRecordTest, BoostsRunDownInRealSecondsAtAnyTimeScale) {
    LoadAll();
    for (float scale : {2.0f, 0.5f, 0.0f}) { // 0: paused
        SCOPED_TRACE(scale);
        ASSERT_TRUE(MyGameEntry::Time().SetTimeScale(scale));
        Timer().AddDoubleIncomeTime(10);
        Timer().AddCustomerAddTime(120);
        // Double income carries over between rounds (10 to 6, 16 to 12, 22 to 18), so the loss is
        // measured from a fresh reading. The customer boost needs none: each grant fills it to 120
        // again, and four seconds leave 116.
        const float before = Timer().DoubleIncomeTime;
        RunSeconds(4.0, 0.25f); // four real seconds
        EXPECT_FLOAT_EQ(before - Timer().DoubleIncomeTime, 4.0f);
        EXPECT_FLOAT_EQ(Timer().CustomerAddTime, 116.0f);
        EXPECT_TRUE(std::isfinite(Timer().QueueTimeAddTime));
        ASSERT_TRUE(MyGameEntry::Time().SetTimeScale(1));
    }
}

// One huge frame must give the same boost totals as many small ones, while the day change is paid
// once although two midnights passed.
TEST_F(TimerRecordTest, ALongStepIsCaughtUpInOneTick) {
    CountNewDays();
    LoadAll();
    Global& g = Global::Get();
    ASSERT_TRUE(MyGameEntry::Time().SetTimeScale(100));
    Timer().AddQueueTimeAddTime(100);
    Timer().AddDoubleIncomeTime(1000);
    const int loginsBefore = Timer().LoginCount();
    // Two days of real time in one frame: 17.28 million game seconds.
    Frame(2 * 86'400);
    Frame(1.0f); // the tick after it sees the wall clock moved
    MyGameEntry::Event().Update();
    EXPECT_EQ(newDays, 1) << "the day boundary is paid once";
    EXPECT_EQ(Timer().LoginCount(), loginsBefore + 1);
    EXPECT_EQ(Timer().DoubleIncomeTime, 0.0f);
    EXPECT_FALSE(g.IncomeAdd > 0);
    // The queue boost ran out 100 real s into the step: its cooldown ran the rest.
    EXPECT_EQ(Timer().QueueTimeAddTime, 0.0f);
    // Of 172801 real seconds the boost used 100, and the cooldown ran for the other 172701. With a
    // cooldown of 180 that gives -172521, which also shows that it has no floor.
    EXPECT_FLOAT_EQ(g.AdQueueTimeAddCd, TimerSaveData::kBoostCooldown - (2 * 86'400 + 1 - 100)) << "and the second after it";
    // The boosts run on real seconds, one a tick, as before the step.
    Timer().AddDoubleIncomeTime(10);
    // At scale 100 this frame is 100 game seconds but one real second, so the boost loses 1, not
    // 100.
    Frame(1.0f);
    EXPECT_FLOAT_EQ(Timer().DoubleIncomeTime, 9.0f);
}

// The flags are not part of the stored text; loading derives them from the remaining time. The
// first tick runs during the load, hence 49 instead of 50, and the cooldown is 0 instead of the
// 179 seen without a boost.
TEST_F(TimerRecordTest, StoredBoostRestartsItsFlagOnLoad) {
    MyGameEntry::Storage().Save("TimerSaveData",
                                R"({"OfflineTime":"","FirstLoginTime":1,"NewDayTime":638457120000000000,)"
                                R"("LastLoginTime":0,"LoginCount":3,"QueueTimeAddTime":50.0})");
    LoadAll();
    EXPECT_EQ(Global::Get().AdQueueTimeAdd, 1.0f);
    EXPECT_EQ(Global::Get().AdQueueTimeAddCd, 0.0f);
    EXPECT_EQ(Timer().QueueTimeAddTime, 49.0f);
    EXPECT_EQ(Global::Get().IncomeAdd, 0.0f);
}

TEST_F(TimerRecordTest, CanClaimAdFollowsTheDiamondTable) {
    LoadAll();
    TimerSaveData& t = Timer();
    struct Case {
        int watched, claimed;
        bool expected;
    };
    // The rows fit steps at 2, 4 and 7 ads, with claimed holding the last step paid out. With 4
    // claimed, 6 watched is too few and 7 is enough; after 7 nothing more opens, even at 12.
    const Case cases[] = {{0, 0, false}, {1, 0, false}, {2, 0, true},  {2, 2, false}, {4, 2, true},
                          {6, 4, false}, {7, 4, true},  {7, 7, false}, {12, 7, false}};
    for (const Case& c : cases) {
        t.TodayAdCount = c.watched;
        t.ClaimedAdCount = c.claimed;
        EXPECT_EQ(t.CanClaimAd(), c.expected) << c.watched << " watched, " << c.claimed << " claimed";
    }
}

TEST_F(TimerRecordTest, OfflineStampIsThePackedDateOfNow) {
    LoadAll();
    TimerSaveData& t = Timer();
    // Without a stamp the result is empty, which callers can tell apart from zero seconds away.
    EXPECT_FALSE(t.OfflineSeconds().has_value());
    t.SaveWhenClose();
    int64_t packed = 0;
    ASSERT_TRUE(json::ParseInt64(t.OfflineTime(), packed));
    EXPECT_LT(packed, 0);
    EXPECT_EQ(UnpackUtcTicks(packed), clock->UtcNowTicks());
    clock->AddSeconds(600);
    EXPECT_DOUBLE_EQ(*t.OfflineSeconds(), 600.0);
    // Resetting stamps the current time instead of clearing the field, so the result is 0.0 and
    // not empty.
    t.ResetOfflineTime();
    EXPECT_DOUBLE_EQ(*t.OfflineSeconds(), 0.0);

    // Tips are remembered per id: marking 5 leaves 6 untouched.
    t.SetHUDCountdownTipped(5);
    EXPECT_TRUE(t.GetHUDCountdownTipped(5));
    EXPECT_FALSE(t.GetHUDCountdownTipped(6));
}

} // namespace
} // namespace terminus::testing
