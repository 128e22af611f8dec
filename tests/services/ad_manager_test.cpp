/*
 * Drives the ad service through a scripted ad network, so a test decides when loads finish, ads
 * appear, rewards arrive and ads close. A request travels from the manager either to the ad-free
 * privilege, to the ticket popup, where it is parked until UseSkipVideo, or to the network.
 * Scripted outcomes arrive as frames are stepped, while hand-emitted events act at the point of
 * the call. The tests then compare the recorded outcomes, toasts and tasks with the save records
 * and with the network's call counts. Outcomes are kept in lists rather than flags, so a request
 * answered twice fails a test.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "config/Constant.h"
#include "core/PlayerPrefs.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/StoreSaveData.h"
#include "persistence/TimerSaveData.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneWorld.h"
#include "services/AdManager.h"
#include "services/NetworkManager.h"
#include "services/ServicesTestSupport.h"
#include "tasks/TaskUtils.h"

using namespace terminus;
using terminus::ads::AdKind;
using Show = terminus::ads::ScriptedAdNetwork::ShowOutcome;

namespace {

// Fixture that turns the manager's effects on the UI and the tasks into plain members a test can
// compare. Install can be called again within a test to play a second run of the game over the
// same save records and preferences.
class AdManagerTest : public terminus::testing::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Keeps type, amount and target together, so a test can check both that exactly one task
        // update was sent and what it carried.
        TaskHooks::Get().UpdateTask = [this](int type, int add, int target) { tasks.emplace_back(type, add, target); };
        Install();
    }

    // A fresh service over a fresh scripted network (a new run of the game keeps the preferences).
    void Install() {
        // The old manager has to leave the context before a new one is built; its in-memory
        // counters go with it. The new instance also needs its own frame hook, as the one
        // installed by the base SetUp belonged to its predecessor.
        ctx.Remove<AdManager>();
        AdManager::BuildInstance(ctx).InstallFrameHook();
        auto net = std::make_unique<ads::ScriptedAdNetwork>();
        // Taken before the move below, because the manager then owns the network. The pointer is
        // good only until the manager's network is replaced.
        network = net.get();
        AdManager& m = Ads();
        m.SetNetwork(std::move(net), AdSettings{true, "sdk-key"});
        m.Ui().OpenSkipVideo = [this] { ++skipOpened; };
        m.Ui().CloseSkipVideo = [this] { ++skipClosed; };
        m.Ui().ShowToast = [this](const std::string& key) { toasts.push_back(key); };
        // Keyed by address, so the latest state of each button wins. Reading with [] adds a
        // missing button as false; a test that wants to prove no update came must use count
        // instead.
        m.Ui().SetBtnIsGray = [this](SceneObject& b, bool gray) { grey[&b] = gray; };
    }
    AdManager& Ads() { return AdManager::GetInstance(); }

    // Initialises the SDK and answers the first loads.
    void Start(bool rewardedLoaded = true) {
        // The first load is requested only once a frame has run, hence the step before the check.
        // A failing ASSERT leaves this helper but not the calling test, which would carry on
        // without a loaded ad.
        Ads().InitGameSdk();
        Step();
        ASSERT_EQ(network->PendingLoads(AdKind::Rewarded), 1);
        network->CompleteLoad(AdKind::Rewarded, rewardedLoaded);
    }

    // Requests an ad and records every outcome.
    void Request(EnumAdType type = EnumAdType::DoubleIncome) {
        // Appends instead of overwriting: a second callback for the same request shows up as an
        // extra element.
        Ads().ShowRewardAdOrUsePrivilege(type, [this](WatchAdState s) { outcomes.push_back(s); });
    }

    float Tickets() { return Record<FrequentSaveData>().GetCurrency(EnumCurrency::VideoTicket); }

    ads::ScriptedAdNetwork* network = nullptr;
    std::vector<WatchAdState> outcomes;
    std::vector<std::tuple<int, int, int>> tasks;
    std::vector<std::string> toasts;
    std::map<SceneObject*, bool> grey;
    int skipOpened = 0, skipClosed = 0;
};

// Three tickets are present to show that the privilege comes before them: the count stays 3, no
// popup opens and no ad is counted. Start is not called, so the grant needs no SDK either.
TEST_F(AdManagerTest, AdFreePrivilegeGrantsAtOnceWithoutAnAd) {
    Record<StoreSaveData>().IsAdFreeOn = true;
    Record<FrequentSaveData>().AddCurrency(EnumCurrency::VideoTicket, 3);
    log::Capture cap;
    Request(EnumAdType::GetMoney);
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Successful});
    EXPECT_TRUE(cap.Contains("免广告生效中 GetMoney"));
    EXPECT_EQ(network->ShowCalls(AdKind::Rewarded), 0);
    EXPECT_EQ(skipOpened, 0);
    EXPECT_EQ(Tickets(), 3);
    EXPECT_EQ(Record<TimerSaveData>().TodayAdCount, 0);
    EXPECT_TRUE(tasks.empty());
}

TEST_F(AdManagerTest, TicketSpendsExactlyOneAndCountsNoAd) {
    Start();
    ASSERT_TRUE(Ads().IsRewardLoaded());
    Record<FrequentSaveData>().AddCurrency(EnumCurrency::VideoTicket, 2);
    Request();
    EXPECT_EQ(skipOpened, 1); // the ticket popup opens even though an ad is loaded
    EXPECT_TRUE(outcomes.empty());
    // True pays with a ticket, taking the count from 2 to 1; the callback fires inside this call,
    // without a frame step.
    Ads().UseSkipVideo(true);
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Successful});
    EXPECT_EQ(skipClosed, 1);
    EXPECT_EQ(Tickets(), 1);
    EXPECT_EQ(Record<TimerSaveData>().TodayAdCount, 0);
    EXPECT_TRUE(tasks.empty());
    Ads().UseSkipVideo(true); // nothing parked any more
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(Tickets(), 1);
}

// Choosing the ad in the popup must leave the single ticket unspent and raise the daily ad count,
// the reverse of paying with the ticket.
TEST_F(AdManagerTest, TicketPopupWatchAdPathClosesThePopupOnReward) {
    Start();
    Record<FrequentSaveData>().AddCurrency(EnumCurrency::VideoTicket, 1);
    Request();
    // The outcome has to be queued before UseSkipVideo starts the show that consumes it.
    network->ScriptShows(AdKind::Rewarded, {Show::Rewarded});
    Ads().UseSkipVideo(false);
    Step();
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Successful});
    EXPECT_EQ(skipClosed, 1);
    EXPECT_EQ(Tickets(), 1);
    EXPECT_EQ(Record<TimerSaveData>().TodayAdCount, 1);
}

// Only one request can be parked. The single ticket lets both requests reach the popup, and the
// second one pushes out the first, which fails immediately instead of being left without an
// answer.
TEST_F(AdManagerTest, ParkedRequestReplacedByALaterOneFailsOnce) {
    Record<FrequentSaveData>().AddCurrency(EnumCurrency::VideoTicket, 1);
    std::vector<WatchAdState> first;
    Ads().ShowRewardAdOrUsePrivilege(EnumAdType::LoginDouble, [&](WatchAdState s) { first.push_back(s); });
    Request(EnumAdType::Turntable);
    EXPECT_EQ(first, std::vector<WatchAdState>{WatchAdState::Failed});
    Ads().UseSkipVideo(true);
    // Using the ticket must answer the parked request alone; the replaced one keeps its single
    // failure.
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Successful});
}

TEST_F(AdManagerTest, WatchedAdGrantsOnceCountsAndReportsTheTask) {
    Start();
    network->ScriptShows(AdKind::Rewarded, {Show::Rewarded});
    Request();
    EXPECT_FALSE(Ads().IsRewardLoaded()); // buttons grey while the ad shows
    Step();
    // Runs on past the grant so that a late duplicate from the reward wait would be caught by the
    // checks below.
    StepSeconds(2);
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Successful});
    EXPECT_EQ(Record<TimerSaveData>().TodayAdCount, 1);
    // One entry with amount 1 and target -1: the task is reported once per rewarded ad, not once
    // per network event.
    EXPECT_EQ(tasks, (std::vector<std::tuple<int, int, int>>{{static_cast<int>(EnumTask::AdCount), 1, -1}}));
    EXPECT_EQ(network->LoadCalls(AdKind::Rewarded), 2); // reloaded after the close
    EXPECT_EQ(Ads().RetryAttemptRewardAd(), 1);
}

TEST_F(AdManagerTest, ClosedEarlyIsNeverRewarded) {
    Start();
    network->ScriptShows(AdKind::Rewarded, {Show::ClosedEarly});
    Request();
    Step();
    EXPECT_TRUE(outcomes.empty()); // the reward may still come
    // Two frames of 0.1 s beyond the wait, so that it has surely run out despite rounding in the
    // summed frame times.
    StepSeconds(AdManager::kRewardWaitSeconds + 0.2);
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Failed});
    EXPECT_EQ(Record<TimerSaveData>().TodayAdCount, 0);
    EXPECT_TRUE(tasks.empty());
    network->EmitReward(); // far too late: belongs to no ad
    StepSeconds(1);
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(Record<TimerSaveData>().TodayAdCount, 0);
}

TEST_F(AdManagerTest, RewardArrivingShortlyAfterTheCloseStillGrants) {
    Start();
    // Manual leaves the events to the test, which is what allows the close to be sent ahead of the
    // reward.
    network->ScriptShows(AdKind::Rewarded, {Show::Manual});
    Request();
    network->EmitDisplayed(AdKind::Rewarded);
    network->EmitHidden(AdKind::Rewarded);
    StepSeconds(0.2); // within the wait
    EXPECT_TRUE(outcomes.empty());
    network->EmitReward();
    // No frame is stepped after the reward: the event itself completes the waiting request.
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Successful});
    StepSeconds(2);
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(Record<TimerSaveData>().TodayAdCount, 1);
}

// Guards the pairing of rewards with shows. Rewards are tried before any show, never for the first
// ad, and before the close for the second; only the last may grant, and only to the second
// request.
TEST_F(AdManagerTest, RewardBelongsToTheAdThatEarnedIt) {
    Start();
    // A stray reward before any show is not carried over to the next ad.
    network->EmitReward();
    std::vector<WatchAdState> first, second;
    Ads().ShowRewardAdOrUsePrivilege(EnumAdType::DoubleIncome, [&](WatchAdState s) { first.push_back(s); });
    network->EmitDisplayed(AdKind::Rewarded);
    network->EmitHidden(AdKind::Rewarded); // closed early; waiting for a reward that never comes
    // Answers the reload that followed the close, so the second request finds an ad ready and can
    // be shown at once.
    network->CompleteLoad(AdKind::Rewarded, true);
    // The next ad is shown before the first one's wait ran out: the first fails, the second earns.
    Ads().ShowRewardAdOrUsePrivilege(EnumAdType::CustomerAdd, [&](WatchAdState s) { second.push_back(s); });
    EXPECT_EQ(first, std::vector<WatchAdState>{WatchAdState::Failed});
    network->EmitDisplayed(AdKind::Rewarded);
    network->EmitReward();
    EXPECT_TRUE(second.empty()); // not before its own close
    network->EmitHidden(AdKind::Rewarded);
    EXPECT_EQ(second, std::vector<WatchAdState>{WatchAdState::Successful});
    StepSeconds(2);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(second.size(), 1u);
    // Two ads were displayed but one was earned, so the daily count rises by one only.
    EXPECT_EQ(Record<TimerSaveData>().TodayAdCount, 1);
}

TEST_F(AdManagerTest, NoAdReadyShowsTheToastFailsAndReloadsLater) {
    Start(false); // the first load failed: a reload waits 2 s
    ASSERT_TRUE(Ads().IsRewardReloadPending());
    Request();
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Failed});
    EXPECT_EQ(toasts, std::vector<std::string>{"广告失败提示"});
    EXPECT_EQ(network->ShowCalls(AdKind::Rewarded), 0);
    EXPECT_EQ(network->LoadCalls(AdKind::Rewarded), 1); // still the one pending reload
}

// The wait after failure number n is 2^n seconds, held at 64: the first gives 2, the sixth 64, and
// the seventh and eighth stay there. Eight rounds therefore cover the whole climb and the cap.
TEST_F(AdManagerTest, BackOffDoublesUpToSixtyFourSeconds) {
    Ads().InitGameSdk();
    Step();
    std::vector<double> waits;
    double t = 0;
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(network->PendingLoads(AdKind::Rewarded), 1);
        network->CompleteLoad(AdKind::Rewarded, false);
        // The count is read after the failure and before stepping, so the loop ends at the first
        // new load. The 200 s bound keeps a reload that never comes from hanging the test.
        int loads = network->LoadCalls(AdKind::Rewarded);
        t = 0;
        while (network->LoadCalls(AdKind::Rewarded) == loads && t < 200) {
            // Half seconds are exact in binary, so the summed times can be compared with whole
            // numbers by equality.
            Step(0.5f);
            t += 0.5;
        }
        waits.push_back(t);
    }
    EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 32, 64, 64, 64}));
}

TEST_F(AdManagerTest, FailuresWhileAReloadIsPendingScheduleOneReload) {
    Start(false);
    Request();
    Request();
    // Three seconds outlast the pending 2 s wait. The total of 2 loads is the failed first one
    // plus a single reload; had each request scheduled its own, there would be more.
    StepSeconds(3);
    EXPECT_EQ(network->LoadCalls(AdKind::Rewarded), 2);
}

TEST_F(AdManagerTest, AfterADisplayANotReadyShowLoadsAndShowsTheSameRequest) {
    Start();
    // Two outcomes are queued, one for each show; the second is used only when the load armed by
    // the later request completes.
    network->ScriptShows(AdKind::Rewarded, {Show::Rewarded, Show::Rewarded});
    Request();
    Step();
    network->EmitDisplayed(AdKind::Rewarded); // counter back to 0 before the reload answers
    // The reload after the close has not answered; a new request arms a load that shows on completion.
    ASSERT_FALSE(network->IsReady(AdKind::Rewarded, "reward-unit"));
    outcomes.clear();
    Request();
    EXPECT_TRUE(Ads().HasWaitingRequest());
    EXPECT_TRUE(outcomes.empty());
    network->CompleteLoad(AdKind::Rewarded, true); // the earlier reload
    network->CompleteLoad(AdKind::Rewarded, true); // the show-after-load
    Step();
    StepSeconds(1);
    // Two loads completed but just one success is recorded: the waiting request is used up by its
    // own show.
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Successful});
}

TEST_F(AdManagerTest, DisplayFailureFailsOnceWithTheToast) {
    Start();
    network->ScriptShows(AdKind::Rewarded, {Show::DisplayFailed});
    Request();
    Step();
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Failed});
    EXPECT_EQ(toasts, std::vector<std::string>{"广告失败提示"});
    EXPECT_TRUE(Ads().IsRewardReloadPending());
    // Long enough for a leftover reward wait to expire and wrongly fail the request a second time.
    StepSeconds(2);
    EXPECT_EQ(outcomes.size(), 1u);
}

// The elapsed time is cut to whole seconds before it is compared with 300: 299.9 counts as 299 and
// is refused, and 0.1 s more reaches 300 and is allowed.
TEST_F(AdManagerTest, InterstitialIntervalIsMeasuredInWholeSeconds) {
    Start();
    network->CompleteLoad(AdKind::Interstitial, true);
    ASSERT_EQ(Constant::Config::Inter_CD(), 300);
    clock->AddSeconds(299.9);
    log::Capture cap;
    Ads().ShowInterstitialAd();
    EXPECT_EQ(network->ShowCalls(AdKind::Interstitial), 0);
    EXPECT_TRUE(cap.Contains("插屏时间未到，最小间隔：300，现在：299"));
    clock->AddSeconds(0.1);
    Ads().ShowInterstitialAd();
    EXPECT_EQ(network->ShowCalls(AdKind::Interstitial), 1);
    network->EmitDisplayed(AdKind::Interstitial);
    network->EmitHidden(AdKind::Interstitial);
    // Makes the next ad ready, so the refusal that follows can come only from the interval.
    network->CompleteLoad(AdKind::Interstitial, true);
    clock->AddSeconds(299);
    Ads().ShowInterstitialAd(); // counted from the last display
    EXPECT_EQ(network->ShowCalls(AdKind::Interstitial), 1);
}

// The host asks for 3 ads. Two closes in the first run and two in the second send nothing,
// although they add up to 4; the third close of the second run sends the report and sets the
// preference, which blocks any later report.
TEST_F(AdManagerTest, AdCountReportIsSentOncePerInstallation) {
    Start();
    auto closeOne = [&] {
        // Makes an ad available directly, without having to answer the reload left by the previous
        // close.
        network->SetReady(AdKind::Rewarded, true);
        network->ScriptShows(AdKind::Rewarded, {Show::ClosedEarly});
        Request();
        Step();
    };
    log::Capture cap;
    closeOne();
    closeOne();
    EXPECT_EQ(PlayerPrefs::Get().GetInt(AdManager::AdReportTime, 0), 0);
    Install(); // a new run: closes are not carried over
    Start();
    closeOne();
    closeOne();
    EXPECT_EQ(cap.Count(log::Level::Info, "Analytics ad_times_report"), 0);
    closeOne();
    EXPECT_EQ(PlayerPrefs::Get().GetInt(AdManager::AdReportTime, 0), 1);
    EXPECT_EQ(cap.Count(log::Level::Info, "Analytics ad_times_report"), 1);
    for (int i = 0; i < 3; ++i) closeOne();
    EXPECT_EQ(cap.Count(log::Level::Info, "Analytics ad_times_report"), 1);
}

// A normal video button is usable with a ticket, while the one named kOnlyVideoBtn needs a loaded
// ad even when tickets and the privilege are there. Shown buttons must also follow later changes
// without being shown again.
TEST_F(AdManagerTest, VideoButtonsFollowTheLoadedAdTicketsAndPrivilege) {
    SceneWorld world;
    SceneObject& only = world.CreateObject(AdManager::kOnlyVideoBtn);
    SceneObject& normal = world.CreateObject("VideoBtn");
    Ads().OnVideoBtnShow(&only);
    Ads().OnVideoBtnShow(&normal);
    EXPECT_TRUE(grey[&only]);
    EXPECT_TRUE(grey[&normal]);
    Record<FrequentSaveData>().AddCurrency(EnumCurrency::VideoTicket, 1);
    Ads().OnVideoBtnShow(&normal); // shown again: refreshed, not added twice
    EXPECT_FALSE(grey[&normal]);
    Record<StoreSaveData>().IsAdFreeOn = true;
    Ads().OnVideoBtnShow(&only);
    EXPECT_TRUE(grey[&only]); // only an ad satisfies it
    // The finished load refreshes the buttons on display, so no further OnVideoBtnShow call is
    // needed here.
    Start();
    EXPECT_FALSE(grey[&only]);
    Ads().OnVideoBtnHide(&only);
    // Emptied so that every entry found below comes from an update made after the button was
    // hidden.
    grey.clear();
    Request(); // ad-free: nothing changes the loaded state
    network->SetReady(AdKind::Rewarded, true);
    Record<StoreSaveData>().IsAdFreeOn = false;
    // Takes the ticket count back to 0; with the privilege off as well, only the loaded ad can
    // keep the normal button enabled, and showing that ad takes it away.
    Record<FrequentSaveData>().AddCurrency(EnumCurrency::VideoTicket, -1);
    Ads().ShowRewardAd(EnumAdType::DoubleIncome, nullptr);
    EXPECT_EQ(grey.count(&only), 0u); // hidden buttons are left alone
    EXPECT_TRUE(grey[&normal]);
}

// Without a network a request still gets its one failure and the toast, and no reload is
// scheduled, as there is nothing that could answer it.
TEST_F(AdManagerTest, AdsSwitchedOffFailCleanly) {
    Ads().SetNetwork(nullptr);
    Ads().InitGameSdk();
    EXPECT_FALSE(Ads().IsAdEnabled());
    Request();
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Failed});
    EXPECT_EQ(toasts, std::vector<std::string>{"广告失败提示"});
    EXPECT_FALSE(Ads().IsRewardReloadPending());
    Ads().ShowInterstitialAd(); // nothing to do, nothing breaks
}

TEST_F(AdManagerTest, SdkGetsTheHostUserIdAndTheKeySetting) {
    // Capturing starts before initialisation, so the last check covers what is logged while the
    // key is handed over.
    log::Capture cap;
    Ads().InitGameSdk();
    Step();
    EXPECT_EQ(network->SdkKey, "sdk-key");
    EXPECT_EQ(network->UserId, ""); // no hardware identifier on the desktop
    EXPECT_EQ(Ads().PosId(), "reward-unit");
    EXPECT_EQ(Ads().ReportNeedTimes(), 3);
    EXPECT_FALSE(cap.Contains("sdk-key"));
}

} // namespace
