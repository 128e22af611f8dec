// The progress records: rooms and items, managers, tasks, the store's privileges, the tutorial and
// exploration.
#include <gtest/gtest.h>

#include <vector>

#include "SaveTestSupport.h"
#include "core/GameEvents.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/ExploreSaveDate.h"
#include "persistence/GuideSaveDate.h"
#include "persistence/ManagerSaveData.h"
#include "persistence/SaveHooks.h"
#include "persistence/StoreSaveData.h"
#include "persistence/TaskSaveData.h"
#include "platform/random/Random.h"

namespace terminus::testing {
namespace {

// Exercises the progress records through their public operations and watches two things: the
// values they hold and whether a call marks the record as changed. SetUp finishes a full load, so
// each fixture test starts from live records, taken by reference from the save component. Where a
// step must be shown to leave the change mark alone, the mark is known to be clear beforehand.
// Deadlines are reached by moving the manual wall clock, and random draws are made repeatable by
// seeding.
class ProgressTest : public SaveTest {
protected:
    void SetUp() override {
        // Set before LoadAll because the hook fires during loading; installed later, it would miss
        // the call that the first test counts.
        SaveHooks::Get().OnBuildingLoaded = [this] { ++economyBuilt; };
        LoadAll();
    }
    int economyBuilt = 0;
};

TEST_F(ProgressTest, FreshBuildingRecordHasEveryRoomWithItsStartingLevels) {
    auto& b = Record<BuildingSaveData>();
    EXPECT_EQ(economyBuilt, 1);
    ASSERT_EQ(b.BuildingSaveDataDic.size(), 20u);
    for (int id = 1; id <= 20; ++id) {
        SCOPED_TRACE(id);
        const RoomData* room = b.GetRoomData(id);
        ASSERT_NE(room, nullptr);
        // Rooms 13 and 20 start at level 1, which is also the minimum that the repair test expects
        // for them.
        EXPECT_EQ(room->GetLevel(), (id == 13 || id == 20) ? 1 : 0);
        std::vector<int> items;
        for (const ItemData& item : room->Items()) {
            items.push_back(item.GetId());
            EXPECT_EQ(item.GetLevel(), 1);
        }
        // Rooms 15 to 20 fall through to the last branch and start without items, which is why the
        // next test can use room 15 to add some.
        if (id >= 2 && id <= 12) EXPECT_EQ(items, (std::vector<int>{0, 1, 2, 3}));
        else if (id == 1) EXPECT_EQ(items, (std::vector<int>{0, 1, 2}));
        else if (id == 13) EXPECT_EQ(items, (std::vector<int>{0}));
        else if (id == 14) EXPECT_EQ(items, (std::vector<int>{1000}));
        else EXPECT_TRUE(items.empty());
    }
    // Ids 0 and 21 lie just outside the valid range of 1 to 20. The lookup answers null for them,
    // so callers must check.
    EXPECT_EQ(b.GetRoomData(0), nullptr);
    EXPECT_EQ(b.GetRoomData(21), nullptr);
}

TEST_F(ProgressTest, BuildingOperationsMarkAndMissingItemsAreAdded) {
    auto& b = Record<BuildingSaveData>();
    // Reading an item that room 15 lacks answers 0 and also adds the item, yet leaves the record
    // unmarked: the read has a side effect but asks for no write.
    EXPECT_EQ(b.GetRoomItemLevel(15, 2001), 0);
    EXPECT_FALSE(b.IsDataChanged());
    ASSERT_NE(b.GetRoomData(15)->FindItem(2001), nullptr);

    EXPECT_TRUE(b.SetRoomItemLevel(15, 2002, 2));
    EXPECT_TRUE(b.IsDataChanged());
    EXPECT_TRUE(b.SetRoomItemLeftBuildTime(15, 2003, 40));
    // The items stand in the order 2001, 2002, 2003, so index 1 is the one given level 2 and index
    // 2 the one given just a build time.
    const RoomData& shop = *b.GetRoomData(15);
    ASSERT_EQ(shop.Items().size(), 3u);
    EXPECT_EQ(shop.Items()[1].GetLevel(), 2);
    EXPECT_EQ(shop.Items()[1].GetLeftBuildTime(), 0);
    // An item added by setting its build time gets level 0, unlike the items of a fresh record,
    // which start at 1.
    EXPECT_EQ(shop.Items()[2].GetLevel(), 0);
    EXPECT_EQ(shop.Items()[2].GetLeftBuildTime(), 40);

    EXPECT_TRUE(b.SetRoomLevel(5, 3));
    EXPECT_TRUE(b.SetRoomLeftBuildTime(5, 120));
    EXPECT_TRUE(b.SetUnclaimedIncome(16, 55));
    EXPECT_EQ(b.GetRoomLevel(5), 3);
    EXPECT_EQ(b.GetRoomData(5)->GetLeftBuildTime(), 120);
    EXPECT_EQ(b.GetRoomData(16)->GetUnclaimedIncome(), 55);

    // Clears the mark left by the calls above, so that the last check can show that refused calls
    // do not set it again.
    b.SetDataChangedFalse();
    EXPECT_FALSE(b.SetRoomLevel(42, 1));
    EXPECT_FALSE(b.SetRoomItemLevel(0, 1, 1));
    EXPECT_EQ(b.GetRoomItemLevel(42, 1), 0);
    EXPECT_FALSE(b.IsDataChanged());
}

TEST_F(ProgressTest, StoredBuildingIsRepairedToMinimumLevelsAndMissingRoomsAreAdded) {
    // SetUp has already loaded the store and a second LoadSave would do nothing, so it is shut
    // down first. The text is stored afterwards because quitting writes pending changes and could
    // overwrite it.
    Save().OnApplicationQuit();
    MyGameEntry::Storage().Save(
        "BuildingSaveData",
        R"({"BuildingSaveDataDic":{"3":{"_level":2,"_items":[{"_id":1,"_level":4}]},"13":{"_level":0},"20":{"_level":-2}}})");
    LoadAll();
    auto& b = Record<BuildingSaveData>();
    EXPECT_EQ(b.BuildingSaveDataDic.size(), 20u);
    EXPECT_EQ(b.GetRoomLevel(2), 0); // missing: added with its defaults
    EXPECT_EQ(b.GetRoomItemLevel(2, 0), 1);
    EXPECT_EQ(b.GetRoomLevel(3), 2);
    EXPECT_EQ(b.GetRoomItemLevel(3, 1), 4);
    // Item 0 is absent from room 3's stored list. A lookup that had to add it would answer 0, so
    // the 1 shows that loading filled it in.
    EXPECT_EQ(b.GetRoomItemLevel(3, 0), 1);
    EXPECT_EQ(b.GetRoomLevel(13), 1);
    EXPECT_EQ(b.GetRoomItemLevel(13, 0), 1);
    // The stored -2 is raised to the room's minimum, not merely to 0.
    EXPECT_EQ(b.GetRoomLevel(20), 1);
}

TEST_F(ProgressTest, ManagerOperationsChangeOnlyKnownManagers) {
    auto& m = Record<ManagerSaveData>();
    // Manager 4 does not exist yet: both calls are ignored without creating it or marking the
    // record.
    m.UpgradeManager(4);
    m.SetManagerState(4, 4, true);
    EXPECT_FALSE(m.IsDataChanged());
    EXPECT_EQ(m.GetManagerData(4), nullptr);

    m.AddNewManager(4);
    ASSERT_NE(m.GetManagerData(4), nullptr);
    EXPECT_EQ(m.GetManagerData(4)->Level, 1);
    EXPECT_EQ(m.GetManagerData(4)->State, kManagerStateIdle);
    EXPECT_TRUE(m.IsDataChanged());
    m.UpgradeManager(4);
    m.SetManagerTimer(4, 30.5f);
    // The last argument decides whether the timer is reset: false keeps 30.5 here, and true sets
    // it to 0 two steps below.
    m.SetManagerState(4, 4, false);
    EXPECT_EQ(m.GetManagerData(4)->Timer, 30.5f);
    m.SetManagerState(4, 5, true);
    EXPECT_EQ(m.GetManagerData(4)->Timer, 0.0f);
    m.AddNewManager(4); // present: unchanged
    EXPECT_EQ(m.GetManagerData(4)->Level, 2);
    EXPECT_EQ(m.GetManagerData(4)->State, 5);
    m.SetFreeRecruitTimeStamp(77);
    EXPECT_EQ(m.GetFreeRecruitTimeStamp(), 77);
}

TEST_F(ProgressTest, TaskCountersBelongToTheCurrentGroup) {
    auto& t = Record<TaskSaveData>();
    EXPECT_EQ(t.TaskGroupId, 1);
    // Adding the group's tasks leaves the record unmarked, so a refresh alone causes no write.
    t.RefreshTasks({11, 12});
    EXPECT_FALSE(t.IsDataChanged());
    t.SetClaimedAward(11);
    EXPECT_TRUE(t.IsClaimedAward(11));
    t.SetDataChangedFalse();
    t.SetClaimedAward(99); // not in the group
    EXPECT_FALSE(t.IsDataChanged());
    EXPECT_EQ(t.TaskClaimedAwardDict.count(99), 0u);
    // Refreshing merges: 11 keeps its claimed state, 13 is added, and 12 stays although it is not
    // listed, which gives three entries.
    t.RefreshTasks({11, 13});
    EXPECT_TRUE(t.IsClaimedAward(11));
    EXPECT_EQ(t.TaskClaimedAwardDict.size(), 3u);

    // The amount comes first and the key second: 5 and 3 are both added under key 2, giving 8.
    t.AddTransportedPassengers(5, 2);
    t.AddTransportedPassengers(3, 2);
    t.AddGainShopIncome(2147483000, 15);
    // 2147483000 + 1000 would pass the largest int by 353, so the sum stops at 2147483647 instead
    // of overflowing.
    t.AddGainShopIncome(1000, 15);
    t.AddRepairTransport(1);
    t.AddSupermarketPassengers(2);
    t.AddAdCount(1);
    EXPECT_EQ(t.GetTransportedPassengers(2), 8);
    EXPECT_EQ(t.GetGainShopIncome(15), 2147483647); // saturates
    EXPECT_EQ(t.GetGainShopIncome(16), 0);

    // Changing the group drops the claims and all the counters filled above, so progress does not
    // carry over.
    t.SetTaskGroup(2);
    EXPECT_EQ(t.TaskGroupId, 2);
    EXPECT_TRUE(t.TaskClaimedAwardDict.empty());
    EXPECT_TRUE(t.TransportedPassengers.empty());
    EXPECT_TRUE(t.GainShopIncome.empty());
    EXPECT_EQ(t.RepairTransport + t.SupermarketPassengers + t.AdCount, 0);
}

TEST_F(ProgressTest, StorePrivilegesEndAtTheirDeadline) {
    std::vector<int> ended;
    MyGameEntry::Event().Subscribe(Event::StoreDeadlineEventArgs::EventId(), this, [&](void*, const GameEventArgs& e) {
        ended.push_back(static_cast<const Event::StoreDeadlineEventArgs&>(e).Type());
    });
    auto& s = Record<StoreSaveData>();
    EXPECT_TRUE(s.IsShowNewbie);
    // The fresh record was created at noon on March 10, so its offer runs for two days.
    EXPECT_EQ(s.NewbieDeadline, CivilToTicks(2024, 3, 12, 12));

    s.BuyAdFree(30);
    SetLocalNow(2024, 3, 11, 12);
    // Bought again on March 11, 30 days end on April 10. Adding to the first purchase would have
    // given May 9 instead.
    s.BuyAdFree(30); // restarts from now
    EXPECT_EQ(s.AdFreeDeadline, CivilToTicks(2024, 4, 10, 12));
    // One day from March 11 ends at noon on March 12, the same moment as the newbie offer, so a
    // single check has to end both.
    s.BuyOfflineManager(1);
    s.SetDataChangedFalse();
    s.CheckDeadline();
    EXPECT_FALSE(s.IsDataChanged()); // nothing expired

    // The clock stands exactly on the deadline, which already counts as expired.
    SetLocalNow(2024, 3, 12, 12);
    s.CheckDeadline();
    EXPECT_FALSE(s.IsShowNewbie);
    EXPECT_FALSE(s.IsOfflineManagerOn);
    EXPECT_TRUE(s.IsAdFreeOn);
    EXPECT_TRUE(s.IsDataChanged());
    // The event queue is updated before the list is read; two privileges ended, so two types are
    // expected, in this order.
    MyGameEntry::Event().Update();
    EXPECT_EQ(ended, (std::vector<int>{1, 5}));

    s.BuyDailyLimit(8);
    s.BuyDailyLimit(8);
    s.ClaimDay30Pack();
    EXPECT_EQ(s.GetTodayTimes(8), 2);
    s.SetNewDayData();
    EXPECT_EQ(s.GetTodayTimes(8), 0);
    EXPECT_FALSE(s.IsClaimDay30PackToday);
}

TEST_F(ProgressTest, GuideCompletionIsRecordedOnce) {
    auto& g = Record<GuideSaveDate>();
    EXPECT_EQ(g.GetGuideStepId(), 1);
    g.CompletedGuide(3);
    g.CompletedGuide(1);
    g.SetDataChangedFalse();
    // Completing guide 3 again neither adds a second entry nor marks the record. The list keeps
    // the order of completion, 3 before 1, and is not sorted.
    g.CompletedGuide(3);
    EXPECT_FALSE(g.IsDataChanged());
    EXPECT_EQ(g.GuideCompleted, (std::vector<int>{3, 1}));
    EXPECT_TRUE(g.IsCompletedGuide(1));
    EXPECT_FALSE(g.IsCompletedGuide(2));
}

TEST(ExploreSplitTest, ResearchPointsAreSplitAtTheSortedCuts) {
    using R = ExploreRewardList;
    // Both cuts lie at the end, so the first share takes all 7 points and the two empty shares are
    // left out of the list.
    EXPECT_EQ(ExploreSaveDate::SplitResearchPoints(7, 7, 7), (R{{EnumCurrency::LandResearch, 7}}));
    EXPECT_EQ(ExploreSaveDate::SplitResearchPoints(7, 0, 0), (R{{EnumCurrency::AirfreightResearch, 7}}));
    // The cuts 5 and 2 are sorted to 2 and 5, which gives the shares 2 - 0 = 2, 5 - 2 = 3 and 9 -
    // 5 = 4.
    EXPECT_EQ(ExploreSaveDate::SplitResearchPoints(9, 5, 2),
              (R{{EnumCurrency::LandResearch, 2}, {EnumCurrency::MaritimeResearch, 3}, {EnumCurrency::AirfreightResearch, 4}}));
    EXPECT_EQ(ExploreSaveDate::SplitResearchPoints(6, 0, 4),
              (R{{EnumCurrency::MaritimeResearch, 4}, {EnumCurrency::AirfreightResearch, 2}}));
}

TEST_F(ProgressTest, DrawnRewardsTotalTheKindsRange) {
    // Lowest total for each kind; the highest is 3 more, so kind 1 draws between 12 and 15 points.
    const int lo[] = {6, 12, 18};
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        MyGameEntry::Rand().Seed(seed);
        for (int kind = 0; kind < 3; ++kind) {
            int total = 0, lastCurrency = 0;
            for (const auto& [currency, amount] : ExploreSaveDate::GetNewExploreRewards(kind)) {
                // Strictly rising ids mean that the shares are sorted and that no currency occurs
                // twice.
                EXPECT_GT(ToInt(currency), lastCurrency);
                EXPECT_LE(ToInt(currency), 5);
                EXPECT_GT(amount, 0);
                lastCurrency = ToInt(currency);
                total += amount;
            }
            EXPECT_GE(total, lo[kind]);
            EXPECT_LE(total, lo[kind] + 3);
        }
    }
}

TEST_F(ProgressTest, ExplorationRunsCompletesAndRedrawsItsRewards) {
    auto& e = Record<ExploreSaveDate>();
    ASSERT_TRUE(e.ExploreRewardsArr.has_value());
    for (const auto& entry : *e.ExploreRewardsArr) EXPECT_TRUE(entry.has_value());
    EXPECT_FALSE(e.IsExploreCompleted());

    (*e.ExploreRewardsArr)[1] =
        ExploreRewardList{{EnumCurrency::LandResearch, 4}, {EnumCurrency::MaritimeResearch, 4}, {EnumCurrency::AirfreightResearch, 3}};
    // Land and maritime tie at 4; the earlier entry wins.
    EXPECT_EQ(e.GetBigReward(1), (ExploreReward{EnumCurrency::LandResearch, 4}));

    ASSERT_TRUE(e.StartExplore(1));
    EXPECT_EQ(e.ExploreDeadline, CivilToTicks(2024, 3, 10, 12, 30));
    EXPECT_FALSE(e.IsExploreCompleted());
    e.SpeedUp();
    e.SpeedUp(); // into the past
    EXPECT_TRUE(e.IsExploreCompleted());
    e.CompleteExplore();
    // Completing frees the slot: the index returns to -1 and the rewards of kind 1 are emptied, so
    // with nothing running the exploration no longer counts as completed.
    EXPECT_EQ(e.ExploreIdx, -1);
    EXPECT_FALSE((*e.ExploreRewardsArr)[1].has_value());
    EXPECT_FALSE(e.IsExploreCompleted());
    e.SetDataChangedFalse();
    // Asking for emptied rewards draws new ones and marks the record, so this getter can lead to a
    // write.
    EXPECT_FALSE(e.GetExploreRewards(1).empty()); // drawn again
    EXPECT_TRUE(e.IsDataChanged());
    // Valid kinds are 0 to 2: 3 is refused here, and -1 below gives an empty list.
    EXPECT_FALSE(e.StartExplore(3));
    EXPECT_TRUE(e.GetExploreRewards(-1).empty());
}

} // namespace
} // namespace terminus::testing
