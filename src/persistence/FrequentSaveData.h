#pragma once
// The wallet: the balance of every currency. All income, rewards and spending go through AddCurrency,
// which clamps the balance to [0, largest finite float], marks the record and raises
// CurrencyChangeEventArgs.
#include <array>
#include <map>

#include "core/Enums.h"
#include "persistence/SaveData.h"

namespace terminus {

// Every currency with a wallet entry, ascending.
inline constexpr std::array<EnumCurrency, 10> kWalletCurrencies{EnumCurrency::Coin,
                                                                EnumCurrency::Diamond,
                                                                EnumCurrency::LandResearch,
                                                                EnumCurrency::MaritimeResearch,
                                                                EnumCurrency::AirfreightResearch,
                                                                EnumCurrency::VideoTicket,
                                                                EnumCurrency::Exp,
                                                                EnumCurrency::Level,
                                                                EnumCurrency::Income,
                                                                EnumCurrency::DiamondPile};
bool IsWalletCurrency(int currencyId);

class FrequentSaveData : public SaveData {
public:
    static constexpr const char* kTypeName = "FrequentSaveData";
    static constexpr const char* kInitAssetPath = "Configs/initSave/initFrequentConfig";
    const char* TypeName() const override { return kTypeName; }

    // Currency id → balance.
    std::map<int, float> CurrencyDict;

    // The balance; 0 with an error line for a currency without a wallet entry.
    float GetCurrency(EnumCurrency currencyType) const { return GetCurrency(static_cast<int>(currencyType)); }
    float GetCurrency(int currencyType) const;
    // Adds the signed amount (negative to spend; the wallet does not refuse, it clamps at 0). 0 or NaN
    // does nothing. The event carries the requested amount.
    void AddCurrency(EnumCurrency currencyType, float num) { AddCurrency(static_cast<int>(currencyType), num); }
    void AddCurrency(int currencyType, float num);
    // Spends `amount` (≥ 0) only when the balance covers it; false and no change otherwise.
    bool TrySpendCurrency(EnumCurrency currencyType, float amount) { return TrySpendCurrency(static_cast<int>(currencyType), amount); }
    bool TrySpendCurrency(int currencyType, float amount);

    void InitSaveData() override;
    void LoadDone() override;
    // Sets the balances named by the starting wallet asset. A damaged asset sets none and is the
    // record's StartFault.
    void InitPatchValue();
    std::string StartFault() const override { return _startFault; }

    json::Value ToJson() const override;
    void WriteText(std::string& out) const override;
    bool FromJson(const json::Value& o) override;
    bool Validate() override;

private:
    std::string _startFault;
};

} // namespace terminus
