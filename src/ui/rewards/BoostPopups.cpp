// The three boost popups and the ad-ticket popup.
#include <algorithm>
#include <cmath>

#include "config/TextManager.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/TimerSaveData.h"
#include "platform/ui/Slider.h"
#include "services/AdManager.h"
#include "ui/rewards/RewardForms.h"
#include "util/GameTools.h"
#include "util/GlobalTools.h"

namespace terminus {

// ---- double income --------------------------------------------------------------------------------

void UIPopup_DoubleIncome::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    RewardPopupBase::OnInit(serialId, name, group, data);
    // The cap is cut to whole seconds here, before OnOpen runs, because the tip text needs it and
    // OnUpdate divides by it to place the slider.
    maxTime = static_cast<int>(TimerSaveData::kDoubleIncomeCap);
    _videoBtn = BindClick("Content/Body/videoBtn", [this] { OnClickVideoBtn(); });
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
}

void UIPopup_DoubleIncome::OnOpen(const UserData& userData) {
    RewardPopupBase::OnOpen(userData);
    OnUpdateTexts();
    ShowVideoBtn(_videoBtn);
    // Draws the bar and the clock at once, so the popup does not show stale values until its first
    // frame.
    OnUpdate(0, 0);
}

void UIPopup_DoubleIncome::OnUpdateTexts() {
    // Integer division drops a part hour: a cap of 7200 seconds reads as 2, and 5400 would read as
    // 1.
    SetText("Content/Body/txtMaxTimeTip", TextManager::instance().GetTextFormat("双倍收益描述2", maxTime / 3600));
}

// Polls the saved time on each update and ignores both arguments, so the display follows the
// record instead of counting down by itself. A missing timer or a negative time shows as zero.
void UIPopup_DoubleIncome::OnUpdate(float, float) {
    const TimerSaveData* timer = rewardui::Timer();
    const float t = timer ? std::max(0.0f, timer->DoubleIncomeTime) : 0.0f;
    if (auto* slider = Find<Slider>("Content/Body/timeProgress")) slider->SetValueWithoutNotify(t / static_cast<float>(maxTime));
    // Rounding up keeps the last second visible: 0.2 seconds left shows as 1, and zero appears
    // only when the time is used up.
    SetText("Content/Body/txtTime", GameTools::GetTimeStr(static_cast<int>(std::ceil(t)), TimeStrType::Hhmmss, true, false));
}

void UIPopup_DoubleIncome::OnClickVideoBtn() {
    // The ad can end after this popup is gone. The weak token is tested before anything is done
    // through the captured this.
    std::weak_ptr<int> life = Life();
    AdManager::GetInstance().ShowRewardAdOrUsePrivilege(EnumAdType::DoubleIncome, [this, life](WatchAdState state) {
        if (state != WatchAdState::Successful) return;
        // The grant belongs to the watched ad, whether or not the popup is still open.
        if (TimerSaveData* timer = rewardui::Timer()) timer->AddDoubleIncomeTime(static_cast<float>(kPerVideo));
        if (!life.expired()) OnUpdate(0, 0);
    });
}

// ---- queue time and passengers ----------------------------------------------------------------------

void BoostPopupBase::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    RewardPopupBase::OnInit(serialId, name, group, data);
    addTime = AddTime();
    _videoBtn = BindClick("Content/Body/videoBtn", [this] { OnClickVideoBtn(); });
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
}

void BoostPopupBase::OnOpen(const UserData& userData) {
    RewardPopupBase::OnOpen(userData);
    // Read again at each opening, so that the text and the later grant use the same current number
    // of seconds.
    addTime = AddTime();
    OnUpdateTexts();
    ShowVideoBtn(_videoBtn);
}

void BoostPopupBase::OnUpdateTexts() {
    SetText("Content/Body/txtTime", rewardui::Text("持续时间") + GameTools::GetTimeStr(addTime, TimeStrType::Mmss, false, false));
}

void BoostPopupBase::OnClickVideoBtn() {
    std::weak_ptr<int> life = Life();
    // Grant(addTime) is evaluated at the click, not when the ad ends. The callback then owns a
    // finished function with its seconds inside and can pay without the popup. AdPurpose and Grant
    // are what the two popups below supply; the rest of the flow is shared.
    AdManager::GetInstance().ShowRewardAdOrUsePrivilege(AdPurpose(), [this, life, grant = Grant(addTime)](WatchAdState state) {
        if (state != WatchAdState::Successful) return;
        grant();
        if (!life.expired()) CloseSelf();
    });
}

EnumAdType UIPopup_QueueTimeAdd::AdPurpose() const { return EnumAdType::QueueTimeAdd; }
std::function<void()> UIPopup_QueueTimeAdd::Grant(int seconds) const {
    // Captures the seconds by value and not this, because the function may run after the popup has
    // been destroyed.
    return [seconds] {
        if (TimerSaveData* timer = rewardui::Timer()) timer->AddQueueTimeAddTime(static_cast<float>(seconds));
    };
}

EnumAdType UIPopup_CustomerAdd::AdPurpose() const { return EnumAdType::CustomerAdd; }
std::function<void()> UIPopup_CustomerAdd::Grant(int seconds) const {
    return [seconds] {
        if (TimerSaveData* timer = rewardui::Timer()) timer->AddCustomerAddTime(static_cast<float>(seconds));
    };
}

// ---- ad tickets -----------------------------------------------------------------------------------

void UIPopup_SkipVideo::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    RewardPopupBase::OnInit(serialId, name, group, data);
    // Both buttons only pass the player's choice to the ad service, true for a ticket and false
    // for the video. Neither handler closes the popup or changes the ticket count itself.
    BindClick("Content/Body/useBtn", [] { AdManager::GetInstance().UseSkipVideo(true); });
    _videoBtn = BindClick("Content/Body/OnlyVideoBtn", [] { AdManager::GetInstance().UseSkipVideo(false); });
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
}

void UIPopup_SkipVideo::OnOpen(const UserData& userData) {
    RewardPopupBase::OnOpen(userData);
    RefreshView();
    ShowVideoBtn(_videoBtn);
}

void UIPopup_SkipVideo::RefreshView() {
    const FrequentSaveData* wallet = rewardui::Wallet();
    // Cuts off the fraction before formatting, so 2.9 tickets show as 2 and are not rounded up to
    // a ticket the player lacks. Without a wallet the count is 0.
    const float tickets = wallet ? std::trunc(wallet->GetCurrency(EnumCurrency::VideoTicket)) : 0.0f;
    SetText("Content/Body/txtVideoTicketsNum", GlobalTools::serializeNumber(tickets, 0));
}

} // namespace terminus
