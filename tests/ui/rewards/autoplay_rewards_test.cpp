// The automatic player uses the daily features as a person would: the login reward and the free spin
// once a day, an expedition out while away and claimed on return, a ticket on double income.
#include <gtest/gtest.h>

#include "TestTempDir.h"

#include "game/AutoPlayer.h"

namespace terminus {
namespace {

TEST(AutoPlayRewards, ClaimsSpinsAndSendsExpeditionsBetweenSessions) {
    terminus::testing::TempDir dir("terminus_autoplay_rewards");
    AutoPlayOptions o;
    o.reportDir = dir.str();
    o.days = (2 * 60.0 + 10) / 1440; // 5 minutes, 2 hours away, 5 minutes
    o.playMinutes = 5;
    o.awayHours = 2;
    o.seed = 7;
    AutoPlayRecord r;
    std::string error;
    ASSERT_TRUE(RunAutoPlay(o, r, error)) << error;
    EXPECT_GE(r.actions["ClaimLogin"], 1);
    EXPECT_LE(r.actions["ClaimLogin"], 2); // at most once per calendar day
    EXPECT_GE(r.actions["FreeSpin"], 1);
    EXPECT_LE(r.actions["FreeSpin"], 2);
    EXPECT_EQ(r.actions["StartExplore"], 2); // the hour-long expedition, out again after the claim
    EXPECT_EQ(r.actions["ClaimExplore"], 1); // back during the two hours away
    EXPECT_GE(r.actions["DoubleIncomeTicket"], 1); // the ticket the game starts with
}

} // namespace
} // namespace terminus
