/*
 * Grants the small rewards by changing loaded save records and writing them out before returning.
 * A claim looks up its records, refuses with an Outcome if one is missing or its condition fails,
 * then credits the wallet, updates any counter or flag that limits the claim, and ends in SaveNow.
 * The query methods work out what is on offer from the same records and constants, and the claims
 * call them again at the moment of paying. No state is kept here: counts live in the timer save,
 * balances in the wallet, the expedition in its own record.
 */
#include "economy/DailyRewards.h"

#include <algorithm>
#include <cmath>

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "config/Constant.h"
#include "core/MyGameEntry.h"
#include "economy/StoreDataItem.h"
#include "persistence/ExploreSaveDate.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/TimerSaveData.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"

namespace terminus {

namespace {

// Looked up anew at each call and null when no such record is found, so callers test it before
// use.
TimerSaveData* Timer() { return SaveComponent::Get().FindSaveData<TimerSaveData>(); }
FrequentSaveData* Wallet() { return SaveComponent::Get().FindSaveData<FrequentSaveData>(); }

// The negated test also drops NaN. Capping before the cast matters because converting a double
// beyond float's range is undefined behaviour; an infinite amount becomes the largest float.
void Credit(FrequentSaveData& wallet, EnumCurrency currency, double amount) {
    if (!(amount > 0)) return;
    wallet.AddCurrency(currency, static_cast<float>(std::min(amount, static_cast<double>(std::numeric_limits<float>::max()))));
}

const auto& Segments() { return Constant::Config::TurntableArr; }

} // namespace

// ---- login calendar -------------------------------------------------------------------------------

int DailyRewards::LoginDayIdx() {
    const TimerSaveData* timer = Timer();
    if (!timer) return 0;
    const int days = timer->LoginRewardDays;
    // Nine days give index 2; -1 gives -1 % 7 = -1, then 6.
    return ((days % kLoginDays) + kLoginDays) % kLoginDays; // a negative count from a bad save stays in range
}

bool DailyRewards::IsLoginClaimedToday() {
    const TimerSaveData* timer = Timer();
    return timer && timer->IsClaimedTodayLoginReward;
}

std::vector<std::pair<EnumCurrency, double>> DailyRewards::LoginRewards(int idx) {
    std::vector<std::pair<EnumCurrency, double>> out;
    const LoginConfig* table = ConfigDataComponent::Current().FindConfigData<LoginConfig>();
    // Table rows are numbered from 1, calendar days from 0.
    const LoginItemConfig* row = table ? table->FindRow(idx + 1) : nullptr;
    if (!row) return out;
    for (const std::vector<int>& r : row->GetRewards()) {
        // Each entry is a pair of currency and amount. Short entries, non-wallet currencies and
        // amounts of zero or less are skipped, so the list may be shorter than the row.
        if (r.size() < 2 || !IsWalletCurrency(r[0]) || r[1] <= 0) continue;
        out.emplace_back(static_cast<EnumCurrency>(r[0]), static_cast<double>(r[1]));
    }
    return out;
}

Outcome DailyRewards::ClaimLogin(int factor) {
    TimerSaveData* timer = Timer();
    FrequentSaveData* wallet = Wallet();
    if (!timer || !wallet) return Outcome::NotNow("the save is not loaded");
    if (timer->IsClaimedTodayLoginReward) return Outcome::NotNow("today's login reward is already claimed");
    // Day and rewards are read before the claim is marked, so nothing the marking does to the
    // timer can change which day is paid.
    const int idx = LoginDayIdx();
    const auto rewards = LoginRewards(idx);
    timer->ClaimedTodayLoginReward();
    for (const auto& [currency, amount] : rewards) Credit(*wallet, currency, amount * std::max(1, factor));
    SaveNow();
    return Outcome::Success();
}

// ---- turntable ------------------------------------------------------------------------------------

int DailyRewards::TurntableTimes() {
    const TimerSaveData* timer = Timer();
    return timer ? std::max(0, timer->TurntableTimes) : 0;
}

// The times already used today pick the kind. With limits of 1 and 5, a count of 0 is Free, 1 to 4
// are Ad, and 5 is None.
DailyRewards::SpinKind DailyRewards::NextSpin() {
    const int times = TurntableTimes();
    if (times < Constant::Config::TURNTABLE_FREE_TIMES) return SpinKind::Free;
    if (times < Constant::Config::TURNTABLE_MAX_TIMES) return SpinKind::Ad;
    return SpinKind::None;
}

int DailyRewards::SegmentForDraw(double r) {
    int cumulative = 0;
    for (size_t i = 0; i < Segments().size(); ++i) {
        cumulative += Segments()[i].Weight;
        if (static_cast<double>(cumulative) >= r) return static_cast<int>(i);
    }
    return static_cast<int>(Segments().size()) - 1;
}

std::pair<EnumCurrency, double> DailyRewards::SegmentPrize(int idx) {
    if (idx < 0 || idx >= static_cast<int>(Segments().size())) return {EnumCurrency::Default, 0};
    const TurntablePrize& p = Segments()[static_cast<size_t>(idx)];
    // For coins the table's Amount is a length of income time, not a number of coins; other
    // currencies pay Amount as it stands.
    if (p.Currency == EnumCurrency::Coin) return {EnumCurrency::Coin, StoreDataItem::IncomeCoins(p.Amount)};
    return {p.Currency, static_cast<double>(p.Amount)};
}

// Affects the picture only: a segment shown as Income or DiamondPile still pays Coin or Diamond
// through SegmentPrize.
EnumCurrency DailyRewards::SegmentIcon(int idx) {
    if (idx < 0 || idx >= static_cast<int>(Segments().size())) return EnumCurrency::Default;
    const TurntablePrize& p = Segments()[static_cast<size_t>(idx)];
    if (p.Currency == EnumCurrency::Coin && p.Amount > 14) return EnumCurrency::Income;
    if (p.Currency == EnumCurrency::Diamond && p.Amount >= 50) return EnumCurrency::DiamondPile;
    return p.Currency;
}

Outcome DailyRewards::Spin(int& idx) {
    TimerSaveData* timer = Timer();
    FrequentSaveData* wallet = Wallet();
    if (!timer || !wallet) return Outcome::NotNow("the save is not loaded");
    if (NextSpin() == SpinKind::None) return Outcome::Cap("no spin is left today");
    int total = 0;
    for (const TurntablePrize& p : Segments()) total += p.Weight;
    // Scaled by the actual sum of the weights, so the odds stay in proportion if the table's total
    // changes.
    const double r = MyGameEntry::Rand().Value() * static_cast<double>(total);
    idx = SegmentForDraw(r);
    // The used spin and its prize are both set before SaveNow, so one save covers them. `idx` is
    // left untouched when the spin is refused.
    timer->SetTurntableTimes(TurntableTimes() + 1);
    const auto [currency, amount] = SegmentPrize(idx);
    Credit(*wallet, currency, amount);
    SaveNow();
    return Outcome::Success();
}

// Leaves the spin count alone. The prize is worked out afresh, so coins follow the income at this
// moment.
Outcome DailyRewards::CreditSegmentAgain(int idx) {
    FrequentSaveData* wallet = Wallet();
    if (!wallet) return Outcome::NotNow("the save is not loaded");
    const auto [currency, amount] = SegmentPrize(idx);
    if (currency == EnumCurrency::Default) return Outcome::NotNow("no such segment");
    Credit(*wallet, currency, amount);
    SaveNow();
    return Outcome::Success();
}

// ---- diamond bonus --------------------------------------------------------------------------------

int DailyRewards::DiamondBonusClaimable() {
    const TimerSaveData* timer = Timer();
    if (!timer) return 0;
    const auto& arr = Constant::Config::VideoDiamondArr;
    const int end = std::min(timer->TodayAdCount, static_cast<int>(arr.size()));
    int sum = 0;
    // Sums the steps from the claimed count up to today's count, capped at the table's length.
    // With 1 claimed and 3 watched, entries 1 and 2 are added; when the counts are equal the sum
    // is 0.
    for (int i = std::max(0, timer->ClaimedAdCount); i < end; ++i) sum += arr[static_cast<size_t>(i)];
    return sum;
}

Outcome DailyRewards::ClaimDiamondBonus() {
    TimerSaveData* timer = Timer();
    FrequentSaveData* wallet = Wallet();
    if (!timer || !wallet) return Outcome::NotNow("the save is not loaded");
    const int sum = DiamondBonusClaimable();
    if (sum <= 0) return Outcome::NotNow("no diamonds to claim");
    wallet->AddCurrency(EnumCurrency::Diamond, static_cast<float>(sum));
    // Moves the claimed count to the same end the sum used, so the next call starts after the
    // steps just paid.
    timer->SetClaimedAdCount(std::min(timer->TodayAdCount, static_cast<int>(Constant::Config::VideoDiamondArr.size())));
    SaveNow();
    return Outcome::Success(EnumCurrency::Diamond, static_cast<float>(sum));
}

// ---- coins ----------------------------------------------------------------------------------------

double DailyRewards::GetMoneyCoins() { return StoreDataItem::IncomeCoins(Constant::Config::GET_MONEY_TIME); }

// The caller supplies the amount, so the payment matches the figure it holds even if income has
// changed since.
Outcome DailyRewards::CreditGetMoney(double coins) {
    FrequentSaveData* wallet = Wallet();
    if (!wallet) return Outcome::NotNow("the save is not loaded");
    Credit(*wallet, EnumCurrency::Coin, coins);
    SaveNow();
    return Outcome::Success();
}

std::pair<float, double> DailyRewards::MainExchange() {
    const auto& arr = Constant::Config::DiamondExchangeMoneyArr;
    return {static_cast<float>(arr[0]), StoreDataItem::IncomeCoins(arr[1])};
}

Outcome DailyRewards::Exchange(float diamonds, double coins) {
    FrequentSaveData* wallet = Wallet();
    if (!wallet) return Outcome::NotNow("the save is not loaded");
    // Written as negated comparisons so that NaN is refused along with negative values; zero
    // passes.
    if (!(diamonds >= 0) || !(coins >= 0)) return Outcome::NotNow("the exchange has no valid price");
    // Spending comes first, so a refusal leaves before any coins are credited. The Outcome carries
    // the shortfall: a price of 50 against a balance of 30 reports 20.
    if (!wallet->TrySpendCurrency(EnumCurrency::Diamond, diamonds))
        return Outcome::NotEnough(EnumCurrency::Diamond, diamonds - wallet->GetCurrency(EnumCurrency::Diamond));
    Credit(*wallet, EnumCurrency::Coin, coins);
    SaveNow();
    return Outcome::Success(EnumCurrency::Diamond, diamonds);
}

// ---- exploration ----------------------------------------------------------------------------------

Outcome DailyRewards::ClaimExplore(int factor) {
    ExploreSaveDate* explore = SaveComponent::Get().FindSaveData<ExploreSaveDate>();
    FrequentSaveData* wallet = Wallet();
    if (!explore || !wallet) return Outcome::NotNow("the save is not loaded");
    if (!explore->IsExploreCompleted()) return Outcome::NotNow("no expedition has returned");
    // The rewards are fetched while ExploreIdx still names the returned expedition, before
    // CompleteExplore ends it.
    const ExploreRewardList rewards = explore->GetExploreRewards(explore->ExploreIdx);
    // A factor below 1 counts as 1.
    for (const auto& [currency, amount] : rewards) Credit(*wallet, currency, static_cast<double>(amount) * std::max(1, factor));
    explore->CompleteExplore();
    SaveNow();
    return Outcome::Success();
}

// Goes through all the manager's records, not just those a grant touched, and writes the ones that
// report a change. The flush follows the writes so that it covers them, and is skipped when no
// helper is set.
void DailyRewards::SaveNow() {
    SaveManager& manager = SaveComponent::Get().Manager();
    for (const auto& record : manager.Records())
        if (record->IsDataChanged()) manager.WriteRecord(*record);
    if (ISaveHelper* helper = manager.Helper()) helper->Flush();
}

} // namespace terminus
