/*
 * Tests raising the station's level, which is stored as the level of room 20.
 * TransportUpgradeDataMgr reads that level from the building record in InitAllData, then checks
 * the next level's conditions, then its prices, and only then pays, grants the reward and raises
 * the level. Tests that change room 20 directly therefore initialise the manager again. The last
 * test reaches the same state through the save hooks.
 */
#include <gtest/gtest.h>

#include "core/GameEvents.h"
#include "economy/EconomyStartup.h"
#include "economy/EconomyTestSupport.h"
#include "economy/TransportBuildingDataMgr.h"
#include "economy/TransportUpgradeDataMgr.h"
#include "persistence/SaveHooks.h"

namespace terminus {
namespace {

using testing_economy::EconomyTest;

class StationUpgradeTest : public EconomyTest {
protected:
    // The counter hook is in place before the manager is initialised, and the expected counts of 1
    // and 0 show that initialising does not call it.
    void SetUp() override {
        SetUpStation();
        EconomyHooks::Get().SetManagerUnLockState = [this] { ++unlockStateCalls; };
        mgr().InitAllData();
    }
    static TransportUpgradeDataMgr& mgr() { return TransportUpgradeDataMgr::instance(); }
    // The smallest state that satisfies level 2: security machine 0 at level 2 and building 2 at
    // level 1.
    void MeetLevelTwoConditions() {
        building->SetRoomItemLevel(13, 0, 2);
        building->SetRoomLevel(2, 1);
    }
    int unlockStateCalls = 0;
};

TEST_F(StationUpgradeTest, TableRowsBecomeCostsConditionsAndRewards) {
    EXPECT_EQ(mgr().Level, 1);
    EXPECT_EQ(mgr().MaxLevel, 3);
    const TransportUpgradeDataItem* two = mgr().GetTransportUpgradeDataItem(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->UpgradeCostList, (std::vector<CurrencyAmount>{{EnumCurrency::Coin, 1000}, {EnumCurrency::LandResearch, 20}}));
    EXPECT_EQ(two->UpgradeReward, (CurrencyAmount{EnumCurrency::Diamond, 30}));
    // (2,2,0): machine 0 at level 2, machine 1 no requirement; (3,2,1): building 2 at 1; (3,7,0): nothing.
    ASSERT_EQ(two->ConditionItemList.size(), 2u);
    // Requirements of level 0 are dropped while the row is read, so three table entries leave two
    // conditions, in table order.
    EXPECT_EQ(two->ConditionItemList[0].ConditionType, StationUpgradeConditionType::Security);
    EXPECT_EQ(two->ConditionItemList[0].NeedId, 0);
    EXPECT_EQ(two->ConditionItemList[0].NeedLv, 2);
    EXPECT_EQ(two->ConditionItemList[1].ConditionType, StationUpgradeConditionType::Building);
    EXPECT_EQ(two->ConditionItemList[1].NeedId, 2);
    EXPECT_TRUE(mgr().GetTransportUpgradeDataItem(3)->ConditionItemList.empty());
    // Answers for the next level, here 2, and filters its conditions by type.
    EXPECT_EQ(mgr().GetUpgradeConditionInfo(static_cast<int>(StationUpgradeConditionType::Building)).size(), 1u);
}

TEST_F(StationUpgradeTest, UnmetConditionRefusesWithItsTextAndChangesNothing) {
    // Both balances exceed the prices of 1000 and 20, so only the conditions can refuse.
    SetBalance(EnumCurrency::Coin, 5000);
    SetBalance(EnumCurrency::LandResearch, 50);
    EXPECT_FALSE(mgr().IsCanUpgrade());
    Outcome out = mgr().UpgradeStation();
    EXPECT_EQ(out.kind, OutcomeKind::ConditionNotMet);
    EXPECT_EQ(out.conditionText, "Security Machine A LV.2 required!");
    // Meeting the first condition moves the message on to the second: one unmet condition is
    // reported at a time, in list order.
    building->SetRoomItemLevel(13, 0, 2);
    out = mgr().UpgradeStation();
    EXPECT_EQ(out.conditionText, "Bus <color=#EF4730>LV.1</color> required!");
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 5000);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::LandResearch), 50);
    EXPECT_EQ(mgr().Level, 1);
    EXPECT_EQ(building->GetRoomLevel(20), 1);
}

TEST_F(StationUpgradeTest, CoinShortfallIsReportedFirstAndNothingIsTaken) {
    MeetLevelTwoConditions();
    // Both currencies are short, coins by 1 and research by 15; the price listed first is the one
    // reported.
    SetBalance(EnumCurrency::Coin, 999);
    SetBalance(EnumCurrency::LandResearch, 5);
    Outcome out = mgr().UpgradeStation();
    EXPECT_EQ(out.kind, OutcomeKind::NotEnoughCurrency);
    EXPECT_EQ(out.currency, EnumCurrency::Coin);
    EXPECT_FLOAT_EQ(out.amount, 1);

    SetBalance(EnumCurrency::Coin, 1000);
    out = mgr().UpgradeStation();
    EXPECT_EQ(out.currency, EnumCurrency::LandResearch);
    EXPECT_FLOAT_EQ(out.amount, 15);
    EXPECT_FALSE(mgr().IsCurrencyEnough());
    // The coins would now suffice but stay untouched, because every price is checked before any is
    // paid.
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 1000);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::LandResearch), 5);
    EXPECT_EQ(mgr().Level, 1);
}

TEST_F(StationUpgradeTest, UpgradePaysEveryPriceThenTheBonusThenRaisesTheLevel) {
    MeetLevelTwoConditions();
    SetBalance(EnumCurrency::Coin, 1200);
    SetBalance(EnumCurrency::LandResearch, 20);
    // Flushes events queued during setup, so the Update at the end delivers those of the upgrade.
    MyGameEntry::Event().Update();
    EXPECT_TRUE(mgr().IsCanUpgrade());
    EXPECT_TRUE(mgr().IsCurrencyEnough());
    ASSERT_TRUE(mgr().UpgradeStation().Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 200);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::LandResearch), 0);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 30);
    EXPECT_EQ(mgr().Level, 2);
    EXPECT_EQ(building->GetRoomLevel(20), 2);
    EXPECT_EQ(CountTasks(EnumTask::TransportLevel), 1u);
    EXPECT_EQ(unlockStateCalls, 1);
    int upgrades = 0;
    // Subscribing after the upgrade still works because events are queued and handed out by
    // Update.
    MyGameEntry::Event().Subscribe(Event::BuildingUpgradeEventArgs::EventId(), this, [&](void*, const GameEventArgs& e) {
        EXPECT_EQ(static_cast<const Event::BuildingUpgradeEventArgs&>(e).RoomId(), 20);
        ++upgrades;
    });
    MyGameEntry::Event().Update();
    EXPECT_EQ(upgrades, 1);
}

TEST_F(StationUpgradeTest, PricesOfOneCurrencyAreAddedUp) {
    building->SetRoomLevel(20, 2);
    mgr().InitAllData();
    // A price in the Default currency must be ignored; if it counted, the upgrade with 1100 coins
    // below would be refused.
    mgr().GetTransportUpgradeDataItem(3)->UpgradeCostList.push_back({EnumCurrency::Default, 999}); // no price at all
    // Level 3 costs 500 + 600 coins: 1000 covers each pair but not both.
    SetBalance(EnumCurrency::Coin, 1000);
    EXPECT_FALSE(mgr().IsCurrencyEnough());
    Outcome out = mgr().UpgradeStation();
    EXPECT_EQ(out.kind, OutcomeKind::NotEnoughCurrency);
    // 500 + 600 − 1000 = 100: the shortage is measured against the sum, not against a single
    // price.
    EXPECT_FLOAT_EQ(out.amount, 100);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 1000);

    SetBalance(EnumCurrency::Coin, 1100);
    EXPECT_TRUE(mgr().IsCurrencyEnough());
    ASSERT_TRUE(mgr().UpgradeStation().Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 0);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 0); // (0, 0) pays nothing
    EXPECT_EQ(mgr().Level, 3);
}

TEST_F(StationUpgradeTest, TopLevelHasNothingLeft) {
    building->SetRoomLevel(20, 3);
    mgr().InitAllData();
    SetBalance(EnumCurrency::Coin, 1e6f);
    EXPECT_TRUE(mgr().IsMaxLevel());
    EXPECT_FALSE(mgr().IsCanUpgrade());
    // False in spite of a million coins, since there is no next level to pay for.
    EXPECT_FALSE(mgr().IsCurrencyEnough());
    EXPECT_TRUE(mgr().GetUpgradeCostInfo().empty());
    EXPECT_EQ(mgr().GetUpgradeRewardInfo(), (CurrencyAmount{EnumCurrency::Default, 0}));
    EXPECT_EQ(mgr().UpgradeStation().kind, OutcomeKind::AtCap);
    // Called directly, past the checks of UpgradeStation, it must still stop at the top level.
    mgr().DoUpgradeLevel();
    EXPECT_EQ(mgr().Level, 3);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 1e6f);
    EXPECT_EQ(unlockStateCalls, 0);
}

TEST_F(StationUpgradeTest, LoadingTheBuildingRecordBuildsTheManagers) {
    EconomyStartup::InstallSaveHooks();
    building->SetRoomLevel(20, 2);
    building->SetRoomLevel(3, 4);
    // SetUp initialised the manager at level 1, so reading 2 afterwards shows that the hook run by
    // LoadDone rebuilt it from the record.
    building->LoadDone();
    EXPECT_EQ(mgr().Level, 2);
    const TransportBuildingDataItem* coach = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(3);
    ASSERT_NE(coach, nullptr);
    EXPECT_EQ(coach->Level, 4);
    EXPECT_EQ(SaveHooks::Get().MeasureOfflineTime(), 0); // no stamp yet
}

} // namespace
} // namespace terminus
