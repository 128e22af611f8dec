/*
 * Checks how shops are built, levelled, priced and paid through SupermarketDataMgr, reading the
 * results back from the shop items, the stored building record and the balances. The fixture loads
 * small config tables, and every test starts with Build. To set up a state, a test writes levels
 * into the record and calls Reload, which makes the manager rebuild its shops from it; Seconds
 * then moves the clock. Raised events and tasks collect as strings until they are taken, so a
 * check on them covers what happened since the previous take.
 */
#include <gtest/gtest.h>

#include <climits>

#include "FacilityTestSupport.h"
#include "economy/EconomyHooks.h"
#include "economy/SupermarketDataMgr.h"

using namespace terminus;
using terminus::facilitytest::FacilityTest;

namespace {

using Strings = std::vector<std::string>;
constexpr int kSuper = 14, kCoffee = 15, kCandy = 17, kMilk = 18;

// The config tables are loaded in the constructor, so they are in place before Build calls Install
// and the manager reads them.
struct SupermarketTest : FacilityTest {
    SupermarketTest() {
        // The tests below bear out the order in buildInfo: currency, price, build seconds, bonus
        // currency, bonus amount. Room 14 with 1,500,20,2,3 costs 500 coins, takes 20 seconds and
        // pays 3 diamonds. Room 15 starts with 2, so it is paid in diamonds, and room 17 has zero
        // seconds, so it completes at once.
        Table<SupermarketConfig>(R"([
          {"id":14,"name":"超市","buildInfo":"1,500,20,2,3","goodsIds":"101,102,103","paymentInfo":"100,1.5,5,0.3,3"},
          {"id":15,"name":"咖啡","buildInfo":"2,40,10,0,0","goodsIds":"201,202"},
          {"id":17,"name":"糖果","buildInfo":"1,200,0,0,0","goodsIds":"201,202,203"},
          {"id":18,"name":"牛奶","buildInfo":"1,300,10,0,0","goodsIds":"201"}])");
        // The current level picks the row of upgradeInfo: an unlock from 0 to 1 uses the first
        // row, a step from 1 to 2 the second. Goods 101 therefore cost 80 for level 2 and pay 1
        // diamond. The three entries of priceInfo are the selling prices at levels 1, 2 and 3.
        Table<GoodsConfig>(R"([
          {"id":101,"upgradeInfo":"0,50,0,0|0,80,2,1|0,120,0,0","priceInfo":"10,25.5,40"},
          {"id":102,"upgradeInfo":"0,50,0,0|0,80,0,0|0,120,0,0","priceInfo":"10,25.5,40"},
          {"id":103,"upgradeInfo":"0,50,0,0|0,80,0,0|0,120,0,0","priceInfo":"10,25.5,40"},
          {"id":201,"upgradeInfo":"0,30,0,0|0,60,0,0|0,90,0,0","priceInfo":"10,25.5,40"},
          {"id":202,"upgradeInfo":"0,30,0,0|0,60,0,0|0,90,0,0","priceInfo":"3,4,5"},
          {"id":203,"upgradeInfo":"0,30,0,0|0,60,0,0|0,90,0,0","priceInfo":"1,2,3"}])");
    }
    // Drains the events and tasks raised by the first load, so that a test's first take holds just
    // its own.
    void Build() {
        Install();
        Mgr().InitAllData();
        TakeEvents();
        TakeTasks();
    }
    // Acts like a restart: the shops are rebuilt from the stored record, and what the load raises
    // is thrown away. Balances, hooks and the tables stay as the test left them.
    void Reload() {
        Mgr().InitAllData();
        TakeEvents();
        TakeTasks();
    }
    // Writes the levels to the record alone, matched by position to the shop's goodsIds, so Reload
    // must follow before the shop shows them. The list may be shorter than goodsIds but not
    // longer, because ids is indexed without a check.
    void SetGoods(int room, std::vector<int> levels) {
        const std::vector<int>& ids = Shop(room).GoodsIds();
        for (size_t i = 0; i < levels.size(); ++i) Building().SetRoomItemLevel(room, ids[i], levels[i]);
    }
    static SupermarketDataMgr& Mgr() { return SupermarketDataMgr::instance(); }
    // Dereferences the look-up directly, so the room must be an id from the SupermarketConfig
    // table. Unknown ids are tested through the manager's own operations instead.
    static ShopDataItem& Shop(int room) { return *Mgr().GetShopDataItem(room); }
};

// The level comes from how many lines are unlocked, not from how far they are upgraded: the
// supermarket with goods at {2, 0, 0} is still level 1. The supermarket gains a level per line,
// while the candy shop is level 1 with one or two lines and level 2 with three.
TEST_F(SupermarketTest, ShopLevelFollowsUnlockedGoods) {
    struct Case {
        int room;
        std::vector<int> goods;
        int level;
    };
    const Case cases[] = {
        {kCandy, {0, 0, 0}, 0}, {kCandy, {1, 0, 0}, 1}, {kCandy, {1, 1, 0}, 1},
        {kCandy, {3, 1, 1}, 2}, {kSuper, {1, 1, 1}, 3}, {kSuper, {2, 0, 0}, 1},
    };
    Build();
    for (const Case& c : cases) {
        SetGoods(c.room, c.goods);
        Reload();
        SCOPED_TRACE(::testing::Message() << "room " << c.room << " case level " << c.level);
        EXPECT_EQ(Shop(c.room).Level(), c.level);
        // The load also writes the computed level back to the record. The last two cases show it
        // going down as well, from 3 to 1.
        EXPECT_EQ(Building().GetRoomLevel(c.room), c.level);
        EXPECT_EQ(Shop(c.room).BuildingStatus(), c.level > 0 ? SecurityItemStatus::Unlocked : SecurityItemStatus::Locked);
    }
}

// Locked lines add nothing and the total is rounded once, after adding, with halves going to the
// even number. For candy at {3, 3, 3} the sum is 40 + 5 + 3 = 48.
TEST_F(SupermarketTest, GoodsPriceIsTheRoundedSumOfUnlockedLines) {
    struct Case {
        int room;
        std::vector<int> goods;
        float price;
    };
    const Case cases[] = {
        {kSuper, {2, 1, 0}, 36}, // 25.5 + 10 = 35.5 → the even 36
        {kCandy, {2, 0, 1}, 26}, // 25.5 + 1 = 26.5 → the even 26
        {kCandy, {2, 1, 0}, 28}, // 25.5 + 3 = 28.5 → 28
        {kCandy, {3, 3, 3}, 48}, {kCandy, {0, 0, 0}, 0},
    };
    Build();
    for (const Case& c : cases) {
        SetGoods(c.room, c.goods);
        Reload();
        SCOPED_TRACE(::testing::Message() << "room " << c.room << " price " << c.price);
        EXPECT_FLOAT_EQ(Shop(c.room).GetAvgGoodsPrice(), c.price);
    }
    // An IncomeAdd of 1 means 100 % on top, so the boosted price is 36 × (1 + 1) = 72. The boost
    // is read at the call, which is why no Reload is needed.
    Global::Get().IncomeAdd = 1;
    EXPECT_FLOAT_EQ(Shop(kSuper).GetRandomGoodsPrice(), 36) << "the supermarket pays the same under double income";
    EXPECT_FLOAT_EQ(Shop(kSuper).GetAvgGoodsPriceWithAdd(), 72);
}

// Cost is base × factor^(level - 1), rounded to a whole number: 100 × 1.5² = 225 at level 3. Time
// is base - step × (level - 1), rounded to two decimals: 5 - 0.3 × 2 = 4.4. Both round halves to
// even.
TEST_F(SupermarketTest, CashierCostAndTime) {
    struct Case {
        const char* payment;
        int level;
        float cost, time;
    };
    const Case cases[] = {
        {"100,1.5,5,0.3,3", 1, 100, 5},
        {"100,1.5,5,0.3,3", 3, 225, 4.4f},
        {"1,2.5,1,0.125,3", 2, 2, 0.88f}, // 2.5 rounds to the even 2; 0.875 to the even 0.88
        {"1,2.5,1,0.125,3", 3, 6, 0.75f}, // 6.25 → 6
    };
    Build();
    for (const Case& c : cases) {
        ConfigManager& store = ConfigDataComponent::Current().Manager();
        // The old table is removed before its replacement is added under the same type key. The
        // new one holds just room 14, so this test must not touch the other shops afterwards.
        store.RemoveData<SupermarketConfig>();
        auto table = std::make_unique<SupermarketConfig>();
        std::string error;
        ASSERT_TRUE(table->LoadConfig(
            std::string(R"([{"id":14,"buildInfo":"1,500,20,0,0","goodsIds":"101","paymentInfo":")") + c.payment + "\"}]", &error))
            << error;
        store.AddData(std::move(table), std::type_index(typeid(SupermarketConfig)));
        Building().SetRoomItemLevel(kSuper, kCashierItemId, c.level);
        // Needed twice over: the shop has to pick up both the new paymentInfo and the cashier
        // level written to the record.
        Reload();
        SCOPED_TRACE(::testing::Message() << c.payment << " level " << c.level);
        EXPECT_FLOAT_EQ(Shop(kSuper).CashierUpgradeCost(), c.cost);
        EXPECT_FLOAT_EQ(Shop(kSuper).CashierTime(), c.time);
    }
}

TEST_F(SupermarketTest, BuildingChecksPrerequisiteAndItsOwnCurrencyBeforePaying) {
    Build();
    SetBalance(EnumCurrency::Coin, 1000);
    SetBalance(EnumCurrency::Diamond, 39);
    const std::string before = StoredBuilding();

    // The milk shop costs 300 of the 1000 coins held, so the refusal comes from the prerequisite
    // and not from the price.
    Outcome cond = Mgr().BuildShop(kMilk);
    EXPECT_EQ(cond.kind, OutcomeKind::ConditionNotMet);
    EXPECT_EQ(cond.conditionText, "Reach Coach <color=#FBEB4E>LV.1</color>!");
    Building().SetRoomLevel(6, 1); // the ship terminal, which the coffee shop needs
    // A second snapshot is needed because the ship terminal's level has just changed the record.
    // That the two snapshots differ also shows that StoredBuilding reflects such changes, which
    // gives the equality check below its meaning.
    const std::string withShip = StoredBuilding();
    Outcome shortOut = Mgr().BuildShop(kCoffee);
    EXPECT_EQ(shortOut.kind, OutcomeKind::NotEnoughCurrency);
    EXPECT_EQ(shortOut.currency, EnumCurrency::Diamond) << "coins are plenty; the shop is paid in diamonds";
    // The amount in a refusal is what is missing, here 40 - 39 = 1, not the full price.
    EXPECT_FLOAT_EQ(shortOut.amount, 1);
    EXPECT_EQ(Mgr().BuildShop(99).kind, OutcomeKind::NotPossibleNow);

    EXPECT_NE(before, withShip);
    EXPECT_EQ(StoredBuilding(), withShip);
    EXPECT_FLOAT_EQ(Coins(), 1000);
    EXPECT_FLOAT_EQ(Diamonds(), 39);
    EXPECT_EQ(Shop(kCoffee).BuildingStatus(), SecurityItemStatus::Locked);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(TakeTasks().empty());

    // Exactly the price is enough; the balance may go down to zero.
    SetBalance(EnumCurrency::Diamond, 40);
    Outcome out = Mgr().BuildShop(kCoffee);
    ASSERT_TRUE(out.Ok()) << out.reason;
    EXPECT_EQ(out.currency, EnumCurrency::Diamond);
    EXPECT_FLOAT_EQ(Diamonds(), 0);
    EXPECT_FLOAT_EQ(Coins(), 1000);
    EXPECT_EQ(Shop(kCoffee).BuildingStatus(), SecurityItemStatus::Unlocking);
    EXPECT_EQ(Mgr().BuildShop(kCoffee).kind, OutcomeKind::NotPossibleNow) << "already building";
}

TEST_F(SupermarketTest, BuildCountdownCompletesOnceWithBonusAndFirstGoods) {
    Build();
    std::vector<std::pair<int, bool>> shown;
    Mgr().PlayShopEffect = [&](int room, bool focus) { shown.emplace_back(room, focus); };
    SetBalance(EnumCurrency::Coin, 500);
    // With the build panel set to this room, completion plays the effect with focus true, which is
    // checked below.
    Mgr().SetBuildPanelRoom(kSuper);
    ASSERT_TRUE(Mgr().BuildShop(kSuper).Ok());
    EXPECT_FLOAT_EQ(Coins(), 0);
    EXPECT_FLOAT_EQ(Diamonds(), 3) << "the build bonus is paid when the build starts";
    EXPECT_EQ(Building().GetRoomData(kSuper)->GetLeftBuildTime(), 20);
    Seconds(19);
    // Taking the events here also empties the list, so the next take shows the final tick alone.
    EXPECT_EQ(TakeEvents().back(), "left 14 0 1");
    Seconds(1);
    // The order matters: the upgrade is announced before the countdown reports zero.
    EXPECT_EQ(TakeEvents(), (Strings{"upgrade 14", "left 14 0 0"}));
    EXPECT_EQ(TakeTasks(), (Strings{Task(EnumTask::UpgradeGoods), Task(EnumTask::UnlockGoods), Task(EnumTask::UnlockShop)}));
    EXPECT_EQ(shown, (std::vector<std::pair<int, bool>>{{kSuper, true}}));
    // Completion raises the first goods from 0 to 1, and that one unlocked line is what makes the
    // shop level 1.
    EXPECT_EQ(Shop(kSuper).Level(), 1);
    EXPECT_EQ(Mgr().GetGoodsDataItem(kSuper, 101)->Level(), 1);
    EXPECT_EQ(Building().GetRoomData(kSuper)->GetLeftBuildTime(), 0);

    EXPECT_FALSE(Shop(kSuper).BuildComplete()) << "a second completion is a no-op";
    EXPECT_EQ(Mgr().FinishBuildNow(kSuper).kind, OutcomeKind::NotPossibleNow);
    // Further seconds must bring no events, which shows that the countdown stopped on completion.
    Seconds(3);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(TakeTasks().empty());
    EXPECT_EQ(Mgr().GetGoodsDataItem(kSuper, 101)->Level(), 1);
}

TEST_F(SupermarketTest, FinishNowAndInstantBuild) {
    Build();
    SetBalance(EnumCurrency::Coin, 500);
    ASSERT_TRUE(Mgr().BuildShop(kSuper).Ok());
    Seconds(9); // 11 s left
    // The price is one diamond per started ten seconds, so 11 seconds cost 2.
    EXPECT_EQ(Mgr().GetFinishBuildNowCost(kSuper), 2);
    // Overwrites the balance because the build bonus of 3 diamonds, paid at the start, would
    // already cover the price.
    SetBalance(EnumCurrency::Diamond, 1);
    EXPECT_EQ(Mgr().FinishBuildNow(kSuper).kind, OutcomeKind::NotEnoughCurrency);
    EXPECT_EQ(Shop(kSuper).LeftBuildTime(), 11);
    SetBalance(EnumCurrency::Diamond, 2);
    ASSERT_TRUE(Mgr().FinishBuildNow(kSuper).Ok());
    EXPECT_FLOAT_EQ(Diamonds(), 0);
    EXPECT_EQ(Shop(kSuper).Level(), 1);

    EconomyHooks::Get().IsGuideRunning = [](GuideId guide) { return guide == GuideId::SuperMarketBuild; };
    SetBalance(EnumCurrency::Coin, 200);
    ASSERT_TRUE(Mgr().BuildShop(kCandy).Ok());
    EXPECT_EQ(Shop(kCandy).BuildingStatus(), SecurityItemStatus::Unlocked) << "no build time: built at once";
    EXPECT_EQ(Shop(kCandy).Level(), 1);
}

TEST_F(SupermarketTest, SupermarketGuideMakesFinishingFree) {
    Build();
    GuideId running = GuideId::SecurityBuild;
    // Captures running by reference, so assigning to it later switches the active guide without
    // installing a new hook.
    EconomyHooks::Get().IsGuideRunning = [&running](GuideId guide) { return guide == running; };
    SetBalance(EnumCurrency::Coin, 500);
    ASSERT_TRUE(Mgr().BuildShop(kSuper).Ok());
    Seconds(9); // 11 s left
    EXPECT_EQ(Mgr().GetFinishBuildNowCost(kSuper), 2) << "another guide leaves the price";
    running = GuideId::SuperMarketBuild;
    EXPECT_EQ(Mgr().GetFinishBuildNowCost(kSuper), 0);
    SetBalance(EnumCurrency::Diamond, 0);
    Outcome out = Mgr().FinishBuildNow(kSuper);
    ASSERT_TRUE(out.Ok());
    EXPECT_FLOAT_EQ(out.amount, 0);
    EXPECT_EQ(Shop(kSuper).Level(), 1);
}

TEST_F(SupermarketTest, SmallShopAccruesEveryMinuteAndIncomeIsCollectedOnce) {
    Build();
    SetGoods(kCandy, {2, 1, 0}); // 28 per minute
    Reload();
    int announced = 0;
    // The comparison yields 0 or 1, so this counts the announcements for the candy shop alone.
    EventManager::Get().OnUpdateUnclaimedIncome.AddEventHandler(this, [&](EnumRoomID room) { announced += room == EnumRoomID::Candy; });
    Seconds(59);
    EXPECT_EQ(Shop(kCandy).UnclaimedIncome(), 0);
    Seconds(1);
    EXPECT_EQ(Shop(kCandy).UnclaimedIncome(), 28);
    // The boost applies to minutes that end after it is set: the 28 already accrued stay, and the
    // next minute adds 28 × 2 = 56.
    Global::Get().IncomeAdd = 1;
    Seconds(60);
    EXPECT_EQ(Shop(kCandy).UnclaimedIncome(), 28 + 56);
    EXPECT_EQ(Building().GetRoomData(kCandy)->GetUnclaimedIncome(), 84);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(Shop(kSuper).UnclaimedIncome(), 0) << "the supermarket is paid by passengers, not by the minute";

    TakeTasks();
    Outcome out = Mgr().CollectIncome(kCandy);
    ASSERT_TRUE(out.Ok());
    EXPECT_FLOAT_EQ(out.amount, 84);
    EXPECT_FLOAT_EQ(Coins(), 84);
    EXPECT_EQ(Building().GetRoomData(kCandy)->GetUnclaimedIncome(), 0);
    EXPECT_EQ(TakeTasks(), Strings{Task(EnumTask::GainShopIncome, 1, kCandy)});
    EXPECT_EQ(Mgr().CollectIncome(kCandy).kind, OutcomeKind::NotPossibleNow);
    Reload();
    EXPECT_EQ(Mgr().CollectIncome(kCandy).kind, OutcomeKind::NotPossibleNow) << "a restart does not pay it again";
    EXPECT_FLOAT_EQ(Coins(), 84);
    // This is a rate per second without the boost: 28 a minute over 60, although IncomeAdd was set
    // to 1 above.
    EXPECT_FLOAT_EQ(Mgr().GetShopIncome(), 28.0f / 60);
}

TEST_F(SupermarketTest, UnclaimedIncomeSaturatesAtTheLargestInt) {
    Build();
    SetGoods(kCandy, {3, 3, 3});
    // The three lines bring 40 + 5 + 3 = 48 a minute, so from INT_MAX - 5 a plain addition would
    // overflow. The sum must stop at INT_MAX and stay there, in the shop and in the record.
    Building().SetUnclaimedIncome(kCandy, INT_MAX - 5);
    Reload();
    Seconds(60);
    EXPECT_EQ(Shop(kCandy).UnclaimedIncome(), INT_MAX);
    Seconds(60);
    EXPECT_EQ(Shop(kCandy).UnclaimedIncome(), INT_MAX);
    EXPECT_EQ(Building().GetRoomData(kCandy)->GetUnclaimedIncome(), INT_MAX);
}

TEST_F(SupermarketTest, GoodsAndCashierUpgrades) {
    Build();
    SetBalance(EnumCurrency::Coin, 10000);
    EXPECT_EQ(Mgr().UpgradeGoods(kSuper, 101).kind, OutcomeKind::NotPossibleNow) << "not built";
    EXPECT_EQ(Mgr().UpgradeCashier().kind, OutcomeKind::NotPossibleNow);
    SetGoods(kSuper, {1, 0, 0});
    Reload();
    EXPECT_EQ(Mgr().UpgradeGoods(kSuper, 999).kind, OutcomeKind::NotPossibleNow);

    SetBalance(EnumCurrency::Coin, 79);
    const std::string before = StoredBuilding();
    Outcome shortOut = Mgr().UpgradeGoods(kSuper, 101);
    EXPECT_EQ(shortOut.kind, OutcomeKind::NotEnoughCurrency);
    EXPECT_FLOAT_EQ(shortOut.amount, 1);
    EXPECT_EQ(StoredBuilding(), before);
    EXPECT_TRUE(TakeTasks().empty());

    SetBalance(EnumCurrency::Coin, 80);
    ASSERT_TRUE(Mgr().UpgradeGoods(kSuper, 101).Ok());
    EXPECT_FLOAT_EQ(Coins(), 0);
    EXPECT_FLOAT_EQ(Diamonds(), 1);
    EXPECT_EQ(Mgr().GetGoodsDataItem(kSuper, 101)->Level(), 2);
    EXPECT_FLOAT_EQ(Mgr().GetGoodsDataItem(kSuper, 101)->Price(), 25.5f);
    EXPECT_EQ(TakeTasks(), Strings{Task(EnumTask::UpgradeGoods)});

    SetBalance(EnumCurrency::Coin, 50);
    ASSERT_TRUE(Mgr().UpgradeGoods(kSuper, 102).Ok()); // unlocks a line
    EXPECT_EQ(TakeTasks(), (Strings{Task(EnumTask::UpgradeGoods), Task(EnumTask::UnlockGoods)}));
    EXPECT_EQ(Shop(kSuper).Level(), 2);

    SetGoods(kSuper, {3, 1, 0});
    Building().SetRoomItemLevel(kSuper, kCashierItemId, 10);
    Reload();
    // With this much money a refusal can't be about the price, and the unchanged balance shows
    // that nothing was charged at the cap.
    SetBalance(EnumCurrency::Coin, 1e9f);
    EXPECT_EQ(Mgr().UpgradeGoods(kSuper, 101).kind, OutcomeKind::AtCap);
    EXPECT_EQ(Mgr().UpgradeCashier().kind, OutcomeKind::AtCap);
    EXPECT_FLOAT_EQ(Coins(), 1e9f);

    Building().SetRoomItemLevel(kSuper, kCashierItemId, 1);
    Reload();
    SetBalance(EnumCurrency::Coin, 100);
    ASSERT_TRUE(Mgr().UpgradeCashier().Ok());
    EXPECT_FLOAT_EQ(Coins(), 0);
    EXPECT_EQ(Building().GetRoomItemLevel(kSuper, kCashierItemId), 2);
    // One step below the base time: 5 - 0.3 = 4.7.
    EXPECT_FLOAT_EQ(Shop(kSuper).CashierTime(), 4.7f);
    EXPECT_EQ(TakeEvents(), Strings{"item 14 1000"});
}

// While the upgrade panel is on the shop, a rise from level 1 to 2 is held back and announced when
// the panel closes. An upgrade that leaves the level alone is announced at once and doesn't
// release the held one.
TEST_F(SupermarketTest, LevelRiseAboveOneWaitsForTheUpgradePanel) {
    Build();
    SetGoods(kCandy, {1, 1, 0});
    Reload();
    std::vector<std::pair<int, bool>> shown;
    Mgr().PlayShopEffect = [&](int room, bool focus) { shown.emplace_back(room, focus); };
    SetBalance(EnumCurrency::Coin, 1000);
    Mgr().SetUpgradePanelRoom(kCandy);
    ASSERT_TRUE(Mgr().UpgradeGoods(kCandy, 203).Ok()); // three lines: level 2
    EXPECT_EQ(Shop(kCandy).Level(), 2);
    EXPECT_TRUE(TakeEvents().empty());
    ASSERT_TRUE(Mgr().UpgradeGoods(kCandy, 201).Ok()); // same level: announced at once
    EXPECT_EQ(TakeEvents(), Strings{"upgrade 17"});
    // Room 0 stands for no panel. Closing releases the held announcement once, so the second close
    // below brings nothing.
    Mgr().SetUpgradePanelRoom(0);
    EXPECT_EQ(TakeEvents(), Strings{"upgrade 17"});
    EXPECT_EQ(shown, (std::vector<std::pair<int, bool>>{{kCandy, true}}));
    Mgr().SetUpgradePanelRoom(0);
    EXPECT_TRUE(TakeEvents().empty());
}

} // namespace
