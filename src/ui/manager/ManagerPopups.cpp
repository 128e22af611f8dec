/*
 * Runs three popups that each show one manager, whose id arrives as the opening data: the newly
 * recruited one, the card with its upgrade, and the skipping of a rest. None keeps a pointer to
 * the manager; each refresh looks the item up again by the stored id. Opening stores the id, fills
 * the popup and adds handlers that refresh or close it, and closing removes them, since they
 * capture the form. A press on a paying button first asks ManagerDataMgr whether the step is
 * possible, and only then takes the button out of use and carries it out.
 */
#include <fmt/format.h>

#include "config/Constant.h"
#include "config/TextManager.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "economy/DataTools.h"
#include "economy/ManagerDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/log/Log.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UiAnimation.h"
#include "services/AdManager.h"
#include "ui/manager/ManagerForms.h"
#include "ui/manager/ManagerUiSupport.h"
#include "util/GlobalTools.h"

namespace terminus {

using namespace managerui;
using namespace managerui::support;

namespace {
// Without a wallet the balance reads as 0, so a price above zero looks unaffordable.
float Balance(EnumCurrency currency) {
    const FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    return wallet ? wallet->GetCurrency(currency) : 0;
}
} // namespace

// ---- the recruited manager ------------------------------------------------------------------------

void UIPopup_ManagerGetNew::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIPopupBase::OnInit(serialId, name, group, data);
    BindClick("BtnClose", [this] { CloseSelf(); });
}

void UIPopup_ManagerGetNew::OnOpen(const UserData& userData) {
    UIPopupBase::OnOpen(userData);
    // Has to be stored before RefreshTexts, which finds the manager by it; data without a number
    // leaves -1.
    _managerId = BoxedInt(userData, -1);
    RefreshTexts();
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] { RefreshTexts(); });
}

void UIPopup_ManagerGetNew::OnClose(bool isShutdown, const UserData& userData) {
    EventManager::Get().OnChangeLanguage.RemoveEventHandler(this);
    UIPopupBase::OnClose(isShutdown, userData);
}

void UIPopup_ManagerGetNew::RefreshTexts() {
    const ManagerDataItem* item = ManagerDataMgr::instance().GetManagerDataItem(_managerId);
    // The texts stay as they were when the id matches no manager.
    if (!item) {
        log::Error(fmt::format("The recruited-manager popup has no manager {0}", _managerId));
        return;
    }
    SetText("Content/Body/TxtManagerName", ManagerName(item->Id));
    SetText("Content/Body/Building/TxtBuildingName", DataTools::instance().GetTransportBuildingName(item->TargetBuilding));
    if (auto* icon = Find<Image>("Content/Body/Building/BuildingIcon"))
        icon->SetSprite(Constant::Config::GetTransportBuildingIconPath(static_cast<EnumRoomID>(item->TargetBuilding)));
    SetText("Content/Body/Effect/EffectIcon", EffectGlyph(item->EffectType));
    SetText("Content/Body/Effect/TxtEffectNum",
            fmt::format("{0} {1}", item->GetEffectStr(), Constant::Config::GetEffectTypeDes(item->EffectType)));
}

// ---- the manager's card ---------------------------------------------------------------------------

void UIPopup_ManagerInfo::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIPopupBase::OnInit(serialId, name, group, data);
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
    BindClick("Content/Body/BtnUpgrade", [this] { OnClickUpgrade(); });
}

void UIPopup_ManagerInfo::OnOpen(const UserData& userData) {
    UIPopupBase::OnOpen(userData);
    // The same form can be opened again after a close, so the flag set by OnClose has to be
    // cleared, or the upgrade button would stay dead.
    _closing = false;
    _managerId = BoxedInt(userData, -1);
    // RefreshTexts writes what depends on the language, Refresh what depends on the level and the
    // wallet. The effect line depends on both, so both write it.
    RefreshTexts();
    Refresh();
    MyGameEntry::Event().Subscribe(Event::CurrencyChangeEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        const auto& change = static_cast<const Event::CurrencyChangeEventArgs&>(e);
        // Only the currency of the present price matters here. The member is read when the event
        // arrives, so the filter follows along if the next level costs another currency.
        if (change.CurrencyType() == static_cast<int>(_costCurrency)) Refresh();
    });
    // The event is not filtered by manager, so a change to another one refreshes this card too; it
    // only rereads the same data.
    MyGameEntry::Event().Subscribe(Event::ManagerUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs&) { Refresh(); });
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] { RefreshTexts(); });
}

void UIPopup_ManagerInfo::OnClose(bool isShutdown, const UserData& userData) {
    // From here until the next OnOpen, OnClickUpgrade returns at once.
    _closing = true;
    MyGameEntry::Event().UnsubscribeAll(this);
    EventManager::Get().OnChangeLanguage.RemoveEventHandler(this);
    // The level-up pop ends where it started.
    if (SceneObject* anim = FindObject("Content/Body/UpAnim")) anim->SetLocalScale({1, 1, 1});
    UIPopupBase::OnClose(isShutdown, userData);
}

void UIPopup_ManagerInfo::RefreshTexts() {
    const ManagerDataItem* item = ManagerDataMgr::instance().GetManagerDataItem(_managerId);
    // Returns without a log line because Refresh, which OnOpen calls right after, reports the
    // missing manager.
    if (!item) return;
    SetText("Content/Title/Text", ManagerName(item->Id));
    SetText("Content/Body/Effect/EffectIcon", EffectGlyph(item->EffectType));
    SetText("Content/Body/Effect/TxtEffectNum",
            fmt::format("{0} {1}", item->GetEffectStr(), Constant::Config::GetEffectTypeDes(item->EffectType)));
}

void UIPopup_ManagerInfo::Refresh() {
    ManagerDataMgr& mgr = ManagerDataMgr::instance();
    const ManagerDataItem* item = mgr.GetManagerDataItem(_managerId);
    if (!item) {
        log::Error(fmt::format("The manager card has no manager {0}", _managerId));
        return;
    }
    // The price the upgrade would take now (nothing for the tutorial's free upgrade).
    const auto [currency, cost] = mgr.GetUpgradePrice(_managerId);
    // Kept for the currency filter of the change event and for Cost(), and set before the return
    // at the top level, so both are renewed there too.
    _costCurrency = currency;
    _cost = cost;
    SetText("Content/Body/UpAnim/TxtLevel", fmt::format("Lv.{0}", item->Level));
    SetText("Content/Body/WorkTime/TxtWorkTime", fmt::format("{0}s", item->WorkTimeMax));
    SetText("Content/Body/CdTime/TxtCdTime", fmt::format("{0}s", item->CdTimeMax));
    SetText("Content/Body/Effect/TxtEffectNum",
            fmt::format("{0} {1}", item->GetEffectStr(), Constant::Config::GetEffectTypeDes(item->EffectType)));
    const bool top = item->IsMaxLevel();
    SetActive("Content/Body/BtnUpgrade", !top);
    SetActive("Content/Body/ImgMaxLv", top);
    // The rest concerns the price and the button, which is hidden at the top level. If the last
    // upgrade left it out of use, the next Refresh for a manager below the top puts it back.
    if (top) return;
    if (auto* icon = Find<Image>("Content/Body/BtnUpgrade/ImgCostType")) icon->SetSprite(Constant::Config::GetCurrencyIconPath(currency));
    SetText("Content/Body/BtnUpgrade/TxtCostNum", GlobalTools::serializeNumber(static_cast<float>(_cost), 0));
    if (auto* b = Find<Button>("Content/Body/BtnUpgrade")) {
        // Grey is only a look: the button still takes presses, so that a player who is short gets
        // the shortfall message. A price of 500 against a balance of 300 is grey; a price of 0
        // never is, even with an empty wallet.
        SetGrayLook(b, _cost > 0 && Balance(currency) < static_cast<float>(_cost), "#4CBB62");
        b->SetInteractable(true);
    }
}

void UIPopup_ManagerInfo::OnClickUpgrade() {
    Button* btn = Find<Button>("Content/Body/BtnUpgrade");
    if (_closing || !btn || !btn->InteractableSelf()) return;
    ManagerDataMgr& mgr = ManagerDataMgr::instance();
    // Asked before the button is taken out of use, so a refusal leaves it ready for another press.
    const Outcome check = mgr.CanUpgrade(_managerId);
    if (check.kind == OutcomeKind::NotEnoughCurrency) {
        ShowShortfall(check.currency, check.amount);
        return;
    }
    if (!check.Ok()) {
        log::Info("Manager upgrade refused: " + check.reason);
        return;
    }
    btn->SetInteractable(false); // back in use at the refresh below
    const Outcome done = mgr.Upgrade(_managerId);
    // The upgrade reports its own outcome, and a shortage found only there gets the same message
    // as one found by the check.
    if (done.kind == OutcomeKind::NotEnoughCurrency) ShowShortfall(done.currency, done.amount);
    // Runs after a failure as well, since it is what puts the button back in use.
    Refresh();
    // The pop follows the refresh, so the text that grows in already shows the new level.
    if (done.Ok())
        if (SceneObject* anim = FindObject("Content/Body/UpAnim")) PopIn(*anim, 0.3f);
}

// ---- skipping the rest ----------------------------------------------------------------------------

void UIPopup_ManagerSpeedUp::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIPopupBase::OnInit(serialId, name, group, data);
    BindClick("Content/BtnClose", [this] { CloseSelf(); });
    BindClick("Content/Body/BtnAccelerate", [this] { OnClickAccelerate(); });
    BindClick("Content/Body/BtnVideo", [this] { OnClickVideo(); });
}

void UIPopup_ManagerSpeedUp::OnOpen(const UserData& userData) {
    UIPopupBase::OnOpen(userData);
    _closing = false;
    _managerId = BoxedInt(userData, -1);
    // Refresh sets only the look of this button, so the press that closed the popup last time has
    // to be undone here.
    if (auto* b = Find<Button>("Content/Body/BtnAccelerate")) b->SetInteractable(true);
    Refresh();
    if (AdManager::instanceExists()) AdManager::instance().OnVideoBtnShow(FindObject("Content/Body/BtnVideo"));
    // Every currency counts here, unlike on the manager card, because the price of a skip can mix
    // several.
    MyGameEntry::Event().Subscribe(Event::CurrencyChangeEventArgs::EventId(), this, [this](void*, const GameEventArgs&) { Refresh(); });
    // The rest may end on its own while the popup shows: nothing is left to skip then.
    MyGameEntry::Event().Subscribe(Event::ManagerUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs&) {
        // The event may concern another manager, so the state of this one is read again; while its
        // rest goes on, the popup stays.
        const ManagerDataItem* item = ManagerDataMgr::instance().GetManagerDataItem(_managerId);
        if (!item || !item->IsInCd()) CloseSelf();
    });
}

void UIPopup_ManagerSpeedUp::OnClose(bool isShutdown, const UserData& userData) {
    _closing = true;
    MyGameEntry::Event().UnsubscribeAll(this);
    // The counterpart of OnVideoBtnShow in OnOpen, passed over in the same way when there is no ad
    // manager.
    if (AdManager::instanceExists()) AdManager::instance().OnVideoBtnHide(FindObject("Content/Body/BtnVideo"));
    UIPopupBase::OnClose(isShutdown, userData);
}

void UIPopup_ManagerSpeedUp::Refresh() {
    const ManagerDataItem* item = ManagerDataMgr::instance().GetManagerDataItem(_managerId);
    SceneObject* root = FindObject("Content/Body/CostWell/CostRoot");
    if (!item || !root) return;
    // Gathered first because the number of rows must be known before they are made. Entries
    // without a real currency or with an amount of 0 get no row.
    std::vector<std::pair<int, int>> entries;
    for (const auto& [currency, amount] : item->SpeedUpCostDict)
        if (currency != static_cast<int>(EnumCurrency::Default) && amount > 0) entries.emplace_back(currency, amount);
    SetChildByCount(*root, static_cast<int>(entries.size()));
    // Starts true, so a price without entries counts as covered and the button is not grey.
    _isCurrencyEnough = true;
    // Bounded by the children as well, so a row that could not be made is not reached for.
    for (size_t i = 0; i < entries.size() && i < root->ChildCount(); ++i) {
        SceneObject* row = root->Child(i);
        const auto currency = static_cast<EnumCurrency>(entries[i].first);
        const bool covered = Balance(currency) >= static_cast<float>(entries[i].second);
        // One uncovered entry is enough to turn it false. For prices of 10 and 20 against balances
        // of 15 and 5, the first amount is white, the second red and the button grey.
        _isCurrencyEnough = _isCurrencyEnough && covered;
        SetSprite(row, "Icon", Constant::Config::GetCurrencyIconPath(currency));
        SetLabel(row, "TxtNum", GlobalTools::serializeNumber(static_cast<float>(entries[i].second), 0));
        if (auto* t = In<Text>(row, "TxtNum")) t->SetColor(covered ? Hex("#FFFFFF") : Hex("#FF5A5A"));
    }
    SetGrayLook(Find<Button>("Content/Body/BtnAccelerate"), !_isCurrencyEnough, "#4CBB62");
}

void UIPopup_ManagerSpeedUp::OnClickAccelerate() {
    Button* btn = Find<Button>("Content/Body/BtnAccelerate");
    if (_closing || !btn || !btn->InteractableSelf()) return;
    ManagerDataMgr& mgr = ManagerDataMgr::instance();
    const Outcome check = mgr.CanSpeedUp(_managerId);
    if (check.kind == OutcomeKind::NotEnoughCurrency) {
        Toast(TextManager::instance().GetText("宝石不足"));
        return;
    }
    if (!check.Ok()) {
        log::Info("Skip refused: " + check.reason);
        return;
    }
    btn->SetInteractable(false); // back in use at the next opening
    mgr.SpeedUp(_managerId);
    CloseSelf();
}

void UIPopup_ManagerSpeedUp::OnClickVideo() {
    // Checked before the ad starts, so that nobody watches one for a rest that cannot be skipped.
    if (_closing || !ManagerDataMgr::instance().CanSpeedUpWithAd(_managerId).Ok()) return;
    // The result may come after this popup has closed or been opened for another manager. The
    // callback therefore holds a copy of the id and does not capture the form.
    const int id = _managerId;
    AdManager::instance().ShowRewardAdOrUsePrivilege(EnumAdType::ManagerSkipCdTime, [id](WatchAdState state) {
        // With any other result nothing is skipped and the popup stays open.
        if (state != WatchAdState::Successful) return;
        ManagerDataMgr::instance().SpeedUpWithAd(id);
        // Looked up again by name because the popup may be gone by now; its own update handler
        // closes it once the rest is over.
        if (UIForm* popup = MyGameEntry::UI().GetUIForm("UIPopup_ManagerSpeedUp")) MyGameEntry::UI().CloseUIForm(popup);
    });
}

} // namespace terminus
