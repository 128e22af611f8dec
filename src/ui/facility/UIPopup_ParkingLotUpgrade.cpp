/*
 * Runs the parking popup: three upgrade rows and, apart from them, one result label per track.
 * OnInit binds the handlers that last as long as the form, while OnOpen fills the labels, attaches
 * the rows to their data and adds the item-update subscription that OnClose removes. A click goes
 * from the row's button to ParkingDataMgr and back into a redraw of the row. The _isOpen flag
 * stands between the long-lived handlers and a closed popup, and SetPanelOpen must be switched on
 * and off with it.
 */
#include "ui/facility/UIPopup_ParkingLotUpgrade.h"

#include <fmt/format.h>

#include "core/GameEvents.h"
#include "core/Global.h"
#include "economy/DataTools.h"
#include "economy/ParkingDataMgr.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "ui/facility/FacilityUi.h"

namespace terminus {

namespace {
constexpr int kRoom = static_cast<int>(EnumRoomID::Parking);
constexpr int kParking = static_cast<int>(EnumParkingItem::Parking);
constexpr int kSubway = static_cast<int>(EnumParkingItem::Subway);
} // namespace

// Runs at every open, not just the first, so the row takes its data item, texts and levels afresh
// each time.
void ParkingItem::Init(SceneObject& root, int track, UIPopup_ParkingLotUpgrade& panel) {
    _root = &root;
    _panel = &panel;
    ItemId = track;
    _data = ParkingDataMgr::instance().GetParkingDataItem(track);
    const Color color = facilityui::Hex(BgColors[track]);
    if (Image* icon = facilityui::FindImage(_root, "ImgIcon")) icon->SetColor(color);
    if (Image* bg = facilityui::FindImage(_root, "ImgItemNumBg")) bg->SetColor(color);
    if (SceneObject* b = _root->Find("BtnUpgrade")) _btn = b->GetComponent<NormalBtn>();
    if (_btn) _btn->SetClickBtnCallback([this] { OnClickUpgrade(); });
    OnUpdateTexts();
    OnUpdateItemInfos();
}

void ParkingItem::OnUpdateTexts() {
    // The language handler is bound in OnInit, before any row is initialised, so this can be
    // called while the row has no root yet.
    if (!_root) return;
    facilityui::SetLabel(_root, "TxtName", DataTools::instance().GetTransportBuildingSubItemName(kRoom, ItemId));
    facilityui::SetLabel(_root, "TxtDes", DataTools::instance().GetTransportBuildingSubItemDes(kRoom, ItemId));
}

void ParkingItem::OnUpdateItemInfos() {
    if (!_root || !_data) return;
    facilityui::SetLabel(_root, "TxtCurLevel", fmt::format("{0}/{1}", _data->Level(), _data->MaxLevel()));
    // Level 5 of 20 fills 0.25 of the bar. A maximum of 0 shows a full bar and avoids dividing by
    // zero.
    const float fill = _data->MaxLevel() > 0 ? static_cast<float>(_data->Level()) / static_cast<float>(_data->MaxLevel()) : 1.0f;
    SceneObject* bar = _root->Find("ProGroup/ImgPro");
    if (Image* f = facilityui::FindImage(bar, "Fill")) f->SetFillAmount(fill);
    if (SceneObject* effect = _root->Find("ProGroup/ImgPro/ProEffect"))
        if (RectTransform* rt = effect->GetComponent<RectTransform>()) {
            const RectTransform* barRect = bar ? bar->GetComponent<RectTransform>() : nullptr;
            // The effect moves with the fill: at 0.25 on a bar 400 wide it sits at x = 100. If the
            // bar is missing, the width counts as 0 and the effect stays at 0.
            rt->SetAnchoredPosition({fill * (barRect ? barRect->Rect().width : 0.0f), 0});
        }
    const bool atTop = _data->IsMaxLevel();
    facilityui::SetActive(_root->Find("ImgMaxLevel"), atTop);
    // The cap is shown by swapping the button for the max-level mark, because the button status
    // set below has no value for it.
    if (_btn) facilityui::SetActive(&_btn->Object(), !atTop);
    OnUpdateValue();
    OnUpdateUpgradeBtn();
}

void ParkingItem::OnUpdateValue() {
    if (!_root || !_data) return;
    facilityui::SetLabel(_root, "ImgItemNumBg/TxtItemNum", _data->GetItemResultStr());
    // The extra-customer effect belongs to the subway row alone, and only while the ad bonus is
    // above zero.
    facilityui::SetActive(_root->Find("GoCustomerAddEffect"), ItemId == kSubway && Global::Get().AdCustomerAdd > 0);
}

void ParkingItem::OnUpdateUpgradeBtn() {
    if (!_data || !_btn) return;
    _btn->SetCostCurrencyType(EnumCurrency::Coin);
    _btn->SetCostNum(_data->UpgradeCost());
    _btn->SetRewardCurrencyType(_data->UpgradeRewardInfo().first);
    // A Default currency means the upgrade pays no reward, so the amount is forced to 0 whatever
    // the pair holds.
    _btn->SetRewardNum(_data->UpgradeRewardInfo().first == EnumCurrency::Default ? 0 : _data->UpgradeRewardInfo().second);
    const Outcome query = ParkingDataMgr::instance().CheckUpgradeItem(ItemId);
    // The parking tracks have no conditions: short coins or buyable.
    _btn->SetBtnStatus(query.kind == OutcomeKind::NotEnoughCurrency ? CommonBtnStatus::LackCurrency : CommonBtnStatus::Normal);
    facilityui::SetActive(_root->Find("TxtUnlockCondition"), false);
    facilityui::SetActive(_root->Find("ProGroup"), true);
}

void ParkingItem::OnClickUpgrade() {
    if (!_data) return;
    // Copied before the upgrade, so that the effect below shows the reward of the level just
    // bought; asked afterwards, the data item could answer for its new level.
    const auto reward = _data->UpgradeRewardInfo();
    const Outcome done = ParkingDataMgr::instance().UpgradeItem(ItemId);
    // ShowRefusal has already told the player why, so the row is just redrawn and no currency
    // effect is raised.
    if (ShowRefusal(done, 0)) {
        OnUpdateItemInfos();
        return;
    }
    if (reward.first != EnumCurrency::Default && reward.second != 0) facilityui::RaiseCurrencyEffect(&_btn->Object(), reward.first);
    OnUpdateItemInfos();
    // The parking track updates its own result label at once and marks the panel; the labels of
    // the other tracks are left to the panel's event handlers.
    if (ItemId == kParking && _panel) {
        _panel->IsUpgradeSubItemParking = true;
        _panel->OnUpdateResult(kParking);
    }
}

void UIPopup_ParkingLotUpgrade::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    FacilityForm<UIPopupBase>::OnInit(serialId, name, group, data);
    BindClick("Panel/BtnClose", [this] {
        // OnClose clears _isOpen before the hide starts, so a second press during the animation
        // does nothing.
        if (_isOpen) CloseSelf();
    });
    // This subscription outlives each closing, hence the check of _isOpen. A change of currency
    // affects only what can be bought, so the buttons are refreshed and the levels left alone.
    Listen(Event::CurrencyChangeEventArgs::EventId(), [this](const GameEventArgs&) {
        if (!_isOpen) return;
        for (auto& item : _items) item.OnUpdateUpgradeBtn();
    });
    Listen(Event::CustomerAddEventArgs::EventId(), [this](const GameEventArgs&) {
        if (!_isOpen) return;
        // Added customers change the subway figure only, which appears both in the third row and
        // in its result label.
        _items[2].OnUpdateValue();
        OnUpdateResult(kSubway);
    });
    ListenLanguage([this] {
        // Runs without an _isOpen check, since rewriting texts on a closed popup does no harm and
        // uninitialised rows return early.
        for (auto& item : _items) item.OnUpdateTexts();
    });
}

void UIPopup_ParkingLotUpgrade::OnOpen(const UserData& userData) {
    FacilityForm<UIPopupBase>::OnOpen(userData);
    _isOpen = true;
    IsUpgradeSubItemParking = false;
    ParkingDataMgr::instance().SetPanelOpen(true);
    // The result labels lie outside the rows, so Init does not fill them.
    for (int i = 0; i < 3; ++i) OnUpdateResult(i);
    const char* paths[3] = {"Panel/ItemsContent/ParkingItem0", "Panel/ItemsContent/ParkingItem1", "Panel/TrafficContent/ParkingItem2"};
    // A row whose object is not found is never initialised; its methods then return at their null
    // checks and the other rows still work.
    for (int i = 0; i < 3; ++i)
        if (SceneObject* o = Obj(paths[i])) _items[static_cast<size_t>(i)].Init(*o, i, *this);
    // Added at each open, so it has to be paired with the Unlisten in OnClose.
    Listen(Event::TransportItemUpdateEventArgs::EventId(), [this](const GameEventArgs& e) {
        auto& x = static_cast<const Event::TransportItemUpdateEventArgs&>(e);
        if (x.RoomId() == kRoom) OnUpdateResult(x.TransportItem());
    });
}

void UIPopup_ParkingLotUpgrade::OnClose(bool isShutdown, const UserData& userData) {
    // Makes the clean-up run once per open, even if OnClose is called again after the hide.
    if (_isOpen) {
        _isOpen = false;
        // The rows stay on screen while the hide plays, so press handling is stopped before it
        // begins. Button() is null for a row that found no button.
        for (auto& item : _items)
            if (item.Button()) item.Button()->StopHandlePressEvent();
        Unlisten(Event::TransportItemUpdateEventArgs::EventId());
        // The manager announces the bays change it held back while the panel was open.
        ParkingDataMgr::instance().SetPanelOpen(false);
        IsUpgradeSubItemParking = false;
    }
    // Comes last because it may start the hide; by then the popup already counts as closed for all
    // its handlers.
    FacilityForm<UIPopupBase>::OnClose(isShutdown, userData);
}

void UIPopup_ParkingLotUpgrade::OnUpdateResult(int track) {
    // The track can come from an event, so values outside the three tracks are dropped before a
    // path is built from them.
    if (track < 0 || track > 2) return;
    // The number is used twice in the path: track 1 writes to
    // "Panel/Results/Result1/TxtItemResult1".
    if (ParkingDataItem* d = ParkingDataMgr::instance().GetParkingDataItem(track))
        SetText(fmt::format("Panel/Results/Result{0}/TxtItemResult{0}", track), d->GetItemResultStr());
}

} // namespace terminus
