/*
 * Lets the player pick one of a shop's goods and upgrade it, and for the supermarket also upgrade
 * the cashier. The toggles of the goods list lead to Select, which stores the chosen goods item;
 * the detail area and the upgrade button then work on that item alone. Upgrades go through
 * SupermarketDataMgr, and the panel redraws from its data after each click and on coin, double
 * income and language changes. The manager knows the open room from OnOpen until OnClose.
 */
#include "ui/facility/UIPopup_ShopUpgrade.h"

#include <fmt/format.h>

#include "core/GameEvents.h"
#include "economy/SupermarketDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "ui/facility/FacilityUi.h"
#include "util/NumberFormat.h"

namespace terminus {

namespace {
using facilityui::SetActive;
using facilityui::SetLabel;
// The item id under which the shop keeps the cashier's level.
constexpr int kCashier = 1000;

float Coins() {
    const FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    // Without wallet data the player counts as having no coins, so goods with a price show no
    // upgrade hint.
    return wallet ? wallet->GetCurrency(EnumCurrency::Coin) : 0.0f;
}
} // namespace

// Runs for each listed item whenever the list is filled, and replaces all bindings of the entry.
// The toggle's handler is attached by OnUpdateGoods, because it needs the panel and the index.
void GoodsItem::Init(SceneObject& root, int roomId, int goodsId) {
    _root = &root;
    _goods = SupermarketDataMgr::instance().GetGoodsDataItem(roomId, goodsId);
    _toggle = root.GetComponent<Toggle>();
    SetLabel(_root, "ImgIcon", facilityui::GoodsGlyph(goodsId));
    OnUpdateItem();
}

void GoodsItem::OnUpdateItem() {
    if (!_root || !_goods) return;
    const int level = _goods->Level();
    SetLabel(_root, "LevelGroup/TxtLevel", fmt::format("{0}", level));
    // Level 0 means locked. The level is shown only between locked and the top level, while the
    // hint depends on coins alone below the top: with 500 coins and a cost of 450 it appears on a
    // locked item too.
    SetActive(_root->Find("ImgLocked"), level == 0);
    SetActive(_root->Find("ImgUpgradeDone"), _goods->IsMaxLevel());
    SetActive(_root->Find("LevelGroup"), level > 0 && !_goods->IsMaxLevel());
    SetActive(_root->Find("ImgUpgradeTips"), !_goods->IsMaxLevel() && Coins() >= _goods->UpgradeCost());
    if (Image* mark = facilityui::FindImage(_root, "ImgBottomMark"))
        mark->SetColor(facilityui::Hex(_toggle && _toggle->IsOn() ? "#F8B707" : "#D5D9E0"));
}

void UIPopup_ShopUpgrade::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    FacilityForm<UIPopupBase>::OnInit(serialId, name, group, data);
    _goods.reserve(16); // entries keep their address: the toggles' handlers point at them
    BindClick("Panel/BtnClose", [this] { CloseSelf(); });
    if (NormalBtn* b = Btn("Panel/SelGoods/BtnUpgradeGoods")) b->SetClickBtnCallback([this] { OnClickUpgradeGoods(); });
    if (NormalBtn* b = Btn("Panel/CashierPanel/BtnUpgradeCashier")) b->SetClickBtnCallback([this] { OnClickUpgradeCashier(); });
    Listen(Event::CurrencyChangeEventArgs::EventId(), [this](const GameEventArgs& e) {
        // All upgrades on this panel cost coins, so changes of other currencies are skipped.
        if (!_isOpen || static_cast<const Event::CurrencyChangeEventArgs&>(e).CurrencyType() != static_cast<int>(EnumCurrency::Coin))
            return;
        for (auto& g : _goods) g.OnUpdateItem();
        OnUpdateSelectedGoods();
        OnUpdateCashierInfo();
    });
    Listen(Event::DoubleIncomeEventArgs::EventId(), [this](const GameEventArgs&) {
        if (!_isOpen) return;
        OnUpdateView();
        OnUpdateSelectedGoods();
    });
    ListenLanguage([this] {
        if (!_isOpen) return;
        OnUpdateView();
        OnUpdateSelectedGoods();
    });
}

void UIPopup_ShopUpgrade::OnOpen(const UserData& userData) {
    FacilityForm<UIPopupBase>::OnOpen(userData);
    _roomId = facilityui::ParseUserData(userData);
    _shopDataItem = SupermarketDataMgr::instance().GetShopDataItem(_roomId);
    _isOpen = _shopDataItem != nullptr;
    // Leaves before the manager is told of a room; OnClose checks the same flag, so opening and
    // closing stay paired.
    if (!_isOpen) return;
    SupermarketDataMgr::instance().SetUpgradePanelRoom(_roomId);
    OnUpdateView();
    // Ends in Select, which also fills the detail area, so that needs no call of its own here.
    OnUpdateGoods();
    OnUpdateCashierInfo();
}

void UIPopup_ShopUpgrade::OnUpdateView() {
    if (!_shopDataItem) return;
    SetText("Panel/Title/TxtShopName", facilityui::ShopName(_roomId));
    SetText("Panel/ImgShopIcon/Glyph", facilityui::ShopGlyph(_roomId));
    const char* unit = _shopDataItem->IsSupermarket() ? "p" : "min";
    SetText("Panel/Income/TxtIncomeNum", fmt::format("{0}/{1}", util::FormatFloat(_shopDataItem->GetAvgGoodsPriceWithAdd()), unit));
    SetActive("Panel/CashierPanel", _shopDataItem->IsSupermarket());
}

void UIPopup_ShopUpgrade::OnUpdateGoods() {
    SceneObject* list = Obj("Panel/GoodsListPanel");
    if (!list || !_shopDataItem) return;
    ToggleGroup* group = list->GetComponent<ToggleGroup>();
    const auto& ids = _shopDataItem->GoodsIds();
    const auto children = list->Children();
    // Limited by goods, widgets and reserved capacity, so resize can't move the entries: 6 goods
    // with 4 widgets give 4 entries.
    _goods.resize(std::min({ids.size(), children.size(), _goods.capacity()}));
    int selected = -1;
    for (size_t i = 0; i < children.size(); ++i) {
        facilityui::SetActive(children[i], i < _goods.size());
        if (i >= _goods.size()) continue;
        GoodsItem& item = _goods[i];
        item.Init(*children[i], _roomId, ids[i]);
        if (Toggle* t = item.Switch()) {
            if (group && t->Group() != group) t->SetGroup(group);
            // The list is filled on every opening and the widgets keep their handlers, so without
            // the removal each opening would add another one.
            t->OnValueChanged.Remove(this);
            t->OnValueChanged.Add(this, [this, i](bool on) {
                if (Image* mark = facilityui::FindImage(_goods[i].Root(), "ImgBottomMark"))
                    mark->SetColor(facilityui::Hex(on ? "#F8B707" : "#D5D9E0"));
                // A toggle going off only recolors its mark; the one going on makes the selection.
                if (on) Select(static_cast<int>(i));
            });
            // The first toggle found on wins, so a choice left in the widgets survives a refill.
            // With toggles off, on, on the result is 1; with none on, the first item is taken.
            if (t->IsOn() && selected < 0) selected = static_cast<int>(i);
        }
    }
    Select(selected < 0 ? 0 : selected);
}

void UIPopup_ShopUpgrade::Select(int index) {
    if (index < 0 || static_cast<size_t>(index) >= _goods.size()) return;
    for (size_t i = 0; i < _goods.size(); ++i) {
        // Setting the toggle with notification would run its handler, which calls Select again.
        if (Toggle* t = _goods[i].Switch()) t->SetIsOnWithoutNotify(static_cast<int>(i) == index);
        // Has to follow the toggle change, since the color of the mark is read from the toggle's
        // state.
        _goods[i].OnUpdateItem();
    }
    _selectedGoodsDataItem = _goods[static_cast<size_t>(index)].Goods();
    OnUpdateSelectedGoods();
}

void UIPopup_ShopUpgrade::OnUpdateSelectedGoods() {
    GoodsDataItem* g = _selectedGoodsDataItem;
    if (!g) return;
    SetText("Panel/SelGoods/ImgSelGoodsIcon", facilityui::GoodsGlyph(g->GoodsId()));
    SetText("Panel/SelGoods/TxtSelGoodsName", facilityui::GoodsName(g->GoodsId()));
    SetText("Panel/SelGoods/TxtSelGoodsDes", facilityui::GoodsDes(g->GoodsId()));
    SetText("Panel/SelGoods/Price/TxtSelGoodsPrice", fmt::format("{0}", util::FormatFloat(g->GetPriceWithAdd())));
    const bool atTop = g->IsMaxLevel();
    SetActive("Panel/SelGoods/ImgMaxLevel", atTop);
    NormalBtn* b = Btn("Panel/SelGoods/BtnUpgradeGoods");
    if (!b) return;
    facilityui::SetActive(&b->Object(), !atTop);
    // Nothing below applies at the top level: the hidden button gets no price or status, and a
    // press still running on it is ended.
    if (atTop) {
        b->StopHandlePressEvent();
        return;
    }
    b->SetCostCurrencyType(EnumCurrency::Coin);
    b->SetCostNum(g->UpgradeCost());
    b->SetRewardCurrencyType(g->UpgradeRewardInfo().first);
    b->SetRewardNum(g->UpgradeRewardInfo().first == EnumCurrency::Default ? 0 : g->UpgradeRewardInfo().second);
    b->SetBtnStatus(StatusOf(SupermarketDataMgr::instance().CheckUpgradeGoods(_roomId, g->GoodsId())));
}

void UIPopup_ShopUpgrade::OnUpdateCashierInfo() {
    // Other shops have no cashier, and OnUpdateView hides this area for them.
    if (!_shopDataItem || !_shopDataItem->IsSupermarket()) return;
    SetText("Panel/CashierPanel/Time/TxtCashierTime", util::FormatFloat(_shopDataItem->CashierTime()) + "s");
    const int level = _shopDataItem->GetItemLevel(kCashier);
    if (Image* fill = Find<Image>("Panel/CashierPanel/ImgCashierPro/Fill"))
        fill->SetFillAmount(static_cast<float>(level) / static_cast<float>(ShopDataItem::kCashierMaxLevel));
    const bool atTop = _shopDataItem->IsCashierMaxLevel();
    SetActive("Panel/CashierPanel/ImgCashierMaxLevel", atTop);
    NormalBtn* b = Btn("Panel/CashierPanel/BtnUpgradeCashier");
    if (!b) return;
    facilityui::SetActive(&b->Object(), !atTop);
    b->SetCostCurrencyType(EnumCurrency::Coin);
    b->SetCostNum(_shopDataItem->CashierUpgradeCost());
    b->SetRewardNum(0);
    // The manager is asked only below the top level; at the top the hidden button is simply set to
    // Locked.
    b->SetBtnStatus(atTop ? CommonBtnStatus::Locked : StatusOf(SupermarketDataMgr::instance().CheckUpgradeCashier()));
}

void UIPopup_ShopUpgrade::OnClickUpgradeGoods() {
    GoodsDataItem* g = _selectedGoodsDataItem;
    if (!g) return;
    // Read before the upgrade, because the item may offer a different reward at its new level.
    const auto reward = g->UpgradeRewardInfo();
    const Outcome done = SupermarketDataMgr::instance().UpgradeGoods(_roomId, g->GoodsId());
    if (!ShowRefusal(done, 0) && reward.first != EnumCurrency::Default && reward.second != 0)
        if (NormalBtn* b = Btn("Panel/SelGoods/BtnUpgradeGoods")) facilityui::RaiseCurrencyEffect(&b->Object(), reward.first);
    // All entries are redrawn, not just the upgraded one, because the coins spent can take away
    // the hint on others. The income in the header is an average over goods prices, so it is
    // refreshed as well.
    for (auto& item : _goods) item.OnUpdateItem();
    OnUpdateSelectedGoods();
    OnUpdateView();
}

void UIPopup_ShopUpgrade::OnClickUpgradeCashier() {
    const Outcome done = SupermarketDataMgr::instance().UpgradeCashier();
    ShowRefusal(done, 0);
    // Only the cashier area is redrawn here; the hints in the goods list follow from the coin
    // event.
    OnUpdateCashierInfo();
}

void UIPopup_ShopUpgrade::OnClose(bool isShutdown, const UserData& userData) {
    if (_isOpen) {
        // The order matters: the handlers are switched off first, then running presses are ended,
        // and only then does the manager learn that the panel is closed. Its delayed change
        // therefore can't redraw a closing panel through the events.
        _isOpen = false;
        if (NormalBtn* b = Btn("Panel/SelGoods/BtnUpgradeGoods")) b->StopHandlePressEvent();
        if (NormalBtn* b = Btn("Panel/CashierPanel/BtnUpgradeCashier")) b->StopHandlePressEvent();
        // The manager presents a look change it held back while the panel was open.
        SupermarketDataMgr::instance().SetUpgradePanelRoom(0);
    }
    FacilityForm<UIPopupBase>::OnClose(isShutdown, userData);
}

} // namespace terminus
