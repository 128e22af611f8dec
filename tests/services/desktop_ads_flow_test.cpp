/*
 * Plays the ad service from its normal start-up over the desktop ad network, using frame time
 * instead of scripted events. Configure starts the services and waits for the first load, then a
 * test requests an ad, lets the card run and closes it. How long the card was open decides between
 * grant and failure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "persistence/TimerSaveData.h"
#include "platform/ads/DesktopAdNetwork.h"
#include "services/AdManager.h"
#include "services/ServicesStartup.h"
#include "services/ServicesTestSupport.h"

using namespace terminus;

namespace {

// The ad service over the desktop house-ad network, driven frame by frame.
class DesktopAdsFlowTest : public terminus::testing::ServicesTest {
protected:
    void Configure(bool adsOn) {
        ServicesSettings s;
        s.Ads.Enabled = adsOn;
        ServicesStartup::Configure(std::move(s));
        AdManager::GetInstance().Ui().ShowToast = [this](const std::string& key) { toasts.push_back(key); };
        ServicesStartup::StartAtLoading();
        StepSeconds(1.5); // initialised and loaded
    }
    // The cast holds only after Configure(true), when the installed network is the desktop one.
    ads::DesktopAdNetwork& Desktop() { return *static_cast<ads::DesktopAdNetwork*>(AdManager::GetInstance().Network()); }
    void Request() {
        AdManager::GetInstance().ShowRewardAdOrUsePrivilege(EnumAdType::QueueTimeAdd, [this](WatchAdState s) { outcomes.push_back(s); });
    }
    std::vector<WatchAdState> outcomes;
    std::vector<std::string> toasts;
};

TEST_F(DesktopAdsFlowTest, WatchingTheWholeCardGrantsAndClosingEarlyDoesNot) {
    Configure(true);
    ASSERT_TRUE(AdManager::GetInstance().IsRewardLoaded());
    Request();
    StepSeconds(6);
    ASSERT_NE(Desktop().CurrentCard(), nullptr);
    Desktop().Close();
    // A single frame is enough to deliver the outcome of a fully watched card.
    StepSeconds(0.1);
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Successful});
    EXPECT_EQ(Record<TimerSaveData>().TodayAdCount, 1);

    StepSeconds(1.5); // reloaded
    Request();
    // Two seconds are too short to earn the reward, where the six above were enough.
    StepSeconds(2);
    Desktop().Close();
    // Leaves time for the wait for a late reward to run out, after which the failure is reported.
    StepSeconds(2);
    EXPECT_EQ(outcomes, (std::vector<WatchAdState>{WatchAdState::Successful, WatchAdState::Failed}));
    EXPECT_EQ(Record<TimerSaveData>().TodayAdCount, 1);
}

TEST_F(DesktopAdsFlowTest, AdsSwitchedOffInTheSettingsFailWithTheToast) {
    Configure(false);
    EXPECT_FALSE(AdManager::GetInstance().IsAdEnabled());
    Request();
    EXPECT_EQ(outcomes, std::vector<WatchAdState>{WatchAdState::Failed});
    EXPECT_EQ(toasts, std::vector<std::string>{"广告失败提示"});
}

} // namespace
