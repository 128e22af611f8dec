#pragma once
// The upgrade panel of a built shop: its income, its goods lines in a toggle row (unlock and raise the
// selected one) and, for the supermarket, the cashier. A change of the shop's look is presented when
// the panel closes, however it is closed.
#include <vector>

#include "ui/facility/FacilityPanel.h"

namespace terminus {

class ShopDataItem;
class GoodsDataItem;
class Toggle;

class GoodsItem {
public:
    void Init(SceneObject& root, int roomId, int goodsId);
    void OnUpdateItem();
    GoodsDataItem* Goods() const { return _goods; }
    Toggle* Switch() const { return _toggle; }
    SceneObject* Root() const { return _root; }

private:
    SceneObject* _root = nullptr;
    GoodsDataItem* _goods = nullptr;
    Toggle* _toggle = nullptr;
};

class UIPopup_ShopUpgrade : public FacilityForm<UIPopupBase> {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnUpdateView();
    void OnUpdateGoods();
    void OnUpdateSelectedGoods();
    void OnUpdateCashierInfo();
    void OnClickUpgradeGoods();
    void OnClickUpgradeCashier();
    void Select(int index);
    GoodsDataItem* SelectedGoods() const { return _selectedGoodsDataItem; }
    int RoomId() const { return _roomId; }

private:
    int _roomId = 0;
    ShopDataItem* _shopDataItem = nullptr;
    GoodsDataItem* _selectedGoodsDataItem = nullptr;
    std::vector<GoodsItem> _goods;
    bool _isOpen = false;
};

} // namespace terminus
