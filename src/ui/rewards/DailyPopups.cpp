// The login calendar, the turntable, the diamond bonus, the get-money and exchange popups.
#include <algorithm>
#include <any>
#include <array>
#include <cmath>
#include <fmt/format.h>

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "config/Constant.h"
#include "config/TextManager.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "economy/DailyRewards.h"
#include "economy/StoreDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/TimerSaveData.h"
#include "platform/random/Random.h"
#include "platform/scene/Math.h"
#include "platform/time/Timers.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiAnimation.h"
#include "services/AdManager.h"
#include "ui/rewards/RewardForms.h"
#include "util/GlobalTools.h"

namespace terminus {

namespace {
// Taken from DailyRewards so that the number of cells drawn always equals the number of days in
// the reward cycle.
constexpr int kLoginItems = DailyRewards::kLoginDays;
std::string LoginItemPath(int i) { return "Content/Body/loginRoot/LoginItem" + std::to_string(i); }
std::string SegmentPath(int i) { return "Content/Body/goTurntablePanel/turntable/rewards/Reward" + std::to_string(i); }
} // namespace

// ---- login calendar -------------------------------------------------------------------------------

void UIPopup_Login::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    RewardPopupBase::OnInit(serialId, name, group, data);
    _claimBtn = BindClick("Content/Body/claimBtn", [this] { Claim(1); });
    _videoBtn = BindClick("Content/Body/videoBtn", [this] { OnClickVideoBtn(); });
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
}

void UIPopup_Login::OnOpen(const UserData& userData) {
    RewardPopupBase::OnOpen(userData);
    // A claim leaves a delayed close in _timers. If it survived into a new opening, it would shut
    // the popup under the player.
    _timers.CancelAll();
    Refresh();
    ShowVideoBtn(_videoBtn);
}

// Reloads dayIdx and isClaimed from the record and redraws everything from them. Claim relies on
// both fields, so Refresh has to run before the buttons are used.
void UIPopup_Login::Refresh() {
    dayIdx = DailyRewards::LoginDayIdx();
    isClaimed = DailyRewards::IsLoginClaimedToday();
    const LoginConfig* table = ConfigDataComponent::Current().FindConfigData<LoginConfig>();
    for (int i = 0; i < kLoginItems; ++i) {
        const std::string item = LoginItemPath(i);
        // With dayIdx 2 and nothing claimed today, cells 0 and 1 get the mask and cell 2 the
        // light. Once today is claimed, no cell is lit.
        SetActive(item + "/goLight", i == dayIdx && !isClaimed);
        SetActive(item + "/goClaimedMask", i < dayIdx);
        SetText(item + "/txtDay", TextManager::instance().GetTextFormat("第几天", i + 1));
        // Cells count from 0 but config rows from 1, so cell 0 reads row 1. A missing table or row
        // leaves the name empty.
        const LoginItemConfig* row = table ? table->FindRow(i + 1) : nullptr;
        SetText(item + "/txtRewardName", row ? rewardui::Text(row->name) : std::string());
        const auto rewards = DailyRewards::LoginRewards(i);
        SceneObject* list = FindObject(item + "/rewards");
        // The scene has a fixed set of badges per cell. With 2 rewards and 3 badges the third is
        // hidden; rewards beyond the last badge are not drawn, though they still belong to the
        // day.
        for (size_t r = 0; list && r < list->ChildCount(); ++r) {
            SceneObject* badge = list->Child(r);
            const bool shown = r < rewards.size();
            if (badge->ActiveSelf() != shown) badge->SetActive(shown);
            if (shown) rewardui::SetBadge(badge, rewards[r].first, rewardui::Times(rewards[r].second));
        }
    }
    rewardui::SetInteractable(_claimBtn, !isClaimed);
    rewardui::SetInteractable(_videoBtn, !isClaimed);
    rewardui::SetGray(_claimBtn, isClaimed);
}

void UIPopup_Login::Claim(int factor) {
    if (isClaimed) return;
    // The effects below must start from the cell that was paid, so its index is kept before
    // Refresh reads the record again.
    const int day = dayIdx;
    // The record is checked again inside: a second claim of the same day is refused there too.
    if (!DailyRewards::ClaimLogin(factor).Ok()) {
        // A refusal means the popup's fields no longer match the record, so it is redrawn from
        // there and nothing is celebrated.
        Refresh();
        return;
    }
    isClaimed = true;
    rewardui::SetInteractable(_claimBtn, false);
    rewardui::SetInteractable(_videoBtn, false);
    const auto rewards = DailyRewards::LoginRewards(day);
    SceneObject* list = FindObject(LoginItemPath(day) + "/rewards");
    // A reward without a badge still fires its effect, just with no source object to start from.
    for (size_t r = 0; r < rewards.size(); ++r)
        rewardui::FireEffect(list && r < list->ChildCount() ? list->Child(r) : nullptr, rewards[r].first);
    Refresh();
    // Leaves the effects a second to play before closing. The timer is held in _timers, so that
    // the next opening can cancel it.
    MyGameEntry::Timer().After(
        _timers, 1.0, [this] { CloseSelf(); }, true);
}

void UIPopup_Login::OnClickVideoBtn() {
    if (isClaimed) return;
    std::weak_ptr<int> life = Life();
    AdManager::GetInstance().ShowRewardAdOrUsePrivilege(EnumAdType::LoginDouble, [this, life](WatchAdState state) {
        if (state != WatchAdState::Successful) return;
        // An open popup goes through Claim to get the effects and the delayed close; a closed one
        // has only the record to update.
        if (!life.expired()) Claim(2);
        else DailyRewards::ClaimLogin(2); // the ad was watched: its reward is not lost with the popup
    });
}

// ---- turntable ------------------------------------------------------------------------------------

void UIPopup_Turntable::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    RewardPopupBase::OnInit(serialId, name, group, data);
    _spinBtn = BindClick("Content/Body/goTurntablePanel/videoBtn", [this] { OnClickSpin(); });
    _doubleBtn = BindClick("Content/Body/goRewardPanel/doubleBtn", [this] {
        // idx is -1 whenever no prize is waiting, so a click outside the reward phase does
        // nothing.
        if (isClaiming || idx < 0) return;
        std::weak_ptr<int> life = Life();
        // The segment is copied because idx belongs to the popup, and the popup may be gone when
        // the ad ends.
        const int won = idx;
        AdManager::GetInstance().ShowRewardAdOrUsePrivilege(EnumAdType::TurntableDouble, [this, life, won](WatchAdState state) {
            if (state != WatchAdState::Successful) return;
            // If the popup is gone, or the plain claim is already playing, the extra prize is
            // credited directly for the copied segment. Otherwise Claim(2) credits it together
            // with the animation.
            if (life.expired() || isClaiming) {
                DailyRewards::CreditSegmentAgain(won);
                return;
            }
            Claim(2);
        });
    });
    BindClick("Content/Body/goRewardPanel/claimBtn", [this] { Claim(1); });
    BindClick("Content/BtnClose", [this] {
        if (!isRotating) CloseSelf();
    });
}

void UIPopup_Turntable::OnOpen(const UserData& userData) {
    RewardPopupBase::OnOpen(userData);
    _timers.CancelAll();
    // isRotating covers the whole stretch from the draw to the reward panel, including the pause
    // after the stop. _spinning covers only the movement that OnUpdate drives.
    isRotating = isClaiming = _spinning = false;
    idx = -1;
    SetActive("Content/Body/goTurntablePanel", true);
    SetActive("Content/Body/goRewardPanel", false);
    SetActive("Content/BtnClose", true);
    rewardui::SetInteractable(_spinBtn, true);
    RefreshView();
    // A new day gives the spins back.
    MyGameEntry::Event().Subscribe(Event::NewDayEventArgs::EventId(), this, [this](void*, const GameEventArgs&) { UpdateTimes(); });
}

void UIPopup_Turntable::OnClose(bool isShutdown, const UserData& userData) {
    // Pending timer callbacks use this popup and its objects, so they are dropped before the base
    // class closes it.
    _timers.CancelAll();
    MyGameEntry::Event().UnsubscribeAll(this);
    RewardPopupBase::OnClose(isShutdown, userData);
}

void UIPopup_Turntable::RefreshView() {
    for (int i = 0; i < static_cast<int>(Constant::Config::TurntableArr.size()); ++i) {
        const auto [currency, amount] = DailyRewards::SegmentPrize(i);
        SceneObject* item = FindObject(SegmentPath(i));
        if (!item) continue;
        rewardui::SetBadge(item->Find("Icon"), DailyRewards::SegmentIcon(i));
        if (auto* t = item->Find("Text") ? item->Find("Text")->GetComponent<terminus::Text>() : nullptr)
            t->SetText(rewardui::Times(amount));
    }
    // Puts the wheel back to its start only when it is at rest; a refresh during a spin must not
    // make it jump.
    if (!isRotating) SetWheelAngle(0);
    UpdateTimes();
}

// Redraws the remaining spins and the spin button from the recorded count. It runs on refresh,
// after each spin and when a new day begins.
void UIPopup_Turntable::UpdateTimes() {
    const int maxTimes = Constant::Config::TURNTABLE_MAX_TIMES, freeTimes = Constant::Config::TURNTABLE_FREE_TIMES;
    const int times = DailyRewards::TurntableTimes();
    // The lower limit of 0 keeps the text from going negative. With a maximum of 5 and 2 spins
    // used, it reads 3/5.
    SetText("Content/Body/goTurntablePanel/txtTimes",
            TextManager::instance().GetTextFormat("今日剩余次数", fmt::format("{0}/{1}", std::max(0, maxTimes - times), maxTimes)));
    SetActive("Content/Body/goTurntablePanel/videoBtn/goVideoIcon", times >= freeTimes);
    const bool gray = times >= maxTimes || (times >= freeTimes && !AdManager::GetInstance().IsRewardLoaded());
    // The button has three states. With 1 free spin and a maximum of 5, a count of 0 gives the
    // plain lit button, 1 to 4 the ad button, and 5 the gray one. Outside the ad state
    // HideVideoBtn comes first, so that the gray set here is the last word on its look.
    if (times >= freeTimes && times < maxTimes) {
        ShowVideoBtn(_spinBtn); // the ad service keeps its look from here on
    } else {
        HideVideoBtn(_spinBtn);
        rewardui::SetGray(_spinBtn, gray);
    }
}

void UIPopup_Turntable::OnClickSpin() {
    if (isRotating) return;
    // NextSpin only tells which kind of spin is due. The draw itself happens later in
    // DailyRewards::Spin, which can still refuse.
    switch (DailyRewards::NextSpin()) {
    case DailyRewards::SpinKind::Free: Spin(); return;
    case DailyRewards::SpinKind::Ad: {
        std::weak_ptr<int> life = Life();
        AdManager::GetInstance().ShowRewardAdOrUsePrivilege(EnumAdType::Turntable, [this, life](WatchAdState state) {
            if (state != WatchAdState::Successful) return;
            // A spin already turning uses idx and the wheel angles, so a second one must not start
            // over it. The draw is then made without the wheel, and won only fills the out
            // parameter.
            if (!life.expired() && !isRotating) Spin();
            else {
                int won = -1;
                DailyRewards::Spin(won); // the earned spin is credited even without its animation
            }
        });
        return;
    }
    case DailyRewards::SpinKind::None: rewardui::Toast("转盘最大次数提示"); return;
    }
}

void UIPopup_Turntable::Spin() {
    int won = -1;
    // The prize is drawn and paid here, before the wheel moves. The animation only shows a result
    // that is already recorded, so cutting it short costs the player nothing.
    if (!DailyRewards::Spin(won).Ok()) {
        rewardui::Toast("转盘最大次数提示");
        return;
    }
    idx = won;
    isRotating = _spinning = true;
    // The count is read after the draw, so it tells whether this was the last spin of the day.
    if (DailyRewards::TurntableTimes() >= Constant::Config::TURNTABLE_MAX_TIMES) HideVideoBtn(_spinBtn);
    rewardui::SetInteractable(_spinBtn, false);
    SetActive("Content/BtnClose", false);
    // Each segment is 60 degrees wide, 30 to either side of its centre. A jitter of at most 25
    // varies the stopping point without letting the pointer touch a neighbour.
    const int jitter = MyGameEntry::Rand().Range(-25, 25);
    // Drops full turns from the start angle: 1930 becomes 130, which looks the same but keeps the
    // next spin from starting past its target.
    _from = std::fmod(_angle, 360.0f);
    // 1800 is five full turns, and 60 per index undoes the segment's own offset. For idx 2 and
    // jitter 10 the target is 1930, or 130 after full turns; segment 2 sits at -120, so it ends 10
    // degrees from the pointer.
    _to = static_cast<float>(idx * 60 + 1800 + jitter);
    // With reduced motion the wheel stands at its result at once.
    _spinElapsed = UiAccess::ReducedMotion() ? kSpinSeconds : 0;
}

// Moves the wheel by elapsed time, not by frame count, so a spin lasts kSpinSeconds at any frame
// rate.
void UIPopup_Turntable::OnUpdate(float, float realElapseSeconds) {
    if (!_spinning) return;
    _spinElapsed += realElapseSeconds;
    const float t = std::min(1.0f, _spinElapsed / kSpinSeconds);
    // Halfway through the time, t is 0.5 and eased is 1 - 0.125 = 0.875, so most of the way is
    // done early. At t = 1 it is exactly 1 and the wheel rests at _to.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t); // fast start, slow stop
    SetWheelAngle(_from + (_to - _from) * eased);
    if (t < 1.0f) return;
    // Cleared before the timer is set, or the next update would schedule a second reward panel.
    // isRotating stays true through the pause, which keeps new spins and closing blocked.
    _spinning = false;
    MyGameEntry::Timer().After(
        _timers, kPauseSeconds,
        [this] {
            rewardui::SetInteractable(_spinBtn, true);
            SetActive("Content/BtnClose", true);
            UpdateTimes();
            ShowRewardPanel();
        },
        true);
}

void UIPopup_Turntable::SetWheelAngle(float degrees) {
    _angle = degrees;
    // Segment i sits at -60 * i degrees around the hub (the pointer is at the top); the wheel turns by
    // moving the segments round the hub, so the disc stays round and the labels upright.
    constexpr float kRadius = 78.0f;
    for (int i = 0; i < static_cast<int>(Constant::Config::TurntableArr.size()); ++i) {
        SceneObject* item = FindObject(SegmentPath(i));
        auto* rt = item ? item->GetComponent<RectTransform>() : nullptr;
        if (!rt) continue;
        // The 90 places segment 0 at the top when the wheel is at 0. With degrees at 60, segment 1
        // gets 90 - 60 + 60 = 90 and sits at (0, 78), under the pointer.
        const float theta = (90.0f - 60.0f * static_cast<float>(i) + degrees) * 3.14159265f / 180.0f;
        rt->SetAnchoredPosition(Vec2{kRadius * std::cos(theta), kRadius * std::sin(theta)});
    }
}

// Shows the prize for idx, so it may only run after a successful draw and before Claim's timer
// resets idx.
void UIPopup_Turntable::ShowRewardPanel() {
    const auto [currency, amount] = DailyRewards::SegmentPrize(idx);
    SetActive("Content/Body/goTurntablePanel", false);
    SetActive("Content/Body/goRewardPanel", true);
    if (SceneObject* panel = FindObject("Content/Body/goRewardPanel")) PopIn(*panel, 0.3f);
    rewardui::SetBadge(FindObject("Content/Body/goRewardPanel/imgRewardType"), currency);
    SetText("Content/Body/goRewardPanel/txtRewardNum", rewardui::Times(amount));
    // The spin phase ends only now that the panel is up. From here idx and isClaiming guard the
    // prize buttons.
    isRotating = false;
    ShowVideoBtn(_doubleBtn);
}

void UIPopup_Turntable::Claim(int factor) {
    // Stops a second press during the closing delay, and any press without a drawn prize.
    if (isClaiming || idx < 0) return;
    isClaiming = true;
    // The draw paid the prize once; the doubled claim pays it once more.
    if (factor > 1) DailyRewards::CreditSegmentAgain(idx);
    const auto [currency, amount] = DailyRewards::SegmentPrize(idx);
    rewardui::FireEffect(FindObject("Content/Body/goRewardPanel/imgRewardType"), currency);
    MyGameEntry::Timer().After(
        _timers, 1.0,
        [this] {
            SetActive("Content/Body/goRewardPanel", false);
            SetActive("Content/Body/goTurntablePanel", true);
            if (SceneObject* panel = FindObject("Content/Body/goTurntablePanel")) PopIn(*panel, 0.3f);
            HideVideoBtn(_doubleBtn);
            isClaiming = false;
            // Marks the prize as dealt with. RefreshView follows, and since isRotating is already
            // false it turns the wheel back to 0 for the next spin.
            idx = -1;
            RefreshView();
        },
        true);
}

// ---- diamond bonus --------------------------------------------------------------------------------

void UIPopup_DiamondBonus::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    RewardPopupBase::OnInit(serialId, name, group, data);
    _claimAll = BindClick("Content/Body/btnClaimAll", [this] {
        // Effects and redraw follow only a successful claim; a refusal leaves the popup as it was.
        if (!DailyRewards::ClaimDiamondBonus().Ok()) return;
        rewardui::FireEffect(FindObject("Content/Body/diamondContent"), EnumCurrency::Diamond);
        Refresh();
    });
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
}

void UIPopup_DiamondBonus::OnOpen(const UserData& userData) {
    RewardPopupBase::OnOpen(userData);
    Refresh();
}

void UIPopup_DiamondBonus::OnUpdate(float, float realElapseSeconds) {
    if (!_claimAll) return;
    // The phase wraps once a second while there is something to claim. Otherwise it is held at 0,
    // which brings the scale back to exactly 1 instead of freezing the button half grown.
    _pulse = diamondCanClaimed > 0 ? std::fmod(_pulse + realElapseSeconds, 1.0f) : 0.0f;
    // Swings between 0.95 and 1.05; a phase of 0.25 gives the largest size.
    const float scale = 1.0f + 0.05f * std::sin(_pulse * 2.0f * 3.14159265f);
    _claimAll->Object().SetLocalScale(Vec3{scale, scale, 1});
}

void UIPopup_DiamondBonus::Refresh() {
    const TimerSaveData* timer = rewardui::Timer();
    const int today = timer ? timer->TodayAdCount : 0;
    const int claimed = timer ? timer->ClaimedAdCount : 0;
    const auto& arr = Constant::Config::VideoDiamondArr;
    canClaimedAdCount = std::min(today, static_cast<int>(arr.size()));
    for (int i = 0; i < static_cast<int>(arr.size()); ++i) {
        const std::string item = "Content/Body/diamondContent/VideoDiamondItem" + std::to_string(i);
        // The cell index is compared with the ads watched today: with 3 watched, cells 0, 1 and 2
        // are marked. Days with more ads than cells simply mark them all.
        const bool has = arr[static_cast<size_t>(i)] > 0, watched = i < today;
        SetActive(item + "/goHaveDiamond", has);
        SetActive(item + "/goNoDiamond", !has);
        // The mark is set in both variants of the cell, since only one of them is active and the
        // other stays hidden with its parent.
        SetActive(item + "/goHaveDiamond/goHaveDiamondAd", watched);
        SetActive(item + "/goNoDiamond/goNoDiamondAd", watched);
        if (has) SetText(item + "/goHaveDiamond/txtDiamondNum", "+" + std::to_string(arr[static_cast<size_t>(i)]));
    }
    // OnUpdate reads this field to decide whether the button pulses, so it has to be renewed after
    // each claim.
    diamondCanClaimed = DailyRewards::DiamondBonusClaimable();
    rewardui::SetInteractable(_claimAll, diamondCanClaimed > 0);
    rewardui::SetGray(_claimAll, diamondCanClaimed <= 0);
    // ClaimedAdCount counts ads, not diamonds, so it is compared with the table's length. Once the
    // whole table is covered, the icon takes the button's place.
    const bool allClaimed = claimed >= static_cast<int>(arr.size());
    SetActive("Content/Body/goClaimAllIcon", allClaimed);
    SetActive("Content/Body/btnClaimAll", !allClaimed);
}

// ---- get money ------------------------------------------------------------------------------------

void UIPopup_GetMoney::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    RewardPopupBase::OnInit(serialId, name, group, data);
    // The designed height is read once, before Refresh ever moves the panel. Read later, it could
    // already include the shift.
    if (auto* rt =
            FindObject("Content/Body/getMoneyPanel") ? FindObject("Content/Body/getMoneyPanel")->GetComponent<RectTransform>() : nullptr)
        _designY = rt->AnchoredPosition().y;
    _videoBtn = BindClick("Content/Body/getMoneyPanel/videoBtn", [this] {
        // After a grant the popup stays open for another second, and this stops a new ad from
        // being started meanwhile.
        if (_granted) return;
        std::weak_ptr<int> life = Life();
        AdManager::GetInstance().ShowRewardAdOrUsePrivilege(EnumAdType::GetMoney, [this, life](WatchAdState state) {
            if (state != WatchAdState::Successful) return;
            // The popup's rewardNum cannot be read once the popup is gone, so this path works the
            // amount out again. An open popup pays rewardNum, the amount shown to the player.
            if (life.expired() || _granted) {
                DailyRewards::CreditGetMoney(DailyRewards::GetMoneyCoins());
                return;
            }
            _granted = true;
            DailyRewards::CreditGetMoney(rewardNum);
            rewardui::FireEffect(FindObject("Content/Body/getMoneyPanel/Well/Icon"), EnumCurrency::Coin);
            SetActive("goMask", true);
            MyGameEntry::Timer().After(
                _timers, 1.0, [this] { CloseSelf(); }, true);
        });
    });
    BindClick("Content/Body/goAdFreePanel/buyBtn", [this] {
        const StoreDataItem* item = StoreDataMgr::instance().GetStoreDataItemByType(EnumStoreItemType::Day30AdFree);
        if (!item) return;
        // Paid exactly as the store entry's buy button pays.
        const Outcome outcome = StoreDataMgr::instance().Buy(item->Id);
        // Only a lack of diamonds gets a message. Refresh runs after every outcome, so the offer
        // disappears as soon as the item can no longer be bought.
        if (outcome.kind == OutcomeKind::NotEnoughCurrency) rewardui::Toast("钻石不足");
        Refresh();
    });
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
}

void UIPopup_GetMoney::OnOpen(const UserData& userData) {
    RewardPopupBase::OnOpen(userData);
    // The pointer form of any_cast gives null instead of throwing when the caller passed nothing
    // or another type; the offer is then allowed.
    const bool* show = std::any_cast<bool>(&userData);
    isShowAdFree = show ? *show : true;
    _granted = false;
    _timers.CancelAll();
    SetActive("goMask", false);
    Refresh();
    ShowVideoBtn(_videoBtn);
}

void UIPopup_GetMoney::Refresh() {
    rewardNum = DailyRewards::GetMoneyCoins();
    SetText("Content/Body/getMoneyPanel/Well/txtRewardNum", "+" + GlobalTools::serializeNumber(static_cast<float>(rewardNum), 0));
    const StoreDataItem* item = StoreDataMgr::instance().GetStoreDataItemByType(EnumStoreItemType::Day30AdFree);
    // The offer needs the caller's consent, an existing store item and one that can still be
    // bought. If one fails, the panel is hidden and the money panel moves.
    const bool offer = isShowAdFree && item && item->IsCanBuy();
    SetActive("Content/Body/goAdFreePanel", offer);
    if (item) {
        SetText("Content/Body/goAdFreePanel/buyBtn/Text", rewardui::Times(item->GetDiamondPrice()));
        const FrequentSaveData* wallet = rewardui::Wallet();
        rewardui::SetGray(Find<Button>("Content/Body/goAdFreePanel/buyBtn"),
                          !wallet || wallet->GetCurrency(EnumCurrency::Diamond) < item->GetDiamondPrice());
    }
    // Without the offer the panel sits 60 units lower. The position is computed from _designY and
    // not from the current one, so repeated refreshes do not push it further down.
    if (auto* rt =
            FindObject("Content/Body/getMoneyPanel") ? FindObject("Content/Body/getMoneyPanel")->GetComponent<RectTransform>() : nullptr)
        rt->SetAnchoredPosition(Vec2{0, offer ? _designY : _designY - 60});
}

// ---- exchange -------------------------------------------------------------------------------------

void UIPopup_ExchangeMoney::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    RewardPopupBase::OnInit(serialId, name, group, data);
    _exchangeBtn = BindClick("Content/Body/exchangeBtn", [this] { OnClickExchange(); });
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
}

void UIPopup_ExchangeMoney::OnOpen(const UserData& userData) {
    RewardPopupBase::OnOpen(userData);
    diamondNum = 0;
    coinNum = 0;
    // The caller may pass diamonds and coins, in that order, as a vector, an array or a pair.
    // any_cast matches exact types only, so a pair of two doubles, or a vector with fewer than two
    // entries, ends in the default offer of MainExchange.
    if (const auto* v = std::any_cast<std::vector<double>>(&userData); v && v->size() >= 2) {
        diamondNum = static_cast<float>((*v)[0]);
        coinNum = (*v)[1];
    } else if (const auto* a = std::any_cast<std::array<double, 2>>(&userData)) {
        diamondNum = static_cast<float>((*a)[0]);
        coinNum = (*a)[1];
    } else if (const auto* p = std::any_cast<std::pair<float, double>>(&userData)) {
        diamondNum = p->first;
        coinNum = p->second;
    } else {
        const auto [price, coins] = DailyRewards::MainExchange();
        diamondNum = price;
        coinNum = coins;
    }
    SetText("Content/Body/Row/txtDiamondNum", GlobalTools::serializeNumber(diamondNum, 0));
    // Only the text uses the float; coinNum stays a double, so the exchange works with the full
    // amount.
    SetText("Content/Body/Row/txtCoinNum", GlobalTools::serializeNumber(static_cast<float>(coinNum), 0));
    SetText("Content/Body/Price/txtPrice", rewardui::Times(diamondNum));
    OnUpdate(0, 0);
}

// Compares the balance with the price on each update, so the button follows diamonds gained or
// spent while the popup is open. No wallet counts as not affordable.
void UIPopup_ExchangeMoney::OnUpdate(float, float) {
    const FrequentSaveData* wallet = rewardui::Wallet();
    const bool affordable = wallet && wallet->GetCurrency(EnumCurrency::Diamond) >= diamondNum;
    rewardui::SetInteractable(_exchangeBtn, affordable);
    rewardui::SetGray(_exchangeBtn, !affordable);
}

void UIPopup_ExchangeMoney::OnClickExchange() {
    // Passes on the same two numbers the popup displays. The outcome decides, not the button's
    // state, so a balance that changed since the last update is still handled.
    const Outcome outcome = DailyRewards::Exchange(diamondNum, coinNum);
    if (!outcome.Ok()) {
        // Other refusals give no message, and the popup stays open after any failure.
        if (outcome.kind == OutcomeKind::NotEnoughCurrency) rewardui::Toast("钻石不足");
        return;
    }
    rewardui::FireEffect(FindObject("Content/Body/Row/CoinIcon"), EnumCurrency::Coin);
    CloseSelf();
}

} // namespace terminus
