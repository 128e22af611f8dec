/*
 * Runs the build panel of a single room, whose id arrives as the user data on opening. The shop's
 * status picks one of two views: price and build button, or countdown and finish button. Clicks go
 * to SupermarketDataMgr, and currency and build-time events bring the panel up to date afterwards.
 * A looping sound is held from the first redraw in the building view until the panel closes.
 */
#include "ui/facility/UIPopup_ShopBuild.h"

#include <fmt/format.h>

#include "config/ConfigTables.h"
#include "core/GameEvents.h"
#include "economy/SupermarketDataMgr.h"
#include "platform/ui/Graphic.h"
#include "ui/facility/FacilityUi.h"
#include "util/GameTools.h"
#include "util/NumberFormat.h"
#include "world/WorldSupport.h"

namespace terminus {

void UIPopup_ShopBuild::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    FacilityForm<UIPopupBase>::OnInit(serialId, name, group, data);
    BindClick("Panel/BtnClose", [this] { CloseSelf(); });
    if (NormalBtn* b = Btn("Panel/BtnBuild")) b->SetClickBtnCallback([this] { OnClickBuild(); });
    if (NormalBtn* b = Btn("Panel/BtnSpeedUp")) {
        b->SetBtnNormalColor("#F5B22D");
        b->SetCostCurrencyType(EnumCurrency::Diamond);
        b->SetClickBtnCallback([this] { OnClickComplete(); });
    }
    Listen(Event::CurrencyChangeEventArgs::EventId(), [this](const GameEventArgs& e) {
        const int c = static_cast<const Event::CurrencyChangeEventArgs&>(e).CurrencyType();
        // Coins pay for the usual build and diamonds for finishing it, so other currencies can't
        // change a button here and are ignored.
        if (_isOpen && (c == static_cast<int>(EnumCurrency::Coin) || c == static_cast<int>(EnumCurrency::Diamond))) OnUpdateView();
    });
    Listen(Event::BuildingLeftTimeEventArgs::EventId(), [this](const GameEventArgs& e) {
        auto& x = static_cast<const Event::BuildingLeftTimeEventArgs&>(e);
        // The event is sent for other rooms as well; without the room check another building's
        // countdown could close this panel.
        if (!_isOpen || x.RoomId() != _roomId) return;
        if (x.LeftTime() > 0) OnUpdateBuildProgress();
        else CloseSelf();
    });
    ListenLanguage([this] {
        if (_isOpen) OnUpdateView();
    });
}

void UIPopup_ShopBuild::OnOpen(const UserData& userData) {
    FacilityForm<UIPopupBase>::OnOpen(userData);
    _roomId = facilityui::ParseUserData(userData);
    _shopDataItem = SupermarketDataMgr::instance().GetShopDataItem(_roomId);
    // An unknown room leaves the panel marked as closed, so the event handlers and the redraw do
    // nothing.
    _isOpen = _shopDataItem != nullptr;
    SupermarketDataMgr::instance().SetBuildPanelRoom(_roomId);
    OnUpdateView();
}

void UIPopup_ShopBuild::OnUpdateView() {
    ShopDataItem* shop = _shopDataItem;
    if (!shop) return;
    SetText("Panel/Title/TxtShopName", facilityui::ShopName(_roomId));
    SetText("Panel/ImgShopIcon/Glyph", facilityui::ShopGlyph(_roomId));
    SetText("Panel/Picture/icon", facilityui::ShopGlyph(_roomId));
    SetText("Panel/Income/TxtIncomeNum", fmt::format("{0}/min", util::FormatFloat(shop->GetAvgGoodsPriceWithAdd())));
    NormalBtn* build = Btn("Panel/BtnBuild");
    NormalBtn* complete = Btn("Panel/BtnSpeedUp");
    // Every status but Locked takes the building view, so Unlocked does too.
    const bool building = shop->BuildingStatus() != SecurityItemStatus::Locked;
    if (build) facilityui::SetActive(&build->Object(), !building);
    if (complete) facilityui::SetActive(&complete->Object(), building);
    SetActive("Panel/BuildProgress", building);
    SetActive("Panel/Picture/GoBuildingAnim", building);
    SetActive("Panel/Picture/icon", !building);
    WorldHooks& hooks = WorldHooks::Get();
    if (building) {
        OnUpdateBuildProgress();
        // This method runs again on each currency or language change, so the flag keeps the sound
        // from being held more than once. It is set only when the hook exists, and OnClose
        // releases only what was held.
        if (!_soundPlaying && hooks.HoldLoopSound) {
            _soundPlaying = true;
            hooks.HoldLoopSound(this, "ShopBuildUi", {}, true);
        }
    } else if (build) {
        build->SetCostCurrencyType(shop->BuildCostInfo().first);
        build->SetCostNum(static_cast<float>(shop->BuildCostInfo().second));
        build->SetRewardCurrencyType(shop->BuildRewardInfo().first);
        build->SetRewardNum(shop->BuildRewardInfo().first == EnumCurrency::Default ? 0 : shop->BuildRewardInfo().second);
        const Outcome q = SupermarketDataMgr::instance().CheckBuildShop(_roomId);
        build->SetBtnStatus(StatusOf(q));
    }
}

void UIPopup_ShopBuild::OnUpdateBuildProgress() {
    ShopDataItem* shop = _shopDataItem;
    if (!shop) return;
    const int left = shop->LeftBuildTime();
    const int total = shop->TotalBuildTime();
    if (Image* fill = Find<Image>("Panel/BuildProgress/ImgBuildingPro/Fill"))
        fill->SetFillAmount(total > 0 ? static_cast<float>(left) / static_cast<float>(total) : 0.0f);
    SetText("Panel/BuildProgress/TxtLeftTime", GameTools::GetTimeStr(left, TimeStrType::Hhmmss, false, false));
    _accelerateCostNum = SupermarketDataMgr::instance().GetFinishBuildNowCost(_roomId);
    if (NormalBtn* complete = Btn("Panel/BtnSpeedUp")) {
        complete->SetCostNum(static_cast<float>(_accelerateCostNum));
        const Outcome q = SupermarketDataMgr::instance().CheckFinishBuildNow(_roomId);
        // Refusals other than a lack of diamonds leave the button looking normal.
        complete->SetBtnStatus(q.kind == OutcomeKind::NotEnoughCurrency ? CommonBtnStatus::LackCurrency : CommonBtnStatus::Normal);
    }
}

void UIPopup_ShopBuild::OnClickBuild() {
    if (!_shopDataItem) return;
    // Taken before the build starts, so the effect uses the reward that was on offer when the
    // button was clicked. A refused build or an empty reward raises no effect.
    const auto reward = _shopDataItem->BuildRewardInfo();
    const Outcome done = SupermarketDataMgr::instance().BuildShop(_roomId);
    if (!ShowRefusal(done, 0) && reward.first != EnumCurrency::Default && reward.second != 0)
        if (NormalBtn* b = Btn("Panel/BtnBuild")) facilityui::RaiseCurrencyEffect(&b->Object(), reward.first);
    // After a successful start this switches the panel to the countdown; after a refusal it
    // redraws the same view.
    OnUpdateView();
}

void UIPopup_ShopBuild::OnClickComplete() {
    const Outcome done = SupermarketDataMgr::instance().FinishBuildNow(_roomId);
    if (done.kind == OutcomeKind::NotEnoughCurrency) facilityui::ShowToast(facilityui::Text("钻石不足"));
    // A finished build closes the panel through the build-time event.
}

void UIPopup_ShopBuild::OnClose(bool isShutdown, const UserData& userData) {
    if (_isOpen) {
        // Cleared first, so events raised during the rest of the close are ignored by the
        // handlers.
        _isOpen = false;
        SupermarketDataMgr::instance().SetBuildPanelRoom(0);
        if (_soundPlaying) {
            _soundPlaying = false;
            // The owner and the sound name must match those used when the sound was started, as
            // they identify the hold to release.
            if (auto& hold = WorldHooks::Get().HoldLoopSound) hold(this, "ShopBuildUi", {}, false);
        }
    }
    FacilityForm<UIPopupBase>::OnClose(isShutdown, userData);
}

} // namespace terminus
