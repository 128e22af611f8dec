/*
 * Lists the transport buildings and lets the player start a build or pay to finish it at once.
 * InitView pairs the child widgets of the scroll content with the building ids, and each entry
 * then derives one of four build states from its data item and shows the matching widgets.
 * Build-time, currency and language events keep the entries current. A room handed in through the
 * economy hook waits in _waitShowRoomTuple until the view closes; PresentWaitingRoom then flies
 * the camera there and, for an unlocked room, raises the world update after the celebration.
 */
#include "ui/facility/UIView_Administration.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "config/ConfigTables.h"
#include "core/GameEvents.h"
#include "economy/EconomyHooks.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "ui/facility/FacilityUi.h"
#include "ui/widgets/NormalBtn.h"
#include "util/GameTools.h"
#include "util/GlobalTools.h"
#include "world/BuildingUtils.h"
#include "world/RoomBase.h"
#include "world/WorldSupport.h"

namespace terminus {

namespace {
using facilityui::Hex;

void SetTextColor(SceneObject* root, std::string_view path, const char* hex) {
    if (Text* t = facilityui::FindText(root, path)) t->SetColor(Hex(hex));
}

// Flies the camera to a room and runs `then` on arrival; runs it at once when there is no room or camera
// to fly with, so that what waits for the arrival is never dropped.
void FocusRoom(EnumRoomID room, std::function<void()> then) {
    // The room lookup and the camera hook can each come up empty; either way the callback runs
    // before this function returns, so callers must have their state ready beforehand.
    RoomBase* r = BuildingUtils::GetRoom(room);
    auto& focus = WorldHooks::Get().CameraFocus;
    if (!r || !focus) {
        then();
        return;
    }
    focus(r->GetCameraFocusPoint(), std::move(then));
}

// The world update of a finished build, raised once: on time after the celebration, or by the fallback
// timer when the camera never arrives (another focus took over).
struct PendingUpgrade {
    int room = 0;
    bool raised = false;
    void Raise() {
        // The arrival path and the fallback timer share one object, so whichever comes second
        // finds the flag set and does nothing.
        if (raised) return;
        raised = true;
        MyGameEntry::Event().Fire(nullptr, Event::BuildingUpgradeEventArgs::Create(room));
    }
};
// After the arrival the update waits 1 + 1 = 2 seconds. The fallback counts 4 seconds from the
// close, so it comes first when the flight takes longer than about 2 seconds.
constexpr double kEffectDelay = 1.0;
constexpr double kEffectLength = 1.0;
constexpr double kFallbackSeconds = 4.0;
} // namespace

// ---------------------------------------------------------------- entry

AdministrationItem& AdministrationItem::Init(SceneObject& root, int id) {
    _root = &root;
    _id = id;
    _dataItem = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(id);
    // Needs _root, _id and _dataItem, all set just above; without a data item it draws nothing.
    InitView();
    if (Button* b = root.GetComponent<Button>()) {
        // Handlers are keyed by this entry, and removing before adding keeps a repeated Init from
        // leaving two of them on one button.
        b->OnClick.Remove(this);
        b->OnClick.Add(this, [this] { OnClickItem(); });
    }
    if (SceneObject* o = root.Find("BtnBuild"))
        if (Button* b = o->GetComponent<Button>()) {
            b->OnClick.Remove(this);
            b->OnClick.Add(this, [this] { OnClickBuildBtn(); });
        }
    if (SceneObject* o = root.Find("BtnSpeedUp"))
        if (Button* b = o->GetComponent<Button>()) {
            b->OnClick.Remove(this);
            b->OnClick.Add(this, [this] { OnClickAccelerateBtn(); });
        }
    return *this;
}

// Writes what does not depend on the build state: icon, texts and build cost. The changing part is
// left to RefreshView.
void AdministrationItem::InitView() {
    if (!_root || !_dataItem) return;
    facilityui::SetLabel(_root, "ImgIcon/Glyph", facilityui::BuildingGlyph(_id));
    if (Image* icon = facilityui::FindImage(_root, "ImgIcon")) icon->SetColor(Hex(facilityui::BuildingColor(_id)));
    OnUpdateTexts();
    SetCurrencyIcon(facilityui::FindText(_root, "BtnBuild/Cost/ImgBuildCostIcon"), _dataItem->UnlockCostInfo.first);
    facilityui::SetLabel(_root, "BtnBuild/Cost/TxtBuildCost",
                         GlobalTools::serializeNumber(static_cast<float>(_dataItem->UnlockCostInfo.second), 0));
}

// Kept apart from InitView so that a language switch can rewrite the texts without touching icons
// and costs.
void AdministrationItem::OnUpdateTexts() {
    if (!_root || !_dataItem) return;
    facilityui::SetLabel(_root, "TxtName", TransportBuildingConfig::GetTransportBuildingName(_id));
    facilityui::SetLabel(_root, "TxtDes", TransportBuildingConfig::GetTransportBuildingDes(_id));
    facilityui::SetLabel(_root, "GoUnlockCondition/Text", _dataItem->GetConditionStr());
}

void AdministrationItem::RefreshView() {
    if (!_dataItem) return;
    // The order of the tests decides the state. A level above 0 means built, whatever the other
    // fields say; at level 0 with 90 seconds left the entry is Building; only with no time running
    // does the unlock condition count.
    if (_dataItem->Level > 0) {
        SetBuildState(BuildState::BuildDone);
    } else if (_dataItem->LeftBuildTime > 0) {
        SetBuildState(BuildState::Building);
        SetLeftBuildTime(_dataItem->LeftBuildTime);
    } else if (!_dataItem->IsCanUnlock()) {
        SetBuildState(BuildState::Locked);
    } else {
        SetBuildState(BuildState::Unlocked);
        // The Unlocked state shows the build button, whose colour depends on the current balance
        // and so has to be set afresh.
        SetBuildBtnState();
    }
}

void AdministrationItem::SetBuildState(BuildState state) {
    // Stored even without a widget, because the click and currency handlers decide by _state.
    _state = state;
    if (!_root) return;
    const bool locked = state == BuildState::Locked;
    if (Image* bg = facilityui::FindImage(_root, "Bg")) bg->SetColor(Hex(locked ? LockedBgColor : UnlockedBgColor));
    SetTextColor(_root, "TxtName", locked ? LockedTextColor : UnlockedTextColor);
    SetTextColor(_root, "TxtDes", locked ? LockedTextColor : "#7A8190");
    // The entry as a whole reacts to a click only while locked, when OnClickItem shows the
    // condition; in the other states its own buttons take over.
    if (Button* b = _root->GetComponent<Button>()) b->SetInteractable(locked);
    facilityui::SetActive(_root->Find("GoUnlockCondition"), locked);
    facilityui::SetActive(_root->Find("BtnBuild"), state == BuildState::Unlocked);
    facilityui::SetActive(_root->Find("GoBuilding"), state == BuildState::Building);
    facilityui::SetActive(_root->Find("BtnSpeedUp"), state == BuildState::Building);
    facilityui::SetActive(_root->Find("GoBuildDone"), state == BuildState::BuildDone);
}

void AdministrationItem::SetLeftBuildTime(int seconds) {
    if (!_root || !_dataItem) return;
    // The bar shows the share of time still left and so runs down: 30 of 120 seconds gives 0.25. A
    // total of 0 gives an empty bar.
    const float total = static_cast<float>(_dataItem->UnlockNeedTime);
    if (Image* fill = facilityui::FindImage(_root, "GoBuilding/ImgBuildingPro/Fill"))
        fill->SetFillAmount(total > 0 ? static_cast<float>(seconds) / total : 0.0f);
    facilityui::SetLabel(_root, "GoBuilding/TxtBuildTime", GameTools::GetTimeStr(seconds, TimeStrType::Hhmmss, false, false));
    // Asked for again at every refresh, so that the price shown belongs to the time left now.
    _accelerateCostNum = _dataItem->GetFinishBuildCost();
    facilityui::SetLabel(_root, "BtnSpeedUp/Cost/TxtAccelerateCost",
                         GlobalTools::serializeNumber(static_cast<float>(_accelerateCostNum), 0));
    SetAccelerateBtnState();
}

void AdministrationItem::SetBuildBtnState() {
    if (!_root || !_dataItem) return;
    const bool can = _dataItem->CheckBuild().Ok();
    // An unaffordable or refused build only greys the face. The button stays clickable, so that a
    // press can still bring up the reason through OnClickBuildBtn.
    if (Image* face = facilityui::FindImage(_root, "BtnBuild")) face->SetColor(Hex(can ? "#00CB20" : "#808080"));
}

void AdministrationItem::SetAccelerateBtnState() {
    if (!_root || !_dataItem) return;
    SceneObject* o = _root->Find("BtnSpeedUp");
    Button* b = o ? o->GetComponent<Button>() : nullptr;
    if (!b) return;
    const bool can = _dataItem->CheckFinishBuildNow().Ok();
    // Unlike the build button, this one is really disabled when the check fails, and greyed to
    // match.
    b->SetInteractable(can);
    b->SetGray(!can);
}

void AdministrationItem::OnCurrencyChangeEvent(int currencyType) {
    if (!_dataItem) return;
    // A balance change matters only to the button now showing: diamonds for the speed-up, the
    // building's own unlock currency for the build. Other entries skip the check.
    if (_state == BuildState::Building && currencyType == static_cast<int>(EnumCurrency::Diamond)) SetAccelerateBtnState();
    if (_state == BuildState::Unlocked && currencyType == static_cast<int>(_dataItem->UnlockCostInfo.first)) SetBuildBtnState();
}

void AdministrationItem::OnClickItem() {
    if (_state == BuildState::Locked && _dataItem) facilityui::ShowToast(_dataItem->GetConditionStr(), 0);
}

void AdministrationItem::OnClickBuildBtn() {
    if (!_dataItem) return;
    const Outcome done = _dataItem->Build();
    // The refusal, if there is one, is shown as a toast; the entry is refreshed in both cases, so
    // a successful build switches to its new state at once.
    ShowRefusal(done, 0);
    RefreshView();
}

void AdministrationItem::OnClickAccelerateBtn() {
    if (!_dataItem) return;
    // Short diamonds: the button is already grey and nothing happens.
    if (_dataItem->FinishBuildNow().Ok()) RefreshView();
}

// ---------------------------------------------------------------- view

void UIView_Administration::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    FacilityForm<UIViewBase>::OnInit(serialId, name, group, data);
    BindClick("BtnClose", [this] { OnClickCloseBtn(); });
    // The entries are created here once and kept across openings; OnOpen only refreshes them.
    InitView();
    // The result tells the caller whether the view has taken the room. It does so only while it is
    // open and visible, because the close is what presents the room later.
    EconomyHooks::Get().SetWaitShowRoom = [this](int roomId, SecurityItemStatus state) {
        if (!_isOpen || !Object().ActiveInHierarchy()) return false;
        SetWaitShowRoom(static_cast<EnumRoomID>(roomId), state);
        return true;
    };
    // Subscribed once; the handlers act only while the view is open.
    Listen(Event::BuildingLeftTimeEventArgs::EventId(), [this](const GameEventArgs& e) {
        if (!_isOpen) return;
        auto& x = static_cast<const Event::BuildingLeftTimeEventArgs&>(e);
        // Item returns null for a building without an entry, and the event is then ignored.
        if (AdministrationItem* item = Item(x.RoomId())) item->RefreshView();
    });
    Listen(Event::CurrencyChangeEventArgs::EventId(), [this](const GameEventArgs& e) {
        if (!_isOpen) return;
        const int c = static_cast<const Event::CurrencyChangeEventArgs&>(e).CurrencyType();
        for (auto& item : _items) item.OnCurrencyChangeEvent(c);
    });
    // This one works while the view is closed too: OnOpen calls RefreshView, which does not
    // rewrite names and descriptions, so they would otherwise keep the old language.
    ListenLanguage([this] {
        for (auto& item : _items) item.OnUpdateTexts();
    });
}

void UIView_Administration::OnDestroy() {
    // The hook captures this view and must not outlive it. The context and the hooks are looked up
    // in a way that allows for either being gone already during shutdown.
    if (Context* ctx = Context::TryCurrent())
        if (EconomyHooks* hooks = ctx->Find<EconomyHooks>()) hooks->SetWaitShowRoom = nullptr;
    FacilityForm<UIViewBase>::OnDestroy();
}

void UIView_Administration::InitView() {
    SceneObject* content = Obj("Scroll/Viewport/Content");
    if (!content) return;
    const auto& ids = TransportBuildingDataMgr::instance().BuildingIds();
    _items.clear();
    // The button handlers capture the address of their entry, so the vector must not reallocate
    // while it is filled. Reserving one place per id guarantees this.
    _items.reserve(ids.size());
    const auto& children = content->Children();
    for (size_t i = 0; i < children.size(); ++i) {
        SceneObject* child = children[i];
        // Widgets and ids are matched by position. With 8 ids and 10 children the last two
        // children are hidden; ids beyond the last child get no entry.
        const bool used = i < ids.size();
        facilityui::SetActive(child, used);
        if (used) _items.emplace_back().Init(*child, ids[i]);
    }
    // The distance from the top of one entry to the next, used by OnOpen to turn an index into a
    // scroll offset.
    _itemH = kItemHeight + kSpacing;
    _waitShowRoomTuple = {EnumRoomID::None, SecurityItemStatus::Locked};
}

AdministrationItem* UIView_Administration::Item(int buildingId) {
    for (auto& item : _items)
        if (item.Id() == buildingId) return &item;
    return nullptr;
}

void UIView_Administration::RefreshView() {
    for (auto& item : _items) item.RefreshView();
}

void UIView_Administration::OnOpen(const UserData& userData) {
    FacilityForm<UIViewBase>::OnOpen(userData);
    _isOpen = true;
    // Starts with an empty slot; None as the room means that nothing waits to be shown.
    _waitShowRoomTuple = {EnumRoomID::None, SecurityItemStatus::Locked};
    RefreshView();
    // The user data may name a building to scroll to. An id that matches no entry leaves the list
    // where it is.
    const int asked = facilityui::ParseUserData(userData, 0);
    for (size_t i = 0; i < _items.size(); ++i) {
        if (_items[i].Id() != asked) continue;
        // Ends any movement still running in the list, which would otherwise work against the
        // scroll started here.
        if (ScrollView* sv = Find<ScrollView>("Scroll")) sv->StopMovement();
        if (RectTransform* content = Find<RectTransform>("Scroll/Viewport/Content")) {
            _scrollFrom = content->AnchoredPosition().y;
            // The entry's index times the entry distance brings it to the top: index 3 with a
            // distance of 100 gives 300.
            _scrollTo = _itemH * static_cast<float>(i);
            // Zero starts the animation, which OnUpdate carries on frame by frame.
            _scrollTime = 0;
        }
    }
}

void UIView_Administration::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    FacilityForm<UIViewBase>::OnUpdate(elapseSeconds, realElapseSeconds);
    // A negative time means that no scroll is running.
    if (_scrollTime < 0) return;
    // The asked-for entry scrolls to the top over 0.3 s, easing out.
    _scrollTime = std::min(kScrollSeconds, _scrollTime + realElapseSeconds);
    // Progress runs from 0 to 1, and the sine over a quarter turn makes it fast first and slow at
    // the end: halfway through the time, about 0.71 of the way is done.
    const float t = _scrollTime / kScrollSeconds;
    const float eased = std::sin(t * 1.5707963f);
    if (RectTransform* content = Find<RectTransform>("Scroll/Viewport/Content"))
        content->SetAnchoredPosition({content->AnchoredPosition().x, _scrollFrom + (_scrollTo - _scrollFrom) * eased});
    // The time was capped at the full length, so the last step lands exactly on the target before
    // the animation is switched off.
    if (_scrollTime >= kScrollSeconds) _scrollTime = -1;
}

void UIView_Administration::SetWaitShowRoom(EnumRoomID roomId, SecurityItemStatus state) {
    // There is only one slot. An unlocked room about to be replaced gets its world update now,
    // without camera flight or celebration, since it would otherwise be lost. A room waiting in
    // another state is simply replaced.
    if (_waitShowRoomTuple.first != EnumRoomID::None && _waitShowRoomTuple.second == SecurityItemStatus::Unlocked)
        MyGameEntry::Event().Fire(this, Event::BuildingUpgradeEventArgs::Create(static_cast<int>(_waitShowRoomTuple.first)));
    _waitShowRoomTuple = {roomId, state};
}

void UIView_Administration::OnClose(bool isShutdown, const UserData& userData) {
    // Clearing the flag before presenting means a repeated close presents nothing, and the economy
    // hook stops handing rooms to this view.
    if (_isOpen) {
        _isOpen = false;
        PresentWaitingRoom();
    }
    FacilityForm<UIViewBase>::OnClose(isShutdown, userData);
}

void UIView_Administration::PresentWaitingRoom() {
    // The pair is copied out and the slot emptied before anything else happens, so the same room
    // cannot be presented twice.
    const auto [room, state] = _waitShowRoomTuple;
    _waitShowRoomTuple = {EnumRoomID::None, SecurityItemStatus::Locked};
    if (room == EnumRoomID::None) return;
    // Only an unlocked room has a world update to raise; for the other states the camera flight is
    // all there is.
    if (state != SecurityItemStatus::Unlocked) {
        FocusRoom(room, [] {});
        return;
    }
    // Shared ownership, because both callbacks below hold the object and may run after this
    // function has returned.
    auto pending = std::make_shared<PendingUpgrade>();
    pending->room = static_cast<int>(room);
    // Set before the flight begins, so the update still goes out if the arrival callback is never
    // called.
    MyGameEntry::Timer().After(_timerOwner, kFallbackSeconds, [pending] { pending->Raise(); });
    FocusRoom(room, [this, room, pending] {
        // This building has no celebration, so its update follows the arrival directly.
        if (room == EnumRoomID::ShortDistanceBus) {
            pending->Raise();
            return;
        }
        Vec3 at{};
        // Looked up again on arrival instead of keeping a pointer across the flight. Without a
        // room the effect plays at the origin.
        if (RoomBase* r = BuildingUtils::GetRoom(room)) at = r->GetCameraFocusPoint();
        if (room == EnumRoomID::LongDistanceBus) at = at + Vec3{-6, 0, -10};
        WorldHooks& hooks = WorldHooks::Get();
        // Particle and sound hooks are optional; when they are unset the update below is still
        // scheduled.
        if (hooks.PlaySiteParticle) hooks.PlaySiteParticle("BuildComplete", at, static_cast<float>(kEffectDelay));
        if (hooks.PlaySound) hooks.PlaySound("BuildComplete", at);
        MyGameEntry::Timer().After(_timerOwner, kEffectDelay + kEffectLength, [pending] { pending->Raise(); });
    });
}

} // namespace terminus
