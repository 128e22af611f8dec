#pragma once
// The running station with the reward screens at hand: opening forms, pressing their widgets as a
// person would, watching a house ad to its end, and reading the wallet and the records.
#include "game/RunningStation.h"

#include <chrono>
#include <string>
#include <thread>

#include "core/UIComponent.h"
#include "economy/EconomyHooks.h"
#include "game/Script.h"
#include "persistence/ExploreSaveDate.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/StoreSaveData.h"
#include "persistence/TimerSaveData.h"
#include "platform/ads/DesktopAdNetwork.h"
#include "services/AdManager.h"

namespace terminus::testing {

struct RewardScreens : RunningStation {
    void Open(const std::string& form, UserData data = {}) {
        MyGameEntry::UI().OpenUIForm(form, false, std::move(data));
        WaitFor(form);
        Seconds(0.6f); // the show animation
    }
    // Forms load on the resource thread: frames with real pauses until the form is open.
    bool WaitFor(const std::string& form) {
        for (int i = 0; i < 600 && !IsOpen(form); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            game->Frame();
        }
        return IsOpen(form);
    }
    void CloseAll() {
        MyGameEntry::UI().CloseAllPopups();
        Seconds(0.6f);
    }
    bool IsOpen(const std::string& form) const { return MyGameEntry::UI().Manager().GetUIFormByShortName(form) != nullptr; }
    template <class T = UIForm> T* Form(const std::string& form) const {
        return static_cast<T*>(MyGameEntry::UI().Manager().GetUIFormByShortName(form));
    }
    // Presses and releases the widget; "done" or why not.
    std::string Click(const std::string& target) {
        std::string result = ScriptPlayer::Click(target);
        Frames(3);
        return result;
    }
    ads::DesktopAdNetwork* Desktop() { return dynamic_cast<ads::DesktopAdNetwork*>(AdManager::GetInstance().Network()); }
    // Waits for the house-ad card, watches it to its end (or closes it early) and lets the outcome arrive.
    bool WatchAd(bool toTheEnd = true) {
        if (!Until([this] { return Desktop() && Desktop()->CurrentCard(); }, 5)) return false;
        if (toTheEnd) Until([this] { return Desktop()->CurrentCard()->CountdownDone() && Desktop()->CurrentCard()->RewardEarned; }, 10);
        Desktop()->Close();
        Seconds(1.5f);
        return true;
    }
    void Loaded() {
        Until([] { return AdManager::GetInstance().IsRewardLoaded(); }, 5);
    }
    FrequentSaveData& Wallet() { return SaveComponent::Get().GetSaveData<FrequentSaveData>(); }
    TimerSaveData& Timer() { return SaveComponent::Get().GetSaveData<TimerSaveData>(); }
    StoreSaveData& Store() { return SaveComponent::Get().GetSaveData<StoreSaveData>(); }
    ExploreSaveDate& Explore() { return SaveComponent::Get().GetSaveData<ExploreSaveDate>(); }
    double Balance(EnumCurrency c) { return static_cast<double>(Wallet().GetCurrency(c)); }
    void SetBalance(EnumCurrency c, float v) { Wallet().AddCurrency(c, v - Wallet().GetCurrency(c)); }
    // No tickets: a reward request goes straight to the house ad.
    void NoTickets() { SetBalance(EnumCurrency::VideoTicket, 0); }
    void AdFree() { Store().BuyAdFree(30); }
    // An income rate of `perSecond` coins from the shops on top of the station's own.
    void ShopIncome(float perSecond) {
        EconomyHooks::Get().ShopIncome = [perSecond] { return perSecond; };
    }
};

} // namespace terminus::testing
