/*
 * Checks transport buildings: their level and price tables, the four tracks, the conditions
 * between buildings, and the build and upgrade operations with their payments. Tests write levels
 * into the shared building record, then call Item or BuiltAt, which reload
 * TransportBuildingDataMgr and return the building under test. From there they call operations on
 * it, move the timer, and compare the item's fields with the record, the balances, the tasks and
 * the queued events. Refused operations are checked for leaving money and levels alone.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/GameEvents.h"
#include "core/Global.h"
#include "economy/DataTools.h"
#include "economy/EconomyTestSupport.h"
#include "economy/FacilityCommon.h"
#include "economy/TransportBuildingDataMgr.h"
#include "platform/random/Random.h"
#include "platform/time/Timers.h"

namespace terminus {
namespace {

using testing_economy::EconomyTest;
// Positions in ItemLevels, ItemMaxLevels, ItemResultNums and the other track arrays. The queue
// time track has no upgrade of its own: its value follows the level of the queue track.
constexpr int kSeat = 0, kQueue = 1, kTravelTime = 2, kQueueTime = 3;

class TransportBuildingTest : public EconomyTest {
protected:
    void SetUp() override { SetUpStation(); }

    // Builds the managers from the record as it stands.
    TransportBuildingDataItem& Item(int id) {
        // Reloads all buildings, not just the one asked for, so levels must be in the record
        // before the call. A value that a test sets directly on an item, such as UnlockCostInfo,
        // has to be set after it.
        TransportBuildingDataMgr::instance().InitAllData();
        TransportBuildingDataItem* item = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(id);
        EXPECT_NE(item, nullptr);
        return *item;
    }
    // Sets the building's own level; track levels stay as the record has them, so a test can write
    // those first.
    TransportBuildingDataItem& BuiltAt(int id, int level) {
        building->SetRoomLevel(id, level);
        return Item(id);
    }
    // Events wait in a queue until Update delivers them, so subscribing after the operation still
    // catches what it raised. Update also delivers everything else that is waiting, so a second
    // call counts just newer events. Tests that need a clean count run Update once before the
    // operation.
    int Queued(int eventId) {
        int count = 0;
        MyGameEntry::Event().Subscribe(eventId, this, [&count](void*, const GameEventArgs&) { ++count; });
        MyGameEntry::Event().Update();
        MyGameEntry::Event().Unsubscribe(eventId, this);
        return count;
    }
};

TEST_F(TransportBuildingTest, NeverBuiltBuildingHasLevelOneTracksAndNoPrice) {
    TransportBuildingDataItem& item = Item(2);
    EXPECT_EQ(item.Level, 0);
    EXPECT_EQ(item.LevelState, 0);
    EXPECT_EQ(item.MaxLevel, 8);
    EXPECT_EQ(item.TicketPrice, 0);
    EXPECT_EQ(item.UpgradeCost, 0);
    EXPECT_EQ(item.UnlockedPlatformCount, 0);
    EXPECT_EQ(item.BuildingStatus, SecurityItemStatus::Locked);
    EXPECT_EQ(item.ItemLevels, (std::vector<int>{1, 1, 1, 1}));
    // The queue time track has a maximum of 0, because it can't be upgraded by itself.
    EXPECT_EQ(item.ItemMaxLevels, (std::vector<int>{3, 5, 4, 0}));
    EXPECT_EQ(item.ItemResultNums, (std::vector<float>{4, 3, 30, 10}));
    EXPECT_EQ(item.UnlockCostInfo, (CurrencyAmount{EnumCurrency::Coin, 100}));
    EXPECT_EQ(item.UnlockNeedTime, 60);
}

// Stages, R2 prices (halves to even) and costs by level: levelStateInfo 5,1,1 | 8,2,1.5.
TEST_F(TransportBuildingTest, LevelTable) {
    struct Case {
        int level, stage;
        float price, cost;
        int platforms;
        float breakRate;
        CurrencyAmount reward;
        int stageMax;
    };
    const Case cases[] = {
        {1, 1, 1.5f, 50, 1, 10, {EnumCurrency::Diamond, 5}, 5},
        {2, 1, 1.62f, 100, 1, 10, {EnumCurrency::Default, 0}, 5}, // 1.625 → 1.62
        {4, 1, 1.88f, 200, 2, 10, {EnumCurrency::Default, 0}, 5}, // 1.875 → 1.88
        {5, 2, 4.0f, 375, 3, 5, {EnumCurrency::Default, 0}, 8}, // factors of row 2
        {7, 2, 4.5f, 525, 3, 5, {EnumCurrency::Default, 0}, 8},
        {8, 3, 4.75f, 600, 3, 5, {EnumCurrency::Default, 0}, 8}, // past the last row: its factors
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TransportBuildingDataItem& item = BuiltAt(2, c.level);
        EXPECT_EQ(item.LevelState, c.stage);
        EXPECT_FLOAT_EQ(item.TicketPrice, c.price);
        EXPECT_FLOAT_EQ(item.UpgradeCost, c.cost);
        EXPECT_EQ(item.UnlockedPlatformCount, c.platforms);
        EXPECT_FLOAT_EQ(item.BreakRate, c.breakRate);
        EXPECT_EQ(item.UpgradeRewardInfo, c.reward);
        EXPECT_EQ(item.GetCurLevelStateMaxLevel(), c.stageMax);
        EXPECT_EQ(item.BuildingStatus, SecurityItemStatus::Unlocked);
    }
    TransportBuildingDataItem& item = BuiltAt(2, 1);
    EXPECT_EQ(item.GetLevelStateByLevel(4), 1);
    EXPECT_EQ(item.GetLevelStateByLevel(5), 2);
    EXPECT_EQ(item.GetLevelStateByLevel(8), 3);
    // An argument below the first stage is accepted and answers 1.
    EXPECT_EQ(item.GetLevelStateMaxLevel(-1), 1);
    // Matches the platform counts in the table: one at level 2 and two at level 4, so the second
    // arrives with level 3 and level 4 brings none.
    EXPECT_TRUE(item.IsUnlockNewPlatform(3));
    EXPECT_FALSE(item.IsUnlockNewPlatform(4));
}

// Track costs: ceil of the single-precision product through a 32-bit integer.
TEST_F(TransportBuildingTest, TrackCostTable) {
    struct Case {
        int id, track, level;
        float cost;
    };
    const Case cases[] = {
        {2, kSeat, 1, 10},
        {2, kSeat, 2, 15},
        {2, kTravelTime, 3, 80},
        {2, kQueue, 2, 6}, // 5 × 1.2f rounds to exactly 6
        {4, kSeat, 3, 121}, // 100 × 1.1f² is 121 in single precision (122 in double)
        {4, kTravelTime, 3, 14}, // 10 × 1.15f² = 13.225 → 14
        {4, kQueue, 8, 2147483647.0f}, // 1000 × 10⁷ saturates at the 32-bit maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << "/" << c.track << "/" << c.level);
        // Levels from earlier cases stay in the record, which does no harm because each case reads
        // the one track that it has just set.
        building->SetRoomItemLevel(c.id, c.track, c.level);
        TransportBuildingDataItem& item = Item(c.id);
        EXPECT_EQ(item.ItemUpgradeCost[static_cast<size_t>(c.track)], c.cost);
    }
}

TEST_F(TransportBuildingTest, TrackValuesAndTexts) {
    building->SetRoomItemLevel(2, kQueue, 2);
    building->SetRoomItemLevel(2, kTravelTime, 2);
    TransportBuildingDataItem& item = BuiltAt(2, 1);
    // One queue level changes two values: the length grows from 3 to 4 and the check-in time drops
    // from 10 to 8.5. Travel time drops from 30 to 27.5 through its own level.
    EXPECT_FLOAT_EQ(item.ItemResultNums[kQueue], 4);
    EXPECT_FLOAT_EQ(item.ItemResultNums[kQueueTime], 8.5f);
    EXPECT_FLOAT_EQ(item.ItemResultNums[kTravelTime], 27.5f);
    EXPECT_EQ(item.GetItemResultStr(kSeat), "4");
    EXPECT_EQ(item.GetItemResultStr(kQueue), "4");
    EXPECT_EQ(item.GetItemResultStr(kQueueTime), "8s"); // 8.5 → 8
    EXPECT_EQ(item.GetItemResultStr(kTravelTime), "28s"); // 27.5 → 28
    // The boost divides the time by 1 + AdQueueTimeAdd, so 8.5 / 2 = 4.25. It is read at the call,
    // and the text uses the boosted value too.
    Global::Get().AdQueueTimeAdd = 1;
    EXPECT_FLOAT_EQ(item.GetQueueTimeWithAdd(), 4.25f);
    EXPECT_EQ(item.GetItemResultStr(kQueueTime), "4s");
    // Reward rows: 7.5 → 8 and 2.5 → 2 (halves to even).
    EXPECT_EQ(item.ItemUpgradeRewardInfo[kSeat], (CurrencyAmount{EnumCurrency::Coin, 8}));
    EXPECT_EQ(item.ItemUpgradeRewardInfo[kTravelTime], (CurrencyAmount{EnumCurrency::Coin, 2}));
    EXPECT_EQ(item.ItemUpgradeRewardInfo[kQueue], (CurrencyAmount{EnumCurrency::Default, 0}));
}

// The hook returns fractions to be added to 1, so reductions must be negative: -0.25 turns a cost
// of 50 into 50 × 0.75 = 37.5. A positive value for a Reduce effect would raise the cost.
TEST_F(TransportBuildingTest, BoostsAndManagerEffectsAreSignedFractions) {
    EconomyHooks::Get().GetBuildingAdd = [](int id, EnumEffectType type) {
        if (id != 2) return 0.0f;
        switch (type) {
        case EnumEffectType::AddTicketPrice: return 0.2f;
        case EnumEffectType::ReduceTravelTime: return -0.1f;
        case EnumEffectType::ReduceUpgradeCost: return -0.25f;
        default: return 0.0f;
        }
    };
    TransportBuildingDataItem& item = BuiltAt(2, 1);
    EXPECT_FLOAT_EQ(item.GetTicketPriceWithAdd(), 1.5f * 1.2f);
    Global::Get().IncomeAdd = 1;
    // The manager effect and the income boost are added before multiplying: 1 + 0.2 + 1 = 2.2, not
    // 1.2 × 2 = 2.4.
    EXPECT_FLOAT_EQ(item.GetTicketPriceWithAdd(), 1.5f * 2.2f);
    EXPECT_FLOAT_EQ(item.GetTravelTimeWithAdd(), 27.0f);
    EXPECT_FLOAT_EQ(item.GetUpgradeCostWithAdd(), 37.5f);
    EXPECT_FLOAT_EQ(item.GetItemUpgradeCostWithAdd(kSeat), 7.5f);
    EXPECT_EQ(item.GetItemResultStr(kTravelTime), "27s");
}

TEST_F(TransportBuildingTest, ConditionTexts) {
    TransportBuildingDataItem& coach = Item(3);
    EXPECT_FALSE(coach.IsCanUnlock());
    EXPECT_EQ(coach.GetConditionStr(), "Bus <color=#FBEB4E>LV.2</color> required!");
    TransportBuildingDataItem& rail = Item(4);
    EXPECT_EQ(rail.GetConditionStr(), "Bus Seats <color=#FBEB4E>LV.3</color> required!");
    EXPECT_EQ(Item(2).GetConditionStr(), "");

    TransportBuildingDataItem& bus = BuiltAt(2, 2);
    // The first argument chooses between the building's own next level (false) and the next level
    // of the given track (true).
    EXPECT_FALSE(bus.IsCanUpgradeToNextLevel(false, kSeat));
    EXPECT_EQ(bus.GetUpgradeToNextConditionDesStr(false, kSeat), "Coach <color=#EF4730>LV.2</color> required!");
    EXPECT_EQ(bus.GetUpgradeToNextConditionDesStr(true, kQueue), "Security Machine A LV.2 required!");
    // A condition of another type is shown but never blocks.
    EXPECT_EQ(bus.GetUpgradeToNextConditionDesStr(true, kTravelTime), "City5 required!");
    EXPECT_TRUE(bus.IsCanUpgradeToNextLevel(true, kTravelTime));
    EXPECT_EQ(bus.GetUpgradeToNextConditionDesStr(true, kQueueTime), "");
}

// ---- operations ----

TEST_F(TransportBuildingTest, BuildRefusedWithoutMoneyChangesNothing) {
    TransportBuildingDataItem& item = Item(2);
    SetBalance(EnumCurrency::Coin, 99.5f);
    Outcome out = item.Build();
    EXPECT_EQ(out.kind, OutcomeKind::NotEnoughCurrency);
    EXPECT_EQ(out.currency, EnumCurrency::Coin);
    // The missing part is reported as a fraction, 100 - 99.5 = 0.5, without rounding.
    EXPECT_FLOAT_EQ(out.amount, 0.5f);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 99.5f);
    EXPECT_EQ(item.BuildingStatus, SecurityItemStatus::Locked);
    EXPECT_EQ(building->GetRoomData(2)->GetLeftBuildTime(), 0);
}

TEST_F(TransportBuildingTest, BuildStartsTheCountdownOnceAndCompletesOnce) {
    TransportBuildingDataItem& item = Item(2);
    int unlocks = 0;
    // The counter shows that the unlock broadcast goes out on completion, not when the build
    // starts, and that it goes out once.
    EventManager::Get().OnBuildingUnlock.AddEventHandler(this, [&unlocks](EnumRoomID) { ++unlocks; });
    SetBalance(EnumCurrency::Coin, 250);
    ASSERT_TRUE(item.Build().Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 150);
    EXPECT_EQ(item.BuildingStatus, SecurityItemStatus::Unlocking);
    EXPECT_EQ(building->GetRoomData(2)->GetLeftBuildTime(), 60);

    Outcome again = item.Build();
    EXPECT_EQ(again.kind, OutcomeKind::NotPossibleNow);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 150);

    // The one-second timer counts down; the last tick finishes the build.
    MyGameEntry::Timer().Update(59.0, 59.0);
    EXPECT_EQ(item.LeftBuildTime, 1);
    EXPECT_EQ(building->GetRoomData(2)->GetLeftBuildTime(), 1);
    EXPECT_EQ(unlocks, 0);
    MyGameEntry::Timer().Update(1.0, 1.0);
    EXPECT_EQ(item.Level, 1);
    EXPECT_EQ(item.BuildingStatus, SecurityItemStatus::Unlocked);
    EXPECT_EQ(building->GetRoomLevel(2), 1);
    EXPECT_EQ(building->GetRoomData(2)->GetLeftBuildTime(), 0);
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(CountTasks(EnumTask::BuildTransport), 1u);

    // Completing again is a no-op: no free level, no second broadcast.
    item.BuildComplete();
    // Checks that the timer is gone after completion: a tick that still ran could finish the build
    // a second time.
    MyGameEntry::Timer().Update(5.0, 5.0);
    EXPECT_EQ(item.FinishBuildNow().kind, OutcomeKind::NotPossibleNow);
    EXPECT_EQ(item.Level, 1);
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(CountTasks(EnumTask::BuildTransport), 1u);
}

TEST_F(TransportBuildingTest, FinishNowCostsADiamondPerStartedTenSeconds) {
    TransportBuildingDataItem& item = Item(2);
    EXPECT_EQ(item.FinishBuildNow().kind, OutcomeKind::NotPossibleNow); // nothing is building
    SetBalance(EnumCurrency::Coin, 100);
    ASSERT_TRUE(item.Build().Ok());
    MyGameEntry::Timer().Update(5.0, 5.0); // 55 s left → 6 diamonds
    EXPECT_EQ(item.GetFinishBuildCost(), 6);

    SetBalance(EnumCurrency::Diamond, 5);
    Outcome short_ = item.FinishBuildNow();
    EXPECT_EQ(short_.kind, OutcomeKind::NotEnoughCurrency);
    EXPECT_EQ(short_.currency, EnumCurrency::Diamond);
    EXPECT_FLOAT_EQ(short_.amount, 1);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 5);
    EXPECT_EQ(item.BuildingStatus, SecurityItemStatus::Unlocking);

    SetBalance(EnumCurrency::Diamond, 10);
    Outcome done = item.FinishBuildNow();
    EXPECT_TRUE(done.Ok());
    EXPECT_FLOAT_EQ(done.amount, 6);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 4);
    EXPECT_EQ(item.Level, 1);
    EXPECT_EQ(item.FinishBuildNow().kind, OutcomeKind::NotPossibleNow);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 4);
    EXPECT_EQ(item.Level, 1);

    // The last row guards the way of rounding up: adding 9 before dividing by 10 would overflow an
    // int at INT_MAX. The right answer is 2147483647 / 10 rounded up, 214748365.
    const std::pair<int, int> costs[] = {{95, 10}, {90, 9}, {1, 1}, {INT_MAX, 214748365}};
    for (auto [left, cost] : costs) {
        // The price depends on LeftBuildTime, so the field can be set directly on a building that
        // is already finished.
        item.LeftBuildTime = left;
        EXPECT_EQ(item.GetFinishBuildCost(), cost);
        EXPECT_EQ(facility::FinishNowDiamonds(left), cost); // machines and shops share the rule
    }
    // The bus guide makes finishing free, even with the largest remaining time left by the loop
    // above.
    EconomyHooks::Get().IsGuideRunning = [](GuideId guide) { return guide == GuideId::ShortDistanceBusBuild; };
    EXPECT_EQ(item.GetFinishBuildCost(), 0);
}

// The 50 diamonds cover the price of 20, so the first refusal is about the condition alone.
TEST_F(TransportBuildingTest, BuildWithoutBuildTimeFinishesAtOnceAndChecksItsCondition) {
    TransportBuildingDataItem& coach = Item(3);
    SetBalance(EnumCurrency::Diamond, 50);
    Outcome refused = coach.Build();
    EXPECT_EQ(refused.kind, OutcomeKind::ConditionNotMet);
    EXPECT_EQ(refused.conditionText, "Bus <color=#FBEB4E>LV.2</color> required!");
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 50);

    // The condition reads the record at the time of the call, so the same coach item can be built
    // now without a reload.
    building->SetRoomLevel(2, 2);
    Outcome done = coach.Build();
    ASSERT_TRUE(done.Ok());
    EXPECT_EQ(done.currency, EnumCurrency::Diamond);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 30);
    EXPECT_EQ(coach.Level, 1);
    EXPECT_EQ(coach.BuildingStatus, SecurityItemStatus::Unlocked);
    EXPECT_EQ(coach.Build().kind, OutcomeKind::NotPossibleNow);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 30);
}

TEST_F(TransportBuildingTest, DefaultUnlockPriceIsNoPriceForBuildingAndForTheBadge) {
    building->SetRoomItemLevel(2, kSeat, 3); // rail's condition is met
    TransportBuildingDataItem& rail = Item(4);
    // Changes the loaded item and not the config. With the currency Default the amount of 100 is
    // ignored, by the badge as well as by the payment.
    rail.UnlockCostInfo = {EnumCurrency::Default, 100};
    // The bus costs 100 coins that aren't there and the coach waits for the bus, so rail is what
    // lights the badge.
    EXPECT_TRUE(TransportBuildingDataMgr::instance().IsRedPointTip()); // with an empty wallet
    Outcome done = rail.Build();
    ASSERT_TRUE(done.Ok()) << done.reason;
    EXPECT_EQ(done.currency, EnumCurrency::Default);
    EXPECT_EQ(rail.Level, 1);
}

TEST_F(TransportBuildingTest, AdministrationViewDefersTheUpgradeEvent) {
    std::vector<std::pair<int, SecurityItemStatus>> waits;
    // Returning true tells the building that the view takes over showing the change, so no upgrade
    // event is queued. The hook is asked twice, at the start of the build and at its completion.
    EconomyHooks::Get().SetWaitShowRoom = [&waits](int id, SecurityItemStatus s) {
        waits.emplace_back(id, s);
        return true;
    };
    TransportBuildingDataItem& item = Item(2);
    SetBalance(EnumCurrency::Coin, 100);
    // Clears events raised before this point, so that the count at the end covers the build alone.
    MyGameEntry::Event().Update();
    ASSERT_TRUE(item.Build().Ok());
    SetBalance(EnumCurrency::Diamond, 10);
    ASSERT_TRUE(item.FinishBuildNow().Ok());
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].second, SecurityItemStatus::Unlocking);
    EXPECT_EQ(waits[1].second, SecurityItemStatus::Unlocked);
    EXPECT_EQ(Queued(Event::BuildingUpgradeEventArgs::EventId()), 0);
}

TEST_F(TransportBuildingTest, UpgradeLevelOutcomes) {
    EXPECT_EQ(Item(2).UpgradeLevel().kind, OutcomeKind::NotPossibleNow); // not built

    TransportBuildingDataItem& item = BuiltAt(2, 1);
    SetBalance(EnumCurrency::Coin, 49);
    Outcome short_ = item.UpgradeLevel();
    EXPECT_EQ(short_.kind, OutcomeKind::NotEnoughCurrency);
    EXPECT_FLOAT_EQ(short_.amount, 1);
    EXPECT_EQ(item.Level, 1);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 49);

    SetBalance(EnumCurrency::Coin, 1000);
    Outcome done = item.UpgradeLevel();
    ASSERT_TRUE(done.Ok());
    EXPECT_FLOAT_EQ(done.amount, 50);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 950);
    // The reward belongs to the level being left: the level 1 row holds 5 diamonds and is paid on
    // reaching level 2.
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 5); // the bonus for reaching level 2
    EXPECT_EQ(item.Level, 2);
    EXPECT_EQ(building->GetRoomLevel(2), 2);
    EXPECT_EQ(CountTasks(EnumTask::TransportItemLevel), 1u);

    // Level 3 needs the coach at level 2.
    Outcome blocked = item.UpgradeLevel();
    EXPECT_EQ(blocked.kind, OutcomeKind::ConditionNotMet);
    EXPECT_EQ(blocked.conditionText, "Coach <color=#EF4730>LV.2</color> required!");
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 950);
    EXPECT_EQ(item.Level, 2);

    TransportBuildingDataItem& top = BuiltAt(2, 8);
    // Enough coins for the listed cost of 600 are left, so the refusal comes from the cap.
    EXPECT_EQ(top.UpgradeLevel().kind, OutcomeKind::AtCap);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 950);
}

TEST_F(TransportBuildingTest, UpgradeLevelChargesTheReducedCost) {
    // Holding exactly 50 × (1 - 0.5) = 25 coins proves that both the balance check and the charge
    // use the reduced cost.
    EconomyHooks::Get().GetBuildingAdd = [](int, EnumEffectType t) { return t == EnumEffectType::ReduceUpgradeCost ? -0.5f : 0.0f; };
    TransportBuildingDataItem& item = BuiltAt(2, 1);
    SetBalance(EnumCurrency::Coin, 25);
    ASSERT_TRUE(item.UpgradeLevel().Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 0);
}

TEST_F(TransportBuildingTest, UpgradeTrackOutcomes) {
    EXPECT_EQ(Item(2).UpgradeItem(kSeat).kind, OutcomeKind::NotPossibleNow); // not built
    TransportBuildingDataItem& item = BuiltAt(2, 1);
    // Clears older events, because the count below must be exactly the one raised by the seat
    // upgrade.
    MyGameEntry::Event().Update();
    SetBalance(EnumCurrency::Coin, 10);
    Outcome seat = item.UpgradeItem(kSeat);
    ASSERT_TRUE(seat.Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 8); // 10 paid, 8 bonus
    EXPECT_EQ(item.ItemLevels[kSeat], 2);
    EXPECT_FLOAT_EQ(item.ItemResultNums[kSeat], 6);
    EXPECT_EQ(building->GetRoomItemLevel(2, kSeat), 2);
    EXPECT_EQ(Queued(Event::TransportItemUpdateEventArgs::EventId()), 1);

    SetBalance(EnumCurrency::Coin, 100);
    Outcome blocked = item.UpgradeItem(kSeat); // Seat 3 needs the building at level 2
    EXPECT_EQ(blocked.kind, OutcomeKind::ConditionNotMet);
    EXPECT_EQ(blocked.conditionText, "Bus <color=#EF4730>LV.2</color> required!");
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 100);

    // Seat 3 is the top of that track, and building level 2 meets its condition, so the cap is the
    // remaining reason to refuse.
    building->SetRoomItemLevel(2, kSeat, 3);
    TransportBuildingDataItem& capped = BuiltAt(2, 2);
    EXPECT_EQ(capped.UpgradeItem(kSeat).kind, OutcomeKind::AtCap);
    // Known but not upgradable, and below an index past the last track: both give NotPossibleNow
    // without a charge.
    EXPECT_EQ(capped.UpgradeItem(kQueueTime).kind, OutcomeKind::NotPossibleNow);
    EXPECT_EQ(capped.UpgradeItem(7).kind, OutcomeKind::NotPossibleNow);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 100);

    // Travel time: the city condition does not block.
    ASSERT_TRUE(capped.UpgradeItem(kTravelTime).Ok());
    EXPECT_FLOAT_EQ(capped.ItemResultNums[kTravelTime], 27.5f);
}

// The queue upgrade takes effect at once in money and values, but its events wait until
// RaiseQueueChanged is called. Code that upgrades the queue must make that call, or listeners
// won't hear of the change.
TEST_F(TransportBuildingTest, QueueUpgradeMovesLengthAndCheckInTogetherAndDefersItsEvents) {
    TransportBuildingDataItem& item = BuiltAt(2, 1);
    MyGameEntry::Event().Update();
    SetBalance(EnumCurrency::Coin, 100);
    Outcome blocked = item.UpgradeItem(kQueue);
    EXPECT_EQ(blocked.kind, OutcomeKind::ConditionNotMet);
    EXPECT_EQ(blocked.conditionText, "Security Machine A LV.2 required!");

    // Item 0 of room 13 is Machine A. The condition is read live, so the same item can be upgraded
    // without a reload.
    building->SetRoomItemLevel(13, 0, 2);
    ASSERT_TRUE(item.UpgradeItem(kQueue).Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 95);
    EXPECT_FLOAT_EQ(item.ItemResultNums[kQueue], 4);
    EXPECT_FLOAT_EQ(item.ItemResultNums[kQueueTime], 8.5f);
    // The level of the queue time track stays at 1 although its value moved, so that level must
    // not be used to work out the check-in time.
    EXPECT_EQ(item.ItemLevels[kQueueTime], 1);
    EXPECT_EQ(Queued(Event::TransportItemUpdateEventArgs::EventId()), 0);

    int queueChanges = 0;
    EventManager::Get().OnBuildingQueueListChange.AddEventHandler(this, [&](EnumRoomID) { ++queueChanges; });
    item.RaiseQueueChanged();
    // Two track events come from one queue upgrade, since it changes both the length and the
    // check-in time.
    EXPECT_EQ(Queued(Event::TransportItemUpdateEventArgs::EventId()), 2);
    EXPECT_EQ(queueChanges, 1);
}

TEST_F(TransportBuildingTest, ManagerOperationsRefuseUnknownIds) {
    TransportBuildingDataMgr::instance().InitAllData();
    EXPECT_EQ(TransportBuildingDataMgr::instance().Build(12).kind, OutcomeKind::NotPossibleNow);
    EXPECT_EQ(TransportBuildingDataMgr::instance().UpgradeItem(99, kSeat).kind, OutcomeKind::NotPossibleNow);
    EXPECT_EQ(TransportBuildingDataMgr::instance().BuildingIds(), (std::vector<int>{2, 3, 4}));
}

// Time spent away never completes a build by itself: 3600 - 10000 is held at 1 second, and the
// next ordinary tick finishes it. That way completion takes the same path as in a running game.
TEST_F(TransportBuildingTest, OfflineCatchUpLeavesOneSecond) {
    TransportBuildingDataItem& item = Item(2);
    item.BuildingStatus = SecurityItemStatus::Unlocking;
    item.LeftBuildTime = 3600;
    TransportBuildingDataMgr::instance().ReduceLeftBuildTime(10000);
    EXPECT_EQ(item.LeftBuildTime, 1);
    EXPECT_EQ(item.Level, 0);
    item.BuildCountdownTick();
    EXPECT_EQ(item.Level, 1);
    // When enough time remains it is a plain subtraction, 10800 - 7200 = 3600.
    item.LeftBuildTime = 10800;
    TransportBuildingDataMgr::instance().ReduceLeftBuildTime(7200);
    EXPECT_EQ(item.LeftBuildTime, 3600);
}

// Income is the sum of ticket price over check-in time for the built buildings: 1.5 / 10 + 3 / 10
// = 0.45 per second.
TEST_F(TransportBuildingTest, IncomeAndRedPoint) {
    building->SetRoomLevel(2, 1); // 1.5 per ticket, 10 s check-in
    building->SetRoomLevel(3, 1); // 3 per ticket, 10 s check-in
    TransportBuildingDataMgr::instance().InitAllData();
    EXPECT_FLOAT_EQ(TransportBuildingDataMgr::instance().GetIncome(), 0.45f);
    // Rail needs Seat 3 of the bus: nothing can be built, nothing is building.
    EXPECT_FALSE(TransportBuildingDataMgr::instance().IsRedPointTip());
    // Seat 3 of the bus meets rail's condition, so the badge can light up with 10 coins in hand.
    building->SetRoomItemLevel(2, kSeat, 3);
    SetBalance(EnumCurrency::Coin, 10);
    EXPECT_TRUE(TransportBuildingDataMgr::instance().IsRedPointTip());
}

TEST_F(TransportBuildingTest, RepairRewardFollowsTheThreshold) {
    TransportBuildingDataItem& item = BuiltAt(2, 4); // ticket 1.88: coins ceil(5 × 1.88) = 10
    // A fixed seed makes the 400 draws repeat from run to run, so the bounds on the coin count
    // don't fail by chance.
    MyGameEntry::Rand().Seed(7);
    int coins = 0, diamonds = 0;
    for (int i = 0; i < 400; ++i) {
        int type = 0, count = 0;
        item.GetRepairRewardCount(type, count);
        if (type == 1) {
            EXPECT_EQ(count, 10);
            // Type 1 is coins, worth a multiple of the current ticket price rounded up; type 2 is
            // a fixed number of diamonds.
            ++coins;
        } else {
            EXPECT_EQ(type, 2);
            EXPECT_EQ(count, 2);
            ++diamonds;
        }
    }
    // At 31 % about 124 coin rewards are expected from 400 draws, and the bounds leave wide room
    // on both sides.
    EXPECT_GT(coins, 80); // about 31 %
    EXPECT_LT(coins, 170);
    // The entries are the threshold, the ticket multiplier for coins and the diamond count. A
    // threshold of 99 leaves no draw for diamonds.
    item.RepairRewardInfo = {99, 5, 2};
    for (int i = 0; i < 50; ++i) {
        int type = 0, count = 0;
        item.GetRepairRewardCount(type, count);
        EXPECT_EQ(type, 1);
    }
}

// These look-ups read the record without loading the manager first. They also answer for rooms
// that aren't transport buildings, such as 13 and 20, and give 0 or an empty text for ids and
// indexes that they don't know.
TEST_F(TransportBuildingTest, LookUps) {
    DataTools& tools = DataTools::instance();
    building->SetRoomLevel(2, 3);
    building->SetRoomLevel(1, 4);
    EXPECT_EQ(tools.GetTransportBuildingLevel(2), 3);
    EXPECT_EQ(tools.GetTransportBuildingLevel(1), 0); // the parking lot always answers 0
    EXPECT_EQ(tools.GetTransportBuildingLevel(13), 1);
    EXPECT_EQ(tools.GetTransportBuildingLevel(20), 1);
    EXPECT_EQ(tools.GetTransportBuildingLevel(21), 0);
    EXPECT_EQ(tools.GetTransportBuildingSubItemLevel(2, kQueue), 1);
    EXPECT_EQ(tools.GetTransportBuildingSubItemLevel(1, 0), 0);
    EXPECT_EQ(tools.GetTransportBuildingName(2), "Bus");
    EXPECT_EQ(tools.GetTransportBuildingName(13), "Security");
    EXPECT_EQ(tools.GetTransportBuildingName(20), "Station");
    EXPECT_EQ(tools.GetTransportBuildingName(0), "");
    EXPECT_EQ(tools.GetTransportBuildingSubItemName(13, 1), "Machine B");
    EXPECT_EQ(tools.GetTransportBuildingSubItemName(13, 5), "");
    EXPECT_EQ(tools.GetTransportBuildingSubItemName(2, kQueueTime), "CHECK IN TIME");
    EXPECT_EQ(tools.GetTransportBuildingSubItemDes(3, kQueueTime), "Reduce the check time");
    EXPECT_EQ(tools.GetTransportBuildingSubItemName(14, 0), "");
}

} // namespace
} // namespace terminus
