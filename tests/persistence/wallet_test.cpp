// The wallet's clamping and change broadcast, the starting wallet asset, and the settings records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "SaveTestSupport.h"
#include "core/GameEvents.h"
#include "persistence/BasicParaSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveHooks.h"
#include "persistence/SettingSaveDate.h"

namespace terminus::testing {
namespace {

// Checks how the wallet clamps balances and reports changes, how a new wallet is filled from the
// starting asset, and when the settings records mark themselves as changed. The wallet tests load
// in SetUp and then collect currency events, which arrive only once Event().Update() is called.
// The starting-wallet and settings tests use the plain save fixture, because their asset, stored
// text or hook must be in place before LoadAll.
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();

class WalletTest : public SaveTest {
protected:
    void SetUp() override {
        LoadAll();
        MyGameEntry::Event().Subscribe(Event::CurrencyChangeEventArgs::EventId(), this, [this](void* sender, const GameEventArgs& e) {
            // The cast relies on the subscription: this handler is registered only under the id of
            // CurrencyChangeEventArgs.
            const auto& c = static_cast<const Event::CurrencyChangeEventArgs&>(e);
            events.push_back({sender, c.CurrencyType(), c.Num()});
        });
    }
    struct Seen {
        void* sender;
        int currency;
        float num;
    };
    std::vector<Seen> events;
};

// Balances stay between 0 and the largest float: 100 - 250 ends at 0, and kMax + kMax, which
// overflows to infinity, ends at kMax. Listeners still receive the requested -250, so the event's
// number is not always the real difference in balance.
TEST_F(WalletTest, BalancesAreClampedAndTheEventCarriesTheRequestedAmount) {
    struct Case {
        float start, add, expected;
    };
    const Case cases[] = {
        {100, 25.5f, 125.5f}, {100, -40, 60}, {100, -250, 0}, {kMax, kMax, kMax}, {10, kInf, kMax}, {10, -kInf, 0}, {0, 0.25f, 0.25f},
    };
    auto& wallet = Record<FrequentSaveData>();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " + " << c.add);
        // Writing the map directly sets the starting balance without going through AddCurrency, so
        // the one event expected below belongs to the add under test.
        wallet.CurrencyDict[1] = c.start;
        wallet.SetDataChangedFalse();
        events.clear();
        wallet.AddCurrency(EnumCurrency::Coin, c.add);
        EXPECT_EQ(wallet.GetCurrency(EnumCurrency::Coin), c.expected);
        // Holds for kMax + kMax too: the balance does not move there, yet the record is marked and
        // the event is sent.
        EXPECT_TRUE(wallet.IsDataChanged());
        MyGameEntry::Event().Update();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].sender, &wallet);
        EXPECT_EQ(events[0].currency, 1);
        EXPECT_EQ(events[0].num, c.add);
    }
}

TEST_F(WalletTest, ZeroOrNotANumberChangesNothing) {
    auto& wallet = Record<FrequentSaveData>();
    wallet.AddCurrency(EnumCurrency::Diamond, 0);
    // NaN plus any amount is NaN again, so the add has to be refused before it touches the
    // balance.
    wallet.AddCurrency(EnumCurrency::Diamond, std::nanf(""));
    MyGameEntry::Event().Update();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(wallet.IsDataChanged());
    EXPECT_EQ(wallet.GetCurrency(EnumCurrency::Diamond), 0.0f);
}

TEST_F(WalletTest, CurrencyWithoutEntryIsRefused) {
    auto& wallet = Record<FrequentSaveData>();
    wallet.AddCurrency(EnumCurrency::Default, 5);
    MyGameEntry::Event().Update();
    EXPECT_TRUE(events.empty());
    // Checked before the read below, so it shows that the refused add itself created no entry
    // under key 0. Reading a missing currency then gives 0.
    EXPECT_EQ(wallet.CurrencyDict.count(0), 0u);
    EXPECT_EQ(wallet.GetCurrency(EnumCurrency::Default), 0.0f);
}

TEST_F(WalletTest, TrySpendRefusesWhatTheBalanceDoesNotCover) {
    auto& wallet = Record<FrequentSaveData>();
    EXPECT_FALSE(wallet.TrySpendCurrency(EnumCurrency::Coin, 100.5f));
    EXPECT_EQ(wallet.GetCurrency(EnumCurrency::Coin), 100.0f);
    // Any balance covers a negative price, so comparing with the balance alone would let this
    // through, and subtracting -1 would add a coin.
    EXPECT_FALSE(wallet.TrySpendCurrency(EnumCurrency::Coin, -1));
    // Spending exactly the whole balance is allowed; the limit is inclusive.
    EXPECT_TRUE(wallet.TrySpendCurrency(EnumCurrency::Coin, 100));
    EXPECT_EQ(wallet.GetCurrency(EnumCurrency::Coin), 0.0f);
}

using StartingWalletTest = SaveTest;

// Currency 7 is not among the ten standard entries, so the wallet grows to eleven. The asset can
// add currencies as well as fill in amounts.
TEST_F(StartingWalletTest, AssetCurrencyOutsideTheListGetsAnEntryThatIsSaved) {
    WriteWalletAsset(R"({"currencyPatch":{"1":100,"2":5,"7":3}})");
    LoadAll();
    auto& wallet = Record<FrequentSaveData>();
    EXPECT_EQ(wallet.GetCurrency(EnumCurrency::Diamond), 5.0f);
    EXPECT_EQ(wallet.GetCurrency(7), 3.0f);
    EXPECT_EQ(wallet.CurrencyDict.size(), 11u);
    // Read before any quit, so loading alone has already written the new wallet. The whole text is
    // compared, which also fixes the numeric key order (7 before 10, 10 before 100) and the
    // decimal form of whole amounts.
    EXPECT_EQ(*Stored("FrequentSaveData"),
              R"({"CurrencyDict":{"1":100.0,"2":5.0,"3":0.0,"4":0.0,"5":0.0,"7":3.0,"10":0.0,"100":0.0,"101":0.0,"201":0.0,"202":0.0}})");

    // Kept on the next start too.
    Save().OnApplicationQuit();
    LoadAll();
    EXPECT_EQ(Record<FrequentSaveData>().GetCurrency(7), 3.0f);
}

// Only coins are named in the asset; the other nine currencies are still stored, with 0.0.
TEST_F(StartingWalletTest, FreshWalletStoresEveryCurrency) {
    WriteWalletAsset(R"({"currencyPatch":{"1":150}})");
    LoadAll();
    EXPECT_EQ(*Stored("FrequentSaveData"),
              R"({"CurrencyDict":{"1":150.0,"2":0.0,"3":0.0,"4":0.0,"5":0.0,"10":0.0,"100":0.0,"101":0.0,"201":0.0,"202":0.0}})");
}

TEST_F(StartingWalletTest, MissingAssetGivesAnEmptyWalletWithAllEntries) {
    // Has to go before LoadAll, which reads the asset. The load must then still succeed, with
    // coins at 0 instead of the usual 100.
    std::filesystem::remove(assetDir / "Configs" / "initSave" / "initFrequentConfig.json");
    LoadAll();
    auto& wallet = Record<FrequentSaveData>();
    EXPECT_EQ(wallet.CurrencyDict.size(), 10u);
    EXPECT_EQ(wallet.GetCurrency(EnumCurrency::Coin), 0.0f);
}

using SettingsTest = SaveTest;

TEST_F(SettingsTest, SettingChangesMarkAndBasicParaMarksOnlyRealChanges) {
    // Starts at a value that is not the stored language, so a hook that never ran would show up as
    // -1.
    int handedLanguage = -1;
    SaveHooks::Get().InitLanguageType = [&](int l) { handedLanguage = l; };
    MyGameEntry::Storage().Save("SettingSaveDate", R"({"IsSoundOn":true,"IsMusicOn":true,"CurLanguageType":3})");
    LoadAll();
    EXPECT_EQ(handedLanguage, 3);

    auto& setting = Record<SettingSaveDate>();
    setting.SetLanguageType(1);
    EXPECT_TRUE(setting.IsDataChanged());
    EXPECT_EQ(setting.CurLanguageType, 1);
    // Clears the mark left by the accepted language, so the check after the refused one can tell
    // whether that call marked the record.
    setting.SetDataChangedFalse();
    setting.SetLanguageType(9); // unknown: refused
    EXPECT_EQ(setting.CurLanguageType, 1);
    EXPECT_FALSE(setting.IsDataChanged());
    setting.SetSoundState(true); // marks even when equal
    EXPECT_TRUE(setting.IsDataChanged());

    auto& basic = Record<BasicParaSaveData>();
    // These three calls pass what a fresh record already holds, so nothing is marked. This differs
    // from SetSoundState above, which marks without comparing; the ad count of 4 is the first real
    // change.
    basic.SetGuideStepId(1);
    basic.SetSoundSwitch(true);
    basic.SetCompleteGuideIds({});
    EXPECT_FALSE(basic.IsDataChanged());
    basic.SetTotalAdCount(4);
    EXPECT_TRUE(basic.IsDataChanged());
    EXPECT_EQ(basic.TotalAdCount(), 4);
}

} // namespace
} // namespace terminus::testing
