/*
 * Shows the checkpoint's machines as a list of entries and lets the player buy, upgrade and finish
 * them. Figures and rules come from SecurityDataMgr: a click asks the manager to act, then the
 * entry redraws itself from the machine's data. Between clicks, events about items, build time,
 * currency and double income each redraw just the parts they can affect. Labels are rewritten only
 * when the values behind them have changed. The buttons hold the address of their entry, so the
 * list must stay within its reserved capacity.
 */
#include "ui/facility/UIPopup_Security.h"

#include <algorithm>

#include <fmt/format.h>

#include "config/TextManager.h"

#include "core/GameEvents.h"
#include "economy/SecurityDataMgr.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "ui/facility/FacilityUi.h"
#include "util/GameTools.h"
#include "util/GlobalTools.h"
#include "util/NumberFormat.h"

namespace terminus {

namespace {
constexpr int kRoom = static_cast<int>(EnumRoomID::Security);
using facilityui::SetActive;
using facilityui::SetLabel;

// A path without an image is skipped, so the callers need not check for the bar.
void SetFill(SceneObject* root, std::string_view fillPath, float amount) {
    if (Image* fill = facilityui::FindImage(root, fillPath)) fill->SetFillAmount(amount);
}
} // namespace

// Binds the entry to a widget and a machine, then redraws it. OnUpdateView calls this on each
// refresh, so the button lookup and wiring run only when the widget is new to the entry. The id
// and data item are set every time, because the same widget may come to show another machine.
void SecurityLvUpItem::Init(SceneObject& root, int id) {
    _id = id;
    _dataItem = SecurityDataMgr::instance().GetSecurityDataItem(id);
    if (_root != &root) {
        // The buttons' handlers reach the machine through this entry, which stays with its widget.
        _root = &root;
        if (SceneObject* b = root.Find("BtnUpgrade")) _btnUpgrade = b->GetComponent<NormalBtn>();
        if (SceneObject* b = root.Find("BtnSpeedUp")) _btnAccelerate = b->GetComponent<NormalBtn>();
        if (_btnUpgrade) _btnUpgrade->SetClickBtnCallback([this] { OnUpgradeItem(); });
        if (_btnAccelerate) {
            _btnAccelerate->SetBtnNormalColor("#F5B22D");
            _btnAccelerate->SetCostCurrencyType(EnumCurrency::Diamond);
            _btnAccelerate->SetClickBtnCallback([this] { OnAccelerateItem(); });
        }
        if (SceneObject* b = root.Find("BtnUnlock"))
            if (Button* button = b->GetComponent<Button>()) {
                // An entry that was dropped and built again at the same address has no root yet
                // and wires itself anew. Its old handler is keyed by that same address, so
                // removing it first keeps one click from running two purchases.
                button->OnClick.Remove(this);
                button->OnClick.Add(this, [this] { OnUnlockItem(); });
            }
    }
    if (!_dataItem) return;
    if (_shownCosts.Changed(_id, _dataItem->TotalBuildTime(), _dataItem->UnlockCost(), facilityui::Language())) {
        SetLabel(_root, "LockedPanel/BuildTime/TxtBuildTime", GameTools::GetFormatTimeStr(_dataItem->TotalBuildTime()));
        SetLabel(_root, "BtnUnlock/Cost/TxtUnlockCost", GlobalTools::serializeNumber(_dataItem->UnlockCost(), 0));
    }
    OnUpdateTexts();
    OnUpdateItemView();
}

void SecurityLvUpItem::OnUpdateTexts() {
    if (!_root || !_dataItem) return;
    const int language = facilityui::Language();
    if (_shownTexts.Changed(_id, _dataItem->Level(), language)) {
        // Ids count from zero while the number passed to the text counts from one: id 0 passes 1.
        const std::string name = TextManager::instance().GetTextFormat("安检机", _id + 1);
        SetLabel(_root, "UnlockedPanel/TxtNameUnlocked", name);
        SetLabel(_root, "LockedPanel/TxtNameLocked", name);
        SetLabel(_root, "LockedPanel/TxtUnlockCondition", _dataItem->GetConditionStr(true));
        SetLabel(_root, "UnlockedPanel/TxtUpgradeCondition", UpgradeCondition());
    }
}

// Keeps its own record of id, level and language, apart from the one in OnUpdateTexts. With a
// shared record the first caller would use up the change and the other would keep the old text.
// The string is stored because OnUpdateButtons needs it even when no label is rewritten.
const std::string& SecurityLvUpItem::UpgradeCondition() {
    if (_dataItem && _shownCondition.Changed(_id, _dataItem->Level(), facilityui::Language()))
        _upgradeCondition = _dataItem->GetConditionStr(false);
    return _upgradeCondition;
}

// Redraws the whole entry from the machine's status. Locked has a panel of its own; Unlocking and
// Unlocked share the other one and differ in the group shown inside it.
void SecurityLvUpItem::OnUpdateItemView() {
    if (!_root || !_dataItem) return;
    const SecurityItemStatus status = _dataItem->ItemStatus();
    SetActive(_root->Find("UnlockedPanel"), status != SecurityItemStatus::Locked);
    SetActive(_root->Find("LockedPanel"), status == SecurityItemStatus::Locked);
    SetActive(_root->Find("UnlockedPanel/BuildGroup"), status == SecurityItemStatus::Unlocking);
    SetActive(_root->Find("UnlockedPanel/LevelGroup"), status == SecurityItemStatus::Unlocked);
    // OnUpdateButtons decides about this text only for an unlocked machine, so a building one has
    // to hide it here.
    if (status == SecurityItemStatus::Unlocking) SetActive(_root->Find("UnlockedPanel/TxtUpgradeCondition"), false);
    if (_shownLevel.Changed(_dataItem->Level())) SetLabel(_root, "UnlockedPanel/Lv/TxtCurLevel", fmt::format("LV.{0}", _dataItem->Level()));
    const float check = _dataItem->CheckTime();
    // Seconds per check become checks per minute: a check time of 2.5 gives 60 / 2.5 = 24. A time
    // of zero or less shows 0 instead of dividing by it.
    if (_shownSpeed.Changed(check))
        SetLabel(_root, "UnlockedPanel/Speed/TxtSpeedNum", util::FormatFloat(check > 0 ? util::RoundR2(60.0f / check) : 0.0f) + "/m");
    OnUpdateTexts();
    OnUpdateBuildProgress();
    OnUpdateLevelProgress();
    // Must come after the group switches above: for an unlocked machine with an unmet condition it
    // hides the level group that was just shown.
    OnUpdateButtons();
}

void SecurityLvUpItem::OnUpdateBuildProgress() {
    if (!_root || !_dataItem) return;
    const int left = _dataItem->LeftBuildTime();
    const int total = _dataItem->TotalBuildTime();
    // The bar shows the time that remains, so it empties as the build goes on: 30 left of 120
    // fills 0.25. A total of zero gives an empty bar.
    SetFill(_root, "UnlockedPanel/BuildGroup/ImgBuildingPro/Fill", total > 0 ? static_cast<float>(left) / static_cast<float>(total) : 0.0f);
    if (_shownLeft.Changed(left))
        SetLabel(_root, "UnlockedPanel/BuildGroup/TxtLeftBuildTime", GameTools::GetTimeStr(left, TimeStrType::Hhmmss, false, false));
    _accelerateCostNum = SecurityDataMgr::instance().GetFinishBuildNowCost(_id);
    if (_btnAccelerate) {
        _btnAccelerate->SetCostNum(static_cast<float>(_accelerateCostNum));
        // Only a running build can be short of diamonds (the query refuses anything else as "not now").
        const bool lacking = _dataItem->ItemStatus() == SecurityItemStatus::Unlocking &&
            SecurityDataMgr::instance().CheckFinishBuildNow(_id).kind == OutcomeKind::NotEnoughCurrency;
        _btnAccelerate->SetBtnStatus(lacking ? CommonBtnStatus::LackCurrency : CommonBtnStatus::Normal);
    }
}

// Fills the bar by the level's place between the two ends of its stage. With a stage of 10 to 25,
// level 16 gives (16 - 10) / (25 - 10) = 0.4. A missing start counts as 1 and a missing end as the
// start; a stage without width shows a full bar, which also avoids a division by zero.
void SecurityLvUpItem::OnUpdateLevelProgress() {
    if (!_root || !_dataItem) return;
    const auto& band = _dataItem->CurLevelStageInfo();
    const int a = band.size() > 0 ? band[0] : 1;
    const int b = band.size() > 1 ? band[1] : a;
    const int level = std::max(_dataItem->Level(), 1);
    const float fill = b > a ? static_cast<float>(level - a) / static_cast<float>(b - a) : 1.0f;
    SetFill(_root, "UnlockedPanel/LevelGroup/ImgLevelPro/Fill", fill);
    if (_shownBand.Changed(a, b)) {
        SetLabel(_root, "UnlockedPanel/LevelGroup/TxtCurMinLevel", fmt::format("LV.{0}", a));
        SetLabel(_root, "UnlockedPanel/LevelGroup/TxtCurMaxLevel", fmt::format("LV.{0}", b));
    }
    if (_isUpgrade) {
        // Cleared at once so that the effect plays for one redraw and not again on each later
        // refresh.
        _isUpgrade = false;
        if (SceneObject* fx = _root->Find("UnlockedPanel/LevelGroup/LevelPEffect")) {
            SetActive(fx, true);
            // The effect sits at the end of the filled part: a fill of 0.4 puts it at x = 80.
            if (RectTransform* rt = fx->GetComponent<RectTransform>()) rt->SetAnchoredPosition({fill * 200.0f, -7});
        }
    }
}

// Gives each status its own button: unlock for Locked, speed-up for Unlocking, upgrade for
// Unlocked. It also runs alone on a currency change, so it sets the visibility of all three itself
// and does not rely on a full redraw before it.
void SecurityLvUpItem::OnUpdateButtons() {
    if (!_root || !_dataItem) return;
    SecurityDataMgr& mgr = SecurityDataMgr::instance();
    const SecurityItemStatus status = _dataItem->ItemStatus();
    SceneObject* unlock = _root->Find("BtnUnlock");
    SetActive(unlock, status == SecurityItemStatus::Locked);
    if (status == SecurityItemStatus::Unlocked) {
        const bool atTop = _dataItem->IsMaxLevel();
        if (_btnAccelerate) {
            SetActive(&_btnAccelerate->Object(), false);
            // Hiding the button is not relied on to end a press in progress; it is stopped
            // explicitly.
            _btnAccelerate->StopHandlePressEvent();
        }
        SetActive(_root->Find("UnlockedPanel/ImgMaxLevel"), atTop);
        if (_btnUpgrade) {
            SetActive(&_btnUpgrade->Object(), !atTop);
            _btnUpgrade->SetCostCurrencyType(EnumCurrency::Coin);
            _btnUpgrade->SetCostNum(_dataItem->UpgradeCost());
            _btnUpgrade->SetRewardCurrencyType(_dataItem->UpgradeRewardInfo().first);
            // The Default currency stands for no reward, so its amount is forced to 0.
            _btnUpgrade->SetRewardNum(
                _dataItem->UpgradeRewardInfo().first == EnumCurrency::Default ? 0 : _dataItem->UpgradeRewardInfo().second);
            // At the top level the manager is not asked. The result is Locked as well, which is
            // why the condition check below has to exclude the top level to keep the level bar
            // visible.
            const CommonBtnStatus st = atTop ? CommonBtnStatus::Locked : StatusOf(mgr.CheckUpgradeMachine(_id));
            _btnUpgrade->SetBtnStatus(st);
            // An unmet condition replaces the level bar.
            const bool showCondition = st == CommonBtnStatus::Locked && !atTop && !UpgradeCondition().empty();
            SetActive(_root->Find("UnlockedPanel/TxtUpgradeCondition"), showCondition);
            SetActive(_root->Find("UnlockedPanel/LevelGroup"), !showCondition);
        }
    } else {
        // Reached by both Locked and Unlocking; only the second of them shows the speed-up button.
        if (_btnUpgrade) {
            SetActive(&_btnUpgrade->Object(), false);
            _btnUpgrade->StopHandlePressEvent();
        }
        if (_btnAccelerate) SetActive(&_btnAccelerate->Object(), status == SecurityItemStatus::Unlocking);
        SetActive(_root->Find("UnlockedPanel/ImgMaxLevel"), false);
    }
    if (status == SecurityItemStatus::Locked && unlock) {
        const Outcome q = mgr.CheckBuyMachine(_id);
        // Any status but Normal grays the button, but only Locked swaps the price for the
        // condition text. With LackCurrency the button is gray and the price stays readable.
        const CommonBtnStatus st = StatusOf(q);
        if (Button* b = unlock->GetComponent<Button>()) b->SetGray(st != CommonBtnStatus::Normal);
        SetActive(unlock->Find("Cost"), st != CommonBtnStatus::Locked);
        SetActive(_root->Find("LockedPanel/TxtUnlockCondition"), st == CommonBtnStatus::Locked);
    }
}

// Redraws this entry whether or not the purchase went through. The list of entries is not touched
// here; a newly offered machine appears through OnUpdateView.
void SecurityLvUpItem::OnUnlockItem() {
    if (!_dataItem) return;
    const Outcome done = SecurityDataMgr::instance().BuyMachine(_id);
    ShowRefusal(done, 0);
    OnUpdateItemView();
}

void SecurityLvUpItem::OnUpgradeItem() {
    if (!_dataItem) return;
    _isUpgrade = true;
    // Copied before the upgrade, because afterwards the item may answer with the reward of its
    // next level. The effect below must match the reward of the level just bought, and it is
    // skipped when the upgrade was refused.
    const auto reward = _dataItem->UpgradeRewardInfo();
    const Outcome done = SecurityDataMgr::instance().UpgradeMachine(_id);
    if (!ShowRefusal(done, 0) && reward.first != EnumCurrency::Default && reward.second != 0)
        facilityui::RaiseCurrencyEffect(&_btnUpgrade->Object(), reward.first);
    OnUpdateItemView();
}

void SecurityLvUpItem::OnAccelerateItem() {
    const Outcome done = SecurityDataMgr::instance().FinishBuildNow(_id);
    // Only a lack of diamonds is reported; other refusals pass without a message and just lead to
    // the redraw.
    if (done.kind == OutcomeKind::NotEnoughCurrency) facilityui::ShowToast(facilityui::Text("钻石不足"));
    OnUpdateItemView();
}

void UIPopup_Security::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    FacilityForm<UIPopupBase>::OnInit(serialId, name, group, data);
    _items.reserve(32); // entries keep their address: their buttons' handlers point at them
    BindClick("Panel/BtnClose", [this] { CloseSelf(); });
    Listen(Event::TransportItemUpdateEventArgs::EventId(), [this](const GameEventArgs& e) {
        if (_isOpen && static_cast<const Event::TransportItemUpdateEventArgs&>(e).RoomId() == kRoom) OnUpdateView();
    });
    Listen(Event::BuildingLeftTimeEventArgs::EventId(), [this](const GameEventArgs& e) {
        auto& x = static_cast<const Event::BuildingLeftTimeEventArgs&>(e);
        if (!_isOpen || x.RoomId() != kRoom) return;
        SecurityLvUpItem* item = Item(x.ItemId());
        if (!item) return;
        // While time remains only the countdown of one entry moves. At zero the machine changes
        // status, which can affect the header and the list too, so the whole panel is redrawn.
        if (x.LeftTime() > 0) item->OnUpdateBuildProgress();
        else OnUpdateView();
    });
    Listen(Event::DoubleIncomeEventArgs::EventId(), [this](const GameEventArgs&) {
        if (_isOpen) UpdateTicketPrice();
    });
    // Not filtered by currency: upgrades are paid in coins and finishing a build in diamonds, so
    // either change can alter a button here.
    Listen(Event::CurrencyChangeEventArgs::EventId(), [this](const GameEventArgs&) {
        if (!_isOpen) return;
        for (auto& item : _items) {
            item.OnUpdateButtons();
            item.OnUpdateBuildProgress();
        }
    });
    ListenLanguage([this] {
        for (auto& item : _items) item.OnUpdateTexts();
    });
}

// Returns null for a machine that is not listed. The pointer holds only while its entry stays in
// the list, as a refresh with fewer machines destroys the last entries.
SecurityLvUpItem* UIPopup_Security::Item(int machineId) {
    for (auto& item : _items)
        if (item.Id() == machineId) return &item;
    return nullptr;
}

void UIPopup_Security::OnOpen(const UserData& userData) {
    FacilityForm<UIPopupBase>::OnOpen(userData);
    _isOpen = true;
    SecurityDataMgr::instance().SetPanelOpen(true);
    OnUpdateView();
}

void UIPopup_Security::OnUpdateView() {
    SecurityDataMgr& mgr = SecurityDataMgr::instance();
    if (_shownCount.Changed(mgr.GetSecurityBuildingLv(), mgr.GetTotalNum()))
        SetText("Panel/Header/Count/TxtLevelCount", fmt::format("{0}/{1}", mgr.GetSecurityBuildingLv(), mgr.GetTotalNum()));
    UpdateTicketPrice();
    SceneObject* content = Obj("Panel/Scroll/Viewport/Content");
    if (!content) return;
    // The machines shown follow from the unlocked count alone.
    if (_shownUnlocked.Changed(mgr.GetSecurityUnlockedNum())) {
        _shownIds.clear();
        for (const SecurityDataItem* item : mgr.GetShowedItems()) _shownIds.push_back(item->Id());
    }
    const size_t count = content->ChildCount();
    // The shortest of the three limits wins: 5 machines with 4 child widgets give 4 entries.
    // Including the capacity means resize can't reallocate, which would leave the button handlers
    // pointing at freed entries.
    _items.resize(std::min({_shownIds.size(), count, _items.capacity()}));
    for (size_t i = 0; i < count; ++i) {
        SceneObject* child = content->Child(i);
        // Widgets beyond the last entry are hidden, not removed, so they are ready when the list
        // grows.
        facilityui::SetActive(child, i < _items.size());
        if (i < _items.size()) _items[i].Init(*child, _shownIds[i]);
    }
}

void UIPopup_Security::UpdateTicketPrice() {
    const float price = SecurityDataMgr::instance().GetAverageTicketPrice();
    if (_shownPrice.Changed(price)) SetText("Panel/Header/Fee/TxtTicketPriceNum", util::FormatFloat(price));
}

void UIPopup_Security::OnClose(bool isShutdown, const UserData& userData) {
    if (_isOpen) {
        // Cleared before the manager is told, so events raised while it presents its changes find
        // the panel closed and don't redraw it. The check around it keeps a repeated close from
        // telling the manager twice.
        _isOpen = false;
        for (auto& item : _items)
            if (item.UpgradeButton()) item.UpgradeButton()->StopHandlePressEvent();
        // The manager presents the grade changes and finished builds it held back.
        SecurityDataMgr::instance().SetPanelOpen(false);
    }
    FacilityForm<UIPopupBase>::OnClose(isShutdown, userData);
}

} // namespace terminus
