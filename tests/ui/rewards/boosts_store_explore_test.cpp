// The boost popups, the store view and the exploration view on a running station, and what a kill
// in the middle of their animations leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "RewardScreens.h"
#include "core/Global.h"
#include "economy/DailyRewards.h"
#include "economy/StoreDataItem.h"
#include "economy/StoreDataMgr.h"
#include "platform/time/Time.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "ui/rewards/RewardForms.h"

namespace terminus::testing {
namespace {

namespace fs = std::filesystem;

using Boosts = RewardScreens;

// The ad-free purchase makes each videoBtn grant at once, with no ad to watch, so a timer can be
// read straight after the press. Each timer is raised beforehand or starts from the station's own
// state, and the expected value is where the grant leaves it.
TEST_F(Boosts, GrantsStopAtTheirCaps) {
    Loaded();
    AdFree();
    // One grant is worth about 600 seconds, as the ticket test below reads it, so 3500 plus a
    // grant would pass 4000; the timer must read 3600 instead.
    Timer().AddDoubleIncomeTime(3500);
    Open("UIPopup_DoubleIncome");
    ASSERT_EQ(Click("UIPopup_DoubleIncome/Content/Body/videoBtn"), "done");
    EXPECT_FLOAT_EQ(Timer().DoubleIncomeTime, 3600);
    EXPECT_TRUE(IsOpen("UIPopup_DoubleIncome")); // stays open for more grants
    EXPECT_EQ(Global::Get().IncomeAdd, 1);

    Global::Get().AdQueueTimeAddCd = 0;
    // The ticket test below reads 300 after one grant with no head start. These 10 seconds would
    // make 310 if grants were simply added up, so reading 300 again shows the limit.
    Timer().AddQueueTimeAddTime(10);
    Open("UIPopup_QueueTimeAdd");
    ASSERT_EQ(Click("UIPopup_QueueTimeAdd/Content/Body/videoBtn"), "done");
    EXPECT_FLOAT_EQ(Timer().QueueTimeAddTime, 300);
    // The closing animation needs its time before the form counts as gone. Unlike the
    // double-income popup, this one closes itself after a grant.
    Seconds(0.6f);
    EXPECT_FALSE(IsOpen("UIPopup_QueueTimeAdd"));

    Open("UIPopup_CustomerAdd");
    ASSERT_EQ(Click("UIPopup_CustomerAdd/Content/Body/videoBtn"), "done");
    EXPECT_FLOAT_EQ(Timer().CustomerAddTime, 120);
    EXPECT_EQ(Global::Get().AdCustomerAdd, 1);
}

// Without ad-free but with tickets in the wallet, a videoBtn press leads to UIPopup_SkipVideo
// instead of the ad. Both ways out of that popup are taken in turn: 2 tickets become 1 through
// useBtn, and stay at 1 when OnlyVideoBtn is pressed and the ad is watched.
TEST_F(Boosts, TicketPopupSpendsOneTicketOrLetsTheAdPay) {
    Loaded();
    SetBalance(EnumCurrency::VideoTicket, 2);
    Open("UIPopup_QueueTimeAdd");
    ASSERT_EQ(Click("UIPopup_QueueTimeAdd/Content/Body/videoBtn"), "done");
    // The popup is loaded on another thread, so it has to be waited for, and its show animation
    // needs the further 0.6 seconds before its buttons are pressed.
    ASSERT_TRUE(WaitFor("UIPopup_SkipVideo"));
    Seconds(0.6f);
    EXPECT_EQ(Click("UIPopup_SkipVideo/Content/Body/useBtn"), "done");
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::VideoTicket), 1);
    EXPECT_FLOAT_EQ(Timer().QueueTimeAddTime, 300);
    Seconds(0.6f);
    EXPECT_FALSE(IsOpen("UIPopup_SkipVideo"));

    Open("UIPopup_DoubleIncome");
    ASSERT_EQ(Click("UIPopup_DoubleIncome/Content/Body/videoBtn"), "done");
    ASSERT_TRUE(WaitFor("UIPopup_SkipVideo"));
    Seconds(0.6f);
    ASSERT_EQ(Click("UIPopup_SkipVideo/Content/Body/OnlyVideoBtn"), "done");
    ASSERT_TRUE(WatchAd());
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::VideoTicket), 1); // the ad paid
    EXPECT_NEAR(Timer().DoubleIncomeTime, 600, 8); // counting down since the grant
    // Two boosts were granted but the count is 1: paying with a ticket does not count as a watched
    // ad.
    EXPECT_EQ(Timer().TodayAdCount, 1);
}

using StoreView = RewardScreens;

// Scrolls the store to the row and answers the row's click path.
std::string Reach(SceneObject* row) {
    // A closed view or a null row gives an empty string, so callers appending "/BtnBuy" should
    // have a row in hand first.
    UIForm* view = MyGameEntry::UI().Manager().GetUIFormByShortName("UIView_Store");
    if (!view || !row) return {};
    if (auto* scroll = view->Object().Find("SafeArea/Scroll")->GetComponent<ScrollView>())
        scroll->ScrollToChild(*row->GetComponent<RectTransform>());
    // Cuts whatever Path() puts before "SafeArea" and sets the form's name in its place, the form
    // of path that Click takes. The row must lie below SafeArea: otherwise find gives npos and
    // substr throws std::out_of_range.
    return "UIView_Store/" + row->Path().substr(row->Path().find("SafeArea"));
}

// Answers the i-th child of the slot's Content, or null when the view is closed, the slot is not
// found or i is past the last row. The index is the child order, which the test below pairs with
// the order of the store's item ids.
SceneObject* Row(const std::string& slot, size_t i) {
    UIForm* view = MyGameEntry::UI().Manager().GetUIFormByShortName("UIView_Store");
    SceneObject* content = view ? view->Object().Find("SafeArea/Scroll/Viewport/Content/" + slot + "/Content") : nullptr;
    return content && i < content->ChildCount() ? content->Child(i) : nullptr;
}

// Walks every slot listed and compares each row with its own item's IsCanBuy: the button is
// interactable exactly when the item can be bought, and the Gray overlay shows exactly when it
// cannot. Prices are not repeated here, so a change to the item table needs no change to the loop.
TEST_F(StoreView, EveryEntryKindIsShownAndGreyedWhereItCannotBeBought) {
    SetBalance(EnumCurrency::Diamond, 0);
    Open("UIView_Store");
    StoreDataMgr& mgr = StoreDataMgr::instance();
    const std::vector<std::pair<std::string, EnumStoreItemType>> slots{{"SlotNewbie", EnumStoreItemType::Newbie},
                                                                       {"SlotDay30Pack", EnumStoreItemType::Day30Pack},
                                                                       {"SlotDailyLimit", EnumStoreItemType::DailyLimit},
                                                                       {"SlotDay30AdFree", EnumStoreItemType::Day30AdFree},
                                                                       {"SlotDay30OfflineManager", EnumStoreItemType::Day30OfflineManager},
                                                                       {"SlotDiamond", EnumStoreItemType::Diamond},
                                                                       {"SlotGem", EnumStoreItemType::Gem},
                                                                       {"SlotCurrency", EnumStoreItemType::Currency}};
    for (const auto& [slot, type] : slots) {
        SCOPED_TRACE(slot);
        const std::vector<int>& ids = mgr.GetStoreItemIdsByType(type);
        // An empty id list would let the loop below pass without checking a single row.
        ASSERT_FALSE(ids.empty());
        for (size_t i = 0; i < ids.size(); ++i) {
            SceneObject* row = Row(slot, i);
            ASSERT_NE(row, nullptr);
            EXPECT_TRUE(row->ActiveSelf());
            const StoreDataItem* item = mgr.GetStoreDataItem(ids[i]);
            auto* buy = row->Find("BtnBuy")->GetComponent<Button>();
            EXPECT_EQ(buy->InteractableSelf(), item->IsCanBuy()) << ids[i];
            EXPECT_EQ(row->Find("BtnBuy/Gray")->ActiveSelf(), !item->IsCanBuy()) << ids[i];
        }
    }
    // With no diamonds only the free daily items can be bought.
    EXPECT_FALSE(Row("SlotDiamond", 0)->Find("BtnBuy")->GetComponent<Button>()->InteractableSelf());
}

// The balance is followed through three steps. From 1000 diamonds the free daily item gives 10,
// making 1010; the pack costs 300, leaving 710; its first claim pays 30, making 740.
TEST_F(StoreView, DailyLimitAndThirtyDayPackFollowTheirRecord) {
    SetBalance(EnumCurrency::Diamond, 1000);
    Open("UIView_Store");
    // The free daily diamonds: once a day, then the bought marker until the next day.
    SceneObject* daily = Row("SlotDailyLimit", 0);
    ASSERT_NE(daily, nullptr);
    const double diamonds = Balance(EnumCurrency::Diamond);
    ASSERT_EQ(Click(Reach(daily) + "/BtnBuy"), "done");
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), diamonds + 10);
    EXPECT_TRUE(daily->Find("Bought")->ActiveSelf());
    // Stands in for midnight by resetting the day's record directly. The view stays open, so the
    // 0.2 seconds give it frames in which to take the bought marker away.
    Timer().SetNewDayData();
    Seconds(0.2f);
    EXPECT_FALSE(daily->Find("Bought")->ActiveSelf()); // refreshed by the new day

    SceneObject* pack = Row("SlotDay30Pack", 0);
    // Reach scrolls the pack into view once; the path it answers serves both the purchase and the
    // claim, as both buttons sit in the same row.
    const std::string packPath = Reach(pack);
    ASSERT_EQ(Click(packPath + "/BtnBuy"), "done");
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), diamonds + 10 - 300);
    Seconds(0.2f);
    EXPECT_TRUE(pack->Find("BtnClaim")->ActiveSelf()); // the day of purchase counts
    ASSERT_EQ(Click(packPath + "/BtnClaim"), "done");
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), diamonds + 10 - 300 + 30);
    EXPECT_TRUE(pack->Find("Claimed")->ActiveSelf());
    EXPECT_FALSE(pack->Find("BtnClaim")->ActiveSelf());
}

// The newbie popup counts down on the wall clock: its text follows each new second (and is formatted
// only then).
TEST_F(StoreView, NewbieCountdownFollowsTheWallClock) {
    // The manual clock starts at the station's present time and moves only by AddSeconds. The
    // service takes ownership through the move, so the raw pointer must be taken first and is
    // usable only as long as the service keeps this clock.
    auto manual = std::make_unique<ManualWallClock>(MyGameEntry::Wall().UtcNowTicks());
    ManualWallClock* clock = manual.get();
    Context::Current().Get<WallClockService>().SetClock(std::move(manual));
    auto& store = SaveComponent::Get().GetSaveData<StoreSaveData>();
    store.IsShowNewbie = true;
    // Must come after SetClock, so that the deadline is measured on the clock the popup reads. It
    // lies 3661.5 seconds ahead, and the half second keeps the readings off the edges: 3661.5 and
    // 3661.2 both show 01h 01m 01s, 3660.2 shows 01h 01m 00s, and 60.2 shows 00h 01m 00s.
    store.NewbieDeadline = MyGameEntry::Wall().LocalNowTicks() + (3600 + 61) * kTicksPerSecond + kTicksPerSecond / 2;
    Open("UIPopup_Newbie");
    // Looks the label up anew at each call, so every check reads what the popup shows at that
    // moment.
    auto text = [this] {
        return Form("UIPopup_Newbie")->Object().Find("Content/Body/NewbiePackItem/Countdown/txtTime")->GetComponent<Text>()->GetText();
    };
    EXPECT_EQ(text(), "01h 01m 01s"); // the clock stands while the popup opens
    clock->AddSeconds(0.3);
    Frames(2);
    EXPECT_EQ(text(), "01h 01m 01s");
    clock->AddSeconds(1);
    Frames(2);
    EXPECT_EQ(text(), "01h 01m 00s");
    clock->AddSeconds(3600);
    Frames(2);
    EXPECT_EQ(text(), "00h 01m 00s");
}

// Follows one entry from the store row into the exchange popup. The popup must have taken the
// price in whole diamonds, and its coins must be what IncomeCoins makes of the item's first good
// at the raised income rate.
TEST_F(StoreView, CurrencyEntryOpensTheExchangeWithItsPriceAndCoins) {
    ShopIncome(5e6f);
    SetBalance(EnumCurrency::Diamond, 100);
    Open("UIView_Store");
    SceneObject* row = Row("SlotCurrency", 0);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(Click(Reach(row) + "/BtnBuy"), "done");
    ASSERT_TRUE(WaitFor("UIPopup_ExchangeMoney"));
    Seconds(0.6f);
    auto* exchange = Form<UIPopup_ExchangeMoney>("UIPopup_ExchangeMoney");
    ASSERT_NE(exchange, nullptr);
    const StoreDataItem* item =
        StoreDataMgr::instance().GetStoreDataItem(StoreDataMgr::instance().GetStoreItemIdsByType(EnumStoreItemType::Currency)[0]);
    EXPECT_FLOAT_EQ(exchange->diamondNum, std::trunc(item->Price));
    EXPECT_DOUBLE_EQ(exchange->coinNum, StoreDataItem::IncomeCoins(item->Goods[0][1]));
    // 2147483648 is 2^31, one more than a signed 32-bit integer can hold, so an amount squeezed
    // through an int on its way to the popup would not pass.
    EXPECT_GT(exchange->coinNum, 2147483648.0);
}

using Exploration = RewardScreens;

// Looks at the three slots before any expedition has started, which is why the state is checked
// first: the icons belong to the ReadyToGo panel.
TEST_F(Exploration, ReadySlotsShowTheirLargestShare) {
    Open("UIView_Explore");
    auto* view = Form<UIView_Explore>("UIView_Explore");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->state, UIView_Explore::ExploreState::ReadyToGo);
    for (int i = 0; i < 3; ++i) {
        const ExploreReward big = Explore().GetBigReward(i);
        SceneObject* icon =
            view->Object().Find("SafeArea/Panels/goReadyToGoPanel/exploreItems/ExploreItem" + std::to_string(i) + "/imgRewardType");
        // The badge of each research currency has its own colour: set it again for the largest share and compare.
        auto* image = icon->GetComponent<Image>();
        // The colour has to be read before SetBadge, which repaints this same icon. If the view
        // had already shown the largest share, painting it again changes nothing.
        const Color shown = image->GetColor();
        rewardui::SetBadge(icon, big.first);
        EXPECT_EQ(image->GetColor(), shown) << i;
    }
}

// Start a 15-minute expedition, speed it up by ad (past its deadline), open it and claim it doubled.
TEST_F(Exploration, SpeedUpPastTheDeadlineThenTheDoubledClaim) {
    Loaded();
    // With no ticket in the wallet both ad buttons below lead straight to the house ad, so WatchAd
    // can follow each press without passing through UIPopup_SkipVideo.
    NoTickets();
    Open("UIView_Explore");
    auto* view = Form<UIView_Explore>("UIView_Explore");
    // The rewards are copied and the balances read before the start, since the claim at the end
    // clears the expedition from the record. before[i] belongs to rewards[i], and the final check
    // counts on each currency standing in the list once.
    const ExploreRewardList rewards = Explore().GetExploreRewards(0);
    std::vector<double> before;
    for (const auto& r : rewards) before.push_back(Balance(r.first));
    ASSERT_EQ(Click("UIView_Explore/SafeArea/Panels/goReadyToGoPanel/exploreItems/ExploreItem0/BtnGo"), "done");
    EXPECT_EQ(view->state, UIView_Explore::ExploreState::Exploring);
    EXPECT_EQ(Explore().ExploreIdx, 0);
    ASSERT_EQ(Click("UIView_Explore/SafeArea/Panels/goExploringPanel/exploringInfo/speedUpBtn"), "done");
    ASSERT_TRUE(WatchAd());
    EXPECT_EQ(view->state, UIView_Explore::ExploreState::Completed);
    ASSERT_EQ(Click("UIView_Explore/SafeArea/Panels/goCompletedPanel/Box/openBtn"), "done");
    // The rewards are given one second each to appear, plus a margin, before doubleBtn is pressed:
    // three rewards wait 3.2 seconds.
    Seconds(static_cast<float>(rewards.size()) + 0.2f);
    ASSERT_EQ(Click("UIView_Explore/SafeArea/Panels/goShowRewardsPanel/Box/doubleBtn"), "done");
    ASSERT_TRUE(WatchAd());
    for (size_t i = 0; i < rewards.size(); ++i) EXPECT_DOUBLE_EQ(Balance(rewards[i].first), before[i] + 2.0 * rewards[i].second) << i;
    // ExploreIdx holds the slot under way, 0 after BtnGo above, and -1 when there is none.
    EXPECT_EQ(Explore().ExploreIdx, -1);
    EXPECT_FALSE(IsOpen("UIView_Explore"));
    EXPECT_FALSE(DailyRewards::ClaimExplore(1).Ok()); // nothing twice
}

// What the disk holds right after a grant is what a kill at that moment leaves: the next start finds
// the grant and the spent spin, the claimed day and the completed expedition, and grants nothing again.
struct KilledMidAnimation : RewardScreens {
    // The second game runs on this directory instead of the first game's, so nothing the first one
    // writes while it is torn down can reach the state under test.
    TempDir copy{"terminus_killed"};
    void Snapshot() {
        // Takes only the files directly in the directory and leaves terminus.lock behind, so the
        // second game starts without it. copy_file refuses to overwrite, so a second Snapshot in
        // the same test would throw on the first file already copied.
        for (const auto& e : fs::directory_iterator(dir.path))
            if (e.is_regular_file() && e.path().filename() != "terminus.lock") fs::copy_file(e.path(), copy.path / e.path().filename());
    }
    void Restart() {
        // The scope was built on the game's context and has to go before the game does. Timer(),
        // Explore() and Balance() look their data up at each call, so after the new scope is set
        // they read the restarted station; references kept from before must not be used.
        scope.reset();
        game.reset();
        GameOptions o;
        o.dataDir = copy.str();
        o.seed = 12;
        game = std::make_unique<Game>(o);
        std::string error;
        ASSERT_TRUE(game->RunSeconds(1, error)) << error;
        scope = std::make_unique<ContextScope>(game->Ctx());
    }
};

// Takes three grants, copies the files at once and starts a second game on the copy. The balances
// and records there must show each grant exactly once, and claiming the login reward or the
// expedition again must fail.
TEST_F(KilledMidAnimation, NothingIsLostAndNothingGrantedTwice) {
    Loaded();
    AdFree();
    // The expedition is started and brought to its end through the record, without the view, so
    // that only the claim itself remains to be made below.
    Explore().StartExplore(0);
    Explore().SpeedUp();
    const ExploreRewardList rewards = Explore().GetExploreRewards(0);
    const double diamonds = Balance(EnumCurrency::Diamond);
    const double land = Balance(EnumCurrency::LandResearch), sea = Balance(EnumCurrency::MaritimeResearch),
                 air = Balance(EnumCurrency::AirfreightResearch);
    Open("UIPopup_Login");
    ASSERT_EQ(Click("UIPopup_Login/Content/Body/claimBtn"), "done");
    int won = -1;
    ASSERT_TRUE(DailyRewards::Spin(won).Ok());
    const auto prize = DailyRewards::SegmentPrize(won);
    ASSERT_TRUE(DailyRewards::ClaimExplore(1).Ok());
    Snapshot(); // the animations of all three are still to come
    Restart();
    EXPECT_EQ(Timer().LoginRewardDays, 1);
    EXPECT_TRUE(Timer().IsClaimedTodayLoginReward);
    EXPECT_EQ(Timer().TurntableTimes, 1);
    EXPECT_EQ(Explore().ExploreIdx, -1);
    // The login reward of day 1 is 20 diamonds, and the spin adds its prize only if it was
    // diamonds: a win of 50 makes 70 more in all. A coin or ticket prize is not checked here.
    double expectDiamonds = diamonds + 20 + (prize.first == EnumCurrency::Diamond ? prize.second : 0);
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::Diamond), expectDiamonds);
    double research[3] = {land, sea, air};
    // Turns the currency into an index by its distance from LandResearch, giving 0 for land, 1 for
    // sea and 2 for air. This relies on the three enumerators following each other in that order
    // and on expeditions paying nothing but research.
    for (const auto& r : rewards) research[static_cast<int>(r.first) - static_cast<int>(EnumCurrency::LandResearch)] += r.second;
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::LandResearch), research[0]);
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::MaritimeResearch), research[1]);
    EXPECT_DOUBLE_EQ(Balance(EnumCurrency::AirfreightResearch), research[2]);
    EXPECT_FALSE(DailyRewards::ClaimLogin(1).Ok());
    EXPECT_FALSE(DailyRewards::ClaimExplore(1).Ok());
}

} // namespace
} // namespace terminus::testing

namespace terminus::testing {
namespace {

// A round a person plays: claim the login reward, spin the free turn, (restart), start a 15-minute
// expedition, speed it up (with the ad ticket the game starts with), open it and claim it doubled by
// watching an ad. The wallet changes by exactly the tables' sums; the restart changes nothing.
using PersonsRound = RewardScreens;

TEST_F(PersonsRound, LoginSpinAndADoubledExpedition) {
    Loaded();
    // Coins are left out because the running station earns them all the time, so no exact sum
    // could be expected for them.
    const std::vector<EnumCurrency> kinds{EnumCurrency::Diamond, EnumCurrency::VideoTicket, EnumCurrency::LandResearch,
                                          EnumCurrency::MaritimeResearch, EnumCurrency::AirfreightResearch};
    std::map<EnumCurrency, double> expect;
    for (EnumCurrency c : kinds) expect[c] = Balance(c);
    const auto check = [&](const char* when) {
        for (EnumCurrency c : kinds) EXPECT_DOUBLE_EQ(Balance(c), expect[c]) << when << ", currency " << static_cast<int>(c);
    };

    Open("UIPopup_Login");
    ASSERT_EQ(Click("UIPopup_Login/Content/Body/claimBtn"), "done");
    for (const auto& [c, n] : DailyRewards::LoginRewards(0)) expect[c] += n;
    Seconds(1.5f);
    check("after the login claim");

    Open("UIPopup_Turntable");
    ASSERT_EQ(Click("UIPopup_Turntable/Content/Body/goTurntablePanel/videoBtn"), "done");
    // The result is already settled while the wheel still turns, so the expected sum can be formed
    // now; check only runs after the reward has been claimed.
    const int won = Form<UIPopup_Turntable>("UIPopup_Turntable")->idx;
    const auto prize = DailyRewards::SegmentPrize(won);
    // A coin prize is skipped, as check does not compare coins.
    if (prize.first != EnumCurrency::Coin) expect[prize.first] += prize.second;
    Seconds(UIPopup_Turntable::kSpinSeconds + UIPopup_Turntable::kPauseSeconds + 0.3f);
    ASSERT_EQ(Click("UIPopup_Turntable/Content/Body/goRewardPanel/claimBtn"), "done");
    Seconds(1.3f);
    check("after the spin");
    CloseAll();

    // An orderly restart, unlike the one from copied files above: the scope goes first, then the
    // game, and Start brings the station up again.
    scope.reset();
    game.reset();
    Start();
    Loaded();
    check("after the restart");
    EXPECT_EQ(Timer().TurntableTimes, 1);
    EXPECT_TRUE(Timer().IsClaimedTodayLoginReward);

    Open("UIView_Explore");
    const ExploreRewardList rewards = Explore().GetExploreRewards(0);
    ASSERT_EQ(Click("UIView_Explore/SafeArea/Panels/goReadyToGoPanel/exploreItems/ExploreItem0/BtnGo"), "done");
    ASSERT_EQ(Click("UIView_Explore/SafeArea/Panels/goExploringPanel/exploringInfo/speedUpBtn"), "done");
    ASSERT_TRUE(WaitFor("UIPopup_SkipVideo"));
    Seconds(0.6f);
    ASSERT_EQ(Click("UIPopup_SkipVideo/Content/Body/useBtn"), "done");
    // Speeding up by ticket costs exactly one, and the final check would show a second one taken
    // by the doubled claim.
    expect[EnumCurrency::VideoTicket] -= 1;
    ASSERT_EQ(Click("UIView_Explore/SafeArea/Panels/goCompletedPanel/Box/openBtn"), "done");
    Seconds(static_cast<float>(rewards.size()) + 0.3f);
    ASSERT_EQ(Click("UIView_Explore/SafeArea/Panels/goShowRewardsPanel/Box/doubleBtn"), "done");
    // WaitFor doubles as the question whether a ticket is left. When there is none it runs through
    // its 600 frames of at least 5 ms, some 3 seconds, answers false, and the ad is watched
    // directly.
    if (WaitFor("UIPopup_SkipVideo")) { // the spin may have won tickets: watch the ad all the same
        Seconds(0.6f);
        ASSERT_EQ(Click("UIPopup_SkipVideo/Content/Body/OnlyVideoBtn"), "done");
    }
    ASSERT_TRUE(WatchAd());
    for (const auto& [c, n] : rewards) expect[c] += 2.0 * n;
    check("after the doubled claim");
    EXPECT_EQ(Explore().ExploreIdx, -1);
}

} // namespace
} // namespace terminus::testing

namespace terminus::testing {
namespace {

// With reduced motion the wheel stands at its result at once: the reward shows after the pause alone.
using StillWheel = RewardScreens;

// The setting is made before the popup opens. The wait leaves out kSpinSeconds, which the other
// turntable tests have to add before the reward panel can be used.
TEST_F(StillWheel, WithReducedMotionTheSpinShowsItsRewardAfterThePauseAlone) {
    UiAccess::Current().SetReducedMotion(true);
    Loaded();
    Open("UIPopup_Turntable");
    ASSERT_EQ(Click("UIPopup_Turntable/Content/Body/goTurntablePanel/videoBtn"), "done");
    Seconds(UIPopup_Turntable::kPauseSeconds + 0.3f);
    SceneObject* reward = Form<UIPopup_Turntable>("UIPopup_Turntable")->Object().Find("Content/Body/goRewardPanel");
    ASSERT_NE(reward, nullptr);
    // ActiveInHierarchy also asks that every parent is active, so the panel is really on show and
    // not merely switched on itself.
    EXPECT_TRUE(reward->ActiveInHierarchy());
    EXPECT_EQ(Click("UIPopup_Turntable/Content/Body/goRewardPanel/claimBtn"), "done");
}

} // namespace
} // namespace terminus::testing
