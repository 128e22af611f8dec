#pragma once
// Small shared pieces of the parking, security and shop managers: reaching the records, paying a
// bonus, reading table elements without running past the end, and finishing a build now.
#include <cstddef>
#include <utility>
#include <vector>

#include "core/Enums.h"
#include "core/Outcome.h"
#include "economy/DataTools.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"

namespace terminus::facility {

inline BuildingSaveData& Building() { return SaveComponent::Get().GetSaveData<BuildingSaveData>(); }
inline FrequentSaveData& Wallet() { return SaveComponent::Get().GetSaveData<FrequentSaveData>(); }

// Element i of a parsed table list, or 0 when the table text is shorter (a content fault that must
// not read past the end).
template <class T> T At(const std::vector<T>& list, size_t i) { return i < list.size() ? list[i] : T{}; }

// Pays a bonus (currency, amount) when it names a currency and an amount.
inline void PayReward(const std::pair<EnumCurrency, int>& reward) {
    if (reward.first == EnumCurrency::Default || reward.second == 0) return;
    Wallet().AddCurrency(reward.first, static_cast<float>(reward.second));
}

// Takes `cost` of `currency` when the live balance covers it. A cost of 0 or less is free. Fills
// `refusal` with the shortfall and takes nothing otherwise.
inline bool TrySpend(EnumCurrency currency, float cost, Outcome& refusal) {
    if (!(cost > 0)) {
        if (cost != cost) { // NaN: a broken price is never charged, nor treated as free
            refusal = Outcome::NotNow("price is not a number");
            return false;
        }
        return true;
    }
    if (currency == EnumCurrency::Default) return true;
    FrequentSaveData& wallet = Wallet();
    if (wallet.TrySpendCurrency(currency, cost)) return true;
    refusal = Outcome::NotEnough(currency, cost - wallet.GetCurrency(currency));
    return false;
}

// What TrySpend would answer, without taking anything: Success(currency, cost) when the balance covers
// the cost (Success() for a free price), the refusal otherwise.
inline Outcome CheckSpend(EnumCurrency currency, float cost) {
    if (!(cost > 0)) {
        if (cost != cost) return Outcome::NotNow("price is not a number");
        return Outcome::Success(currency, 0);
    }
    if (currency == EnumCurrency::Default) return Outcome::Success(currency, 0);
    const float balance = Wallet().GetCurrency(currency);
    if (balance < cost) return Outcome::NotEnough(currency, cost - balance);
    return Outcome::Success(currency, cost);
}

// Takes a price that CheckSpend accepted.
inline Outcome Spend(const Outcome& checked) {
    if (!checked.Ok() || !(checked.amount > 0)) return checked;
    Outcome refusal;
    if (!TrySpend(checked.currency, checked.amount, refusal)) return refusal;
    return checked;
}

// Diamonds that finish a build now (the one rule all builds share).
inline int FinishNowDiamonds(int leftBuildTime) { return DataTools::FinishNowDiamonds(leftBuildTime); }

// Finishes a running build now: refused unless `status` is Unlocking; otherwise takes `cost` diamonds
// (free at 0) and calls `complete`.
inline Outcome CheckFinishBuildNow(SecurityItemStatus status, int cost) {
    if (status != SecurityItemStatus::Unlocking) return Outcome::NotNow("no build running");
    const float diamonds = static_cast<float>(cost);
    Outcome checked = CheckSpend(EnumCurrency::Diamond, diamonds);
    if (checked.Ok()) checked.amount = diamonds;
    return checked;
}

template <class Complete> Outcome FinishBuildNow(SecurityItemStatus status, int cost, Complete complete) {
    Outcome checked = Spend(CheckFinishBuildNow(status, cost));
    if (!checked.Ok()) return checked;
    complete();
    return checked;
}

} // namespace terminus::facility
