/*
 * Tests the store from catalogue to wallet: what can be bought, what a purchase costs, grants and
 * records, and how daily limits and deadlines run out. Start fills the tables and save records and
 * then initialises the managers, so it comes first in a test. Buy serves diamond and free items,
 * while ad items go through BuyThroughAd, or BuyWithAd once the ad is earned. Time moves through
 * Advance, whose timer tick applies day changes and expiries. Refusals are checked by comparing
 * JSON snapshots of the store and wallet records.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/GameEvents.h"
#include "economy/EconomyHooks.h"
#include "economy/EconomyStartup.h"
#include "economy/EconomyTestSupport.h"
#include "economy/StoreDataMgr.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"

namespace terminus {
namespace {

using testing_economy::EconomyTest;

// One item of every kind; item 9 is a second daily-limited item paid in diamonds.
const char* kStore = R"([
 {"id":1,"name":"新手礼包","des":"","type":1,"goods":"1,100|2,500","purchaseType":2,"price":10},
 {"id":2,"name":"月卡","type":2,"goods":"1,20","purchaseType":2,"price":30},
 {"id":3,"name":"每日免费","des":"每日{0}","type":3,"goods":"4,1","purchaseLimit":3,"purchaseType":3},
 {"id":4,"name":"免广告","type":4,"goods":"5,30","purchaseType":2,"price":50},
 {"id":5,"name":"离线经理","type":5,"goods":"6,30","purchaseType":2,"price":40},
 {"id":6,"name":"钻石","type":6,"goods":"1,60","purchaseType":4},
 {"id":7,"name":"宝石","type":7,"goods":"7,5|8,6|9,7","purchaseType":2,"price":15},
 {"id":8,"name":"金币","type":8,"goods":"3,10","purchaseType":2,"price":20.5},
 {"id":9,"name":"每日钻石","type":3,"goods":"2,1000","purchaseLimit":2,"purchaseType":2,"price":5}
])";

class StoreTest : public EconomyTest {
public:
    // Called by the tests instead of SetUp so that one can pass its own table. In goods, a pair is
    // goods type and amount; purchaseType 2 is paid in diamonds, 3 is free and 4 needs an ad.
    // Table and records are filled before InitTableData, which builds the managers from them.
    void Start(const char* table = kStore) {
        SetUpStation();
        AddTable<StoreConfig>(table);
        timer->InitSaveData();
        store->InitSaveData();
        EconomyHooks::Get().SecurityIncome = [this] { return securityRate; }; // GetIncome(1) = rate / 2
        SetBalance(EnumCurrency::Diamond, 1000);
        MyGameEntry::Event().Subscribe(Event::StoreDeadlineEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
            deadlines.push_back(static_cast<const Event::StoreDeadlineEventArgs&>(e).Type());
        });
        EconomyStartup::InitTableData(); // as when the tables have loaded
    }
    static StoreDataMgr& Mgr() { return StoreDataMgr::instance(); }
    // Deadline events are queued, so Update has to deliver them first; the exchange then hands
    // them over and leaves the list empty for the next call.
    std::vector<int> TakeDeadlines() {
        MyGameEntry::Event().Update();
        return std::exchange(deadlines, {});
    }
    // Covers both records, so equal snapshots mean that neither a balance nor a counter, flag or
    // deadline stored there has moved.
    std::string Snapshot() const { return json::Dump(store->ToJson()) + json::Dump(wallet->ToJson()); }
    // Moves the wall clock and runs the timer record's one-second tick (day boundary, deadlines).
    void Advance(double seconds) {
        // One tick follows the jump, however long it is, so a single tick has to cope with many
        // days passing at once.
        clock->AddSeconds(seconds);
        timer->Tick();
    }

    // Read by the hook at call time, so a test can change it after Start. 24 gives 12 coins per
    // second.
    float securityRate = 24;
    std::vector<int> deadlines;
};

TEST_F(StoreTest, CatalogueIsIndexedByIdAndType) {
    Start();
    ASSERT_NE(Mgr().GetStoreDataItem(3), nullptr);
    EXPECT_EQ(Mgr().GetStoreDataItem(3)->Type, EnumStoreItemType::DailyLimit);
    EXPECT_EQ(Mgr().GetStoreDataItem(3)->Goods, (std::vector<std::vector<int>>{{4, 1}}));
    EXPECT_EQ(Mgr().GetStoreDataItem(42), nullptr);
    EXPECT_EQ(Mgr().GetStoreItemIdsByType(EnumStoreItemType::DailyLimit), (std::vector<int>{3, 9}));
    // With two items of this type, the first in table order is the answer.
    EXPECT_EQ(Mgr().GetStoreItemIdByType(EnumStoreItemType::DailyLimit), 3);
    EXPECT_EQ(StoreDataMgr::ConvertGoodsTypeToCurrencyType(EnumStoreGoodsType::Income), EnumCurrency::Coin);
    EXPECT_EQ(StoreDataMgr::ConvertGoodsTypeToCurrencyType(EnumStoreGoodsType::AirfreightResearch), EnumCurrency::AirfreightResearch);
    log::Capture capture;
    // Ad-free time is a privilege, not a currency, so the conversion logs an error and falls back
    // to Default.
    EXPECT_EQ(StoreDataMgr::ConvertGoodsTypeToCurrencyType(EnumStoreGoodsType::AdFree), EnumCurrency::Default);
    EXPECT_EQ(capture.Count(log::Level::Error), 1);
}

TEST_F(StoreTest, EveryGoodsRowHasAnIconIncludingThePrivileges) {
    Start();
    log::Capture capture;
    EXPECT_EQ(Mgr().GetGoodsIconPath(EnumStoreGoodsType::Income), "UI/Images/CurrencyIcon/1");
    EXPECT_EQ(Mgr().GetGoodsIconPath(EnumStoreGoodsType::VideoTicket), "UI/Images/CurrencyIcon/10");
    EXPECT_EQ(Mgr().GetGoodsIconPath(EnumStoreGoodsType::AdFree), "UI/Images/StoreIcon/4"); // item 4's picture
    EXPECT_EQ(Mgr().GetGoodsIconPath(EnumStoreGoodsType::Offline), "UI/Images/StoreIcon/4"); // item 5 shares it
    EXPECT_EQ(capture.Count(log::Level::Error), 0);
    EXPECT_EQ(Mgr().GetGoodsIconPath(static_cast<EnumStoreGoodsType>(42)), "");
    EXPECT_EQ(capture.Count(log::Level::Error), 1);
}

TEST_F(StoreTest, AdItemsAreGrantedThroughTheRewardedAdOnlyWhenEarned) {
    Start();
    std::vector<Outcome> answers;
    auto record = [&answers](Outcome o) { answers.push_back(std::move(o)); };
    {
        log::Capture capture;
        // Without the hook the callback must still be called, with a refusal; otherwise the caller
        // would wait for an answer that never comes.
        Mgr().BuyThroughAd(6, record); // no ad service
        EXPECT_EQ(capture.Count(log::Level::Error), 1);
    }
    int shown = 0;
    bool earn = false;
    // Answers at once with the current value of earn, which is captured by reference, so setting
    // it later turns the same hook into a completed ad.
    EconomyHooks::Get().ShowStoreRewardAd = [&](std::function<void(bool)> done) {
        ++shown;
        done(earn);
    };
    Mgr().BuyThroughAd(6, record); // closed before the reward
    Mgr().BuyThroughAd(1, record); // a diamond item never shows an ad
    ASSERT_EQ(answers.size(), 3u);
    for (const Outcome& o : answers) EXPECT_EQ(o.kind, OutcomeKind::NotPossibleNow);
    // Only the ad closed early counts: the first call had no ad service and the diamond item was
    // refused before the hook was reached.
    EXPECT_EQ(shown, 1);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 1000);

    earn = true;
    Mgr().BuyThroughAd(6, record);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_TRUE(answers.back().Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 1060);
}

// Buying each kind of item: what it costs, what it grants and what the record keeps.
TEST_F(StoreTest, EveryItemKindPaysRecordsAndGrants) {
    // Balances that are not listed in granted must be 0 after the purchase; diamonds have their
    // own column because they both pay and can be granted.
    struct Case {
        int id;
        bool byAd;
        float paid;
        float diamondsAfter;
        std::map<EnumCurrency, float> granted; // other balances after
        std::function<bool(const StoreSaveData&)> recorded;
        std::vector<int> deadlineEvents;
    };
    const int64_t in30Days = 30 * kTicksPerDay;
    // Item 1 leaves 1000 − 10 + 100 = 1090 diamonds. Item 2 leaves 970 because its 20 diamonds
    // come with the daily claim, not with the purchase. Items 2, 4 and 5 store a deadline 30 days
    // from now, which matches exactly since the clock stands still here. Only the newbie pack
    // sends a deadline event when bought.
    const std::vector<Case> cases = {
        {1, false, 10, 1090, {{EnumCurrency::Coin, 500}}, [](const StoreSaveData& s) { return !s.IsShowNewbie; }, {1}},
        {2,
         false,
         30,
         970,
         {},
         [&](const StoreSaveData& s) { return s.IsDay30PackOn && s.Day30PackDeadline == clock->LocalNowTicks() + in30Days; },
         {}},
        {3, false, 0, 1000, {{EnumCurrency::VideoTicket, 1}}, [](const StoreSaveData& s) { return s.GetTodayTimes(3) == 1; }, {}},
        {4,
         false,
         50,
         950,
         {},
         [&](const StoreSaveData& s) { return s.IsAdFreeOn && s.AdFreeDeadline == clock->LocalNowTicks() + in30Days; },
         {}},
        {5,
         false,
         40,
         960,
         {},
         [&](const StoreSaveData& s) { return s.IsOfflineManagerOn && s.OfflineManagerDeadline == clock->LocalNowTicks() + in30Days; },
         {}},
        {6, true, 0, 1060, {}, [](const StoreSaveData&) { return true; }, {}},
        {7,
         false,
         15,
         985,
         {{EnumCurrency::LandResearch, 5}, {EnumCurrency::MaritimeResearch, 6}, {EnumCurrency::AirfreightResearch, 7}},
         [](const StoreSaveData&) { return true; },
         {}},
        {8,
         false,
         20,
         980,
         {{EnumCurrency::Coin, 7200}},
         [](const StoreSaveData&) { return true; },
         {}}, // 10 minutes at 12 per second; whole diamonds paid
        {9, false, 5, 995, {{EnumCurrency::Coin, 1000}}, [](const StoreSaveData& s) { return s.GetTodayTimes(9) == 1; }, {}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A new store record and a reset wallet for each item, so flags, daily counts and grants
        // from one case cannot reach the next.
        store->InitSaveData();
        for (EnumCurrency currency : kWalletCurrencies) SetBalance(currency, 0);
        SetBalance(EnumCurrency::Diamond, 1000);
        // Drops pending events, so the check at the end of the case sees those of this purchase.
        TakeDeadlines();

        EXPECT_TRUE(Mgr().GetStoreDataItem(c.id)->IsCanBuy());
        // BuyWithAd grants directly, as after an earned ad, so no ad hook is needed here.
        const Outcome out = c.byAd ? Mgr().BuyWithAd(c.id) : Mgr().Buy(c.id);
        ASSERT_TRUE(out.Ok()) << out.reason;
        // Free and ad items report Default with amount 0, so a result naming diamonds means that
        // some were paid.
        EXPECT_EQ(out.currency, c.paid > 0 ? EnumCurrency::Diamond : EnumCurrency::Default);
        EXPECT_FLOAT_EQ(out.amount, c.paid);
        EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), c.diamondsAfter);
        for (EnumCurrency currency : kWalletCurrencies) {
            if (currency == EnumCurrency::Diamond) continue;
            auto it = c.granted.find(currency);
            EXPECT_FLOAT_EQ(Balance(currency), it == c.granted.end() ? 0.0f : it->second) << static_cast<int>(currency);
        }
        EXPECT_TRUE(c.recorded(*store));
        EXPECT_EQ(TakeDeadlines(), c.deadlineEvents);
    }
}

TEST_F(StoreTest, IncomeGrantsAreComputedInDoubleAndClampedToTheWallet) {
    // Coins are rate / 2 × 60 × minutes: 24 / 2 × 60 × 10 = 7200. The 2e30 row comes to about
    // 1.3e41, above FLT_MAX, and is cut to it. The last row has too many digits for a float, so
    // the exact comparison fails if the sum is worked out in float.
    struct Case {
        float rate;
        int minutes;
        double coins;
    };
    const Case cases[] = {
        {24, 10, 7200}, // 12 coins per second
        {0.5f, 1, 15}, // 0.25 per second, a minute
        {3.0f, 1, 90}, //
        {-8, 10, 0}, // never negative
        {24, -5, 0}, //
        {2e30f, INT_MAX, static_cast<double>(FLT_MAX)}, // beyond the float range and past 32-bit seconds
        {2, INT_MAX, 128849018820.0}, // 1 × 60 × INT_MAX, above the 32-bit range
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        securityRate = c.rate;
        EXPECT_DOUBLE_EQ(StoreDataItem::IncomeCoins(c.minutes), c.coins);
    }
}

// Granted through a Currency item, the big amount fills the wallet to its top and no further.
TEST_F(StoreTest, HugeIncomeGrantFillsTheWalletToItsTop) {
    securityRate = 2e30f;
    // The item is free and its one goods pair asks for INT_MAX minutes of income, so the purchase
    // itself has to carry the clamped amount into the wallet.
    Start(R"([{"id":8,"name":"金币","type":8,"goods":"3,2147483647","purchaseType":3}])");
    ASSERT_TRUE(Mgr().Buy(8).Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), FLT_MAX);
}

TEST_F(StoreTest, DailyLimitStartsOverOnTheNextLocalDay) {
    Start();
    // Uses up the purchaseLimit of 3. The item is free, so the refusal that follows cannot be for
    // lack of diamonds.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Mgr().Buy(3).Ok());
    EXPECT_FALSE(Mgr().GetStoreDataItem(3)->IsCanBuy());
    // The red point goes out with the last free purchase of the day, although item 9 can still be
    // bought for diamonds.
    EXPECT_FALSE(Mgr().IsRedPointTip());
    const std::string before = Snapshot();
    const Outcome refused = Mgr().Buy(3);
    EXPECT_EQ(refused.kind, OutcomeKind::AtCap);
    EXPECT_EQ(Snapshot(), before);

    // The same evening it stays used up; after local midnight it is buyable again.
    const int64_t now = clock->LocalNowTicks();
    // Ticks left until local midnight, turned into seconds, less one: at 15:00 that is 32400 − 1 =
    // 32399, which stops at the day's last second.
    Advance(static_cast<double>(DayStart(now) + kTicksPerDay - now) / kTicksPerSecond - 1);
    EXPECT_FALSE(Mgr().GetStoreDataItem(3)->IsCanBuy());
    Advance(1);
    EXPECT_TRUE(Mgr().GetStoreDataItem(3)->IsCanBuy());
    EXPECT_TRUE(Mgr().IsRedPointTip());
    EXPECT_TRUE(Mgr().Buy(3).Ok());
    // Three tickets from the first day and one from the second.
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::VideoTicket), 4.0f);
}

TEST_F(StoreTest, PrivilegeDeadlinesEndOnTheTickAndCountDaysUp) {
    Start();
    ASSERT_TRUE(Mgr().Buy(4).Ok());
    EXPECT_TRUE(Mgr().IsAdFreeOn());
    EXPECT_EQ(Mgr().GetDaysValid(EnumStoreItemType::Day30AdFree), 30); // 29.99… rounded up
    EXPECT_EQ(Mgr().GetStoreDataItem(4)->IsCanBuy(), false);
    EXPECT_EQ(Mgr().Buy(4).kind, OutcomeKind::NotPossibleNow);

    // Half a day is left, and a started day counts as a whole one.
    Advance(29.5 * 86400);
    EXPECT_EQ(Mgr().GetDaysValid(EnumStoreItemType::Day30AdFree), 1);
    EXPECT_TRUE(Mgr().IsAdFreeOn());
    TakeDeadlines();
    // Lands exactly on the deadline: the privilege is over at that moment, not one tick later.
    Advance(0.5 * 86400);
    EXPECT_FALSE(Mgr().IsAdFreeOn());
    EXPECT_EQ(TakeDeadlines(), (std::vector<int>{static_cast<int>(EnumStoreItemType::Day30AdFree)}));
    EXPECT_EQ(Mgr().GetDaysValid(EnumStoreItemType::Day30AdFree), 0);
    EXPECT_TRUE(Mgr().GetStoreDataItem(4)->IsCanBuy());
}

TEST_F(StoreTest, ConvertDeadlineToDaysRoundsUp) {
    Start();
    const struct {
        double days;
        // The result is the ceiling of the difference, also below zero: −0.5 gives 0 and −1.5
        // gives −1, so a deadline missed by less than a day reads 0.
        int expected;
    } cases[] = {{29.2, 30}, {0.3, 1}, {1.0, 1}, {-0.5, 0}, {-1.5, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        // The offset becomes whole ticks before it is added, so the large clock value never passes
        // through a double.
        const int64_t deadline = clock->LocalNowTicks() + static_cast<int64_t>(c.days * kTicksPerDay);
        EXPECT_EQ(StoreDataMgr::ConvertDeadlineToDays(deadline), c.expected);
    }
}

TEST_F(StoreTest, NewbiePackIsOfferedForTwoDaysFromTheFirstStart) {
    Start();
    EXPECT_TRUE(Mgr().GetStoreDataItem(1)->IsCanBuy());
    // The deadline is the first start plus two days; the clock has not moved since Start, so now
    // stands for the first start.
    EXPECT_EQ(Mgr().GetDeadlineByType(EnumStoreItemType::Newbie), clock->LocalNowTicks() + 2 * kTicksPerDay);
    // One second before the 48 hours are over the pack is still on offer; the next second ends it.
    Advance(48 * 3600 - 1);
    EXPECT_TRUE(Mgr().GetStoreDataItem(1)->IsCanBuy());
    TakeDeadlines();
    Advance(1);
    EXPECT_FALSE(Mgr().GetStoreDataItem(1)->IsCanBuy());
    EXPECT_EQ(TakeDeadlines(), (std::vector<int>{1}));
    const std::string before = Snapshot();
    EXPECT_EQ(Mgr().Buy(1).kind, OutcomeKind::NotPossibleNow);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(StoreTest, ThirtyDayPackClaimsOncePerDayUntilItsDeadline) {
    Start();
    // 15:00 keeps midnight, which renews the claim, apart from the hour at which the pack runs
    // out.
    clock->SetUtcTicks(CivilToTicks(2024, 3, 1, 15, 0, 0));
    timer->InitSaveData(); // first start at that moment
    ASSERT_TRUE(Mgr().Buy(2).Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 970);

    ASSERT_TRUE(Mgr().ClaimDay30Pack().Ok()); // the day of purchase counts
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 990);
    EXPECT_TRUE(Mgr().IsClaimDay30PackToday());
    std::string before = Snapshot();
    EXPECT_EQ(Mgr().ClaimDay30Pack().kind, OutcomeKind::NotPossibleNow);
    EXPECT_EQ(Snapshot(), before);

    int claims = 1;
    // The 29 steps of one day each cross one midnight and so allow one claim each; with the claim
    // on the day of purchase that makes 30.
    for (int day = 1; day < 30; ++day) {
        Advance(86400);
        claims += Mgr().ClaimDay30Pack().Ok();
    }
    EXPECT_EQ(claims, 30);
    // 15:00 thirty days later: first past midnight (claimable), then off at the deadline.
    Advance(86400 - 1);
    // One second before the deadline the pack must still be on, even though 30 claims have been
    // made: time ends it, not the number of claims.
    EXPECT_TRUE(store->IsDay30PackOn);
    TakeDeadlines();
    Advance(1);
    EXPECT_FALSE(store->IsDay30PackOn);
    EXPECT_EQ(TakeDeadlines(), (std::vector<int>{2}));
    before = Snapshot();
    EXPECT_EQ(Mgr().ClaimDay30Pack().kind, OutcomeKind::NotPossibleNow);
    EXPECT_EQ(Snapshot(), before);
    // Once expired, the pack can be bought again.
    EXPECT_TRUE(Mgr().GetStoreDataItem(2)->IsCanBuy());
}

TEST_F(StoreTest, RefusedPurchasesChangeNothing) {
    // Items 2, 3 and 6 are free, so only their faulty goods or type can cause the refusal, not the
    // balance. Item 2 puts a valid pair before the unknown one: all pairs have to be checked
    // before the first is granted, or 5 diamonds would slip through.
    Start(R"([
     {"id":1,"name":"宝石","type":7,"goods":"7,5","purchaseType":2,"price":15},
     {"id":2,"name":"坏","type":7,"goods":"1,5|99,1","purchaseType":3},
     {"id":3,"name":"坏类型","type":12,"goods":"1,5","purchaseType":3},
     {"id":4,"name":"广告","type":6,"goods":"1,60","purchaseType":4},
     {"id":5,"name":"无方式","type":6,"goods":"1,60","purchaseType":0},
     {"id":6,"name":"负数","type":6,"goods":"1,-60","purchaseType":3}
    ])");
    // Half a diamond below the price of 15. The shortage is reported as 0.5, so the balance is
    // compared without rounding it up.
    SetBalance(EnumCurrency::Diamond, 14.5f);
    const struct {
        const char* name;
        std::function<Outcome()> op;
        OutcomeKind kind;
        float missing;
    } cases[] = {
        {"half a diamond short", [] { return Mgr().Buy(1); }, OutcomeKind::NotEnoughCurrency, 0.5f},
        {"unknown goods row after a good one", [] { return Mgr().Buy(2); }, OutcomeKind::NotPossibleNow, 0},
        {"unknown item type", [] { return Mgr().Buy(3); }, OutcomeKind::NotPossibleNow, 0},
        {"ad item bought with Buy", [] { return Mgr().Buy(4); }, OutcomeKind::NotPossibleNow, 0},
        {"diamond item granted for an ad", [] { return Mgr().BuyWithAd(1); }, OutcomeKind::NotPossibleNow, 0},
        {"no purchase kind", [] { return Mgr().Buy(5); }, OutcomeKind::NotPossibleNow, 0},
        {"negative grant", [] { return Mgr().Buy(6); }, OutcomeKind::NotPossibleNow, 0},
        {"unknown id", [] { return Mgr().Buy(77); }, OutcomeKind::NotPossibleNow, 0},
        {"no thirty-day pack", [] { return Mgr().ClaimDay30Pack(); }, OutcomeKind::NotPossibleNow, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken again for each case, so a change is blamed on the operation that made it.
        const std::string before = Snapshot();
        const Outcome out = c.op();
        EXPECT_EQ(out.kind, c.kind) << out.reason;
        EXPECT_FLOAT_EQ(out.amount, c.missing);
        EXPECT_EQ(out.currency, c.kind == OutcomeKind::NotEnoughCurrency ? EnumCurrency::Diamond : EnumCurrency::Default);
        EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_FALSE(Mgr().GetStoreDataItem(1)->IsCanBuy()); // 14.5 < 15
}

TEST_F(StoreTest, TypesWithoutDeadlineAreLoggedAndAnswerDefaults) {
    Start();
    log::Capture capture;
    EXPECT_EQ(Mgr().GetDaysValid(EnumStoreItemType::Diamond), 0);
    EXPECT_TRUE(capture.Contains("类型为Diamond的商品没有有效期"));
    // Gems have no deadline of their own; the fallback is the first login time, and the error in
    // the log is the only sign that the type was wrong.
    EXPECT_EQ(Mgr().GetDeadlineByType(EnumStoreItemType::Gem), timer->FirstLoginTime());
    EXPECT_TRUE(capture.Contains("没有找到类型为Gem商品的Deadline"));
}

} // namespace
} // namespace terminus
