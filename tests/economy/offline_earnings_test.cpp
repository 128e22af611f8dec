/*
 * Checks how time away from the game turns into coins and shorter builds. The fixture fixes the
 * income rates through hooks and a one-building station, then moves a controllable clock between
 * stamping departure and measuring on return. The measured time is kept in the shared `DataTools`,
 * and `OfflineEarnings` and the build reduction work from it, so a test has to measure before it
 * asks for a reward.
 */
#include <gtest/gtest.h>

#include <limits>

#include "economy/DataTools.h"
#include "economy/EconomyTestSupport.h"
#include "economy/OfflineEarnings.h"
#include "economy/TransportBuildingDataMgr.h"

namespace terminus {
namespace {

using testing_economy::EconomyTest;

// One built building earning 10 coins per second (price 20, check-in 2 s).
const char* kTenPerSecond = R"([
 {"id":2,"name":"公交站","unlockCostInfo":"1,100,60","unlockConditions":"0","ticketPriceInfo":"1,20,0",
  "levelStateInfo":"10,1,1","seatInfo":"1,4,1,3,1","intervalInfo":"1,30,1,3,1","buyQueueInfo":"1,3,1,2,0,5,1",
  "buyPlatform":"1","breakRate":"1,0","repairReward":"0,1,1"},
 {"id":3,"name":"长途站","unlockCostInfo":"1,100,60","unlockConditions":"0","ticketPriceInfo":"1,20,0",
  "levelStateInfo":"10,1,1","seatInfo":"1,4,1,3,1","intervalInfo":"1,30,1,3,1","buyQueueInfo":"1,3,1,2,0,5,1",
  "buyPlatform":"1","breakRate":"1,0","repairReward":"0,1,1"}
])";

class OfflineEarningsTest : public EconomyTest {
protected:
    // The level is stored before `InitAllData` so the load sees building 2 as built. Building 3
    // stays at level 0 and adds nothing, which keeps transport income at exactly 10 per second.
    void SetUp() override {
        SetUpStation(kTenPerSecond);
        building->SetRoomLevel(2, 1);
        TransportBuildingDataMgr::instance().InitAllData();
        EconomyHooks& hooks = EconomyHooks::Get();
        // Reads the field at call time, so a test can change the rate after set-up. The hooks that
        // capture `this` are valid only while the fixture lives.
        hooks.SecurityIncome = [this] { return security; };
        hooks.SupermarketIncome = [] { return 4.0f; };
        // Shop income is added in full, while the security, transport and supermarket rates are
        // halved first; the differing values make a mix-up show in the total.
        hooks.ShopIncome = [] { return 1.0f; };
        hooks.ReduceShopBuildTime = [this](int s) { shopReduced = s; };
        hooks.ReduceSecurityBuildTime = [this](int s) { securityReduced = s; };
    }
    // Leaves the game for `seconds` and measures on return.
    int Away(double seconds) {
        timer->ResetOfflineTime();
        clock->AddSeconds(seconds);
        return tools().SetOfflineTimeToInt(true);
    }
    static DataTools& tools() { return DataTools::instance(); }
    float security = 2.0f;
    int shopReduced = 0, securityReduced = 0;
};

TEST_F(OfflineEarningsTest, MeasuredTimeIsCappedAndNeedsFiveMinutes) {
    EXPECT_EQ(tools().SetOfflineTimeToInt(false), 0); // no stamp yet
    EXPECT_EQ(Away(299), 0);
    EXPECT_EQ(tools().OfflineTime, 0);
    EXPECT_EQ(Away(300), 300);
    EXPECT_EQ(Away(36000), 7200);
    EXPECT_EQ(tools().GetOfflineTime(false), 36000);
    EXPECT_EQ(OfflineEarnings::GetCapHours(), 2);
    // No new absence is needed: the same 36000 s are capped again, now at 6 h instead of 2 h.
    store->IsOfflineManagerOn = true;
    EXPECT_EQ(tools().GetOfflineTime(true), 21600);
    EXPECT_EQ(OfflineEarnings::GetCapHours(), 6);
    EXPECT_EQ(Away(-600), 0); // a clock set back
    // About 6.3 billion seconds, more than a 32-bit int holds, so the cap has to apply before the
    // value is narrowed.
    EXPECT_EQ(Away(200.0 * 365 * 86400), 21600); // a clock set centuries forward pays the cap
}

// Local clock readings would give 1800 - 3600 = -1800 s after the first change and 1800 + 3600 =
// 5400 s after the second; only UTC keeps 1800 for both.
TEST_F(OfflineEarningsTest, AbsenceIsMeasuredInUtcAcrossADaylightSavingChange) {
    clock->SetFixedOffsetSeconds(3600); // summer time
    timer->ResetOfflineTime();
    clock->AddSeconds(1800);
    clock->SetFixedOffsetSeconds(0); // the clocks went back an hour while away
    EXPECT_EQ(tools().SetOfflineTimeToInt(false), 1800);
    clock->SetFixedOffsetSeconds(7200); // and forward two: still the same real time away
    EXPECT_EQ(tools().SetOfflineTimeToInt(false), 1800);
    // Each opening measures again from the stamp.
    clock->AddSeconds(600);
    EXPECT_EQ(tools().SetOfflineTimeToInt(false), 2400);
}

TEST_F(OfflineEarningsTest, RewardsFollowTheIncomeFormula) {
    Away(36000);
    EXPECT_DOUBLE_EQ(tools().GetIncome(7200), 64800); // ((2 + 10 + 4) × 0.5 + 1) × 7200
    // A single collect pays half the full income, so the ad brings it to 1× and the diamonds to
    // 1.5×: 32400, 64800 and 97200.
    EXPECT_DOUBLE_EQ(OfflineEarnings::GetReward(OfflineCollectKind::Single), 32400);
    EXPECT_DOUBLE_EQ(OfflineEarnings::GetReward(OfflineCollectKind::AdDouble), 64800);
    EXPECT_DOUBLE_EQ(OfflineEarnings::GetReward(OfflineCollectKind::DiamondTriple), 97200);
    Away(301); // 9 × 301 × 0.5 = 1354.5 → 1354
    EXPECT_DOUBLE_EQ(OfflineEarnings::GetReward(), 1354);
}

TEST_F(OfflineEarningsTest, CollectPaysOnceAndResetsTheStamp) {
    Away(36000);
    SetBalance(EnumCurrency::Coin, 10);
    Outcome out = OfflineEarnings::Collect(OfflineCollectKind::Single);
    ASSERT_TRUE(out.Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 32410);
    EXPECT_EQ(*timer->OfflineSeconds(), 0.0);
    // The first collect used up the reward for every kind, so switching to another kind cannot
    // draw on the same absence again.
    EXPECT_EQ(OfflineEarnings::Collect(OfflineCollectKind::AdDouble).kind, OutcomeKind::NotPossibleNow);
    EXPECT_EQ(OfflineEarnings::Collect(OfflineCollectKind::Single).kind, OutcomeKind::NotPossibleNow);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 32410);
    // Measuring again right away finds nothing due.
    EXPECT_EQ(tools().SetOfflineTimeToInt(true), 0);
}

TEST_F(OfflineEarningsTest, TripleNeedsFiftyDiamondsAndARefusalKeepsTheRewardDue) {
    Away(36000);
    SetBalance(EnumCurrency::Diamond, 49);
    Outcome out = OfflineEarnings::Collect(OfflineCollectKind::DiamondTriple);
    EXPECT_EQ(out.kind, OutcomeKind::NotEnoughCurrency);
    EXPECT_EQ(out.currency, EnumCurrency::Diamond);
    // On a refusal for lack of currency, `amount` holds the shortfall, 50 - 49 = 1, not the price.
    EXPECT_FLOAT_EQ(out.amount, 1);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 0);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 49);
    EXPECT_GT(*timer->OfflineSeconds(), 35999.0);

    SetBalance(EnumCurrency::Diamond, 50);
    // Succeeds without another `Away`, which shows that the refused attempt consumed neither the
    // measured time nor the reward.
    ASSERT_TRUE(OfflineEarnings::Collect(OfflineCollectKind::DiamondTriple).Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 0);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 97200);
}

TEST_F(OfflineEarningsTest, HugeRatesClampToTheWalletAndNegativeRatesPayNothing) {
    security = 1e36f; // 0.5 × 1e36 × 7200 is beyond the largest float (and far beyond 32 bits)
    Away(36000);
    EXPECT_DOUBLE_EQ(OfflineEarnings::GetReward(), static_cast<double>(std::numeric_limits<float>::max()));
    // The wallet holds no diamonds here, so the triple is refused and the clamped reward is still
    // there for the ad collect below.
    ASSERT_TRUE(OfflineEarnings::Collect(OfflineCollectKind::DiamondTriple).kind == OutcomeKind::NotEnoughCurrency);
    ASSERT_TRUE(OfflineEarnings::Collect(OfflineCollectKind::AdDouble).Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), std::numeric_limits<float>::max());

    // The rate becomes (-1000 + 10 + 4) × 0.5 + 1 = -492 per second. The reward stops at 0, and
    // collecting it still succeeds without taking coins.
    security = -1000;
    SetBalance(EnumCurrency::Coin, 5);
    Away(36000);
    EXPECT_DOUBLE_EQ(OfflineEarnings::GetReward(), 0);
    ASSERT_TRUE(OfflineEarnings::Collect(OfflineCollectKind::Single).Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 5);
}

TEST_F(OfflineEarningsTest, OfflineTimeShortensRunningBuilds) {
    TransportBuildingDataItem& coach = *TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(3);
    SetBalance(EnumCurrency::Coin, 100);
    ASSERT_TRUE(coach.Build().Ok());
    // Shorter than the 7200 s that count, so the subtraction would pass zero. One second is left
    // so that the normal countdown tick completes the build and raises the level.
    coach.LeftBuildTime = 3600;
    Away(36000);
    tools().ReduceLeftBuildTimeByOfflineTime();
    EXPECT_EQ(coach.LeftBuildTime, 1);
    EXPECT_EQ(shopReduced, 7200);
    EXPECT_EQ(securityReduced, 7200);
    coach.BuildCountdownTick();
    EXPECT_EQ(coach.Level, 1);

    coach.Level = 0;
    coach.BuildingStatus = SecurityItemStatus::Unlocking;
    coach.LeftBuildTime = 10800;
    // The measured time is not used up by a reduction: the same 7200 s come off again, 10800 -
    // 7200 = 3600. A caller must therefore run this once per return.
    tools().ReduceLeftBuildTimeByOfflineTime();
    EXPECT_EQ(coach.LeftBuildTime, 3600);
}

} // namespace
} // namespace terminus
