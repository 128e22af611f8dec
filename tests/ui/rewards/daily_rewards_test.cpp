// The login calendar, the turntable, the diamond bonus, get-money and the exchange, played through
// their popups on a running station.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RewardScreens.h"
#include "config/Constant.h"
#include "economy/DailyRewards.h"
#include "economy/StoreDataItem.h"
#include "economy/StoreDataMgr.h"
#include "ui/rewards/RewardForms.h"

namespace terminus::testing {
namespace {

using Login = RewardScreens;

// Presses everything that could claim a second time while the popup is still closing. All of these
// attempts must come before the 1.5 second wait, after which the form is gone and there is nothing
// left to press.
TEST_F(Login, ClaimIsTakenOnceWhateverIsPressedAfterIt) {
    Loaded();
    NoTickets();
    const double diamonds = Balance(EnumCurrency::Diamond);
    Open("UIPopup_Login");
    EXPECT_EQ(Click("UIPopup_Login/Content/Body/claimBtn"), "done");
    // A second press and the video within the closing second are refused by the buttons...
    EXPECT_NE(Click("UIPopup_Login/Content/Body/claimBtn"), "done");
    EXPECT_NE(Click("UIPopup_Login/Content/Body/videoBtn"), "done");
    // ...and by the record, for a caller that gets through anyway.
    EXPECT_FALSE(DailyRewards::ClaimLogin(2).Ok());
    Seconds(1.5f);
    EXPECT_FALSE(IsOpen("UIPopup_Login"));
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), diamonds + 20); // day 1: 20 diamonds
    EXPECT_EQ(Timer().LoginRewardDays, 1);
    EXPECT_TRUE(Timer().IsClaimedTodayLoginReward);
}

TEST_F(Login, DoubledClaimPaysEveryRewardOfTheDayTwice) {
    Loaded();
    NoTickets();
    // The count of days already claimed serves as the index of the next one, so 6 selects the
    // seventh and last day.
    Timer().LoginRewardDays = 6; // day 7: 100 diamonds and 15 of each research
    const std::vector<double> before{Balance(EnumCurrency::Diamond), Balance(EnumCurrency::LandResearch),
                                     Balance(EnumCurrency::MaritimeResearch), Balance(EnumCurrency::AirfreightResearch)};
    Open("UIPopup_Login");
    ASSERT_EQ(Click("UIPopup_Login/Content/Body/videoBtn"), "done");
    ASSERT_TRUE(WatchAd());
    // Each amount of the day is paid twice: 2 x 100 diamonds and 2 x 15 of each research.
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), before[0] + 200);
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::LandResearch), before[1] + 30);
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::MaritimeResearch), before[2] + 30);
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::AirfreightResearch), before[3] + 30);
    // The next day the calendar starts over at day 1 with no day masked.
    Seconds(1.5f);
    Timer().IsClaimedTodayLoginReward = false; // what the next login day's rollover leaves
    Open("UIPopup_Login");
    auto* popup = Form("UIPopup_Login");
    ASSERT_NE(popup, nullptr);
    // The cast is unchecked and rests on the form's name. With all seven days claimed, the popup
    // must be back at index 0 rather than at 7.
    EXPECT_EQ(static_cast<UIPopup_Login*>(popup)->dayIdx, 0);
    SceneObject& root = popup->Object();
    EXPECT_TRUE(root.Find("Content/Body/loginRoot/LoginItem0/goLight")->ActiveSelf());
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(root.Find("Content/Body/loginRoot/LoginItem" + std::to_string(i) + "/goClaimedMask")->ActiveSelf());
}

// WatchAd(false) closes the card without waiting for its countdown. Neither the balance nor the
// day's claimed flag may change, which leaves the plain claim open afterwards.
TEST_F(Login, AnAdClosedEarlyGrantsNothing) {
    Loaded();
    NoTickets();
    const double diamonds = Balance(EnumCurrency::Diamond);
    Open("UIPopup_Login");
    ASSERT_EQ(Click("UIPopup_Login/Content/Body/videoBtn"), "done");
    ASSERT_TRUE(WatchAd(false));
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), diamonds);
    EXPECT_FALSE(Timer().IsClaimedTodayLoginReward);
    EXPECT_EQ(Click("UIPopup_Login/Content/Body/claimBtn"), "done"); // still claimable
}

using Turntable = RewardScreens;

// Draws run from 0 to 100, and a segment's upper bound belongs to it: 40 still gives segment 0
// while 40.01 gives 1, and 60 still gives 1 while 60.5 gives 2.
TEST_F(Turntable, DrawPicksTheFirstSegmentReachingIt) {
    const std::vector<std::pair<double, int>> cases{{0, 0},  {40, 0},   {40.01, 1}, {60, 1}, {60.5, 2},
                                                    {68, 2}, {88.2, 4}, {99.9, 5},  {100, 5}};
    for (const auto& [r, segment] : cases) EXPECT_EQ(DailyRewards::SegmentForDraw(r), segment) << r;
    // The icon is chosen by the size of the prize as well as its kind: segments 1 and 4 both pay
    // diamonds, but the larger prize shows the pile.
    EXPECT_EQ(DailyRewards::SegmentIcon(0), EnumCurrency::Coin);
    EXPECT_EQ(DailyRewards::SegmentIcon(3), EnumCurrency::Income); // 15 minutes
    EXPECT_EQ(DailyRewards::SegmentIcon(1), EnumCurrency::Diamond);
    EXPECT_EQ(DailyRewards::SegmentIcon(4), EnumCurrency::DiamondPile); // 50 diamonds
}

// Runs through the day's four spins, one free and three by ad, then presses once more. That fifth
// press is accepted by the button but must leave the count at 4 and only bring up a toast.
TEST_F(Turntable, OneFreeSpinThreeByAdAndThenTheToast) {
    Loaded();
    AdFree(); // the three ad spins are granted at once
    // Toasts are counted through their lines in the captured log, against the number there before
    // the popup opened.
    const auto toasts = [this] { return capture.Count(log::Level::Info, "Toast: "); };
    const int toastsBefore = toasts();
    Open("UIPopup_Turntable");
    auto* popup = Form<UIPopup_Turntable>("UIPopup_Turntable");
    ASSERT_NE(popup, nullptr);
    const std::string spin = "UIPopup_Turntable/Content/Body/goTurntablePanel/videoBtn";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(Click(spin), "done");
        EXPECT_TRUE(popup->isRotating);
        // The spin is counted when the button is pressed, not when the wheel stops, so leaving in
        // the middle does not give it back.
        EXPECT_EQ(DailyRewards::TurntableTimes(), i + 1);
        EXPECT_NE(Click(spin), "done"); // not while it turns
        EXPECT_EQ(DailyRewards::TurntableTimes(), i + 1);
        Seconds(UIPopup_Turntable::kSpinSeconds + 0.1f);
        // The wheel stops with the won segment under the pointer (within the jitter).
        const float rest = std::fmod(popup->WheelAngle(), 360.0f);
        // Segment idx rests at idx x 60 degrees, with its edges 30 to either side, so 25 keeps the
        // pointer inside it. remainder gives the shorter way round: a rest of 350 against segment
        // 0 is 10 degrees off, not 350.
        EXPECT_LE(std::fabs(std::remainder(rest - static_cast<float>(popup->idx * 60), 360.0f)), 25.0f);
        Seconds(UIPopup_Turntable::kPauseSeconds + 0.2f);
        ASSERT_EQ(Click("UIPopup_Turntable/Content/Body/goRewardPanel/claimBtn"), "done");
        Seconds(1.3f);
    }
    EXPECT_EQ(DailyRewards::NextSpin(), DailyRewards::SpinKind::None);
    ASSERT_EQ(Click(spin), "done");
    EXPECT_EQ(DailyRewards::TurntableTimes(), 4);
    EXPECT_GT(toasts(), toastsBefore); // the maximum-spins toast was asked for
}

TEST_F(Turntable, ThePrizeIsCreditedAtTheDrawAndTheDoubleOnceMore) {
    Loaded();
    AdFree();
    std::vector<double> before;
    for (EnumCurrency c : {EnumCurrency::Coin, EnumCurrency::Diamond, EnumCurrency::VideoTicket}) before.push_back(Balance(c));
    int won = -1;
    ASSERT_TRUE(DailyRewards::Spin(won).Ok());
    const auto [currency, amount] = DailyRewards::SegmentPrize(won);
    ASSERT_GT(amount, 0);
    // Read after the spin, so the difference below is the second credit alone.
    const double drawn = Balance(currency);
    ASSERT_TRUE(DailyRewards::CreditSegmentAgain(won).Ok());
    // Coins may be off by one; a tolerance of 0 makes every other currency exact. The doubling is
    // no spin of its own, so the count stays at 1.
    EXPECT_NEAR(Balance(currency) - drawn, amount, currency == EnumCurrency::Coin ? 1.0 : 0.0);
    EXPECT_EQ(Timer().TurntableTimes, 1);
}

using DiamondBonus = RewardScreens;

// The claimable amount depends on the ads watched today less what was already paid. At 4 ads it is
// 15; after that claim, 7 ads give 15 again and not 30, and the two claims together pay 30.
TEST_F(DiamondBonus, PaysTheWatchedStepsNotYetPaid) {
    const double diamonds = Balance(EnumCurrency::Diamond);
    Timer().TodayAdCount = 4;
    Open("UIPopup_DiamondBonus");
    auto* popup = Form<UIPopup_DiamondBonus>("UIPopup_DiamondBonus");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->diamondCanClaimed, 15);
    ASSERT_EQ(Click("UIPopup_DiamondBonus/Content/Body/btnClaimAll"), "done");
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), diamonds + 15);
    EXPECT_NE(Click("UIPopup_DiamondBonus/Content/Body/btnClaimAll"), "done"); // nothing left: not interactable
    Timer().TodayAdCount = 7;
    // The count was changed behind the open popup, so it has to be told to work out its amount
    // again.
    popup->Refresh();
    EXPECT_EQ(popup->diamondCanClaimed, 15);
    ASSERT_EQ(Click("UIPopup_DiamondBonus/Content/Body/btnClaimAll"), "done");
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), diamonds + 30);
    EXPECT_TRUE(popup->Object().Find("Content/Body/goClaimAllIcon")->ActiveSelf());
}

// Ten minutes of an income rate of 5 million coins per second pass 2^31 many times over.
TEST_F(RewardScreens, LargeIncomeRewardsNeverWrap) {
    // Ten minutes at this rate are 600 x 5,000,000 = 3,000,000,000 coins, above the 2,147,483,648
    // at which a signed 32-bit integer would wrap.
    ShopIncome(5e6f);
    const double tenMinutes = DailyRewards::GetMoneyCoins();
    EXPECT_GT(tenMinutes, 2147483648.0);
    EXPECT_EQ(tenMinutes, std::trunc(tenMinutes));
    EXPECT_GT(DailyRewards::SegmentPrize(0).second, 2147483648.0);
    EXPECT_GT(DailyRewards::MainExchange().second, 2147483648.0 / 4);

    NoTickets();
    Loaded();
    const double coins = Balance(EnumCurrency::Coin);
    Open("UIPopup_GetMoney");
    ASSERT_EQ(Click("UIPopup_GetMoney/Content/Body/getMoneyPanel/videoBtn"), "done");
    ASSERT_TRUE(WatchAd());
    EXPECT_GT(Balance(EnumCurrency::Coin), coins + 2147483648.0);

    // Near the wallet's top the grant stops at its top.
    ShopIncome(1e36f);
    // Ten minutes at 1e36 come to about 6e38, more than the largest float of about 3.4e38. The
    // credit must still succeed.
    ASSERT_TRUE(DailyRewards::CreditGetMoney(DailyRewards::GetMoneyCoins()).Ok());
    EXPECT_FLOAT_EQ(Wallet().GetCurrency(EnumCurrency::Coin), std::numeric_limits<float>::max());
}

// The offer is tried hidden, one diamond short and with five to spare. The last purchase must
// leave exactly 5 diamonds, give 30 days and take the panel away while the popup stays open.
TEST_F(RewardScreens, AdFreeOfferIsPaidLikeTheStoreAndHiddenWhenAskedTo) {
    const StoreDataItem* item = StoreDataMgr::instance().GetStoreDataItemByType(EnumStoreItemType::Day30AdFree);
    ASSERT_NE(item, nullptr);
    // Passing false as the form's data is what hides the offer; opened without data, as below, the
    // popup shows it.
    Open("UIPopup_GetMoney", false);
    EXPECT_FALSE(Form("UIPopup_GetMoney")->Object().Find("Content/Body/goAdFreePanel")->ActiveSelf());
    CloseAll();
    SetBalance(EnumCurrency::Diamond, item->GetDiamondPrice() - 1);
    Open("UIPopup_GetMoney");
    const std::string buy = "UIPopup_GetMoney/Content/Body/goAdFreePanel/buyBtn";
    // "done" only says that the button took the press. Whether anything was bought has to be read
    // from the store record and the balance.
    EXPECT_EQ(Click(buy), "done");
    EXPECT_FALSE(Store().IsAdFreeOn); // short of diamonds: nothing given away
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), item->GetDiamondPrice() - 1);
    SetBalance(EnumCurrency::Diamond, item->GetDiamondPrice() + 5);
    EXPECT_EQ(Click(buy), "done");
    EXPECT_TRUE(Store().IsAdFreeOn);
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), 5);
    EXPECT_EQ(StoreDataMgr::instance().GetDaysValid(EnumStoreItemType::Day30AdFree), 30);
    EXPECT_FALSE(Form("UIPopup_GetMoney")->Object().Find("Content/Body/goAdFreePanel")->ActiveSelf());
}

TEST_F(RewardScreens, ExchangeChecksTheBalanceAtTheMomentOfTheExchange) {
    SetBalance(EnumCurrency::Diamond, 19);
    const double coins = Balance(EnumCurrency::Coin);
    // The data are the price in diamonds and the coins paid for it. With 19 diamonds against a
    // price of 20, both the button and a direct call to Exchange must refuse.
    Open("UIPopup_ExchangeMoney", std::vector<double>{20, 1234});
    EXPECT_NE(Click("UIPopup_ExchangeMoney/Content/Body/exchangeBtn"), "done");
    EXPECT_FALSE(DailyRewards::Exchange(20, 1234).Ok());
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), 19);
    SetBalance(EnumCurrency::Diamond, 25);
    // The popup stays open, and two frames are enough for its button to follow the raised balance.
    Frames(2);
    const double before = Balance(EnumCurrency::Coin);
    EXPECT_EQ(Click("UIPopup_ExchangeMoney/Content/Body/exchangeBtn"), "done");
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), 5);
    // The coins must grow by 1234, less a margin of one; there is no upper limit.
    EXPECT_GE(Balance(EnumCurrency::Coin) - before, 1233.0); // the station earns on meanwhile
    EXPECT_GE(Balance(EnumCurrency::Coin), coins);
}

// Both conditions have to hold, the exact channel name and no rating yet; an empty channel counts
// as any other name.
TEST(RatingRule, OfferedOnlyOnTheGpChannelUntilRated) {
    EXPECT_TRUE(DailyRewards::ShouldOfferRating("GP", false));
    EXPECT_FALSE(DailyRewards::ShouldOfferRating("GP", true));
    EXPECT_FALSE(DailyRewards::ShouldOfferRating("desktop", false));
    EXPECT_FALSE(DailyRewards::ShouldOfferRating("", false));
}

} // namespace
} // namespace terminus::testing
