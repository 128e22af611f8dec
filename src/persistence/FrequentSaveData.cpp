/*
 * Keeps the balances in one map, where having an entry is what makes a currency usable: reading,
 * adding and spending log an error for an id without one and never create it. A new wallet gets
 * zero entries and then the amounts of the starting asset, while LoadDone adds the entries a
 * stored wallet lacks. TrySpendCurrency checks the balance and hands the change to AddCurrency,
 * the one place that raises the change event. Validate brings stored balances into the range that
 * AddCurrency keeps.
 */
#include "persistence/FrequentSaveData.h"

#include <cmath>
#include <limits>

#include "config/StartingWallet.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "persistence/SaveJson.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/log/Log.h"

namespace terminus {

namespace {
constexpr float kMaxBalance = std::numeric_limits<float>::max();
}

bool IsWalletCurrency(int currencyId) {
    for (EnumCurrency c : kWalletCurrencies) {
        if (static_cast<int>(c) == currencyId) return true;
    }
    return false;
}

float FrequentSaveData::GetCurrency(int currencyType) const {
    auto it = CurrencyDict.find(currencyType);
    if (it == CurrencyDict.end()) {
        log::Error("Currency " + std::to_string(currencyType) + " has no wallet entry");
        return 0;
    }
    return it->second;
}

void FrequentSaveData::AddCurrency(int currencyType, float num) {
    // NaN has to be stopped here, as it fails both clamp comparisons below and would end up in the
    // balance.
    if (num == 0 || std::isnan(num)) return;
    auto it = CurrencyDict.find(currencyType);
    if (it == CurrencyDict.end()) {
        log::Error("Currency " + std::to_string(currencyType) + " has no wallet entry; " + json::FormatFloat(num) + " not added");
        return;
    }
    // The sum is taken in double and clamped before the cast, so two huge floats cannot overflow
    // on the way. A balance of 50 with -80 added becomes 0, while the event still carries -80.
    double balance = static_cast<double>(it->second) + static_cast<double>(num);
    if (balance < 0) balance = 0;
    if (balance > kMaxBalance) balance = kMaxBalance;
    it->second = static_cast<float>(balance);
    // The new balance is already stored and marked when the event goes out, so a handler that
    // reads the wallet sees the result.
    SetDataChange();
    MyGameEntry::Event().Fire(this, Event::CurrencyChangeEventArgs::Create(currencyType, num));
}

bool FrequentSaveData::TrySpendCurrency(int currencyType, float amount) {
    // Written as a negation so that NaN is refused too; amount < 0 would let it pass.
    if (!(amount >= 0)) {
        log::Error("Cannot spend an amount of " + json::FormatFloat(amount) + " of currency " + std::to_string(currencyType));
        return false;
    }
    auto it = CurrencyDict.find(currencyType);
    if (it == CurrencyDict.end()) {
        log::Error("Currency " + std::to_string(currencyType) + " has no wallet entry");
        return false;
    }
    // An exact match is enough: 100 can be spent from 100. An amount of 0 succeeds without a mark
    // or an event, because AddCurrency returns early.
    if (it->second < amount) return false;
    AddCurrency(currencyType, -amount);
    return true;
}

void FrequentSaveData::InitSaveData() {
    // Every currency has its entry from the first write, as a loaded wallet does.
    CurrencyDict.clear();
    for (EnumCurrency c : kWalletCurrencies) CurrencyDict.emplace(static_cast<int>(c), 0.0f);
    InitPatchValue();
}

void FrequentSaveData::InitPatchValue() {
    // Drops the fault of an earlier attempt, so StartFault reflects just the latest one.
    _startFault.clear();
    std::string error;
    auto asset = MyGameEntry::Assets().LoadNow(kInitAssetPath, AssetKind::Text, &error);
    // A missing asset is tolerated: the balances stay as they are and no start fault is set,
    // unlike a damaged one.
    if (!asset) {
        log::Error(std::string("Starting wallet asset '") + kInitAssetPath + "' is missing" + (error.empty() ? "" : " (" + error + ")") +
                   "; the wallet starts empty");
        return;
    }
    // A damaged wallet stops the start: a new game with no money would go on without a word.
    std::map<int, float> amounts;
    // Amounts are read into a separate map, so a failure halfway leaves the wallet untouched.
    if (!ReadStartingWallet(asset->Text(), amounts, error)) {
        const std::string message = std::string("the starting wallet '") + asset->Path() + "' is damaged: " + error;
        log::Error(message);
        _startFault = message;
        return;
    }
    for (const auto& [id, amount] : amounts) {
        // A currency outside the known list gets its entry too; it stays and is saved.
        if (!IsWalletCurrency(id))
            log::Warning("Starting wallet asset names currency " + std::to_string(id) + ", which the game does not know");
        // Sets the balance instead of adding to it, and bypasses AddCurrency, so no event is
        // raised.
        CurrencyDict[id] = amount;
    }
}

void FrequentSaveData::LoadDone() {
    // try_emplace leaves existing balances alone and adds only the absent currencies at 0.
    for (EnumCurrency c : kWalletCurrencies) CurrencyDict.try_emplace(static_cast<int>(c), 0.0f);
}

json::Value FrequentSaveData::ToJson() const {
    json::Value o = json::Value::object();
    o["CurrencyDict"] = savejson::IntMapValue(CurrencyDict);
    return o;
}

// Must produce the same key and content as ToJson, since FromJson reads both.
void FrequentSaveData::WriteText(std::string& out) const {
    savejson::TextWriter w(out);
    w.BeginObject();
    w.Key("CurrencyDict");
    w.IntMap(CurrencyDict);
    w.EndObject();
}

bool FrequentSaveData::FromJson(const json::Value& o) { return savejson::ReadIntMap(o, "CurrencyDict", CurrencyDict); }

bool FrequentSaveData::Validate() {
    bool changed = false;
    for (auto it = CurrencyDict.begin(); it != CurrencyDict.end(); ++it) {
        float& v = it->second;
        // Negative infinity also lands here and becomes 0; positive infinity takes the branch
        // below and becomes the largest finite float.
        if (std::isnan(v) || v < 0) {
            NoteRepair("balance of currency " + std::to_string(it->first) + " was out of range; set to 0");
            v = 0;
            changed = true;
        } else if (v > kMaxBalance) {
            NoteRepair("balance of currency " + std::to_string(it->first) + " was out of range; set to the largest balance");
            v = kMaxBalance;
            changed = true;
        }
    }
    return changed;
}

} // namespace terminus
