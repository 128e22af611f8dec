#pragma once
// The grants of the small reward features: the seven-day login calendar, the daily turntable, the
// diamond bonus for watched ads, the get-money and exchange offers and the expedition claim. Each
// operation checks, credits and saves in one step and answers an Outcome, so an animation that
// follows it can be cut short (the game killed) without losing or repeating a grant.
//
// Coin amounts that come from the station's income are computed in double precision, truncated and
// held within the wallet's range (StoreDataItem::IncomeCoins).
#include <string_view>
#include <utility>
#include <vector>

#include "core/Enums.h"
#include "core/Outcome.h"

namespace terminus {

class DailyRewards {
public:
    static constexpr int kLoginDays = 7;

    // ---- login calendar ----
    // Index (0..6) of the day the calendar offers: LoginRewardDays mod 7.
    static int LoginDayIdx();
    static bool IsLoginClaimedToday();
    // The rewards of day idx (0..6) as (currency, amount); empty when the table has no such day.
    static std::vector<std::pair<EnumCurrency, double>> LoginRewards(int idx);
    // Claims today's reward `factor` times (1 or 2); refused once today's reward is claimed.
    static Outcome ClaimLogin(int factor);

    // ---- turntable ----
    enum class SpinKind { Free, Ad, None };
    static int TurntableTimes();
    static SpinKind NextSpin();
    // The first segment whose cumulative weight is at least r (r in [0, 100]).
    static int SegmentForDraw(double r);
    // What segment idx pays now: its currency and amount (coins from the income of its minutes).
    static std::pair<EnumCurrency, double> SegmentPrize(int idx);
    // The icon currency of a segment (coins over 14 minutes: Income; 50 diamonds or more: DiamondPile).
    static EnumCurrency SegmentIcon(int idx);
    // Uses one spin (free or after an ad, the caller decides which), draws the segment and credits it
    // at once; `idx` receives the segment. Refused when no spin is left today.
    static Outcome Spin(int& idx);
    // The doubled claim of a spin: credits segment idx once more (the draw already paid it once).
    static Outcome CreditSegmentAgain(int idx);

    // ---- diamond bonus ----
    // Diamonds of today's watched ads not yet paid out.
    static int DiamondBonusClaimable();
    static Outcome ClaimDiamondBonus();

    // ---- coins for an ad or for diamonds ----
    // Ten minutes of station income (the get-money popup).
    static double GetMoneyCoins();
    static Outcome CreditGetMoney(double coins);
    // The main view's exchange: [price in diamonds, coins of three minutes of income].
    static std::pair<float, double> MainExchange();
    // Pays `diamonds` for `coins`; refused (nothing changes) when the balance does not cover it.
    static Outcome Exchange(float diamonds, double coins);

    // ---- exploration ----
    // Credits the running expedition's rewards `factor` times and completes it, in one saved step.
    // Refused while nothing has returned.
    static Outcome ClaimExplore(int factor);

    // The rating request follows a station upgrade only on the "GP" channel and until the player rated.
    static bool ShouldOfferRating(std::string_view channel, bool isRated) { return channel == "GP" && !isRated; }

    // Writes every changed record now (what was granted survives a kill right after).
    static void SaveNow();
};

} // namespace terminus
