// Play statistics: hourly buckets of coins by source, passengers and income, bounded to a week, kept
// across restarts, charted by the statistics popup in the player's language.
#include "game/RunningStation.h"

#include "config/TextManager.h"
#include "game/Script.h"
#include "platform/ui/Graphic.h"
#include "ui/stats/PlayStatistics.h"
#include "ui/stats/StatisticsPopup.h"

namespace terminus::testing {
namespace {

// Stats() and Popup() look their object up at each call instead of keeping a pointer, so they
// remain usable after a test has replaced the game.
struct StatisticsTest : RunningStation {
    PlayStatistics& Stats() { return PlayStatistics::Get(); }
    // Null while the form is not open, since dynamic_cast passes a null pointer through.
    UIPopup_Statistics* Popup() {
        return dynamic_cast<UIPopup_Statistics*>(MyGameEntry::UI().Manager().GetUIFormByShortName(UIPopup_Statistics::kFormName));
    }
    // Two hours: coins of two sources in hour 0; passengers and a higher rate in hour 1.
    void TwoHours() {
        // 5400 played seconds are one and a half hours, so hour 1 is the current one and has 1800
        // s left. A failed ASSERT here ends this helper, not the test that called it.
        ASSERT_TRUE(Stats().FromJson(R"({"version":1,"playSeconds":5400,"hours":[)"
                                     R"({"hour":0,"coins":[100,50,0,0,0],"boarded":10,"angry":1,"incomeSum":20,"samples":10},)"
                                     R"({"hour":1,"coins":[0,0,300,0,0],"boarded":40,"angry":5,"incomeSum":90,"samples":30}]})"));
    }
};

TEST_F(StatisticsTest, SamplesFillTheCurrentHourAndANewHourStartsItsOwnBucket) {
    TwoHours();
    IncomeLedger::Get().Add(IncomeSource::Shops, 70); // earned since the statistics last looked
    // 5400 + 10 s is still hour 1: the 70 coins waiting in the ledger go to its Shops entry and
    // its samples rise from 30 to 31.
    Stats().Sample(10);
    ASSERT_EQ(Stats().Hours().size(), 2u);
    EXPECT_DOUBLE_EQ(Stats().Hours().back().coins[static_cast<size_t>(IncomeSource::Shops)], 70);
    EXPECT_EQ(Stats().Hours().back().samples, 31);
    // 5410 + 1800 = 7210 s, 10 s into hour 2, which gets a bucket of its own.
    Stats().Sample(1800); // past the end of hour 1
    ASSERT_EQ(Stats().Hours().size(), 3u);
    EXPECT_EQ(Stats().Hours().back().hour, 2);
    EXPECT_DOUBLE_EQ(Stats().Hours().back().Coins(), 0) << "nothing new was earned";

    // A week at most: the oldest hours go.
    for (int i = 0; i < 200; ++i) Stats().Sample(3600);
    EXPECT_EQ(Stats().Hours().size(), PlayStatistics::kMaxHours);
    // With kMaxHours entries in ascending order, a span of kMaxHours - 1 proves that no hour is
    // missing between them.
    EXPECT_EQ(Stats().Hours().back().hour - Stats().Hours().front().hour, static_cast<int64_t>(PlayStatistics::kMaxHours) - 1);
}

// The input must be checked in full before any of it is taken over; comparing the JSON after each
// text catches a partial load.
TEST_F(StatisticsTest, DamagedStoredStatisticsAreRefusedAndChangeNothing) {
    TwoHours();
    const std::string before = Stats().ToJson();
    // In turn: no JSON, a wrong root, a missing and a negative play time, too few coin sources, a
    // coin that is no number, hours in descending order, and a passenger count that is no number.
    for (const char* text :
         {"", "[]", R"({"hours":[]})", R"({"playSeconds":-1,"hours":[]})", R"({"playSeconds":1,"hours":[{"hour":0,"coins":[1,2]}]})",
          R"({"playSeconds":1,"hours":[{"hour":0,"coins":[1,2,3,4,"x"]}]})",
          R"({"playSeconds":1,"hours":[{"hour":3,"coins":[0,0,0,0,0]},{"hour":2,"coins":[0,0,0,0,0]}]})",
          R"({"playSeconds":1,"hours":[{"hour":0,"coins":[0,0,0,0,0],"boarded":"many"}]})"}) {
        EXPECT_FALSE(Stats().FromJson(text)) << text;
        EXPECT_EQ(Stats().ToJson(), before) << text;
    }
}

TEST_F(StatisticsTest, TheHoursSurviveARestart) {
    TwoHours();
    std::string direct; // the save prints without a tree: the same bytes
    Stats().WriteText(direct);
    EXPECT_EQ(direct, Stats().ToJson());
    Stats().Save();
    const std::string before = Stats().ToJson();
    // The scope is released before the game is destroyed; Start() then makes a new game, which has
    // to read the hours back from storage.
    scope.reset();
    game->Quit();
    game.reset();
    Start();
    EXPECT_EQ(Stats().Hours().size(), 2u);
    EXPECT_DOUBLE_EQ(Stats().Hours().back().boarded, 40);
    // The restarted game may already have added play time of its own, so an exact comparison would
    // be fragile.
    EXPECT_GE(Stats().PlaySeconds(), 5400);
}

TEST_F(StatisticsTest, ThePopupChartsEachTabWithItsLegendInThePlayersLanguage) {
    TwoHours();
    MyGameEntry::UI().OpenUIForm(UIPopup_Statistics::kFormName);
    Seconds(0.5f);
    ASSERT_NE(Popup(), nullptr);
    // Bars run from the oldest hour at 0 to the current one at kHours - 1.
    const int now = UIPopup_Statistics::kHours - 1;
    // Coins: hour 0 holds 150, hour 1 (the current one, at the right) 300.
    EXPECT_EQ(Popup()->Shown(), UIPopup_Statistics::Chart::Coins);
    EXPECT_DOUBLE_EQ(Popup()->BarValue(now), 300);
    EXPECT_DOUBLE_EQ(Popup()->BarValue(now - 1), 150);
    // An hour without a bucket reads as zero.
    EXPECT_DOUBLE_EQ(Popup()->BarValue(0), 0);
    // The axis ends at a round value above the tallest bar: 300 gives 500.
    EXPECT_DOUBLE_EQ(Popup()->AxisMax(), 500);
    auto legend = [&](int i) {
        return Popup()->Object().Find("Content/Body/Legend/Item" + std::to_string(i) + "/Text")->GetComponent<Text>()->GetText();
    };
    EXPECT_EQ(legend(0), "Security");

    ASSERT_EQ(ScriptPlayer::Click("UIPopup_Statistics/Content/Body/Tabs/TabPassengers"), "done");
    Frames(2);
    EXPECT_EQ(Popup()->Shown(), UIPopup_Statistics::Chart::Passengers);
    // A passenger bar stacks both groups: 40 boarded + 5 angry.
    EXPECT_DOUBLE_EQ(Popup()->BarValue(now), 45);
    EXPECT_EQ(legend(1), "Left angry");

    ASSERT_EQ(ScriptPlayer::Click("UIPopup_Statistics/Content/Body/Tabs/TabIncome"), "done");
    Frames(2);
    // Income is the mean of the samples: 90 / 30 = 3 for hour 1 and 20 / 10 = 2 for hour 0.
    EXPECT_DOUBLE_EQ(Popup()->BarValue(now), 3);
    EXPECT_DOUBLE_EQ(Popup()->BarValue(now - 1), 2);

    // The language changes while the popup is open, and the tab is pressed again before the same
    // legend item is read in the new language.
    TextManager::instance().ChangeCurLanguageType(LanguageType::ChineseSimplified);
    ASSERT_EQ(ScriptPlayer::Click("UIPopup_Statistics/Content/Body/Tabs/TabPassengers"), "done");
    Frames(2);
    EXPECT_EQ(legend(1), "生气离开");
}

} // namespace
} // namespace terminus::testing
