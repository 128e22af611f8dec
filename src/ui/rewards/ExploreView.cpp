// The exploration view: ready (three expeditions), exploring (bar, speed-up), completed (open), rewards.
#include <algorithm>
#include <fmt/format.h>

#include "config/Constant.h"
#include "config/TextManager.h"
#include "core/Events.h"
#include "core/MyGameEntry.h"
#include "economy/DailyRewards.h"
#include "persistence/ExploreSaveDate.h"
#include "persistence/SaveComponent.h"
#include "platform/time/Time.h"
#include "services/AdManager.h"
#include "ui/rewards/RewardForms.h"
#include "util/GameTools.h"
#include "util/GlobalTools.h"

namespace terminus {

namespace {
constexpr const char* kPanels = "SafeArea/Panels/";
// The record is looked up anew on each call, and callers treat null as having no expedition data.
ExploreSaveDate* Record() { return SaveComponent::Get().FindSaveData<ExploreSaveDate>(); }
std::string P(std::string_view rest) { return std::string(kPanels) + std::string(rest); }
std::string ItemPath(int i) { return P("goReadyToGoPanel/exploreItems/ExploreItem" + std::to_string(i)); }
std::string RewardPath(size_t i) { return P("goShowRewardsPanel/Box/showRewards/Reward" + std::to_string(i)); }
} // namespace

void UIView_Explore::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIViewBase::OnInit(serialId, name, group, data);
    BindClick("SafeArea/Header/BtnClose", [this] { CloseSelf(); });
    for (int i = 0; i < ExploreSaveDate::kKindCount; ++i) BindClick(ItemPath(i) + "/BtnGo", [this, i] { OnClickGo(i); });
    _speedUpBtn = BindClick(P("goExploringPanel/exploringInfo/speedUpBtn"), [this] { OnClickSpeedUp(); });
    BindClick(P("goCompletedPanel/Box/openBtn"), [this] { OnClickOpen(); });
    _claimBtn = BindClick(P("goShowRewardsPanel/Box/claimBtn"), [this] { Claim(1); });
    _doubleBtn = BindClick(P("goShowRewardsPanel/Box/doubleBtn"), [this] {
        // Keeps the ad from starting before the reveal has ended or after a claim, when Claim
        // would refuse the doubled reward.
        if (isClaimed) return;
        // The ad can end after the view is destroyed, so the callback tests this token before it
        // touches the view. Once the token has expired, the doubled reward goes straight to
        // DailyRewards.
        std::weak_ptr<int> life = _life;
        AdManager::GetInstance().ShowRewardAdOrUsePrivilege(EnumAdType::ExploreDouble, [this, life](WatchAdState outcome) {
            if (outcome != WatchAdState::Successful) return;
            if (!life.expired()) Claim(2);
            else DailyRewards::ClaimExplore(2); // earned: credited even without the view
        });
    });
}

void UIView_Explore::OnOpen(const UserData& userData) {
    UIViewBase::OnOpen(userData);
    _timers.CancelAll();
    // CurrentState does not return Default, so the DoUpdateState call below sees a change and
    // redraws the panels even if the record is as it was at the last opening.
    state = ExploreState::Default;
    // Keeps Claim shut until the reveal started by OnClickOpen has finished and clears the flag.
    isClaimed = true;
    DoUpdateState();
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] { UpdateTexts(); });
}

void UIView_Explore::OnClose(bool isShutdown, const UserData& userData) {
    EventManager::Get().OnChangeLanguage.RemoveEventHandler(this);
    if (_speedUpBtn) AdManager::GetInstance().OnVideoBtnHide(&_speedUpBtn->Object());
    if (_doubleBtn) AdManager::GetInstance().OnVideoBtnHide(&_doubleBtn->Object());
    // A pending reveal or delayed CloseSelf captures the raw view pointer and must not act on a
    // closed view.
    _timers.CancelAll();
    UIViewBase::OnClose(isShutdown, userData);
}

// Works the state out from the saved record alone, so it does not depend on what the view last
// showed. A negative ExploreIdx means no expedition, and a missing record counts the same.
UIView_Explore::ExploreState UIView_Explore::CurrentState() {
    const ExploreSaveDate* record = Record();
    if (!record || record->ExploreIdx < 0) return ExploreState::ReadyToGo;
    return record->IsExploreCompleted() ? ExploreState::Completed : ExploreState::Exploring;
}

void UIView_Explore::DoUpdateState() {
    const ExploreState now = CurrentState();
    // The rewards panel has no state of its own: OnClickOpen shows it while state stays Completed.
    // Returning on an equal state keeps a repeated call from hiding that panel.
    if (now == state) return;
    // Stored before UpdateTexts runs, because UpdateExploring can call back into this method. The
    // comparison above then ends the recursion.
    state = now;
    SetActive(P("goReadyToGoPanel"), state == ExploreState::ReadyToGo);
    SetActive(P("goExploringPanel"), state == ExploreState::Exploring);
    SetActive(P("goCompletedPanel"), state == ExploreState::Completed);
    SetActive(P("goShowRewardsPanel"), false);
    if (state == ExploreState::Exploring) {
        if (_speedUpBtn) AdManager::GetInstance().OnVideoBtnShow(&_speedUpBtn->Object());
    } else if (_speedUpBtn) {
        AdManager::GetInstance().OnVideoBtnHide(&_speedUpBtn->Object());
    }
    UpdateTexts();
}

// Also the language-change handler, since DoUpdateState would return early there with the state
// unchanged.
void UIView_Explore::UpdateTexts() {
    if (state == ExploreState::ReadyToGo) InitReadyItems();
    if (state == ExploreState::Exploring) UpdateExploring();
}

void UIView_Explore::InitReadyItems() {
    ExploreSaveDate* record = Record();
    if (!record) return;
    for (int i = 0; i < ExploreSaveDate::kKindCount; ++i) {
        const IntRange range = Constant::Config::ExploreRewardRangeArr[static_cast<size_t>(i)];
        const std::string rangeText = fmt::format("{0}-{1}", range.Min, range.Max);
        const int minutes = Constant::Config::ExploreTimeArr[static_cast<size_t>(i)];
        SetText(ItemPath(i) + "/txtTime", fmt::format("{0}{1}", minutes, rewardui::Text("分钟")));
        SetText(ItemPath(i) + "/txtRewardNum", TextManager::instance().GetTextFormat("探索奖励数量", rangeText));
        rewardui::SetBadge(FindObject(ItemPath(i) + "/imgRewardType"), record->GetBigReward(i).first);
    }
}

// Reads the wall clock on each update instead of adding up frame times, so the bar is right after
// any pause. Reaching the deadline hands over to DoUpdateState.
void UIView_Explore::UpdateExploring() {
    const ExploreSaveDate* record = Record();
    if (!record || record->ExploreIdx < 0) return;
    const int64_t now = MyGameEntry::Wall().LocalNowTicks();
    if (now >= record->ExploreDeadline) {
        DoUpdateState();
        return;
    }
    // The clamp keeps a saved index above 2 from reading past the third entry.
    const int minutes = Constant::Config::ExploreTimeArr[static_cast<size_t>(std::clamp(record->ExploreIdx, 0, 2))];
    // The division drops a started second, and the cap keeps the int cast below in range for a
    // far-off deadline.
    const int64_t remaining = std::min<int64_t>((record->ExploreDeadline - now) / kTicksPerSecond, std::numeric_limits<int>::max());
    const double total = minutes * 60.0;
    // With 30 minutes, total is 1800, and 450 seconds left give (1800 - 450) / 1800 = 0.75. More
    // time left than the total, as after the clock is set back, would be negative and is clamped
    // to an empty bar.
    if (auto* fill = Find<Image>(P("goExploringPanel/exploringInfo/imgPro/Fill")))
        fill->SetFillAmount(static_cast<float>(std::clamp((total - static_cast<double>(remaining)) / total, 0.0, 1.0)));
    SetText(P("goExploringPanel/exploringInfo/txtPro"),
            GameTools::GetTimeStr(static_cast<int>(remaining), TimeStrType::Hhmmss, false, false));
    SetText(P("goExploringPanel/exploringInfo/speedUpBtn/SpeedUpTag/txtSpeedUpTime"),
            fmt::format("-{0}m", Constant::Config::EXPLORE_SPEED_UP_TIME));
}

void UIView_Explore::OnUpdate(float, float) {
    if (state == ExploreState::Exploring) UpdateExploring();
}

void UIView_Explore::OnClickGo(int slot) {
    ExploreSaveDate* record = Record();
    if (!record || record->ExploreIdx >= 0) return; // one expedition at a time
    if (!record->StartExplore(slot)) return;
    DailyRewards::SaveNow();
    DoUpdateState();
}

// The speed-up belongs to the record, not the view: after a successful ad it is applied and saved
// even if the view is gone. Just the redraw needs the view alive.
void UIView_Explore::OnClickSpeedUp() {
    std::weak_ptr<int> life = _life;
    AdManager::GetInstance().ShowRewardAdOrUsePrivilege(EnumAdType::ExploreSpeedUp, [this, life](WatchAdState s) {
        if (s != WatchAdState::Successful) return;
        ExploreSaveDate* record = Record();
        // Tested after the ad, because the expedition may have ended while it ran.
        if (!record || record->ExploreIdx < 0) return;
        record->SpeedUp();
        DailyRewards::SaveNow();
        if (!life.expired()) DoUpdateState();
    });
}

// Shows reward i after i seconds and the claim buttons one second after the last. With 3 rewards
// they appear at 0, 1 and 2 seconds and the buttons at 3. Nothing is credited here; Claim does
// that.
void UIView_Explore::OnClickOpen() {
    ExploreSaveDate* record = Record();
    if (!record || !record->IsExploreCompleted()) return;
    SetActive(P("goShowRewardsPanel"), true);
    SetActive(P("goCompletedPanel"), false);
    SetActive(P("goShowRewardsPanel/Box/claimBtn"), false);
    SetActive(P("goShowRewardsPanel/Box/doubleBtn"), false);
    const ExploreRewardList rewards = record->GetExploreRewards(record->ExploreIdx);
    SceneObject* list = FindObject(P("goShowRewardsPanel/Box/showRewards"));
    for (size_t i = 0; list && i < list->ChildCount(); ++i) {
        SceneObject* child = list->Child(i);
        // Each slot is hidden first, so those beyond the reward count stay hidden.
        if (child->ActiveSelf()) child->SetActive(false);
        if (i >= rewards.size()) continue;
        rewardui::SetBadge(child, rewards[i].first, rewardui::Times(rewards[i].second));
        // The timer keeps a handle instead of the raw pointer, so a slot that is gone by then is
        // skipped.
        ObjectHandle<SceneObject> handle(child);
        auto show = [handle] {
            if (SceneObject* c = handle.Get()) c->SetActive(true);
        };
        if (i == 0) show();
        else MyGameEntry::Timer().After(_timers, static_cast<double>(i), show, true);
    }
    MyGameEntry::Timer().After(
        _timers, static_cast<double>(rewards.size()),
        [this] {
            isClaimed = false;
            SetActive(P("goShowRewardsPanel/Box/claimBtn"), true);
            SetActive(P("goShowRewardsPanel/Box/doubleBtn"), true);
            // An earlier claim in this form left the buttons disabled, so they are restored for
            // the next one.
            rewardui::SetInteractable(_claimBtn, true);
            rewardui::SetGray(_claimBtn, false);
            rewardui::SetInteractable(_doubleBtn, true);
            if (_doubleBtn) AdManager::GetInstance().OnVideoBtnShow(&_doubleBtn->Object());
        },
        true);
}

// Factor 1 takes the plain reward and 2 the doubled one after an ad. A second call does nothing
// until another reveal clears isClaimed.
void UIView_Explore::Claim(int factor) {
    if (isClaimed) return;
    ExploreSaveDate* record = Record();
    if (!record) return;
    // Taken before ClaimExplore completes the expedition, because the effects below still need the
    // list.
    const ExploreRewardList rewards = record->GetExploreRewards(record->ExploreIdx);
    // Credited, completed and saved in one step before the effects play.
    if (!DailyRewards::ClaimExplore(factor).Ok()) return;
    // Set after the claim succeeded, so a refused one leaves the buttons usable.
    isClaimed = true;
    if (_doubleBtn) AdManager::GetInstance().OnVideoBtnHide(&_doubleBtn->Object());
    rewardui::SetInteractable(_claimBtn, false);
    rewardui::SetGray(_claimBtn, true);
    rewardui::SetInteractable(_doubleBtn, false);
    for (size_t i = 0; i < rewards.size(); ++i) rewardui::FireEffect(FindObject(RewardPath(i)), rewards[i].first);
    MyGameEntry::Timer().After(
        _timers, 1.0, [this] { CloseSelf(); }, true);
}

} // namespace terminus
