/*
 * Checks the three upgrade tracks of the parking facility: what each level gives, what the next
 * one costs, and what an upgrade pays, saves and announces. Tests set a config table, install it
 * through `Build`, and then drive `ParkingDataMgr` and compare wallet, stored building, tasks and
 * events. Levels live in the stored building and are read by `InitAllData`, so a level written
 * directly to storage shows only after another load.
 */
#include <gtest/gtest.h>

#include "FacilityTestSupport.h"
#include "economy/ParkingDataMgr.h"

using namespace terminus;
using terminus::facilitytest::FacilityTest;

namespace {

// These serve both as item ids in the manager and as item indexes in stored room 1, and they
// appear as the last number of an "item 1 x" event.
constexpr int kTaxi = 0, kParking = 1, kSubway = 2;

struct ParkingTest : FacilityTest {
    ParkingTest() {
        // Each row is value, cost to reach the row, bonus currency and bonus amount. The price and
        // bonus shown at level 1 therefore come from the second row: taxi gives 12 now and asks
        // 200 for the step to 10.
        Table<ParkingConfigData>(R"([{"id":1,"name":"停车场",
            "taxiValue":"12,0,0,0|10,200,2,2.5|8,400,0,0",
            "parkingValue":"1,0,0,0|2,300,1,50",
            "subwayValue":"6,0,0,0|8,500,2,5"}])");
    }
    // Call after any table change. Events and tasks raised during loading are drained, so later
    // checks see only what the test itself caused.
    void Build() {
        Install();
        ParkingDataMgr::instance().InitAllData();
        TakeEvents();
        TakeTasks();
    }
    // Dereferences the lookup directly, so it needs a prior `Build` and one of the three track
    // ids.
    ParkingDataItem& Item(int id) { return *ParkingDataMgr::instance().GetParkingDataItem(id); }
};

TEST_F(ParkingTest, LevelRowsGiveValueNextCostAndRoundedBonus) {
    struct Case {
        int track, level;
        float value, cost;
        EnumCurrency bonus;
        int amount;
        bool top;
    };
    const Case cases[] = {
        {kTaxi, 1, 12, 200, EnumCurrency::Diamond, 2, false}, // 2.5 rounds to the even 2
        {kTaxi, 2, 10, 400, EnumCurrency::Default, 0, false},
        {kTaxi, 3, 8, 0, EnumCurrency::Default, 0, true}, // loaded at the top: no next cost was ever read
        {kParking, 1, 1, 300, EnumCurrency::Coin, 50, false},
        {kSubway, 2, 8, 0, EnumCurrency::Default, 0, true},
    };
    Build();
    for (const Case& c : cases) {
        Building().SetRoomItemLevel(1, c.track, c.level);
        // Reloads so that the items pick up the level just stored; without it they would keep the
        // level from the previous load.
        ParkingDataMgr::instance().InitAllData();
        const ParkingDataItem& item = *ParkingDataMgr::instance().GetParkingDataItem(c.track);
        SCOPED_TRACE(::testing::Message() << "track " << c.track << " level " << c.level);
        EXPECT_EQ(item.Level(), c.level);
        EXPECT_FLOAT_EQ(item.ItemResultNum(), c.value);
        EXPECT_FLOAT_EQ(item.UpgradeCost(), c.cost);
        EXPECT_EQ(item.UpgradeRewardInfo().first, c.bonus);
        EXPECT_EQ(item.UpgradeRewardInfo().second, c.amount);
        EXPECT_EQ(item.IsMaxLevel(), c.top);
    }
}

TEST_F(ParkingTest, ResultTextsAndPassengerBoostDoublesSubway) {
    Build();
    EXPECT_EQ(Item(kTaxi).GetItemResultStr(), "12s");
    EXPECT_EQ(Item(kParking).GetItemResultStr(), "1");
    EXPECT_EQ(Item(kSubway).GetItemResultStr(), "6p/m");
    // The value is passengers per minute, so 60 divided by it is the gap in seconds: 10 s at 6 per
    // minute, 5 s once the boost makes it 12.
    EXPECT_FLOAT_EQ(60 / Item(kSubway).GetSubwayNumWithAdd(), 10);
    Global::Get().AdCustomerAdd = 1;
    EXPECT_EQ(Item(kSubway).GetItemResultStr(), "12p/m");
    EXPECT_FLOAT_EQ(60 / Item(kSubway).GetSubwayNumWithAdd(), 5);
    EXPECT_FLOAT_EQ(Item(kTaxi).GetSubwayNumWithAdd(), 12) << "the boost is for subway arrivals only";
}

TEST_F(ParkingTest, UpgradePaysCostGrantsBonusSavesAndAnnounces) {
    Build();
    SetBalance(EnumCurrency::Coin, 600);
    Outcome out = ParkingDataMgr::instance().UpgradeItem(kSubway);
    ASSERT_TRUE(out.Ok()) << out.reason;
    EXPECT_EQ(out.currency, EnumCurrency::Coin);
    // On success `amount` is the price paid; on a currency refusal, as in the next test, it is
    // what was missing.
    EXPECT_FLOAT_EQ(out.amount, 500);
    EXPECT_FLOAT_EQ(Coins(), 100);
    EXPECT_FLOAT_EQ(Diamonds(), 5);
    EXPECT_EQ(Item(kSubway).Level(), 2);
    EXPECT_FLOAT_EQ(60 / Item(kSubway).GetSubwayNumWithAdd(), 7.5f);
    EXPECT_EQ(Building().GetRoomItemLevel(1, kSubway), 2);
    EXPECT_TRUE(Item(kSubway).IsMaxLevel());
    EXPECT_FLOAT_EQ(Item(kSubway).UpgradeCost(), 500) << "at the top the last cost stays";
    EXPECT_EQ(Item(kSubway).UpgradeRewardInfo().first, EnumCurrency::Default);
    EXPECT_EQ(TakeTasks(), std::vector<std::string>{Task(EnumTask::ParkingItemLevel)});
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"item 1 2"});
}

TEST_F(ParkingTest, RefusedUpgradesChangeNothing) {
    Build();
    Building().SetRoomItemLevel(1, kSubway, 2);
    ParkingDataMgr::instance().InitAllData();
    SetBalance(EnumCurrency::Coin, 199);
    // Taken after the subway level is set up, so the comparison below covers the refused upgrades
    // alone.
    const std::string before = StoredBuilding();

    Outcome shortOut = ParkingDataMgr::instance().UpgradeItem(kTaxi);
    EXPECT_EQ(shortOut.kind, OutcomeKind::NotEnoughCurrency);
    EXPECT_EQ(shortOut.currency, EnumCurrency::Coin);
    EXPECT_FLOAT_EQ(shortOut.amount, 1);

    // More than any step costs, so the refusals that follow cannot be due to money.
    SetBalance(EnumCurrency::Coin, 10000);
    Outcome capOut = ParkingDataMgr::instance().UpgradeItem(kSubway);
    EXPECT_EQ(capOut.kind, OutcomeKind::AtCap) << "the cap is checked before any money moves";
    // No track has id 7; an unknown id comes back as a refusal.
    EXPECT_EQ(ParkingDataMgr::instance().UpgradeItem(7).kind, OutcomeKind::NotPossibleNow);

    EXPECT_FLOAT_EQ(Coins(), 10000);
    EXPECT_FLOAT_EQ(Diamonds(), 0);
    EXPECT_EQ(Item(kTaxi).Level(), 1);
    EXPECT_EQ(StoredBuilding(), before);
    EXPECT_TRUE(TakeTasks().empty());
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FALSE(Item(kSubway).AddLevel());
}

TEST_F(ParkingTest, BaysChangeWaitsForTheOpenPanelAndIsAnnouncedOnce) {
    // Replaces the default table before `Build` to give parking three levels, so it can be
    // upgraded twice while the panel stays open.
    Table<ParkingConfigData>(
        R"([{"id":1,"taxiValue":"12,0,0,0|10,5,0,0","parkingValue":"1,0,0,0|2,5,0,0|3,5,0,0","subwayValue":"6,0,0,0"}])");
    Build();
    SetBalance(EnumCurrency::Coin, 100);
    ParkingDataMgr& mgr = ParkingDataMgr::instance();
    mgr.SetPanelOpen(true);
    ASSERT_TRUE(mgr.UpgradeItem(kParking).Ok());
    ASSERT_TRUE(mgr.UpgradeItem(kParking).Ok());
    ASSERT_TRUE(mgr.UpgradeItem(kTaxi).Ok());
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"item 1 0"}) << "taxi changes are announced at once";
    mgr.SetPanelOpen(false);
    // Two parking upgrades collapse into one event, sent on closing. Closing also clears the
    // pending mark, so the second close sends nothing.
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"item 1 1"});
    mgr.SetPanelOpen(false);
    EXPECT_TRUE(TakeEvents().empty());
}

} // namespace
