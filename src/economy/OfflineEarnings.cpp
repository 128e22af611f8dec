/*
 * Prices the time away in coins and pays it out. GetReward turns the valid offline seconds into
 * the single reward, its overload multiplies that by kind, and Collect pays the result into the
 * wallet. Collect has to read the reward first and clear the saved stamp and the measured time
 * last, because the reward is computed from that measured time on every call.
 */
#include "economy/OfflineEarnings.h"

#include <cmath>
#include <limits>

#include "economy/DataTools.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/TimerSaveData.h"

namespace terminus {
namespace {

// The negated test also sends NaN to 0, since NaN fails every comparison. The upper bound keeps
// the later cast to float in Collect finite.
double ClampToWallet(double coins) {
    if (!(coins > 0)) return 0;
    constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
    return coins > kMax ? kMax : coins;
}

int Multiplier(OfflineCollectKind kind) {
    switch (kind) {
    case OfflineCollectKind::AdDouble: return 2;
    case OfflineCollectKind::DiamondTriple: return 3;
    default: return 1;
    }
}

} // namespace

double OfflineEarnings::GetReward() {
    DataTools& tools = DataTools::instance();
    const int valid = tools.GetOfflineTime(true);
    if (valid <= 0) return 0;
    // The fraction is dropped before a multiplier applies: an income of 1001 gives 500.5, so 500
    // coins, and the triple kind pays 1500, not 1501.
    return ClampToWallet(std::trunc(tools.GetIncome(valid) * kOfflineIncomeRate));
}

double OfflineEarnings::GetReward(OfflineCollectKind kind) { return ClampToWallet(GetReward() * Multiplier(kind)); }

int OfflineEarnings::GetCapHours() {
    return (DataTools::HasOfflineManager() ? DataTools::kOfflineManagerCapSeconds : DataTools::kOfflineCapSeconds) / 3600;
}

Outcome OfflineEarnings::Collect(OfflineCollectKind kind) {
    if (kind != OfflineCollectKind::Single && kind != OfflineCollectKind::AdDouble && kind != OfflineCollectKind::DiamondTriple)
        return Outcome::NotNow("unknown kind of collection");
    DataTools& tools = DataTools::instance();
    // Tested before the diamonds are touched, so a triple collection with no time due costs
    // nothing.
    if (tools.GetOfflineTime(true) <= 0) return Outcome::NotNow("no offline earnings to collect");
    FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    if (!wallet) return Outcome::NotNow("the wallet is not loaded");

    const double coins = GetReward(kind);
    Outcome done = Outcome::Success();
    if (kind == OfflineCollectKind::DiamondTriple) {
        const float balance = wallet->GetCurrency(EnumCurrency::Diamond);
        const float price = static_cast<float>(kTripleDiamondPrice);
        // The refusal carries the shortfall: with 30 diamonds against a price of 50 it reports 20
        // missing.
        if (balance < price) return Outcome::NotEnough(EnumCurrency::Diamond, price - balance);
        if (!wallet->TrySpendCurrency(EnumCurrency::Diamond, price)) return Outcome::NotEnough(EnumCurrency::Diamond, price);
        done = Outcome::Success(EnumCurrency::Diamond, price);
    }
    if (coins > 0) wallet->AddCurrency(EnumCurrency::Coin, static_cast<float>(coins));
    if (TimerSaveData* timer = SaveComponent::Get().FindSaveData<TimerSaveData>()) timer->ResetOfflineTime();
    tools.ClearOfflineTime();
    return done;
}

} // namespace terminus
