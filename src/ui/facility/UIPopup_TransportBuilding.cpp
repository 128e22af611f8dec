/*
 * Shows one built transport building and lets the player raise its level and its three tracks.
 * OnInit binds the buttons and listeners once, and OnOpen then looks up the building named by the
 * user data, draws the header, stats and entries, and sets _isOpen, which the event handlers check
 * before they touch anything. A press goes to the data item, which accepts or refuses it, and the
 * widgets are then redrawn from that item. Cached keys keep texts from being formatted again while
 * their source values stay the same. A level rise and a queue change only set flags, and OnClose
 * turns these into world events.
 */
#include "ui/facility/UIPopup_TransportBuilding.h"

#include <fmt/format.h>

#include "config/ConfigTables.h"
#include "core/GameEvents.h"
#include "core/Global.h"
#include "economy/DataTools.h"
#include "economy/EconomyHooks.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/log/Log.h"
#include "platform/ui/Graphic.h"
#include "ui/facility/FacilityUi.h"
#include "util/NumberFormat.h"

namespace terminus {

namespace {
// Plain int forms of the enum values, so that they can serve as case labels for int track ids and
// as array indexes.
constexpr int kSeat = static_cast<int>(EnumTransportItem::Seat);
constexpr int kQueue = static_cast<int>(EnumTransportItem::Queue);
constexpr int kTravelTime = static_cast<int>(EnumTransportItem::TravelTime);
constexpr int kQueueTime = static_cast<int>(EnumTransportItem::QueueTime);
constexpr float kToastHeight = 95;

float ManagerAdd(int roomId, EnumEffectType type) {
    // An unset hook counts as a bonus of 0, which the callers treat as no manager bonus and so
    // hide the mark.
    auto& hook = EconomyHooks::Get().GetBuildingAdd;
    return hook ? hook(roomId, type) : 0.0f;
}

void SetFill(SceneObject* bar, float amount) {
    if (Image* fill = facilityui::FindImage(bar, "Fill")) fill->SetFillAmount(amount);
}

// The number a track's result text shows (GetItemResultStr formats it).
float ResultValue(const TransportBuildingDataItem& d, int itemId) {
    // Serves as the change key of the result texts as well as their number. Both times are taken
    // with their bonuses, so a new bonus changes the key and gets the text rewritten; an unknown
    // id yields 0.
    switch (itemId) {
    case kQueueTime: return d.GetQueueTimeWithAdd();
    case kTravelTime: return d.GetTravelTimeWithAdd();
    case kSeat:
    case kQueue: return d.ItemResultNums[static_cast<size_t>(itemId)];
    default: return 0;
    }
}

// The index here is also the track id that OnOpen passes to Init, so the order of the paths must
// follow the track ids.
constexpr const char* kItemPaths[3] = {"Panel/ItemsContent/UpgradeTransportItem0", "Panel/ItemsContent/UpgradeTransportItem1",
                                       "Panel/ItemsContent/UpgradeTransportItem2"};
constexpr const char* kMarkPaths[3] = {"Panel/Header/Stages/ImgLevel0", "Panel/Header/Stages/ImgLevel1", "Panel/Header/Stages/ImgLevel2"};
// Four paths against three entries: the queue time has a number in the stats but no upgrade entry
// of its own.
constexpr const char* kCountPaths[4] = {"Panel/Stats/Stat0/TxtItemCount0", "Panel/Stats/Stat1/TxtItemCount1",
                                        "Panel/Stats/Stat2/TxtItemCount2", "Panel/Stats/Stat3/TxtItemCount3"};

const char* RoomName(int roomId) {
    // Used for the log line of OnOpen only; an id without a case is logged as Unknown instead of
    // failing.
    switch (static_cast<EnumRoomID>(roomId)) {
    case EnumRoomID::ShortDistanceBus: return "ShortDistanceBus";
    case EnumRoomID::LongDistanceBus: return "LongDistanceBus";
    case EnumRoomID::Rail: return "Rail";
    case EnumRoomID::HighRail: return "HighRail";
    case EnumRoomID::Ship: return "Ship";
    case EnumRoomID::OceanLiner: return "OceanLiner";
    case EnumRoomID::Helicopter: return "Helicopter";
    case EnumRoomID::Balloon: return "Balloon";
    case EnumRoomID::RegionalJet: return "RegionalJet";
    case EnumRoomID::Plane: return "Plane";
    case EnumRoomID::Rocket: return "Rocket";
    default: return "Unknown";
    }
}
} // namespace

// ---------------------------------------------------------------- track entry

void UpgradeTransportItem::Init(UIPopup_TransportBuilding& panel, SceneObject& root, int roomId, int transportItemId) {
    _panel = &panel;
    _roomId = roomId;
    ItemId = transportItemId;
    // Fetched again on each Init, because the same entry widget serves whichever building the
    // panel is opened for.
    _data = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(roomId);
    const Color color = facilityui::Hex(BgColors[ItemId]);
    // Must be worked out before _root is overwritten. On the first Init _root is null, so the
    // handler gets bound; a reopening passes the same widget and skips the binding.
    const bool bind = _root != &root;
    _root = &root;
    if (Image* icon = facilityui::FindImage(_root, "ImgIcon")) icon->SetColor(color);
    if (Image* bg = facilityui::FindImage(_root, "ImgItemNumBg")) bg->SetColor(color);
    if (SceneObject* b = _root->Find("BtnUpgrade")) _btn = b->GetComponent<NormalBtn>();
    // The drawing calls come after _data, _root and _btn are set, since they return early or skip
    // their widgets without them.
    OnUpdateTexts();
    OnUpdateItemInfos();
    DoUpdateManagerAddEffect();
    // The entry stays with its widget: its button's handler is bound once.
    if (_btn && bind) _btn->SetClickBtnCallback([this] { OnUpgradeItem(); });
}

void UpgradeTransportItem::OnUpdateTexts() {
    if (!_root || !_data) return;
    // Name and description depend on room, track and language alone, so a level rise leaves them
    // untouched.
    if (_shownNames.Changed(_roomId, ItemId, facilityui::Language())) {
        DataTools& tools = DataTools::instance();
        facilityui::SetLabel(_root, "TxtName", tools.GetTransportBuildingSubItemName(_roomId, ItemId));
        facilityui::SetLabel(_root, "TxtDes", tools.GetTransportBuildingSubItemDes(_roomId, ItemId));
    }
    // Called outside the check above because the condition has its own key, which also holds the
    // track level.
    UpdateCondition();
}

void UpgradeTransportItem::UpdateCondition() {
    if (!_root || !_data) return;
    // The track level is part of the key since the text describes the step to the next level,
    // which moves with each upgrade.
    if (_shownCondition.Changed(_roomId, ItemId, _data->ItemLevels[static_cast<size_t>(ItemId)], facilityui::Language()))
        facilityui::SetLabel(_root, "TxtUnlockCondition", _data->GetUpgradeToNextConditionDesStr(true, ItemId));
}

void UpgradeTransportItem::OnUpdateItemInfos() {
    if (!_root || !_data) return;
    const size_t i = static_cast<size_t>(ItemId);
    const int level = _data->ItemLevels[i];
    const int cap = _data->ItemMaxLevels[i];
    // The key has no room in it: two buildings that both stand at 3 of 12 show the same text, so
    // nothing needs to be written.
    if (_shownLevel.Changed(level, cap)) facilityui::SetLabel(_root, "TxtCurLevel", fmt::format("{0}/{1}", level, cap));
    // Shares its key with DoUpdateManagerAddEffect, so whichever of the two runs first after a
    // change writes the text and the other skips it.
    if (_shownResult.Changed(_roomId, ResultValue(*_data, ItemId)))
        facilityui::SetLabel(_root, "ImgItemNumBg/TxtItemNum", _data->GetItemResultStr(ItemId));
    UpdateCondition();
    // Level 3 with a cap of 12 fills 0.25 of the bar. A cap of 0 counts as full, which also avoids
    // a division by zero.
    const float fill = cap > 0 ? static_cast<float>(level) / static_cast<float>(cap) : 1.0f;
    SceneObject* bar = _root->Find("ProGroup/ImgPro");
    SetFill(bar, fill);
    if (SceneObject* effect = _root->Find("ProGroup/ImgPro/ProEffect")) {
        if (RectTransform* rt = effect->GetComponent<RectTransform>()) {
            const RectTransform* barRect = bar ? bar->GetComponent<RectTransform>() : nullptr;
            const float width = barRect ? barRect->Rect().width : 0.0f;
            // Puts the glow at the end of the filled part: on a bar 200 wide that is filled to
            // 0.25, it sits at x = 50. Without a bar the width is 0 and it stays at the start.
            rt->SetAnchoredPosition({fill * width, 0});
        }
    }
    OnUpdateUpgradeBtn();
    // At the cap the button gives way to the max-level mark, and its press handling is stopped
    // along with it, as OnClose does for the whole panel.
    const bool atCap = _data->IsItemMaxLevel(ItemId);
    facilityui::SetActive(_root->Find("ImgMaxLevel"), atCap);
    if (_btn) {
        facilityui::SetActive(&_btn->Object(), !atCap);
        if (atCap) _btn->StopHandlePressEvent();
    }
}

CommonBtnStatus UpgradeTransportItem::GetUpgradeBtnStatus() const {
    // Without a data item the track reads as Locked; otherwise the outcome of the data item's own
    // check is translated into a button state.
    return _data ? StatusOf(_data->CheckUpgradeItem(ItemId)) : CommonBtnStatus::Locked;
}

// Redraws cost, reward and state together. It runs apart from OnUpdateItemInfos when only the coin
// balance or a manager bonus has changed, as the track level is then the same.
void UpgradeTransportItem::OnUpdateUpgradeBtn() {
    if (!_data || !_btn) return;
    const size_t i = static_cast<size_t>(ItemId);
    _upgradeCost = _data->GetItemUpgradeCostWithAdd(ItemId);
    _btn->SetCostCurrencyType(EnumCurrency::Coin);
    _btn->SetCostNum(_upgradeCost);
    _btn->SetRewardCurrencyType(_data->ItemUpgradeRewardInfo[i].first);
    // The currency Default stands for no reward, so the number is forced to 0 whatever the second
    // field holds.
    _btn->SetRewardNum(_data->ItemUpgradeRewardInfo[i].first == EnumCurrency::Default ? 0 : _data->ItemUpgradeRewardInfo[i].second);
    const CommonBtnStatus status = GetUpgradeBtnStatus();
    _btn->SetBtnStatus(status);
    // The condition text and the progress group swap places: a locked track shows what it waits
    // for, and any other state shows its bar.
    facilityui::SetActive(_root->Find("TxtUnlockCondition"), status == CommonBtnStatus::Locked);
    facilityui::SetActive(_root->Find("ProGroup"), status != CommonBtnStatus::Locked);
}

void UpgradeTransportItem::DoUpdateManagerAddEffect() {
    if (!_root) return;
    // The mark appears on any non-zero bonus, whatever its sign.
    facilityui::SetActive(_root->Find("GoManagerAddEffect3"), ManagerAdd(_roomId, EnumEffectType::ReduceUpgradeCost) != 0);
    // The travel time includes a bonus, so its text can go stale without an upgrade; the key lets
    // it be rewritten only when the value has really moved.
    if (ItemId == kTravelTime && _data && _shownResult.Changed(_roomId, ResultValue(*_data, ItemId)))
        facilityui::SetLabel(_root, "ImgItemNumBg/TxtItemNum", _data->GetItemResultStr(ItemId));
}

void UpgradeTransportItem::OnUpgradeItem() {
    if (!_data || !_panel) return;
    // Copied before the upgrade, so that the effect below shows the reward of the step just bought
    // even if the upgrade puts the next step's reward in its place.
    const CurrencyAmount reward = _data->ItemUpgradeRewardInfo[static_cast<size_t>(ItemId)];
    const Outcome done = _data->UpgradeItem(ItemId);
    // A refusal ends here: the entry is redrawn from the current data, and neither the reward
    // effect nor the queue flag is touched.
    if (ShowRefusal(done, kToastHeight)) {
        OnUpdateItemInfos();
        return;
    }
    if (reward.first != EnumCurrency::Default && reward.second != 0) facilityui::RaiseCurrencyEffect(&_btn->Object(), reward.first);
    OnUpdateItemInfos();
    if (ItemId == kQueue) {
        // The queue's world update waits for the close (the world re-lays the queue after a rebuild).
        _panel->IsUpgradeSubItemQueue = true;
        // No event is raised for the queue at this point, so the panel is refreshed by direct
        // calls. The queue time is refreshed too, which has neither a blink nor an entry, so only
        // its stat number can change.
        _panel->DoUpdateTransportItem(kQueue);
        _panel->DoUpdateTransportItem(kQueueTime);
    }
    // Seat and TravelTime raised their TransportItemUpdateEventArgs; the panel blinks on receipt.
}

// ---------------------------------------------------------------- panel

void UIPopup_TransportBuilding::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    FacilityForm<UIPopupBase>::OnInit(serialId, name, group, data);
    BindClick("Panel/BtnClose", [this] { OnClickCloseBtn(); });
    _btnUpgradeTransport = Btn("Panel/BtnUpgradeTransport");
    if (_btnUpgradeTransport) _btnUpgradeTransport->SetClickBtnCallback([this] { OnUpgradeTransport(); });

    // Listeners stay registered while the panel is closed, hence the _isOpen test in each. Only
    // coins matter here because both kinds of upgrade button show their cost in coins.
    Listen(Event::CurrencyChangeEventArgs::EventId(), [this](const GameEventArgs& e) {
        if (!_isOpen || static_cast<const Event::CurrencyChangeEventArgs&>(e).CurrencyType() != static_cast<int>(EnumCurrency::Coin))
            return;
        OnUpdateUpgradeBtn();
        for (auto& item : _items) item.OnUpdateUpgradeBtn();
    });
    Listen(Event::TransportItemUpdateEventArgs::EventId(), [this](const GameEventArgs& e) {
        // The event can concern another building, so the room is compared before anything is
        // redrawn or blinks.
        auto& x = static_cast<const Event::TransportItemUpdateEventArgs&>(e);
        if (_isOpen && x.RoomId() == _roomId) DoUpdateTransportItem(x.TransportItem());
    });
    Listen(Event::ManagerAddEventArgs::EventId(), [this](const GameEventArgs& e) {
        if (!_isOpen || static_cast<const Event::ManagerAddEventArgs&>(e).RoomID() != _roomId) return;
        // A manager bonus can alter the price, the upgrade costs and the travel time. The entries'
        // buttons are not named here because DoUpdateManagerAddEffect refreshes them.
        DoUpdateTicketPrice();
        OnUpdateUpgradeBtn();
        DoUpdateManagerAddEffect();
    });
    Listen(Event::DoubleIncomeEventArgs::EventId(), [this](const GameEventArgs&) {
        if (_isOpen) DoUpdateTicketPrice();
    });
    Listen(Event::QueueTimeAddEventArgs::EventId(), [this](const GameEventArgs&) {
        if (!_isOpen) return;
        // Only the queue time's stat number is rewritten; no entry shows it.
        OnUpdateItemCounts(kQueueTime);
        DoUpdateQueueTimeAddEffect();
    });
    ListenLanguage([this] {
        if (!_isOpen) return;
        // The language is part of the keys of these texts, so a switch gets them rewritten
        // although room and level are unchanged.
        OnUpdateTexts();
        for (auto& item : _items) item.OnUpdateTexts();
    });
}

void UIPopup_TransportBuilding::OnOpen(const UserData& userData) {
    FacilityForm<UIPopupBase>::OnOpen(userData);
    // Both flags describe the current opening only and start out clear, so that its close does not
    // announce upgrades of an earlier one.
    _isUpgradedBase = false;
    IsUpgradeSubItemQueue = false;
    _roomId = facilityui::ParseUserData(userData);
    // The buffer is a member that is cleared and filled again, so reopening the panel can reuse
    // its storage.
    _logLine.clear();
    fmt::format_to(std::back_inserter(_logLine), "UIPopup_TransportBuilding === buildingId: {0}", RoomName(_roomId));
    log::Info(std::string_view(_logLine.data(), _logLine.size()));
    _transportBuildingDataItem = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(_roomId);
    // With no data item the panel counts as not open: the listeners ignore their events and the
    // close raises nothing.
    _isOpen = _transportBuildingDataItem != nullptr;
    if (!_isOpen) {
        log::Error(fmt::format("UIPopup_TransportBuilding: no transport building {0}", _roomId));
        return;
    }
    DoUpdateView();
    // The entries are set up further down. On a first opening they hold no data yet and skip their
    // part of this refresh; on a later one they still point at the building shown before, until
    // Init redraws them.
    DoUpdateManagerAddEffect();
    DoUpdateQueueTimeAddEffect();
    for (int i = 0; i < TransportBuildingDataItem::kItemCount; ++i) OnUpdateItemCounts(i);
    // Init also draws the entry, so it needs _roomId to be set by now. An entry whose widget is
    // not found is left out.
    for (int i = 0; i < 3; ++i)
        if (SceneObject* entry = Obj(kItemPaths[i])) _items[static_cast<size_t>(i)].Init(*this, *entry, _roomId, i);
}

void UIPopup_TransportBuilding::OnClose(bool isShutdown, const UserData& userData) {
    // Runs before the base class closes the form, while the room and both flags still describe
    // this opening.
    RaiseDeferredEvents();
    if (_btnUpgradeTransport) _btnUpgradeTransport->StopHandlePressEvent();
    for (auto& item : _items)
        if (item.Button()) item.Button()->StopHandlePressEvent();
    FacilityForm<UIPopupBase>::OnClose(isShutdown, userData);
}

void UIPopup_TransportBuilding::RaiseDeferredEvents() {
    // Clearing _isOpen here makes the raising happen once: a second close finds it false and
    // leaves.
    if (!_isOpen) return;
    _isOpen = false;
    // However many levels were bought during the opening, a single event goes out, and it precedes
    // the queue event.
    if (_isUpgradedBase) MyGameEntry::Event().Fire(this, Event::BuildingUpgradeEventArgs::Create(_roomId));
    if (IsUpgradeSubItemQueue) {
        // The room is copied into the callback, which looks the data item up again when it runs.
        // It must not read _roomId, since by then the panel may show another building.
        const int room = _roomId;
        auto raise = [room] {
            if (auto* item = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(room)) item->RaiseQueueChanged();
        };
        // After a rebuild the world re-lays the queue; the timer is the service's, so it fires even when
        // the panel is reopened or the form goes away meanwhile.
        if (_isUpgradedBase) MyGameEntry::Timer().After(_timerOwner, kQueueEventDelay, raise);
        else raise();
    }
    // Cleared only at the end, because the choice between the timer and the direct call above
    // still reads _isUpgradedBase.
    _isUpgradedBase = false;
    IsUpgradeSubItemQueue = false;
}

// Redraws the header and the level button, on opening and after a level rise. The track entries
// are not part of it; they are refreshed by their own calls.
void UIPopup_TransportBuilding::DoUpdateView() {
    TransportBuildingDataItem* d = _transportBuildingDataItem;
    if (!d) return;
    const bool atMax = d->IsMaxLevel();
    SetActive("Panel/ImgLvMax", atMax);
    if (_btnUpgradeTransport) {
        facilityui::SetActive(&_btnUpgradeTransport->Object(), !atMax);
        if (atMax) _btnUpgradeTransport->StopHandlePressEvent();
    }
    if (_shownLevel.Changed(d->Level)) SetText("Panel/Header/Lv/TxtLevelCount", fmt::format("LV.{0}", d->Level));
    // Shows the level against the end of the current stage, not the overall maximum: level 12 in a
    // stage that ends at 25 reads 12/25.
    if (_shownStage.Changed(d->Level, d->GetCurLevelStateMaxLevel()))
        SetText("Panel/Header/TxtCurLevelStage", fmt::format("{0}/{1}", d->Level, d->GetCurLevelStateMaxLevel()));
    SetText("Panel/Header/Emblem/ImgBuilding", facilityui::BuildingGlyph(_roomId));
    if (Image* emblem = Find<Image>("Panel/Header/Emblem")) emblem->SetColor(facilityui::Hex(facilityui::BuildingColor(_roomId)));
    OnUpdateTexts();
    DoUpdateTicketPrice();
    OnUpdateTransportPro();
    OnUpdateUpgradeBtn();
}

void UIPopup_TransportBuilding::OnUpdateTexts() {
    // The data item is tested first, so the key is not updated when there is nothing to write. The
    // level belongs to the key because the unlock condition changes with it.
    if (!_transportBuildingDataItem || !_shownTexts.Changed(_roomId, _transportBuildingDataItem->Level, facilityui::Language())) return;
    SetText("Panel/Title/TitleName", TransportBuildingConfig::GetTransportBuildingName(_roomId));
    SetText("Panel/TxtUnlockCondition", _transportBuildingDataItem->GetUpgradeToNextConditionDesStr(false, kSeat));
}

void UIPopup_TransportBuilding::DoUpdateTicketPrice() {
    // The price with bonuses is itself the key, so a bonus event that leaves it unchanged costs no
    // formatting.
    if (!_transportBuildingDataItem || !_shownPrice.Changed(_transportBuildingDataItem->GetTicketPriceWithAdd())) return;
    const std::string price = util::FormatFloat(_transportBuildingDataItem->GetTicketPriceWithAdd());
    SetText("Panel/Header/TicketPrice/TxtTicketPriceNum", price);
    // The max-level plate has a price label of its own, which is kept in step with the header.
    SetText("Panel/ImgLvMax/TxtCurTicketPrice", price);
}

// Places the building's level on two bars between three marks. The first bar spans marks 0 to 1
// and the second spans marks 1 to 2, and the window of marks moves along with the stages.
void UIPopup_TransportBuilding::OnUpdateTransportPro() {
    TransportBuildingDataItem* d = _transportBuildingDataItem;
    if (!d) return;
    // Both tips are hidden up front because the loop below only ever turns them on; otherwise a
    // tip of an earlier stage would stay visible.
    SetActive("Panel/Header/Stages/ImgNewPlatformTipsMid", false);
    SetActive("Panel/Header/Stages/ImgNewPlatformTipsLast", false);
    const int S = d->LevelState;
    const int M = d->MaxLevel;
    const int C = d->GetCurLevelStateMaxLevel();
    auto G = [d](int i) { return d->GetLevelStateMaxLevel(i); };
    float bar1 = 0, bar2 = 0;
    int marks[3];
    if (d->IsMaxLevel()) {
        // At the maximum both bars are full, and the two earlier marks are read one stage further
        // back than in the last-stage case.
        bar1 = bar2 = 1;
        marks[0] = G(S - 4), marks[1] = G(S - 3), marks[2] = M;
    } else if (C == M) {
        // In the last stage the current stage sits on the second bar and the first is full. With
        // from = 50, M = 100 and level 75, bar2 is 25 / 50 = 0.5.
        bar1 = 1;
        const int from = G(S - 2);
        bar2 = M > from ? static_cast<float>(d->Level - from) / static_cast<float>(M - from) : 1.0f;
        marks[0] = G(S - 3), marks[1] = from, marks[2] = M;
    } else {
        // In earlier stages the current stage sits on the first bar and bar2 stays 0. With from =
        // 10, C = 25 and level 16, bar1 is 6 / 15 = 0.4. Equal bounds give a full bar, not a
        // division by zero.
        const int from = G(S - 2);
        bar1 = C > from ? static_cast<float>(d->Level - from) / static_cast<float>(C - from) : 1.0f;
        marks[0] = from, marks[1] = C, marks[2] = G(S);
    }
    SetFill(Obj("Panel/Header/Stages/ImgLevelPro0"), bar1);
    SetFill(Obj("Panel/Header/Stages/ImgLevelPro1"), bar2);
    for (int i = 0; i < 3; ++i) {
        SceneObject* mark = Obj(kMarkPaths[i]);
        if (!mark) continue;
        const int L = marks[i];
        // The room is in the key because the icon depends on it: the same mark level in another
        // building still needs a new glyph.
        if (_shownMarks[static_cast<size_t>(i)].Changed(L, _roomId)) {
            facilityui::SetLabel(mark, "TxtLevelNum", fmt::format("LV.{0}", L));
            facilityui::SetLabel(mark, "icon", facilityui::BuildingGlyph(_roomId));
        }
        Image* img = mark->GetComponent<Image>();
        if (!img) continue;
        // A mark counts as reached when the level equals it: at level 25 the mark for 25 is
        // already green.
        if (d->Level < L) {
            img->SetColor(facilityui::Hex("#E1E3E9"));
            img->SetOutline(false);
        } else {
            img->SetColor(facilityui::Hex("#5FDDA3"));
            img->SetOutline(true);
            img->SetOutlineColor(facilityui::Hex("#3070F6"));
        }
        // Has to come after the colouring above, which would otherwise overwrite the gold outline.
        // The first mark is left out, as there are tip objects only for the middle and the last
        // one.
        if (d->IsUnlockNewPlatform(L) && i > 0) {
            SetActive(i == 1 ? "Panel/Header/Stages/ImgNewPlatformTipsMid" : "Panel/Header/Stages/ImgNewPlatformTipsLast", true);
            img->SetOutline(true);
            img->SetOutlineColor(facilityui::Hex("#FFCD1F"));
        }
    }
}

CommonBtnStatus UIPopup_TransportBuilding::GetUpgradeBtnStatus() const {
    return _transportBuildingDataItem ? StatusOf(_transportBuildingDataItem->CheckUpgradeLevel()) : CommonBtnStatus::Locked;
}

void UIPopup_TransportBuilding::OnUpdateUpgradeBtn() {
    TransportBuildingDataItem* d = _transportBuildingDataItem;
    if (!d || !_btnUpgradeTransport) return;
    _upgradeCost = d->GetUpgradeCostWithAdd();
    _btnUpgradeTransport->SetCostCurrencyType(EnumCurrency::Coin);
    _btnUpgradeTransport->SetCostNum(_upgradeCost);
    _btnUpgradeTransport->SetRewardCurrencyType(d->UpgradeRewardInfo.first);
    _btnUpgradeTransport->SetRewardNum(d->UpgradeRewardInfo.first == EnumCurrency::Default ? 0 : d->UpgradeRewardInfo.second);
    const CommonBtnStatus status = GetUpgradeBtnStatus();
    _btnUpgradeTransport->SetBtnStatus(status);
    // A building at its maximum has no next step, so its condition stays hidden even if the status
    // comes out as Locked.
    SetActive("Panel/TxtUnlockCondition", status == CommonBtnStatus::Locked && !d->IsMaxLevel());
}

void UIPopup_TransportBuilding::OnUpgradeTransport() {
    TransportBuildingDataItem* d = _transportBuildingDataItem;
    if (!d) return;
    // Copied ahead of the upgrade for the same reason as in OnUpgradeItem: the data item may move
    // on to the next level's reward.
    const CurrencyAmount reward = d->UpgradeRewardInfo;
    const Outcome done = d->UpgradeLevel();
    // After a refusal only the button is redrawn, and the flag for the world update stays as it
    // was.
    if (ShowRefusal(done, kToastHeight)) {
        OnUpdateUpgradeBtn();
        return;
    }
    if (reward.first != EnumCurrency::Default && reward.second != 0)
        facilityui::RaiseCurrencyEffect(&_btnUpgradeTransport->Object(), reward.first);
    StartBlinks("Panel/LevelUpgradeTips");
    DoUpdateView();
    // The world hears of the rise when RaiseDeferredEvents reads this flag at the close.
    _isUpgradedBase = true;
}

void UIPopup_TransportBuilding::StartBlinks(std::string_view path) {
    // A missing object or blink component is passed over, so a layout without the tip still works.
    if (SceneObject* o = Obj(path))
        if (BlinkTipsAni* blink = o->GetComponent<BlinkTipsAni>()) blink->StartBlink();
}

// Reached through the update event for seats and travel time, and directly from OnUpgradeItem for
// the queue and the queue time.
void UIPopup_TransportBuilding::DoUpdateTransportItem(int track) {
    OnUpdateItemCounts(track);
    switch (track) {
    case kSeat: StartBlinks("Panel/Stats/Stat0/Tips"); break;
    case kQueue: StartBlinks("Panel/Stats/Stat1/Tips"); break;
    case kTravelTime: StartBlinks("Panel/Stats/Stat2/Tips"); break;
    default: break;
    }
    for (auto& item : _items)
        if (item.ItemId == track) item.OnUpdateItemInfos();
}

void UIPopup_TransportBuilding::DoUpdateManagerAddEffect() {
    SetActive("Panel/Header/GoManagerAddEffect1", ManagerAdd(_roomId, EnumEffectType::AddTicketPrice) != 0);
    SetActive("Panel/Header/GoManagerAddEffect2", ManagerAdd(_roomId, EnumEffectType::ReduceTravelTime) != 0);
    SetActive("Panel/Header/GoManagerAddEffect3", ManagerAdd(_roomId, EnumEffectType::ReduceUpgradeCost) != 0);
    for (auto& item : _items) {
        // The costs depend on the manager bonus, so all entries redraw their buttons, while the
        // travel time is the one track result that is rewritten here.
        item.OnUpdateUpgradeBtn();
        if (item.ItemId == kTravelTime) item.DoUpdateManagerAddEffect();
    }
    // The stats row shows the travel time as well and has a key apart from the entry's, so it
    // needs its own refresh.
    OnUpdateItemCounts(kTravelTime);
}

void UIPopup_TransportBuilding::DoUpdateQueueTimeAddEffect() {
    SetActive("Panel/Header/GoQueueTimeAddEffect", Global::Get().AdQueueTimeAdd > 0);
}

void UIPopup_TransportBuilding::OnUpdateItemCounts(int itemId) {
    // The id may come from an event, so it is checked against the four stat slots before it is
    // used as an index.
    if (!_transportBuildingDataItem || itemId < 0 || itemId > 3) return;
    const size_t i = static_cast<size_t>(itemId);
    if (_shownCounts[i].Changed(_roomId, ResultValue(*_transportBuildingDataItem, itemId)))
        SetText(kCountPaths[i], _transportBuildingDataItem->GetItemResultStr(itemId));
}

} // namespace terminus
