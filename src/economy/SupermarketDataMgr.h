#pragma once
// Retail: the supermarket and the five small shops, their goods lines, and the player's operations on
// them (build, finish now, raise goods, raise the cashier, collect income).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Outcome.h"
#include "core/Singleton.h"
#include "economy/ShopDataItem.h"

namespace terminus {

class SupermarketDataMgr : public SingletonBase<SupermarketDataMgr> {
public:
    // One shop per table row, in table order (after the building record has loaded); installs the
    // retail income rates and build catch-up in EconomyHooks.
    void InitAllData();
    ShopDataItem* GetShopDataItem(int roomId);
    GoodsDataItem* GetGoodsDataItem(int roomId, int itemId);
    const std::vector<std::unique_ptr<ShopDataItem>>& Shops() const { return shopDataItemsList; }

    // Coins per second of a busy supermarket cashier.
    float GetSuperMarketIncome() const;
    // Coins per second of all built small shops.
    float GetShopIncome() const;
    // Offline catch-up: every running build keeps at least 1 s, so the next tick completes it.
    void ReduceLeftBuildTime(int time);

    // The transport building that must be built before a shop can be (0: none).
    static int GetPrerequisiteBuilding(int roomId);
    bool IsPrerequisiteBuilt(int roomId) const;
    // Why the shop cannot be built yet; empty when nothing is missing.
    std::string GetBuildConditionStr(int roomId) const;

    // ---- player operations (check, pay and apply in one step) ----
    // Builds a locked shop: its prerequisite must be built and the balance of its own build currency
    // must cover the price. Pays, grants the build bonus, starts the build.
    Outcome BuildShop(int roomId);
    // Finishes a running build for one diamond per started ten seconds (free while the supermarket build
    // guide runs).
    Outcome FinishBuildNow(int roomId);
    int GetFinishBuildNowCost(int roomId) const;
    // Unlocks (from level 0) or raises a goods line of a built shop.
    Outcome UpgradeGoods(int roomId, int goodsId);
    // Raises the supermarket's cashier.
    Outcome UpgradeCashier();
    // Collects a shop's unclaimed income.
    Outcome CollectIncome(int roomId);
    // What each operation would answer now, changing nothing (same Outcome).
    Outcome CheckBuildShop(int roomId) const;
    Outcome CheckFinishBuildNow(int roomId) const;
    Outcome CheckUpgradeGoods(int roomId, int goodsId) const;
    Outcome CheckUpgradeCashier() const;
    Outcome CheckCollectIncome(int roomId) const;

    // ---- shop panels ----
    // The build panel showing for `roomId` (0: none): the build presentation then focuses the camera.
    void SetBuildPanelRoom(int roomId) { _buildPanelRoom = roomId; }
    bool IsBuildPanelShowing(int roomId) const { return roomId != 0 && _buildPanelRoom == roomId; }
    // The upgrade panel open for `roomId` (0: closed). A level rise while it is open is announced when
    // it closes, with the presentation.
    void SetUpgradePanelRoom(int roomId);
    // Called by the shops: true when the level rise waits for the upgrade panel to close.
    bool DeferLevelChange(int roomId);

    // Presentation at a room (camera focus when `focusCamera`, build-complete effect and sound);
    // installed by the presentation layer.
    std::function<void(int roomId, bool focusCamera)> PlayShopEffect;

private:
    const ShopDataItem* FindShop(int roomId) const;
    std::vector<std::unique_ptr<ShopDataItem>> shopDataItemsList; // table order
    int _buildPanelRoom = 0;
    int _upgradePanelRoom = 0;
    bool _levelChangePending = false;
};

} // namespace terminus
