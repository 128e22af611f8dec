// The main view: entry buttons, boost countdowns, attention markers and the start order of popups.
#include <fmt/format.h>

#include <cmath>

#include "config/Constant.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/ManagerDataMgr.h"
#include "economy/StoreDataItem.h"
#include "economy/StoreDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/ExploreSaveDate.h"
#include "persistence/SaveComponent.h"
#include "persistence/TimerSaveData.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/log/Log.h"
#include "platform/ui/UiSystem.h"
#include "presentation/AudioManager.h"
#include "presentation/CameraManager.h"
#include "services/AdManager.h"
#include "tasks/TaskUtils.h"
#include "tutorial/GuideManager.h"
#include "ui/main/MainForms.h"
#include "util/GameTools.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"
#include "world/RoomBase.h"

namespace terminus {

// Only StartFirstGuide can answer true, which OnInit uses to raise the touch block. The other
// moments pass the event on and answer false, even when they trigger a guide.
bool NotifyGuide(GuideMoment moment) {
    GuideManager* guides = GuideManager::Find();
    // Without the automatic start (tests that drive guides themselves) only a running guide advances.
    if (!guides || (!guides->AutoStart() && moment != GuideMoment::RepairFinished)) return false;
    switch (moment) {
    case GuideMoment::StartFirstGuide:
        if (guides->IsCompletedFirstGuide()) return false;
        guides->TriggerGuideInGame(GuideId::ShortDistanceBusBuild);
        return true;
    case GuideMoment::ManagerUnlocked:
        // RefreshManagerBtn sends this moment on every refresh while the feature is unlocked, so
        // this check is what stops a completed guide from being triggered again.
        if (!guides->IsCompletedGuide(GuideId::Manager)) guides->TriggerFunctionGuide(GuideId::Manager);
        return false;
    case GuideMoment::RepairNeeded: guides->OnRepairEvent(true); return false;
    case GuideMoment::RepairFinished: guides->OnRepairEvent(false); return false;
    }
    return false;
}

Event::UIRect ScreenRectOf(const SceneObject& object) {
    const RectTransform* rt = object.GetComponent<RectTransform>();
    if (!rt) return {};
    const UiRect r = UiSystem::ScreenRect(*rt);
    return {r.x, r.y, r.width, r.height};
}

bool OpenFormOrLog(const std::string& formName, UserData userData) {
    // The template is looked up first, so a button may name a form that has no template: the click
    // then logs a line and opens nothing.
    if (!MyGameEntry::Assets().Exists(UIComponent::GetUIFormAssetPath(formName))) {
        log::Info(userData.has_value() ? fmt::format("Form {0} is not made yet; it would open with user data", formName)
                                       : fmt::format("Form {0} is not made yet; it would open without user data", formName));
        return false;
    }
    MyGameEntry::UI().OpenUIForm(formName, false, std::move(userData));
    return true;
}

void HandleBackKey() {
    UIComponent& ui = MyGameEntry::UI();
    // One press closes one popup, the group's current one. A missing group and an empty one both
    // lead on to the settings.
    if (UIGroup* popups = ui.Manager().GetUIGroup("UIPopup"))
        if (UIForm* top = popups->CurrentUIForm()) {
            ui.CloseUIForm(top);
            return;
        }
    OpenFormOrLog("UIPopup_Setting");
}

namespace {

bool NewbieCanBuy() {
    StoreDataItem* item = StoreDataMgr::instance().GetStoreDataItemByType(EnumStoreItemType::Newbie);
    // A missing store item counts as not for sale, which hides the button and skips the offer at
    // the start.
    return item && item->IsCanBuy();
}

void PlayUiSound(SoundName name) {
    if (AudioManager* audio = AudioManager::GetInstance()) audio->PlaySound(name, nullptr, false, false);
}

// Entry buttons of the view: the path of the button and the form it opens.
struct Entry {
    const char* path;
    const char* form;
};
// OnInit binds each row to OpenFormOrLog without user data. The exchange and repair buttons are
// bound separately, since one passes amounts and the other moves the camera.
constexpr Entry kEntries[] = {
    {"SafeArea/BottomBar/BtnAdministration/Btn", "UIView_Administration"},
    {"SafeArea/BottomBar/BtnManager/Btn", "UIView_ManagerRoom"},
    {"SafeArea/LeftBar/BtnExplore/Btn", "UIView_Explore"},
    {"SafeArea/RightBar/BtnTask/Btn", "UIPopup_Task"},
    {"SafeArea/LeftBar/BtnDebug/Btn", "UIPopup_Debug"},
    {"SafeArea/RightBar/BtnMap/Btn", "UIPopup_Map"},
    {"SafeArea/LeftBar/BtnGetMoney/Btn", "UIPopup_GetMoney"},
    {"SafeArea/LeftBar/BtnNewbie/Btn", "UIPopup_Newbie"},
    {"SafeArea/BottomBar/BtnShop/Btn", "UIView_Store"},
    {"SafeArea/LeftBar/DoubleIncome/Btn", "UIPopup_DoubleIncome"},
    {"SafeArea/LeftBar/QueueTimeAdd/BtnQueueTimeAdd/Btn", "UIPopup_QueueTimeAdd"},
    {"SafeArea/LeftBar/CustomerAdd/BtnCustomerAdd/Btn", "UIPopup_CustomerAdd"},
    {"SafeArea/RightBar/BtnLogin/Btn", "UIPopup_Login"},
    {"SafeArea/RightBar/BtnDiamondBonus/Btn", "UIPopup_DiamondBonus"},
    {"SafeArea/RightBar/BtnTurntable/Btn", "UIPopup_Turntable"},
};

// The markers, in refresh order.
constexpr const char* kUpgradeTip = "SafeArea/BottomBar/BtnAdministration/Btn/RedPoint";
constexpr const char* kTaskTip = "SafeArea/RightBar/BtnTask/Btn/RedPoint";
constexpr const char* kDiamondBonusTip = "SafeArea/RightBar/BtnDiamondBonus/Btn/RedPoint";
constexpr const char* kManagerTip = "SafeArea/BottomBar/BtnManager/Btn/RedPoint";
constexpr const char* kShopTip = "SafeArea/BottomBar/BtnShop/Btn/RedPoint";
constexpr const char* kLoginTip = "SafeArea/RightBar/BtnLogin/Btn/RedPoint";
constexpr const char* kTurntableTip = "SafeArea/RightBar/BtnTurntable/Btn/RedPoint";
constexpr const char* kExploreTip = "SafeArea/LeftBar/BtnExplore/Btn/RedPoint";

// These paths name whole entries to show or hide. The table above binds clicks to a Btn child of
// such an entry, while the repair entry is itself the click target.
constexpr const char* kTaskBtn = "SafeArea/RightBar/BtnTask";
constexpr const char* kNewbieBtn = "SafeArea/LeftBar/BtnNewbie";
constexpr const char* kRepairBtn = "SafeArea/BtnRepair";
constexpr const char* kManagerBtn = "SafeArea/BottomBar/BtnManager";
constexpr const char* kDebugBtn = "SafeArea/LeftBar/BtnDebug";

} // namespace

void UIView_Main::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIViewBase::OnInit(serialId, name, group, data);
    for (const Entry& e : kEntries) BindClick(e.path, [form = std::string(e.form)] { OpenFormOrLog(form); });
    BindClick("SafeArea/LeftBar/BtnExchange/Btn", [] {
        // The offer is worked out at each click, so it follows the current income. The second
        // element is in minutes: 3 asks for the income of 180 seconds.
        const auto& arr = Constant::Config::DiamondExchangeMoneyArr;
        // The whole coins of the income of three minutes, kept in double: a large station's exceed an int.
        const double coins = std::trunc(DataTools::instance().GetIncome(arr[1] * 60));
        // std::any matches the exact type only, so the popup has to read a vector of double: first
        // the configured amount, then the coins.
        OpenFormOrLog("UIPopup_ExchangeMoney", std::vector<double>{static_cast<double>(arr[0]), coins});
    });
    BindClick(kRepairBtn, [this] { OnRepairClick(); });
    goTouchBlock.Reset(FindObject("TouchBlock"));
    // Looked up once here because OnUpdate needs the answer on every call while a completed task
    // waits to be shown.
    _hasTaskTip = MyGameEntry::Assets().Exists(UIComponent::GetUIFormAssetPath("UITop_TaskTip"));

    // The stored switches reach the mixer shortly after the station starts; the stored volumes follow.
    MyGameEntry::Timer().After(
        _timers, 0.25, [] { UiPrefs::ApplyVolumes(); }, true);
    // May still be null at this point; OnUpdate looks again until the record is found.
    timerSaveData = SaveComponent::Get().FindSaveData<TimerSaveData>();
    SetActive(kDebugBtn, Global::Get().IsDebug);

    // Collects whether the first guide or a start popup was requested below. If so, touches are
    // blocked for the first second.
    bool blocked = false;
    if (NotifyGuide(GuideMoment::StartFirstGuide)) blocked = true;
    const bool rewardLoaded = AdManager::GetInstance().IsRewardLoaded();
    DataTools& tools = DataTools::instance();
    // Offline earnings are offered at once only when a reward video is loaded. Otherwise the offer
    // is put off and the wait further down decides when to show it.
    if (tools.GetOfflineTime(true) > 0) {
        if (rewardLoaded) {
            MyGameEntry::UI().OpenUIFormWaitForNoPopup("UIPopup_OfflineTime");
            blocked = true;
        } else {
            _waiting = true;
        }
        // The running builds were shortened by the time away once already, on entering the game.
    }
    if (NewbieCanBuy()) {
        if (MyGameEntry::Assets().Exists(UIComponent::GetUIFormAssetPath("UIPopup_Newbie")))
            MyGameEntry::UI().OpenUIFormWaitForNoPopup("UIPopup_Newbie");
        else log::Info("The newbie pack would be offered now; its popup UIPopup_Newbie is not made yet");
        blocked = true;
    }
    if (_waiting) {
        // The first step runs without delay, so a limit of zero opens the popup right here and no
        // timer is made. With a limit of 5, the count reaches 5 on the fifth one-second tick and
        // the popup is requested even without a video.
        WaitForVideoStep();
        if (_waiting)
            MyGameEntry::Timer().Every(_timers, 1.0, [this] {
                // The timer is not cancelled when the wait ends; later ticks stop here and leave
                // the count as it was.
                if (!_waiting) return;
                ++waitForVideoTimer;
                WaitForVideoStep();
            });
    }
    if (blocked && goTouchBlock) {
        goTouchBlock->SetActive(true);
        // Real time: a pause in the first second must not leave the screen blocked.
        MyGameEntry::Timer().After(
            _timers, 1.0,
            [this] {
                // Checked again because the object behind the handle may be gone by the time the
                // second has passed.
                if (goTouchBlock) goTouchBlock->SetActive(false);
            },
            true);
    }
}

void UIView_Main::WaitForVideoStep() {
    if (!_waiting) return;
    const int limit = Constant::Config::Offline_Wait_Video_Time();
    // The wait goes on only while both hold: no video is loaded and the limit is not reached.
    // Either one changing ends it.
    if (!AdManager::GetInstance().IsRewardLoaded() && waitForVideoTimer < limit) return;
    // Cleared before the request, so the popup is asked for once. The offline time is read again
    // because it may no longer be above zero after the wait.
    _waiting = false;
    if (DataTools::instance().GetOfflineTime(true) > 0) MyGameEntry::UI().OpenUIFormWaitForNoPopup("UIPopup_OfflineTime");
}

// State is read first and events are subscribed after it. OnClose drops the subscriptions, so
// these refreshes also make up for anything that changed while the view was closed.
void UIView_Main::OnOpen(const UserData& data) {
    UIViewBase::OnOpen(data);
    RefreshTaskBtn();
    SetActive(kNewbieBtn, NewbieCanBuy());
    // Both countdowns start hidden; the first OnUpdate that has the timer record decides what each
    // boost cell shows.
    SetActive("SafeArea/LeftBar/QueueTimeAdd/QueueTimeAddTime", false);
    SetActive("SafeArea/LeftBar/CustomerAdd/CustomerAddTime", false);
    RefreshRepairBtn();
    RefreshManagerBtn();
    EventPool& events = MyGameEntry::Event();
    events.Subscribe(Event::TaskUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs&) { RefreshTaskBtn(); });
    events.Subscribe(Event::StoreDeadlineEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        // The cast relies on the handler being subscribed under this event's id. Deadlines of
        // other store items leave the button alone.
        if (static_cast<const Event::StoreDeadlineEventArgs&>(e).Type() == static_cast<int>(EnumStoreItemType::Newbie))
            SetActive(kNewbieBtn, false);
    });
    events.Subscribe(Event::RepairEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        RefreshRepairBtn();
        if (static_cast<const Event::RepairEventArgs&>(e).IsAdd()) {
            // An added repair is checked against the current count, so the guide is not told of a
            // need when nothing waits for repair.
            if (BuildingUtils::GetRepairItemCount() > 0) NotifyGuide(GuideMoment::RepairNeeded);
        } else {
            NotifyGuide(GuideMoment::RepairFinished);
        }
    });
    events.Subscribe(Event::BuildingUpgradeEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        // Other rooms' upgrades are ignored; only the station's own upgrade makes the view ask
        // again whether managers are unlocked.
        if (static_cast<const Event::BuildingUpgradeEventArgs&>(e).RoomId() == static_cast<int>(EnumRoomID::TransportStation))
            RefreshManagerBtn();
    });
}

void UIView_Main::OnClose(bool isShutdown, const UserData& data) {
    MyGameEntry::Event().UnsubscribeAll(this);
    UIViewBase::OnClose(isShutdown, data);
}

void UIView_Main::RefreshTaskBtn() { SetActive(kTaskBtn, !TaskUtils::IsAllComplete()); }

void UIView_Main::RefreshRepairBtn() { SetActive(kRepairBtn, BuildingUtils::GetRepairItemCount() > 0); }

void UIView_Main::RefreshManagerBtn() {
    const bool unlocked = ManagerDataMgr::instance().IsUnlock();
    SetActive(kManagerBtn, unlocked);
    if (unlocked) NotifyGuide(GuideMoment::ManagerUnlocked);
}

void UIView_Main::OnRepairClick() {
    // The cast gives null both when nothing waits for repair and when the first item is not a
    // vehicle; the click then does nothing.
    auto* vehicle = dynamic_cast<ItemTransportation*>(BuildingUtils::GetRepairItemFirst());
    if (!vehicle) return;
    if (CameraManager* camera = CameraManager::GetInstance()) {
        SceneObject* moving = vehicle->GetMoveTrans();
        // Focuses on the moving part when the vehicle has one, otherwise on the vehicle object
        // itself.
        camera->OnCameraFocus(moving ? moving->Position() : vehicle->Object().Position(), false, {});
    }
}

// Shows one boost as a countdown, as an offer button, or not at all. `shown` keeps the last time
// written: when t drops from 0.4 to 0, it is still 0.4, so the first branch runs once more to
// write the zero. From the next call on, the cooldown alone decides whether the button is offered.
void UIView_Main::UpdateBoost(const BoostPaths& p, float t, float& shown, float cd) {
    bool running = false, offered = false;
    if (t > 0 || shown > 0) {
        shown = t;
        // Rounded up, so 0.4 seconds left still reads as one second and zero appears only once the
        // time has run out.
        SetText(p.text, GameTools::GetTimeStr(static_cast<int>(std::ceil(t)), TimeStrType::Mmss, false, false));
        running = t > 0;
    } else {
        offered = cd <= 0;
    }
    SetActive(p.parent, running);
    SetActive(p.button, offered);
    // The cell leaves the side bar while it shows neither (the cool-down).
    SetActive(p.slot, running || offered);
}

void UIView_Main::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewBase::OnUpdate(elapseSeconds, realElapseSeconds);
    // Everything below reads this record, so the whole update, tips included, waits until it
    // exists.
    if (!timerSaveData) timerSaveData = SaveComponent::Get().FindSaveData<TimerSaveData>();
    if (!timerSaveData) return;
    const Global& global = Global::Get();
    const float income = timerSaveData->DoubleIncomeTime;
    // The member starts at 1, so the first pass runs even without a boost and hides the countdown.
    // After the time reaches zero the pass runs one last time and is then skipped. Only the
    // countdown is toggled here; the entry button stays.
    if (income > 0 || doubleIncomeTime > 0) {
        doubleIncomeTime = income;
        SetText("SafeArea/LeftBar/DoubleIncome/DoubleIncomeTime/TxtDoubleIncomeTime",
                GameTools::GetTimeStr(static_cast<int>(std::ceil(income)), TimeStrType::Hhmmss, false, false));
        SetActive("SafeArea/LeftBar/DoubleIncome/DoubleIncomeTime", income != 0);
    }
    static constexpr BoostPaths kQueue{"SafeArea/LeftBar/QueueTimeAdd", "SafeArea/LeftBar/QueueTimeAdd/QueueTimeAddTime",
                                       "SafeArea/LeftBar/QueueTimeAdd/QueueTimeAddTime/Pill/TxtQueueTimeAddTime",
                                       "SafeArea/LeftBar/QueueTimeAdd/BtnQueueTimeAdd"};
    static constexpr BoostPaths kCustomer{"SafeArea/LeftBar/CustomerAdd", "SafeArea/LeftBar/CustomerAdd/CustomerAddTime",
                                          "SafeArea/LeftBar/CustomerAdd/CustomerAddTime/Pill/TxtCustomerAddTime",
                                          "SafeArea/LeftBar/CustomerAdd/BtnCustomerAdd"};
    UpdateBoost(kQueue, timerSaveData->QueueTimeAddTime, queueTimeAddTime, global.AdQueueTimeAddCd);
    UpdateBoost(kCustomer, timerSaveData->CustomerAddTime, customerAddTime, global.AdCustomerAddCd);

    // The timer starts at 1, so the first update that gets here refreshes the markers at once;
    // after that they are polled about once a second instead of on every update.
    tipTimer += elapseSeconds;
    if (tipTimer >= 1) {
        tipTimer = 0;
        RefreshTips();
    }

    // The completed-task tip waits until nothing else asks for attention.
    if (Global::Get().HasTaskCompleted && _hasTaskTip) {
        const auto& showing = MyGameEntry::UI().GetUINamesShow();
        bool busy = false;
        // The tip's own name is in the list, so a second one is not opened over the first. While
        // any of these forms shows, the flag stays set and the check repeats on the next update.
        for (const char* n : {"UITop_TaskTip", "UIPopup_Task", "UITop_Guide", "UIPopup_OfflineTime", "UIPopup_Login"})
            for (const std::string& s : showing)
                if (s == n) busy = true;
        if (!busy) {
            // Reset before opening, so one completion leads to one tip.
            Global::Get().HasTaskCompleted = false;
            MyGameEntry::UI().OpenUIForm("UITop_TaskTip");
        }
    }
}

void UIView_Main::RefreshTips() {
    const bool upgrade = TransportBuildingDataMgr::instance().IsRedPointTip();
    SetActive(kUpgradeTip, upgrade);
    // The reception in the station carries the same tip state as the button's marker, so both
    // change in the same refresh.
    if (Reception* reception = Reception::GetInstance()) reception->SetTipState(upgrade);
    // Played only when the tip turns on, not on every refresh while it stays on. The stored state
    // starts as false, so a tip already due at the first refresh is heard too.
    if (upgrade && !isUpgradeTip) PlayUiSound(SoundName::TransportStationUpgradeTip);
    isUpgradeTip = upgrade;
    SetActive(kTaskTip, TaskUtils::IsRedPointTip());
    SetActive(kDiamondBonusTip, timerSaveData && timerSaveData->CanClaimAd());
    SetActive(kManagerTip, ManagerDataMgr::instance().IsRedPointTip());
    SetActive(kShopTip, StoreDataMgr::instance().IsRedPointTip());
    SetActive(kLoginTip, timerSaveData && !timerSaveData->IsClaimedTodayLoginReward);
    SetActive(kTurntableTip, timerSaveData && timerSaveData->TurntableTimes <= 0);
    // Fetched on each refresh and not kept; without the record the marker stays hidden.
    auto* explore = SaveComponent::Get().FindSaveData<ExploreSaveDate>();
    SetActive(kExploreTip, explore && explore->IsExploreCompleted());
}

} // namespace terminus
