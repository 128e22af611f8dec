/*
 * Runs the task popup, which shows the current task group and its tasks with claim and jump
 * buttons, and the small tip that leads to it. On every redraw the popup stores each row's task
 * id, jump state and blocking building in parallel vectors, and the row handlers look them up by
 * index. Task update events redraw the open popup, or close it once everything is complete. The
 * HasTaskCompleted flag in Global joins the two forms: TryRaise uses it up to open the tip,
 * pressing the tip opens the popup, and closing the popup clears it.
 */
#include <cctype>

#include <fmt/format.h>

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "config/Constant.h"
#include "config/TextManager.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "economy/DataTools.h"
#include "economy/EconomyHooks.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/log/Log.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UiSystem.h"
#include "tasks/Task.h"
#include "tasks/TaskServices.h"
#include "tasks/TaskUtils.h"
#include "ui/manager/ManagerForms.h"
#include "ui/manager/ManagerUiSupport.h"
#include "util/GlobalTools.h"
#include "world/BuildingUtils.h"
#include "world/WorldSupport.h"

namespace terminus {

using namespace managerui;
using namespace managerui::support;

namespace {

// Names inside sentences are written in lower case ("Build the bus stop first!").
std::string Lower(std::string text) {
    // Works byte by byte. The cast to unsigned char is required because std::tolower is undefined
    // for negative values, which the bytes of non-ASCII text have where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string BuildingName(int id) { return Lower(DataTools::instance().GetTransportBuildingName(id)); }

// When the table or the row is missing, the id itself is returned as digits, so the sentence
// around it still reads.
std::string GoodsName(int goodsId) {
    const GoodsConfig* table = ConfigDataComponent::Current().FindConfigData<GoodsConfig>();
    const GoodsItemConfig* row = table ? table->FindRow(goodsId) : nullptr;
    return row ? Lower(TextManager::instance().GetText(row->name)) : std::to_string(goodsId);
}

// Built: the building record has the room at a level above 0. Stores the room in `unlockBuildingId`
// when it is not built, -1 when it is.
bool IsBuildingUnlocked(int buildingId, int& unlockBuildingId) {
    const BuildingSaveData* record = SaveComponent::Get().FindSaveData<BuildingSaveData>();
    // A missing save record or missing room data counts as not built. The room data is checked
    // before the level is asked for.
    const bool built = record && record->GetRoomData(buildingId) && record->GetRoomLevel(buildingId) > 0;
    unlockBuildingId = built ? -1 : buildingId;
    return built;
}

// Moves the camera to the room, then runs `then`; a room the world does not hold runs it at once.
void FocusThen(int roomId, std::function<void()> then) {
    // Also runs the follow-up at once when no camera hook is installed, so the form behind a jump
    // opens even without a camera move. The follow-up may be empty, and calling an empty
    // std::function would throw.
    if (!BuildingUtils::GetRoom(static_cast<EnumRoomID>(roomId)) || !WorldHooks::Get().CameraFocus) {
        if (then) then();
        return;
    }
    BuildingUtils::OnCameraFocus(static_cast<EnumRoomID>(roomId), std::move(then));
}

// The event carries the screen rectangle of the pressed button as the starting place of the
// effect. Without an object or a RectTransform it is still fired, with a default rectangle.
void RaiseCurrencyEffect(SceneObject* from, EnumCurrency currency) {
    Event::UIRect rect;
    if (auto* r = from ? from->GetComponent<RectTransform>() : nullptr) {
        const UiRect s = UiSystem::ScreenRect(*r);
        rect = {s.x, s.y, s.width, s.height};
    }
    MyGameEntry::Event().Fire(nullptr, Event::CurrencyEffectEventArgs::Create(rect, static_cast<int>(currency)));
}

void SetBar(SceneObject* barObj, float fill, const char* color, const std::string& text) {
    if (!barObj) return;
    if (auto* f = In<Image>(barObj, "Fill")) {
        f->SetFillAmount(std::clamp(fill, 0.0f, 1.0f));
        f->SetColor(Hex(color));
    }
    SetLabel(barObj, "Text", text);
}

// Indexed by the numeric value of SkipState, so the order here must follow the enumerators, and a
// new state needs an entry of its own.
const char* kSkipKeys[] = {"", "任务跳转按钮1", "任务跳转按钮2", "任务跳转按钮3"};

} // namespace

// ---- the task panel -------------------------------------------------------------------------------

int UIPopup_Task::GetTransportBuildingIdByShopId(int shopId) {
    // Pairs each shop with the transport building that has to stand before it. An id that is not
    // one of these shops is treated as belonging to ShortDistanceBus.
    switch (static_cast<EnumRoomID>(shopId)) {
    case EnumRoomID::Coffee: return static_cast<int>(EnumRoomID::Ship);
    case EnumRoomID::Hamburger: return static_cast<int>(EnumRoomID::Helicopter);
    case EnumRoomID::Candy: return static_cast<int>(EnumRoomID::ShortDistanceBus);
    case EnumRoomID::Milk: return static_cast<int>(EnumRoomID::LongDistanceBus);
    case EnumRoomID::IceCream: return static_cast<int>(EnumRoomID::Balloon);
    default: return static_cast<int>(EnumRoomID::ShortDistanceBus);
    }
}

// Able means the button can jump, Unlocked that a building has to be built first, and Unable that
// there is nowhere to go. Only with Unlocked does unlockBuildingId hold a building; otherwise it
// is -1.
UIPopup_Task::SkipState UIPopup_Task::GetSkipState(const Task& task, int& unlockBuildingId) {
    unlockBuildingId = -1;
    if (task.IsComplete()) return SkipState::Unable;
    switch (task.Type()) {
    case EnumTask::ParkingItemLevel:
    case EnumTask::TransportLevel:
    case EnumTask::BuildSecurity:
    case EnumTask::UpgradeSecurity:
    case EnumTask::BuildTransport: return SkipState::Able;
    case EnumTask::TransportItemLevel: return IsBuildingUnlocked(task.targetId(), unlockBuildingId) ? SkipState::Able : SkipState::Unlocked;
    case EnumTask::UnlockGoods:
    case EnumTask::GainShopIncome:
    case EnumTask::UpgradeGoods:
        // Goods and income tasks need two buildings, checked in the order they are built. For a
        // Coffee task with neither in place, Ship is reported first, and Coffee only once Ship
        // stands.
        if (!IsBuildingUnlocked(GetTransportBuildingIdByShopId(task.targetId()), unlockBuildingId)) return SkipState::Unlocked;
        return IsBuildingUnlocked(task.targetId(), unlockBuildingId) ? SkipState::Able : SkipState::Unlocked;
    // Only the transport building is required here, because building the shop is the goal of the
    // task itself.
    case EnumTask::UnlockShop:
        return IsBuildingUnlocked(GetTransportBuildingIdByShopId(task.targetId()), unlockBuildingId) ? SkipState::Able
                                                                                                     : SkipState::Unlocked;
    default: return SkipState::Unable;
    }
}

// Builds the sentence from a text key made of the task's kind, so kind 3 uses "任务类型3". The
// argument lists differ by kind and their order has to match the placeholders of that text. Kinds
// outside the known range use the description stored with the task.
std::string UIPopup_Task::TaskDescription(const Task& task) {
    const TextManager& text = TextManager::instance();
    const int kind = static_cast<int>(task.Type());
    if (kind < kFirstTaskKind || kind > kLastTaskKind) return task.Des();
    const std::string key = "任务类型" + std::to_string(kind);
    switch (task.Type()) {
    case EnumTask::TransportItemLevel:
    case EnumTask::TransportedPassengers: return text.GetTextFormat(key, BuildingName(task.targetId()), task.TargetNum());
    case EnumTask::ParkingItemLevel:
        // Item ids in tasks count from 1 and the sub-item names from 0, so item 1 asks for name 0.
        return text.GetTextFormat(
            key, Lower(DataTools::instance().GetTransportBuildingSubItemName(task.targetId(), task.targetItemId() - 1)), task.TargetNum());
    case EnumTask::BuildSecurity: return text.GetTextFormat(key, task.targetItemId());
    case EnumTask::UnlockGoods: return text.GetTextFormat(key, BuildingName(task.targetId()), GoodsName(task.targetItemId()));
    case EnumTask::GainShopIncome:
    case EnumTask::UnlockShop:
    case EnumTask::BuildTransport: return text.GetTextFormat(key, BuildingName(task.targetId()));
    case EnumTask::UpgradeGoods:
        return text.GetTextFormat(key, BuildingName(task.targetId()), GoodsName(task.targetItemId()), task.TargetNum());
    case EnumTask::UpgradeSecurity: return text.GetTextFormat(key, task.targetItemId(), task.TargetNum());
    default: return text.GetTextFormat(key, task.TargetNum());
    }
}

void UIPopup_Task::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIPopupBase::OnInit(serialId, name, group, data);
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
    BindClick("Content/Body/Group/BtnGroupClaim", [this] { OnClickClaimBtn(); });
    // Subscribed once; the handlers act only while the popup is open.
    MyGameEntry::Event().Subscribe(Event::TaskUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs&) {
        // The subscriptions outlive a closed popup, so this check keeps a hidden one from
        // redrawing or closing itself.
        if (!_open) return;
        if (TaskUtils::IsAllComplete()) CloseSelf();
        else RefreshAllPanel();
    });
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] {
        // The task rows alone are redrawn: the group panel holds only numbers and a currency icon,
        // which do not change with the language.
        if (_open) RefreshTaskPanel();
    });
}

void UIPopup_Task::OnOpen(const UserData& userData) {
    UIPopupBase::OnOpen(userData);
    _closing = false;
    UIComponent& ui = MyGameEntry::UI();
    if (ui.GetUIForm("UITop_TaskTip")) ui.CloseUIForm("UITop_TaskTip");
    RefreshAllPanel();
    // Set after the first draw, so a task event raised while that draw runs does not start a
    // second redraw or close the popup halfway.
    _open = true;
}

void UIPopup_Task::OnClose(bool isShutdown, const UserData& userData) {
    _closing = true;
    _open = false;
    // Whatever was completed while the popup was open has been seen there, so clearing the flag
    // keeps TryRaise from announcing it again.
    Global::Get().HasTaskCompleted = false;
    UIPopupBase::OnClose(isShutdown, userData);
}

void UIPopup_Task::OnDestroy() {
    // Ends the subscriptions made in OnInit. At shutdown the context or its services may already
    // be gone, so each is looked up and tested instead of being reached through the usual
    // accessors.
    if (Context* ctx = Context::TryCurrent()) {
        if (EventPool* pool = ctx->Find<EventPool>()) pool->UnsubscribeAll(this);
        if (EventManager* events = ctx->Find<EventManager>()) events->OnChangeLanguage.RemoveEventHandler(this);
    }
    UIPopupBase::OnDestroy();
}

void UIPopup_Task::RefreshAllPanel() {
    RefreshTaskGroupPanel();
    RefreshTaskPanel();
}

void UIPopup_Task::RefreshTaskGroupPanel() {
    std::shared_ptr<TaskGroup> group = TaskUtils::GetTaskGroup(0);
    // Each redraw releases the lock that OnClickClaimBtn sets, even when there is no group to
    // show.
    _groupClaimTaken = false;
    if (!group) return;
    const bool complete = group->IsComplete();
    // A target of 0 counts as reached and fills the bar; otherwise 3 of 4 gives 0.75.
    const float fill = group->TargetNum() > 0 ? static_cast<float>(group->CurNum()) / static_cast<float>(group->TargetNum()) : 1;
    SetBar(FindObject("Content/Body/Group/GroupProgress"), fill, complete ? CompleteColor : ProgressColor,
           fmt::format("{0}/{1}", group->CurNum(), group->TargetNum()));
    // The last icon and amount shown are remembered, so a progress update that leaves the reward
    // alone sets neither the sprite nor the text again.
    if (_groupIcon.Changed(static_cast<int>(group->Reward().first)))
        if (auto* icon = Find<Image>("Content/Body/Group/GroupReward/ImgTaskGroupRewardType"))
            icon->SetSprite(Constant::Config::GetCurrencyIconPath(group->Reward().first));
    if (_groupReward.Changed(static_cast<int>(group->Reward().second)))
        SetText("Content/Body/Group/GroupReward/TxtTaskGroupRewardNum",
                "x" + GlobalTools::serializeNumber(static_cast<float>(group->Reward().second), 0));
    SetActive("Content/Body/Group/InProgress", !complete);
    SetActive("Content/Body/Group/BtnGroupClaim", complete);
    if (auto* b = Find<Button>("Content/Body/Group/BtnGroupClaim")) b->SetInteractable(true);
}

void UIPopup_Task::RefreshTaskPanel() {
    SceneObject* content = FindObject("Content/Body/Scroll/Viewport/Content");
    if (!content) return;
    // The group's list itself (GetAllTasks copies it).
    static const std::vector<std::shared_ptr<Task>> kNoTasks;
    // Binds a reference, so the list is not copied on each redraw. The empty list is static to
    // give that reference something lasting when tasks have not started, and EnsureStarted must
    // succeed before TaskLocator is used.
    const std::vector<std::shared_ptr<Task>>& tasks = TaskUtils::EnsureStarted() ? TaskLocator::Tasks()->Tasks() : kNoTasks;
    SetChildByCount(*content, static_cast<int>(tasks.size()));
    // Grows and never shrinks: each entry remembers what the widgets of that row show, and this
    // stays true while the row is unused.
    if (_rowShown.size() < tasks.size()) _rowShown.resize(tasks.size());
    _rowTask.clear();
    for (const auto& t : tasks) _rowTask.push_back(t->ID());
    // These vectors are sized before the loop because RefreshItem writes its results into them by
    // index.
    _rowUnlockBuilding.assign(tasks.size(), -1);
    _rowSkip.assign(tasks.size(), SkipState::Unable);
    for (size_t i = 0; i < tasks.size() && i < content->ChildCount(); ++i) {
        SceneObject& row = *content->Child(i);
        // Handlers go only to rows not bound before; earlier rows keep theirs and reach the
        // current task through _rowTask.
        if (i >= _boundRows) BindRow(row, i);
        row.SetName("TaskItem" + std::to_string(i));
        RefreshItem(row, i);
    }
    _boundRows = std::max(_boundRows, std::min(tasks.size(), content->ChildCount()));
}

void UIPopup_Task::BindRow(SceneObject& row, size_t index) {
    if (auto* b = In<Button>(&row, "BtnClaim")) b->OnClick.Add(this, [this, index] { OnClickItemClaim(index); });
    if (auto* b = In<Button>(&row, "BtnSkip")) b->OnClick.Add(this, [this, index] { OnClickSkip(index); });
}

void UIPopup_Task::RefreshItem(SceneObject& row, size_t index) {
    std::shared_ptr<Task> task = TaskUtils::GetTask(_rowTask[index]);
    if (!task) return;
    const bool claimed = task->IsClaimed(), complete = task->IsComplete();
    RowShown& shown = _rowShown[index];
    const int language = ShownLanguage();
    // The sentence is rebuilt only when the row gets another task, the target number changes or
    // the language does. Plain progress alters only the bar, so it skips the text lookup.
    if (shown.des.Changed(task->ID(), task->TargetNum(), language)) SetLabel(&row, "TxtDes", TaskDescription(*task));
    const float fill = task->TargetNum() > 0 ? static_cast<float>(task->CurNum()) / static_cast<float>(task->TargetNum()) : 1;
    SetBar(row.Find("Progress"), fill, complete ? ItemCompleteColor : ProgressColor,
           fmt::format("{0}/{1}", task->CurNum(), task->TargetNum()));
    if (shown.icon.Changed(static_cast<int>(task->Reward().first)))
        SetSprite(&row, "Reward/ImgRewardType", Constant::Config::GetCurrencyIconPath(task->Reward().first));
    if (shown.reward.Changed(task->Reward().second))
        SetLabel(&row, "Reward/TxtRewardNum", "x" + GlobalTools::serializeNumber(static_cast<float>(task->Reward().second), 0));
    // A row shows BtnSkip until the task is complete, BtnClaim while the reward is waiting, and
    // Claimed after it has been taken.
    Show(&row, "BtnClaim", complete && !claimed);
    if (auto* b = In<Button>(&row, "BtnClaim")) b->SetInteractable(!claimed);
    Show(&row, "Claimed", claimed);
    Show(&row, "BtnSkip", !complete);
    int unlock = -1;
    const SkipState state = GetSkipState(*task, unlock);
    // The state and the blocking building are stored for OnClickSkip, so a press acts on exactly
    // what the row displayed.
    _rowSkip[index] = state;
    _rowUnlockBuilding[index] = unlock;
    if (auto* b = In<Button>(&row, "BtnSkip")) {
        // The Unlocked state looks grey but can still be pressed, because the press tells the
        // player which building is missing. Only Unable switches the button off.
        b->SetInteractable(state != SkipState::Unable);
        SetGrayLook(b, state != SkipState::Able, "#4A8FE0");
    }
    if (shown.skip.Changed(static_cast<int>(state), language))
        if (auto* t = In<Text>(&row, "BtnSkip/Text")) t->SetTextKey(kSkipKeys[static_cast<int>(state)]);
}

// Claims the group reward once per redraw. The lock, the button state and CanClaimTaskGroup all
// have to agree before anything changes.
void UIPopup_Task::OnClickClaimBtn() {
    Button* btn = Find<Button>("Content/Body/Group/BtnGroupClaim");
    std::shared_ptr<TaskGroup> group = TaskUtils::GetTaskGroup(0);
    if (_closing || _groupClaimTaken || !btn || !btn->InteractableSelf() || !group) return;
    if (!TaskUtils::CanClaimTaskGroup().Ok()) return;
    // Out of use from the moment the claim is taken: the group change redraws the panel.
    _groupClaimTaken = true;
    btn->SetInteractable(false);
    // The effect is raised before the claim, while the button is still in place and group still
    // holds the reward being paid; the claim may bring in the next group.
    RaiseCurrencyEffect(FindObject("Content/Body/Group/BtnGroupClaim"), group->Reward().first);
    TaskUtils::ClaimTaskGroup();
}

void UIPopup_Task::OnClickItemClaim(size_t index) {
    if (_closing || index >= _rowTask.size()) return;
    SceneObject* content = FindObject("Content/Body/Scroll/Viewport/Content");
    SceneObject* row = content ? content->Child(index) : nullptr;
    Button* btn = In<Button>(row, "BtnClaim");
    if (!btn || !btn->InteractableSelf()) return;
    std::shared_ptr<Task> task = TaskUtils::GetTask(_rowTask[index]);
    if (!task || !task->CanClaimAward().Ok()) return;
    // Switched off before the claim, so a second press during it is refused by the check above.
    btn->SetInteractable(false);
    RaiseCurrencyEffect(&btn->Object(), task->Reward().first);
    task->ClaimAward();
    // Redraws this row straight away to show the claimed look, without depending on a task event.
    RefreshItem(*row, index);
}

void UIPopup_Task::OnClickSkip(size_t index) {
    if (_closing || index >= _rowTask.size()) return;
    switch (_rowSkip[index]) {
    case SkipState::Unlocked:
        Toast(TextManager::instance().GetTextFormat("任务跳转按钮3点击提示", BuildingName(_rowUnlockBuilding[index])));
        return;
    case SkipState::Able:
        // The jump starts before the popup closes. If the task no longer exists, the press just
        // closes the popup.
        if (std::shared_ptr<Task> task = TaskUtils::GetTask(_rowTask[index])) Skip(*task);
        CloseSelf();
        return;
    case SkipState::Unable: return;
    }
}

// Every kind that GetSkipState marks Able has a case here; one without a case would only close the
// popup. The callbacks capture the target id and not this, since the camera may arrive after the
// popup has closed.
void UIPopup_Task::Skip(const Task& task) {
    const int target = task.targetId();
    switch (task.Type()) {
    case EnumTask::TransportItemLevel: FocusThen(target, [target] { OpenFormByName("UIPopup_TransportBuilding", target); }); break;
    case EnumTask::ParkingItemLevel: FocusThen(target, [] { OpenFormByName("UIPopup_ParkingLotUpgrade"); }); break;
    case EnumTask::TransportLevel: OpenFormByName("UIView_TransportUpgrade"); break;
    case EnumTask::BuildSecurity:
    case EnumTask::UpgradeSecurity: FocusThen(target, [] { OpenFormByName("UIPopup_Security"); }); break;
    case EnumTask::UnlockGoods:
    case EnumTask::UpgradeGoods: FocusThen(target, [target] { OpenFormByName("UIPopup_ShopUpgrade", target); }); break;
    case EnumTask::GainShopIncome:
    // The camera move is the whole action for these kinds, so the follow-up is empty and FocusThen
    // has to accept that.
    case EnumTask::UnlockShop: FocusThen(target, {}); break;
    case EnumTask::BuildTransport: OpenFormByName("UIView_Administration"); break;
    default: break;
    }
}

// ---- the task tip ---------------------------------------------------------------------------------

void UITop_TaskTip::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIForm::OnInit(serialId, name, group, data);
    if (SceneObject* tip = Object().Find("SafeArea/BtnTip"))
        if (auto* b = tip->GetComponent<Button>()) b->OnClick.Add(this, [this] { OnClickTip(); });
}

void UITop_TaskTip::OnUpdate(float, float) {
    if (SceneObject* tip = Object().Find("SafeArea/BtnTip")) {
        // Hides only the button while other UI is open. The form itself stays open, so the tip
        // returns as soon as the screen is free again.
        const bool show = !MyGameEntry::UI().HasUIOpen();
        if (tip->ActiveSelf() != show) tip->SetActive(show);
    }
}

// Does nothing while the offline, login or guide form is present. Otherwise it clears the screen
// down to the main view before opening the task popup.
void UITop_TaskTip::OnClickTip() {
    UIComponent& ui = MyGameEntry::UI();
    for (const char* blocker : {"UIPopup_OfflineTime", "UIPopup_Login", "UITop_Guide"})
        if (ui.GetUIForm(blocker)) return;
    ui.CloseAllPopups();
    ui.CloseAllViewsBesides({"UIView_Main"});
    // The popup is opened last, because CloseAllPopups would close it again. After this form
    // closes itself, only the local ui reference is used.
    ui.CloseUIForm(this);
    ui.OpenUIForm("UIPopup_Task");
}

// Opens the tip if nothing stands in its way and returns true only then. Every refusal leaves
// HasTaskCompleted set, so a later call can try again.
bool UITop_TaskTip::TryRaise() {
    Global& global = Global::Get();
    if (!global.HasTaskCompleted) return false;
    auto& guide = WorldHooks::Get().IsGuideRunning;
    // The guide hook is optional, and without one no guide is assumed to be running.
    if (guide && guide()) return false;
    UIComponent& ui = MyGameEntry::UI();
    for (const char* blocker : {"UITop_TaskTip", "UIPopup_Task", "UITop_Guide", "UIPopup_OfflineTime", "UIPopup_Login"})
        if (ui.GetUIForm(blocker)) return false;
    // Nothing but the main view and the bars shows: the tip never sits over another screen.
    if (ui.HasUIOpen()) return false;
    // Used up only when the tip really opens, so one completion does not raise it twice.
    global.HasTaskCompleted = false;
    ui.OpenUIForm("UITop_TaskTip");
    return true;
}

} // namespace terminus
