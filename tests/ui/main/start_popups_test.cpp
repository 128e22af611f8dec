// The start of the station after time away: the offline-earnings popup first, behind a short touch
// block, and what its buttons pay.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <fmt/format.h>

#include "../../game/RunningStation.h"
#include "TestServices.h"
#include "config/Constant.h"
#include "config/TextManager.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "economy/OfflineEarnings.h"
#include "game/Script.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/StoreSaveData.h"
#include "persistence/TimerSaveData.h"
#include "platform/ads/DesktopAdNetwork.h"
#include "platform/json/Json.h"
#include "platform/scene/SceneWorld.h"
#include "platform/storage/KvStore.h"
#include "platform/time/Time.h"
#include "presentation/CameraManager.h"
#include "services/AdManager.h"
#include "ui/main/MainForms.h"
#include "util/GlobalTools.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"

namespace terminus::testing {
namespace {

// The clock record with the offline stamp `secondsAgo` before now.
std::string StoredTimer(double secondsAgo) {
    // The record is built before any game exists, so a temporary context supplies the wall clock
    // and the persistence. It ends with this function and leaves nothing current for the game that
    // follows.
    Context ctx;
    ContextScope scope(ctx);
    BuildThroughPersistence(ctx);
    TimerSaveData timer;
    timer.InitSaveData();
    const int64_t then = MyGameEntry::Wall().UtcNowTicks() - static_cast<int64_t>(secondsAgo * kTicksPerSecond);
    // The stamp is stored as the text of a packed local date, so the UTC ticks are converted
    // first; the raw ticks would not be in the form the record holds.
    timer.SetOfflineTime(std::to_string(PackLocalDate(then)));
    return json::Dump(timer.ToJson());
}

struct StartPopupsTest : RunningStation {
    // Deliberately empty: the base must not start a game yet, because the save has to be on disk
    // first. Each test starts its own with StartAway.
    void SetUp() override {}
    // A save whose player left `away` seconds ago with `diamonds`, run up to the running game.
    // `beforeMainView` runs in the running game's first frame, before the main view is made.
    void StartAway(double away, float diamonds, const std::function<void()>& beforeMainView = {}) {
        {
            // The inner block and the Close end this use of the database before the game opens the
            // same folder.
            KvStore store;
            ASSERT_TRUE(store.Open(dir.str() + "/save.db")) << store.LastError();
            // With zero seconds away no clock record is written at all, so the game finds no
            // offline stamp from here.
            if (away > 0) {
                ASSERT_TRUE(store.Save("TimerSaveData", StoredTimer(away)));
            }
            // The doubled braces are literal ones for fmt; only {0} is filled in. Key 2 is the
            // diamond balance, the one amount that differs between tests.
            ASSERT_TRUE(store.Save(
                "FrequentSaveData",
                fmt::format(R"({{"CurrencyDict":{{"1":150.0,"2":{0},"3":0.0,"4":0.0,"5":0.0}}}})", json::FormatFloat(diamonds))));
            store.Close();
        }
        GameOptions o;
        o.dataDir = dir.str();
        // A fixed seed gives each run the same random start, and the tutorial is kept from
        // starting by itself over the popups under test.
        o.seed = 11;
        o.tutorialAutoStart = false;
        game = std::make_unique<Game>(o);
        std::string error;
        ASSERT_TRUE(game->RunUntilGame(error)) << error;
        if (beforeMainView)
            game->RunScriptStep([&] {
                // Proves that the hook really runs before the main view exists. Values set later
                // could miss the moment when the view decides whether to wait for an ad.
                ASSERT_EQ(MyGameEntry::UI().GetUIForm("UIView_Main"), nullptr);
                beforeMainView();
            });
        // From here on the static accessors in the test, such as MyGameEntry::UI, resolve to this
        // game's context.
        scope = std::make_unique<ContextScope>(game->Ctx());
        Screen::Current().SetSize(1280, 720);
        ASSERT_TRUE(Until([] { return MyGameEntry::UI().GetUIForm("UIView_Main") != nullptr; }, 1));
    }
    static bool Open(const char* form) { return MyGameEntry::UI().HasUIForm(UIComponent::GetUIFormAssetPath(form)); }
    // Only valid while the popup exists, so the tests wait for Open before they use this or
    // TextOf.
    UIForm& Offline() { return *MyGameEntry::UI().GetUIForm("UIPopup_OfflineTime"); }
    std::string TextOf(const char* path) { return Offline().Object().Find(path)->GetComponent<Text>()->GetText(); }
    float Coins() { return SaveComponent::Get().FindSaveData<FrequentSaveData>()->GetCurrency(EnumCurrency::Coin); }
    float Diamonds() { return SaveComponent::Get().FindSaveData<FrequentSaveData>()->GetCurrency(EnumCurrency::Diamond); }
};

TEST_F(StartPopupsTest, TimeAwayOpensTheOfflinePopupBehindAOneSecondTouchBlock) {
    StartAway(10 * 3600, 80);
    SceneObject* block = MyGameEntry::UI().GetUIForm("UIView_Main")->Object().Find("TouchBlock");
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->ActiveSelf());
    ASSERT_TRUE(Until([] { return Open("UIPopup_OfflineTime"); }, 1));
    // Just over the one second the block lasts; before that it would take the presses meant for
    // the popup.
    Seconds(1.1f);
    EXPECT_FALSE(block->ActiveSelf());

    // Ten hours away, two of them paid without the offline manager.
    EXPECT_EQ(TextOf("Content/Body/RewardWell/Max/TxtMax"), "2h MAX");
    // The label shows the whole absence of ten hours, although only two of them count for the
    // reward.
    EXPECT_EQ(TextOf("Content/Body/TxtTime"), TextManager::instance().GetTextFormat("离线时间", "10:00"));
    const double reward = OfflineEarnings::GetReward();
    // With a reward of zero the payment checks below would pass even if nothing were paid.
    ASSERT_GT(reward, 0);
    EXPECT_EQ(TextOf("Content/Body/RewardWell/TxtReward"), "+" + GlobalTools::serializeNumber(static_cast<float>(reward), 0));

    // Triple for 50 diamonds: paid, the icons fly, the popup closes a second later.
    const float coins = Coins();
    EXPECT_EQ(ScriptPlayer::Click("UIPopup_OfflineTime/Content/Body/BtnDiamond"), "done");
    Frames(2);
    // 80 diamonds less the price of 50.
    EXPECT_FLOAT_EQ(Diamonds(), 30);
    // The balance is a float and the reward a double, so the sum is compared to within one coin.
    EXPECT_NEAR(Coins(), coins + 3 * reward, 1);
    // The press is refused with an answer that contains "covered" and not "done". This keeps a
    // second button from paying again while the popup is on its way out.
    EXPECT_NE(ScriptPlayer::Click("UIPopup_OfflineTime/Content/Body/BtnCollect").find("covered"), std::string::npos); // input blocked
    EXPECT_TRUE(Until([] { return !Open("UIPopup_OfflineTime"); }, 1.5f));
    EXPECT_NEAR(Coins(), coins + 3 * reward, 1); // once only
}

TEST_F(StartPopupsTest, BelowFiftyDiamondsTheTripleIsGreyAndOnlyTellsSo) {
    StartAway(3600, 20);
    ASSERT_TRUE(Until([] { return Open("UIPopup_OfflineTime"); }, 2));
    Seconds(1.1f);
    Button* triple = Offline().Object().Find("Content/Body/BtnDiamond")->GetComponent<Button>();
    // The grey button still takes presses: the click below answers "done", changes no balance and
    // leaves the popup open, and only the toast reports the lack of diamonds.
    EXPECT_TRUE(triple->IsGray());
    const float coins = Coins();
    EXPECT_EQ(ScriptPlayer::Click("UIPopup_OfflineTime/Content/Body/BtnDiamond"), "done");
    Frames(2);
    EXPECT_FLOAT_EQ(Coins(), coins);
    EXPECT_TRUE(Open("UIPopup_OfflineTime"));
    auto* toast = dynamic_cast<UITop_Toast*>(MyGameEntry::UI().GetUIForm("UITop_Toast"));
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->ActiveCount(), 1u); // "Not enough diamonds!"

    // Collect pays the single reward.
    const double reward = OfflineEarnings::GetReward();
    EXPECT_EQ(ScriptPlayer::Click("UIPopup_OfflineTime/Content/Body/BtnCollect"), "done");
    Frames(2);
    EXPECT_NEAR(Coins(), coins + reward, 1);
}

TEST_F(StartPopupsTest, TheVideoDoublesTheRewardOnceTheAdIsWatched) {
    StartAway(2 * 3600, 80);
    ASSERT_TRUE(Until([] { return Open("UIPopup_OfflineTime"); }, 2));
    Seconds(1.1f);
    // Both amounts are read before the video starts, so the later checks compare with the state
    // before any payment.
    const double reward = OfflineEarnings::GetReward();
    const float coins = Coins();
    EXPECT_EQ(ScriptPlayer::Click("UIPopup_OfflineTime/Content/Body/BtnVideo"), "done");
    Frames(2);
    EXPECT_FLOAT_EQ(Coins(), coins); // nothing before the ad is watched
    // The house ad's card counts down; closed after it, it pays and the popup closes.
    auto* network = dynamic_cast<ads::DesktopAdNetwork*>(AdManager::GetInstance().Network());
    ASSERT_NE(network, nullptr);
    ASSERT_NE(network->CurrentCard(), nullptr);
    // Long enough for the card's countdown to run out, so that the close counts as a watched ad.
    Seconds(6);
    network->Close();
    // The payment need not come in the same frame as the close, so the balance is polled before
    // the exact amount, twice the reward, is checked.
    EXPECT_TRUE(Until([&] { return Coins() > coins; }, 2));
    EXPECT_NEAR(Coins(), coins + 2 * reward, 1);
    EXPECT_TRUE(Until([] { return !Open("UIPopup_OfflineTime"); }, 2));
}

TEST_F(StartPopupsTest, WithoutAnAdTheOfflinePopupWaitsForOneOrForTheLongestWait) {
    // Both times are in seconds from the moment the main view exists. A notBefore of 0 skips the
    // check that the popup is still closed.
    struct Case {
        bool closeTheAd; // the ad on screen at the start ends, and the next one loads
        float openBy, notBefore;
    };
    for (Case c : {Case{false, 6.5f, 4.5f}, Case{true, 4.5f, 0}}) {
        SCOPED_TRACE(c.closeTheAd ? "an ad loads" : "the longest wait");
        // Each pass needs a game of its own, so the one from the pass before is taken down before
        // StartAway writes the records again.
        TearDown();
        StartAway(3600, 80, [] {
            // The longest wait is set to 5 seconds ahead of the main view. That explains the first
            // case: still closed after 4.5 seconds, open soon after 5.
            Context::Current().Get<ConstantOnlineValues>().Offline_Wait_Video_Time = 5;
            // A video on screen: no rewarded ad is loaded when the main view starts.
            AdManager::GetInstance().ShowRewardAd(EnumAdType::Default, [](WatchAdState) {});
            // Guards the setup: with a rewarded ad still loaded there would be nothing to wait
            // for, and the test would prove nothing.
            ASSERT_FALSE(AdManager::GetInstance().IsRewardLoaded());
        });
        auto& main = *dynamic_cast<UIView_Main*>(MyGameEntry::UI().GetUIForm("UIView_Main"));
        EXPECT_TRUE(main.IsWaitingForVideo());
        if (c.closeTheAd) {
            // Ending the ad on screen lets the next one load, which should end the wait before its
            // limit.
            dynamic_cast<ads::DesktopAdNetwork*>(AdManager::GetInstance().Network())->Close();
        }
        if (c.notBefore > 0) {
            Seconds(c.notBefore);
            EXPECT_FALSE(Open("UIPopup_OfflineTime"));
        }
        // The newbie pack's popup, which came first, is closed as a player would; the offline popup
        // waits for no popup.
        EXPECT_TRUE(Until(
            [] {
                if (Open("UIPopup_Newbie")) MyGameEntry::UI().CloseUIForm("UIPopup_Newbie");
                return Open("UIPopup_OfflineTime");
            },
            c.openBy - c.notBefore + 0.5f));
        EXPECT_FALSE(main.IsWaitingForVideo());
    }
}

TEST_F(StartPopupsTest, AShortAbsenceOpensNothing) {
    // One second short of five minutes.
    StartAway(299, 80);
    Seconds(1.5f);
    EXPECT_FALSE(Open("UIPopup_OfflineTime"));
}

// The bus stop built (level 3), one security machine, the station at level 1; the rest empty.
std::string StoredBusStop() {
    std::string rooms;
    // Every id from 1 to 20 gets an entry, so the record is complete; rooms without a case of
    // their own stay at level 0 with no items.
    for (int id = 1; id <= 20; ++id) {
        std::string room = R"({"_level":0,"_leftBuildTime":0,"_unclaimedIncome":0,"_items":[]})";
        if (id == 2)
            room =
                R"({"_level":3,"_leftBuildTime":0,"_unclaimedIncome":0,"_items":[{"_id":0,"_level":1,"_leftBuildTime":0},)"
                R"({"_id":1,"_level":1,"_leftBuildTime":0},{"_id":2,"_level":1,"_leftBuildTime":0},{"_id":3,"_level":1,"_leftBuildTime":0}]})";
        else if (id == 13)
            room = R"({"_level":1,"_leftBuildTime":0,"_unclaimedIncome":0,"_items":[{"_id":0,"_level":1,"_leftBuildTime":0}]})";
        else if (id == 20) room = R"({"_level":1,"_leftBuildTime":0,"_unclaimedIncome":0,"_items":[]})";
        // A comma goes before each room but the first, which keeps the JSON valid. The inner
        // parentheses build a std::string first, since two plain character pointers cannot be
        // added.
        rooms += (rooms.empty() ? "" : ",") + ("\"" + std::to_string(id) + "\":" + room);
    }
    return "{\"BuildingSaveDataDic\":{" + rooms + "}}";
}

TEST_F(StartPopupsTest, TheRepairButtonShowsWhileAVehicleWaitsAndGlidesTheCameraToIt) {
    {
        // StartAway later opens the same database and saves only its own records, so this one is
        // still there when the game loads.
        KvStore store;
        ASSERT_TRUE(store.Open(dir.str() + "/save.db")) << store.LastError();
        ASSERT_TRUE(store.Save("BuildingSaveData", StoredBusStop()));
        store.Close();
    }
    StartAway(0, 80);
    Seconds(1.5f);
    // An open popup could cover the repair button and make the click further down fail.
    MyGameEntry::UI().CloseAllPopups();
    SceneObject* repair = MyGameEntry::UI().GetUIForm("UIView_Main")->Object().Find("SafeArea/BtnRepair");
    ASSERT_NE(repair, nullptr);
    EXPECT_FALSE(repair->ActiveSelf());
    ItemTransportation* vehicle = nullptr;
    ASSERT_TRUE(Until(
        [&] {
            // Vehicles arrive on their own schedule, so the scene is searched again each time, for
            // up to 20 seconds, and the first one found will do.
            auto all = SceneWorld::Current().FindObjectsOfType<ItemTransportation>();
            vehicle = all.empty() ? nullptr : all.front();
            return vehicle != nullptr;
        },
        20));
    // The vehicle is put on the repair list by hand, so the test need not wait for a breakdown.
    BuildingUtils::AddRepairItem(*vehicle);
    Frames(2);
    EXPECT_TRUE(repair->ActiveSelf());
    Seconds(0.5f);
    // The camera must be at rest before the press; otherwise a movement seen afterwards could have
    // another cause.
    ASSERT_FALSE(CameraManager::GetInstance()->IsMoving());
    EXPECT_EQ(ScriptPlayer::Click("UIView_Main/SafeArea/BtnRepair"), "done");
    Frames(2);
    EXPECT_TRUE(CameraManager::GetInstance()->IsMoving());
    // Taking the only waiting vehicle off the list must hide the button again.
    BuildingUtils::RemoveRepairItem(*vehicle);
    Frames(2);
    EXPECT_FALSE(repair->ActiveSelf());
}

} // namespace
} // namespace terminus::testing

namespace terminus::testing {
namespace {

TEST_F(StartPopupsTest, TheOfflineManagerOfferBuysInPlaceAndRaisesTheCap) {
    StartAway(10 * 3600, 500);
    ASSERT_TRUE(Until([] { return Open("UIPopup_OfflineTime"); }, 2));
    Seconds(1.1f);
    EXPECT_EQ(TextOf("Content/Body/RewardWell/Max/TxtMax"), "2h MAX");
    // Ten hours away leave hours unpaid under either cap, so raising it from two to six has to
    // raise the reward.
    const double before = OfflineEarnings::GetReward();
    EXPECT_EQ(ScriptPlayer::Click("UIPopup_OfflineTime/Content/Body/ManagerOffer/BtnManager"), "done");
    Frames(2);
    // The price is 400: 500 less 400 leaves 100.
    EXPECT_FLOAT_EQ(Diamonds(), 100) << "the store's price, once";
    EXPECT_TRUE(SaveComponent::Get().GetSaveData<StoreSaveData>().IsOfflineManagerOn);
    EXPECT_EQ(TextOf("Content/Body/RewardWell/Max/TxtMax"), "6h MAX");
    EXPECT_GT(OfflineEarnings::GetReward(), before) << "the hours past two are paid now";
    EXPECT_TRUE(Open("UIPopup_OfflineTime")) << "the popup stays for the collect";
}

TEST_F(StartPopupsTest, TooFewDiamondsForTheOfflineManagerChargeNothing) {
    StartAway(10 * 3600, 80);
    ASSERT_TRUE(Until([] { return Open("UIPopup_OfflineTime"); }, 2));
    Seconds(1.1f);
    // The answer of the click is not checked. What counts is the outcome: 80 diamonds do not cover
    // the price of 400, so balance, flag and cap must stay as they were.
    ScriptPlayer::Click("UIPopup_OfflineTime/Content/Body/ManagerOffer/BtnManager");
    Frames(2);
    EXPECT_FLOAT_EQ(Diamonds(), 80);
    EXPECT_FALSE(SaveComponent::Get().GetSaveData<StoreSaveData>().IsOfflineManagerOn);
    EXPECT_EQ(TextOf("Content/Body/RewardWell/Max/TxtMax"), "2h MAX");
}

} // namespace
} // namespace terminus::testing
