// The game killed (SIGKILL) while a reward animation plays: the login popup closing after its claim,
// the wheel turning after a spin. The next start has each grant once and the spin used.
#include <gtest/gtest.h>

#include "TestTempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/MyGameEntry.h"
#include "economy/DailyRewards.h"
#include "game/Game.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/TimerSaveData.h"

namespace terminus {
namespace {

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs the game in a window (so that its frames and its save writer's delays take real time) on
// `dir` with the script and kills it with SIGKILL as soon as the line starting with `killAt` is
// printed; the printed lines.
std::string RunAndKill(const std::string& dir, const std::string& script, const std::string& killAt) {
    const std::string scriptFile = dir + "/script.txt", out = dir + "/out.txt";
    std::ofstream(scriptFile) << script;
    const std::string bin = Quote(std::string(TERMINUS_TEST_BINARY_DIR) + "/terminus");
    const std::string cmd = "stdbuf -oL " + bin + " --seconds 60 --size 720x1280 --skip-tutorial --data-dir " + Quote(dir) + " --script " +
        Quote(scriptFile) + " --log-level error > " + Quote(out) + " 2>/dev/null & pid=$!; for i in $(seq 2000); do grep -q " +
        Quote("^" + killAt) + " " + Quote(out) + " && break; sleep 0.005; done; kill -9 $pid; wait $pid 2>/dev/null; cat " + Quote(out);
    std::string text;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        pclose(p);
    }
    return text;
}

TEST(SigKill, MidAnimationLosesNothingAndGrantsNothingTwice) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    terminus::testing::TempDir dir("terminus_sigkill");
    // The second press is refused: the first one's grant has happened and the animation runs.
    std::string out = RunAndKill(dir.str(),
                                 "at 2 open UIPopup_Login\n"
                                 "at 3 click UIPopup_Login/Content/Body/claimBtn\n"
                                 "at 3.1 click UIPopup_Login/Content/Body/claimBtn\n",
                                 "at 3.1 click");
    ASSERT_NE(out.find("at 3 click UIPopup_Login/Content/Body/claimBtn: done"), std::string::npos) << out;
    ASSERT_NE(out.find("at 3.1 click"), std::string::npos) << out;
    out = RunAndKill(dir.str(),
                     "at 2 open UIPopup_Turntable\n"
                     "at 3 click UIPopup_Turntable/Content/Body/goTurntablePanel/videoBtn\n"
                     "at 3.1 click UIPopup_Turntable/Content/Body/goTurntablePanel/videoBtn\n",
                     "at 3.1 click");
    ASSERT_NE(out.find("at 3 click UIPopup_Turntable/Content/Body/goTurntablePanel/videoBtn: done"), std::string::npos) << out;
    ASSERT_EQ(out.find("at 3.1 click UIPopup_Turntable/Content/Body/goTurntablePanel/videoBtn: done"), std::string::npos) << out;

    GameOptions o;
    o.dataDir = dir.str();
    Game game(o);
    std::string error;
    ASSERT_TRUE(game.RunSeconds(1, error)) << error;
    ContextScope scope(game.Ctx());
    const TimerSaveData& timer = SaveComponent::Get().GetSaveData<TimerSaveData>();
    const FrequentSaveData& wallet = SaveComponent::Get().GetSaveData<FrequentSaveData>();
    EXPECT_EQ(timer.LoginRewardDays, 1);
    EXPECT_TRUE(timer.IsClaimedTodayLoginReward);
    EXPECT_EQ(timer.TurntableTimes, 1);
    // A new station has 50 diamonds and 1 ticket; day 1 pays 20 diamonds; the spin paid one segment.
    const double diamonds = static_cast<double>(wallet.GetCurrency(EnumCurrency::Diamond)) - 70;
    const double tickets = static_cast<double>(wallet.GetCurrency(EnumCurrency::VideoTicket)) - 1;
    bool oneSegment = diamonds == 0 && tickets == 0; // a coin segment
    for (int i = 0; i < 6; ++i) {
        const auto [currency, amount] = DailyRewards::SegmentPrize(i);
        if (currency == EnumCurrency::Diamond && diamonds == amount && tickets == 0) oneSegment = true;
        if (currency == EnumCurrency::VideoTicket && tickets == amount && diamonds == 0) oneSegment = true;
    }
    EXPECT_TRUE(oneSegment) << "diamonds +" << diamonds << ", tickets +" << tickets;
    EXPECT_FALSE(DailyRewards::ClaimLogin(1).Ok());
}

} // namespace
} // namespace terminus
