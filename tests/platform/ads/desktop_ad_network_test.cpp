/*
 * Drives a DesktopAdNetwork through loading, showing and closing ads on simulated time and checks
 * the exact order of the events it reports. The fixture owns both the network and a journal that
 * turns listener callbacks into short text lines, so a test compares strings instead of callback
 * arguments. Time moves only through Update, and the outcome of a Load or Show is read after such
 * updates. Make has to run first, because it creates the network the other helpers use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/DesktopAdNetwork.h"

using namespace terminus::ads;

namespace {

// Writes every event as a short line.
struct Journal : IAdNetworkListener {
    std::vector<std::string> lines;
    static std::string K(AdKind k) { return k == AdKind::Rewarded ? "R" : "I"; }
    void OnSdkInitialized() override { lines.push_back("init"); }
    void OnAdLoaded(AdKind k, const std::string&, const AdInfo&) override { lines.push_back("loaded " + K(k)); }
    void OnAdLoadFailed(AdKind k, const std::string&, const AdError& e) override {
        lines.push_back("loadfail " + K(k) + " " + std::to_string(e.Code));
    }
    void OnAdDisplayed(AdKind k, const std::string&, const AdInfo&) override { lines.push_back("displayed " + K(k)); }
    void OnAdDisplayFailed(AdKind k, const std::string&, const AdError& e) override {
        lines.push_back("displayfail " + K(k) + " " + std::to_string(e.Code));
    }
    void OnAdClicked(AdKind k, const std::string&, const AdInfo&) override { lines.push_back("clicked " + K(k)); }
    void OnAdRevenuePaid(AdKind k, const std::string&, const AdInfo&) override { lines.push_back("revenue " + K(k)); }
    void OnAdHidden(AdKind k, const std::string&, const AdInfo&) override { lines.push_back("hidden " + K(k)); }
    void OnAdReceivedReward(const std::string&, const AdInfo&) override { lines.push_back("reward"); }
};

class DesktopAdNetworkTest : public ::testing::Test {
protected:
    void Make(DesktopAdSettings s) {
        net = std::make_unique<DesktopAdNetwork>(std::move(s));
        // Attached before Initialize so that the journal catches the init event, which tests
        // expect as the first line.
        net->SetListener(&journal);
        net->Initialize();
        net->Update(0);
    }
    // Subtracting 1e-9 keeps rounding in the summed t from adding a step: Run(1) makes four
    // updates of 0.25. Only whole steps are made, so Run(0.3) would advance 0.5 seconds.
    void Run(double seconds, double dt = 0.25) {
        for (double t = 0; t < seconds - 1e-9; t += dt) net->Update(dt);
    }
    // Loads a rewarded ad and puts its card on screen.
    void ShowCard() {
        net->Load(AdKind::Rewarded, "");
        Run(1);
        // A fatal assertion leaves only this helper, not the calling test, which still goes on.
        ASSERT_TRUE(net->IsReady(AdKind::Rewarded, ""));
        net->Show(AdKind::Rewarded, "");
        net->Update(0);
        // Drops the load and display events, so that callers compare only what happens once the
        // card is up.
        journal.lines.clear();
    }
    // Declared before net and therefore destroyed after it, as the network holds a pointer to this
    // journal.
    Journal journal;
    std::unique_ptr<DesktopAdNetwork> net;
};

TEST_F(DesktopAdNetworkTest, LoadTakesAMomentThenFills) {
    Make({});
    EXPECT_EQ(journal.lines, std::vector<std::string>{"init"});
    net->Load(AdKind::Rewarded, "unit");
    Run(0.75);
    EXPECT_FALSE(net->IsReady(AdKind::Rewarded, "unit"));
    Run(0.25);
    EXPECT_TRUE(net->IsReady(AdKind::Rewarded, "unit"));
    EXPECT_EQ(journal.lines.back(), "loaded R");
}

TEST_F(DesktopAdNetworkTest, FillRateAndDisplayFailuresAreSettings) {
    DesktopAdSettings s;
    s.FillRate = 0.5;
    s.DisplayFailureRate = 0.5;
    // The draws are used in order: 0.7 for the first load, 0.2 for the second, 0.3 for the show. A
    // change that draws more often needs more numbers here.
    std::vector<double> draws{0.7, 0.2, 0.3};
    size_t next = 0;
    s.Uniform01 = [&] { return draws[next++]; };
    Make(s);
    net->Load(AdKind::Rewarded, "");
    Run(1); // draw 0.7 >= fill rate: no fill
    EXPECT_EQ(journal.lines.back(), "loadfail R 204");
    net->Load(AdKind::Rewarded, "");
    Run(1); // 0.2 fills
    net->Show(AdKind::Rewarded, ""); // 0.3 < failure rate
    net->Update(0);
    EXPECT_EQ(journal.lines.back(), "displayfail R -3");
    EXPECT_EQ(net->CurrentCard(), nullptr);
}

TEST_F(DesktopAdNetworkTest, WatchedCardEarnsItsRewardWhenTheCountdownEnds) {
    Make({});
    ShowCard();
    const HouseAdCard* card = net->CurrentCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->SecondsLeft(), 5);
    Run(4.5);
    // Half a second remains of five, yet 1 is shown, so the countdown rounds up.
    EXPECT_EQ(card->SecondsLeft(), 1);
    EXPECT_TRUE(journal.lines.empty());
    Run(0.5);
    EXPECT_EQ(journal.lines, std::vector<std::string>{"reward"});
    EXPECT_TRUE(net->Close());
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"reward", "hidden R"}));
    EXPECT_FALSE(net->Close());
}

TEST_F(DesktopAdNetworkTest, CardClosedEarlyEarnsNothing) {
    Make({});
    ShowCard();
    // One step short of the five seconds. The ten seconds after closing show that no late reward
    // arrives.
    Run(4.75);
    EXPECT_TRUE(net->Close());
    Run(10);
    EXPECT_EQ(journal.lines, std::vector<std::string>{"hidden R"});
}

TEST_F(DesktopAdNetworkTest, SwitchedOffNetworkFailsLoadsAndShows) {
    DesktopAdSettings s;
    s.Enabled = false;
    Make(s);
    net->Load(AdKind::Interstitial, "");
    Run(1);
    net->Show(AdKind::Interstitial, "");
    net->Update(0);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"init", "loadfail I -4", "displayfail I -4"}));
}

} // namespace
