/*
 * Tests the security machines of room 13 through SecurityDataMgr: their derived numbers, buying,
 * timed building, upgrading, and the effects held back while the panel is open. A test writes
 * levels into the building record, has the manager rebuild its machines from it, acts, then
 * compares balances, levels and the drained event and task strings. Build comes first in a test
 * because it installs the facility, and machine levels written straight into the record are
 * followed by Reload. Building 2 is the bus, whose level gates machine 1 and some upgrades.
 */
#include <gtest/gtest.h>

#include "FacilityTestSupport.h"
#include "economy/EconomyHooks.h"
#include "economy/SecurityDataMgr.h"

using namespace terminus;
using terminus::facilitytest::FacilityTest;

namespace {

using Strings = std::vector<std::string>;

// As the tests read it, unlockCostInfo is coins and build seconds (machine 1: 1000 coins, 30 s)
// and unlockReward is currency and amount (2,7 pays 7 diamonds). The condition row 5,1,2,-1,3 asks
// for bus level 3 before machine level 5; with 0 in place of -1 it asks for item 0 of that
// building. The reward row 10,2,5,1.5 pays 5 diamonds on reaching level 10 and sets the ticket
// price to 1.5 through that level.
constexpr const char* kMachines = R"([
  {"id":0,"name":"Gate A","unlockCostInfo":"0,0","unlockCondition":"0","unlockReward":"0,0",
   "upgradeCostInfo":"2,5,1.5,4,0.2,20","upgradeConditions":"5,1,2,-1,3|6,1,2,0,3","upgradeRewards":"10,2,5,1.5|20,2,10,3"},
  {"id":1,"name":"Gate B","unlockCostInfo":"1000,30","unlockCondition":"1,2,-1,1","unlockReward":"2,7",
   "upgradeCostInfo":"2,5,1.5,4,0.2,20","upgradeConditions":"","upgradeRewards":"10,2,5,1.5|20,2,10,3"},
  {"id":2,"name":"Gate C","unlockCostInfo":"5000,0","unlockCondition":"0","unlockReward":"0,0",
   "upgradeCostInfo":"2,5,1.5,4,0.2,20","upgradeConditions":"","upgradeRewards":"10,2,5,1.5|20,2,10,3"}
])";

struct SecurityTest : FacilityTest {
    // The table goes in before Build installs anything; a test that wants other machines calls
    // Table again ahead of Build.
    SecurityTest() { Table<SecurityConfig>(kMachines); }
    void Build() {
        Install();
        Mgr().InitAllData();
        // Start-up events and tasks are dropped, so what a test takes later comes from its own
        // actions.
        TakeEvents();
        TakeTasks();
    }
    // Rebuilds the machines from the record (levels set there).
    void Reload() {
        Mgr().InitAllData();
        TakeEvents();
        TakeTasks();
    }
    static SecurityDataMgr& Mgr() { return SecurityDataMgr::instance(); }
    // Dereferences the lookup unchecked, so the id must be in the table. Tests call this again
    // after Reload instead of keeping a reference across the rebuild.
    static SecurityDataItem& Machine(int id) { return *Mgr().GetSecurityDataItem(id); }
    // Meets machine 1's bus condition, pays its exact price and waits out its 30 seconds, which
    // puts machine 2 on offer. A failed ASSERT returns only from this helper; the calling test
    // would carry on.
    void BuildMachine1() {
        Building().SetRoomLevel(2, 1);
        SetBalance(EnumCurrency::Coin, 1000);
        ASSERT_TRUE(Mgr().BuyMachine(1).Ok());
        Seconds(30);
        TakeEvents();
        TakeTasks();
    }
};

TEST_F(SecurityTest, FreshSaveHasMachineZeroBuiltAndOffersTheNext) {
    Build();
    EXPECT_EQ(Machine(0).Level(), 1);
    EXPECT_EQ(Machine(0).ItemStatus(), SecurityItemStatus::Unlocked);
    EXPECT_EQ(Machine(1).ItemStatus(), SecurityItemStatus::Locked);
    std::vector<int> shown;
    for (SecurityDataItem* m : Mgr().GetShowedItems()) shown.push_back(m->Id());
    EXPECT_EQ(shown, (std::vector<int>{0, 1}));
    EXPECT_EQ(Mgr().GetSecurityBuildingLv(), 1);
    EXPECT_EQ(Mgr().GetTotalNum(), 3);
    EXPECT_FLOAT_EQ(Mgr().GetAverageTicketPrice(), 1.5f);
    // Income is price over check time: 1.5 / 4 = 0.375.
    EXPECT_FLOAT_EQ(Mgr().GetIncome(), 1.5f / 4);
}

TEST_F(SecurityTest, LevelGivesGradeBandPriceCheckTimeBonusAndCost) {
    // Cost is 1000 × level, times 1.5 for each step in id: machine 2 at level 3 costs 3000 × 1.5 ×
    // 1.5 = 6750. Check time is 4 − 0.2 × (level − 1), so level 9 gives 2.4. The bonus is what the
    // next level will pay, hence 5 at level 9 and 0 at level 10.
    struct Case {
        int id, level, grade, bandStart, bandEnd;
        float price, checkTime, cost;
        int bonusDiamonds;
    };
    const Case cases[] = {
        {0, 1, 1, 1, 10, 1.5f, 4.0f, 1000, 0},    {0, 3, 1, 1, 10, 1.5f, 3.6f, 3000, 0},
        {1, 3, 1, 1, 10, 1.5f, 3.6f, 4500, 0}, // each later machine dearer by the growth factor
        {2, 3, 1, 1, 10, 1.5f, 3.6f, 6750, 0},    {0, 9, 1, 1, 10, 1.5f, 2.4f, 9000, 5}, // reaching 10 pays 5 diamonds
        {0, 10, 2, 10, 20, 1.5f, 2.2f, 10000, 0}, // the price of a band holds through its last level
        {0, 11, 2, 10, 20, 3.0f, 2.0f, 11000, 0}, {0, 19, 2, 10, 20, 3.0f, 0.4f, 19000, 10},
        {0, 20, 3, 10, 20, 3.0f, 0.2f, 20000, 0}, // at the cap: one grade beyond the rows
    };
    Build();
    for (const Case& c : cases) {
        Building().SetRoomItemLevel(13, c.id, c.level);
        Reload();
        const SecurityDataItem& m = Machine(c.id);
        SCOPED_TRACE(::testing::Message() << "machine " << c.id << " level " << c.level);
        EXPECT_EQ(m.Grade(), c.grade);
        EXPECT_EQ(m.CurLevelStageInfo(), (std::vector<int>{c.bandStart, c.bandEnd}));
        EXPECT_FLOAT_EQ(m.TicketPrice(), c.price);
        EXPECT_FLOAT_EQ(m.CheckTime(), c.checkTime);
        EXPECT_FLOAT_EQ(m.UpgradeCost(), c.cost);
        EXPECT_EQ(m.UpgradeRewardInfo().second, c.bonusDiamonds);
        EXPECT_EQ(m.UpgradeRewardInfo().first, c.bonusDiamonds ? EnumCurrency::Diamond : EnumCurrency::Default);
    }
}

TEST_F(SecurityTest, CostCheckTimeAndAveragePriceRoundHalvesToEven) {
    // Replaces the fixture's machines. 0.125 is exact in binary, so the values land on true halves
    // and no float error decides the rounding.
    Table<SecurityConfig>(R"([{"id":0,"name":"A","unlockCostInfo":"0,0","unlockCondition":"0","unlockReward":"0,0",
        "upgradeCostInfo":"1,0.125,1,0.125,0,20","upgradeConditions":"","upgradeRewards":"20,0,0,0.125"}])");
    Build();
    // Half up would give 13 here; half down would pass here but give 37 for the 37.5 below. Only
    // the two checks together pin down half to even.
    EXPECT_FLOAT_EQ(Machine(0).UpgradeCost(), 12) << "12.5 rounds to the even 12";
    EXPECT_FLOAT_EQ(Machine(0).CheckTime(), 0.12f) << "0.125 rounds to the even 0.12";
    EXPECT_FLOAT_EQ(Mgr().GetAverageTicketPrice(), 0.12f);
    Global::Get().IncomeAdd = 1;
    EXPECT_FLOAT_EQ(Mgr().GetAverageTicketPrice(), 0.24f) << "the double-income factor applies after rounding";
    Building().SetRoomItemLevel(13, 0, 3);
    Reload();
    EXPECT_FLOAT_EQ(Machine(0).UpgradeCost(), 38) << "37.5 rounds to the even 38";
}

TEST_F(SecurityTest, AveragePriceIsTheMeanOfBuiltMachines) {
    Build();
    Building().SetRoomItemLevel(13, 1, 11);
    Reload();
    // Machine 0 at level 1 charges 1.5 and machine 1 at level 11 charges 3.0, so the mean is 4.5 /
    // 2 = 2.25. Unbuilt machine 2 must not enter the divisor.
    EXPECT_FLOAT_EQ(Mgr().GetAverageTicketPrice(), 2.25f);
    Global::Get().IncomeAdd = 1;
    EXPECT_FLOAT_EQ(Mgr().GetAverageTicketPrice(), 4.5f);
}

TEST_F(SecurityTest, BuyingIsRefusedWithoutChangeUntilOfferedConditionMetAndPaid) {
    Build();
    // 300 coins are below the price of 1000 from the start, yet the unmet condition is reported
    // first; the shortage shows once the bus has level 1.
    SetBalance(EnumCurrency::Coin, 300);
    const std::string before = StoredBuilding();

    EXPECT_EQ(Mgr().BuyMachine(0).kind, OutcomeKind::NotPossibleNow) << "already bought";
    EXPECT_EQ(Mgr().BuyMachine(2).kind, OutcomeKind::NotPossibleNow) << "not offered before machine 1 is built";
    EXPECT_EQ(Mgr().BuyMachine(9).kind, OutcomeKind::NotPossibleNow);
    Outcome cond = Mgr().BuyMachine(1);
    EXPECT_EQ(cond.kind, OutcomeKind::ConditionNotMet);
    EXPECT_EQ(cond.conditionText, "Reach Bus <color=#EBDD77>LV.1</color>!");
    Building().SetRoomLevel(2, 1);
    // Raising the bus changes the record itself, so the last refusal needs a new snapshot. That it
    // differs from the first one shows the snapshot reacts to changes.
    const std::string withBus = StoredBuilding();
    Outcome shortOut = Mgr().BuyMachine(1);
    EXPECT_EQ(shortOut.kind, OutcomeKind::NotEnoughCurrency);
    EXPECT_EQ(shortOut.currency, EnumCurrency::Coin);
    EXPECT_FLOAT_EQ(shortOut.amount, 700);

    EXPECT_NE(before, withBus);
    EXPECT_EQ(StoredBuilding(), withBus);
    EXPECT_FLOAT_EQ(Coins(), 300);
    EXPECT_EQ(Machine(1).Level(), 0);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(TakeTasks().empty());
}

TEST_F(SecurityTest, BuyingStartsTheBuildAndTheCountdownFinishesItOnce) {
    Build();
    Building().SetRoomLevel(2, 1);
    SetBalance(EnumCurrency::Coin, 1500);
    Outcome out = Mgr().BuyMachine(1);
    ASSERT_TRUE(out.Ok()) << out.reason;
    EXPECT_FLOAT_EQ(Coins(), 500);
    // The 7 diamonds of unlockReward arrive with the purchase, not when the build ends.
    EXPECT_FLOAT_EQ(Diamonds(), 7);
    // Level 1 is also set at purchase, so the level alone does not tell a finished machine; the
    // status does.
    EXPECT_EQ(Machine(1).Level(), 1);
    EXPECT_EQ(Machine(1).ItemStatus(), SecurityItemStatus::Unlocking);
    EXPECT_EQ(Building().GetRoomData(13)->GetItemLeftBuildTime(1), 30);
    EXPECT_EQ(TakeEvents(), Strings{"item 13 1"});
    EXPECT_EQ(TakeTasks(), Strings{Task(EnumTask::UpgradeSecurity)});
    EXPECT_EQ(Mgr().UpgradeMachine(1).kind, OutcomeKind::NotPossibleNow) << "no upgrade while building";

    Seconds(29);
    // The event reads room, item, seconds left: after 29 of the 30 seconds, 1 remains.
    EXPECT_EQ(TakeEvents().back(), "left 13 1 1");
    // The building level counts finished machines, so it stays at 1 until the last second has run.
    EXPECT_EQ(Mgr().GetSecurityBuildingLv(), 1);
    Seconds(1);
    EXPECT_EQ(TakeEvents(), (Strings{"left 13 1 0", "upgrade 13"}));
    EXPECT_EQ(TakeTasks(), Strings{Task(EnumTask::BuildSecurity)});
    EXPECT_EQ(Mgr().GetSecurityBuildingLv(), 2);
    EXPECT_EQ(Machine(1).ItemStatus(), SecurityItemStatus::Unlocked);

    EXPECT_FALSE(Machine(1).FinishCreateOneNewMachine()) << "a second completion is a no-op";
    EXPECT_EQ(Mgr().FinishBuildNow(1).kind, OutcomeKind::NotPossibleNow);
    Seconds(5);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(TakeTasks().empty());
}

TEST_F(SecurityTest, FinishNowCostsOneDiamondPerStartedTenSeconds) {
    Build();
    Building().SetRoomLevel(2, 1);
    SetBalance(EnumCurrency::Coin, 1000);
    ASSERT_TRUE(Mgr().BuyMachine(1).Ok());
    Seconds(5); // 25 s left
    TakeEvents();
    TakeTasks();
    // 25 s has started three tens, so the price is 3; counting full tens would give 2.
    EXPECT_EQ(Mgr().GetFinishBuildNowCost(1), 3);
    SetBalance(EnumCurrency::Diamond, 2);
    Outcome shortOut = Mgr().FinishBuildNow(1);
    EXPECT_EQ(shortOut.kind, OutcomeKind::NotEnoughCurrency);
    EXPECT_EQ(shortOut.currency, EnumCurrency::Diamond);
    EXPECT_EQ(Machine(1).LeftBuildTime(), 25);
    EXPECT_TRUE(TakeEvents().empty());

    SetBalance(EnumCurrency::Diamond, 3);
    ASSERT_TRUE(Mgr().FinishBuildNow(1).Ok());
    EXPECT_FLOAT_EQ(Diamonds(), 0);
    EXPECT_EQ(Machine(1).ItemStatus(), SecurityItemStatus::Unlocked);
    EXPECT_EQ(TakeEvents(), (Strings{"left 13 1 0", "upgrade 13"}));
    EXPECT_EQ(TakeTasks(), Strings{Task(EnumTask::BuildSecurity)});
    EXPECT_EQ(Mgr().GetSecurityBuildingLv(), 2);
    // Runs past the original end of the build, 25 s away, to catch a countdown left running.
    Seconds(30);
    EXPECT_TRUE(TakeTasks().empty()) << "the countdown does not complete it again";
}

TEST_F(SecurityTest, SecurityGuideMakesFinishingFree) {
    Build();
    GuideId running = GuideId::SuperMarketBuild;
    // The hook reads running by reference, so assigning it later switches the guide without a new
    // hook.
    EconomyHooks::Get().IsGuideRunning = [&running](GuideId guide) { return guide == running; };
    Building().SetRoomLevel(2, 1);
    SetBalance(EnumCurrency::Coin, 1000);
    ASSERT_TRUE(Mgr().BuyMachine(1).Ok());
    EXPECT_EQ(Mgr().GetFinishBuildNowCost(1), 3) << "another guide leaves the price";
    running = GuideId::SecurityBuild;
    EXPECT_EQ(Mgr().GetFinishBuildNowCost(1), 0);
    Outcome out = Mgr().FinishBuildNow(1);
    EXPECT_TRUE(out.Ok());
    EXPECT_FLOAT_EQ(out.amount, 0);
}

TEST_F(SecurityTest, MachineWithoutBuildTimeIsBuiltWhenBought) {
    Build();
    BuildMachine1();
    SetBalance(EnumCurrency::Coin, 5000);
    ASSERT_TRUE(Mgr().BuyMachine(2).Ok());
    EXPECT_EQ(Machine(2).ItemStatus(), SecurityItemStatus::Unlocked);
    EXPECT_EQ(Mgr().GetSecurityBuildingLv(), 3);
    EXPECT_EQ(TakeTasks(), (Strings{Task(EnumTask::UpgradeSecurity), Task(EnumTask::BuildSecurity)}));
    // A build time of 0 skips the countdown: there is no left event, and both tasks come from the
    // one purchase.
    EXPECT_EQ(TakeEvents(), (Strings{"item 13 2", "upgrade 13"}));
}

TEST_F(SecurityTest, UpgradeConditionsAndTheirTexts) {
    Build();
    // From level 4 the next level is 5, so the condition row for 5 applies.
    Building().SetRoomItemLevel(13, 0, 4);
    Reload();
    SetBalance(EnumCurrency::Coin, 1e6f);
    Outcome level = Mgr().UpgradeMachine(0);
    EXPECT_EQ(level.kind, OutcomeKind::ConditionNotMet);
    EXPECT_EQ(level.conditionText, "Reach Bus <color=#EA3599>LV.3</color>!");
    EXPECT_FLOAT_EQ(Coins(), 1e6f);
    Building().SetRoomLevel(2, 3);
    ASSERT_TRUE(Mgr().UpgradeMachine(0).Ok());
    // The price is that of the level being left: 4 × 1000.
    EXPECT_FLOAT_EQ(Coins(), 1e6f - 4000);

    // Now at level 5, the row for 6 applies and asks for item 0 of the bus, not for the bus
    // itself.
    Outcome track = Mgr().UpgradeMachine(0);
    EXPECT_EQ(track.kind, OutcomeKind::ConditionNotMet);
    EXPECT_EQ(track.conditionText, "Bus Seats <color=#EA3599>LV.3</color> required!");
    Building().SetRoomItemLevel(2, 0, 3);
    EXPECT_TRUE(Mgr().UpgradeMachine(0).Ok());

    Building().SetRoomItemLevel(13, 0, 20);
    Reload();
    EXPECT_EQ(Mgr().UpgradeMachine(0).kind, OutcomeKind::AtCap);
    EXPECT_EQ(Machine(0).GetConditionStr(false), "");
}

TEST_F(SecurityTest, GradeRiseAndFinishedBuildWaitForTheOpenPanel) {
    std::vector<std::pair<int, bool>> shown;
    Build();
    Mgr().PlayMachineEffect = [&](int id, bool focus) { shown.emplace_back(id, focus); };
    Building().SetRoomItemLevel(13, 0, 8);
    Building().SetRoomLevel(2, 1);
    Reload();
    SetBalance(EnumCurrency::Coin, 1e6f);
    Mgr().SetPanelOpen(true);
    ASSERT_TRUE(Mgr().UpgradeMachine(0).Ok()); // 8 → 9, same grade
    EXPECT_EQ(TakeEvents(), Strings{"item 13 0"});
    ASSERT_TRUE(Mgr().UpgradeMachine(0).Ok()); // 9 → 10, grade 1 → 2
    // The bonus is paid at once; only the grade's event and effect wait for the panel.
    EXPECT_FLOAT_EQ(Diamonds(), 5);
    ASSERT_TRUE(Mgr().BuyMachine(1).Ok());
    // Machine 0's item event is absent because its rise to grade 2 is held back.
    EXPECT_EQ(TakeEvents(), Strings{"item 13 1"});
    Seconds(30);
    EXPECT_EQ(TakeEvents().back(), "left 13 1 0");
    EXPECT_EQ(Mgr().UpgradeList(), std::vector<int>{0});
    EXPECT_EQ(Mgr().UnlockList(), std::vector<int>{1});
    EXPECT_TRUE(shown.empty());

    Mgr().SetPanelOpen(false);
    // Closing the panel handles the grade rise before the finished build, then leaves both lists
    // empty.
    EXPECT_EQ(TakeEvents(), (Strings{"item 13 0", "upgrade 13"}));
    EXPECT_EQ(shown, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}}));
    EXPECT_TRUE(Mgr().UpgradeList().empty());
    EXPECT_TRUE(Mgr().UnlockList().empty());
}

TEST_F(SecurityTest, OfflineCatchUpLeavesOneSecondForTheNextTick) {
    Build();
    Building().SetRoomLevel(2, 1);
    SetBalance(EnumCurrency::Coin, 1000);
    ASSERT_TRUE(Mgr().BuyMachine(1).Ok());
    TakeTasks();
    // 10000 s is far more than the 30 left, but the cut stops at 1, so the ordinary tick completes
    // the build and sends its task once.
    EconomyHooks::Get().ReduceSecurityBuildTime(10000);
    EXPECT_EQ(Machine(1).LeftBuildTime(), 1);
    EXPECT_EQ(Machine(1).ItemStatus(), SecurityItemStatus::Unlocking);
    Seconds(1);
    EXPECT_EQ(Machine(1).ItemStatus(), SecurityItemStatus::Unlocked);
    EXPECT_EQ(TakeTasks(), Strings{Task(EnumTask::BuildSecurity)});
    EXPECT_FLOAT_EQ(EconomyHooks::Get().SecurityIncome(), 1.5f / 4 + 1.5f / 4);
}

} // namespace
