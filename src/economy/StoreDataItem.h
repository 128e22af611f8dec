#pragma once
// One item of the store catalogue, built from its table row and never changed afterwards: what it
// grants, how it is paid, and whether it can be bought now. Buying goes through StoreDataMgr, which
// checks, pays and then records and grants.
#include <string>
#include <vector>

#include "config/ConfigTables.h"
#include "core/Enums.h"

namespace terminus {

class StoreSaveData;

enum class EnumStoreGoodsType : int {
    Default = 0,
    Diamond = 1,
    Coin = 2,
    Income = 3, // coins worth n minutes of station income
    VideoTicket = 4,
    AdFree = 5, // ad-free privilege for n days
    Offline = 6, // offline-manager privilege for n days
    LandResearch = 7,
    MaritimeResearch = 8,
    AirfreightResearch = 9,
};

enum class EnumStorePurchaseType : int { Default = 0, Diamond = 2, Free = 3, Ad = 4 };

const char* StoreItemTypeName(EnumStoreItemType type);

class StoreDataItem {
public:
    explicit StoreDataItem(const StoreItemConfig& config);

    int Id = 0;
    std::string Name; // text key
    std::string Des; // text key; for DailyLimit items a format text with one placeholder
    EnumStoreItemType Type = EnumStoreItemType::None;
    std::vector<std::vector<int>> Goods; // rows of (EnumStoreGoodsType, amount), granted in order
    int PurchaseLimit = 0;
    EnumStorePurchaseType PurchaseType = EnumStorePurchaseType::Default;
    float Price = 0; // diamonds, for Diamond purchases

    // Whether the item can be bought now (by type: offered, not running, today's count, balance).
    bool IsCanBuy() const;
    // The diamonds a Diamond purchase takes: Price, whole diamonds for the coins-for-diamonds items.
    float GetDiamondPrice() const;
    // Whether the type and every goods row are ones the store can grant; `why` names the fault.
    bool IsContentValid(std::string* why) const;

    // What one goods row grants, as shown and as credited: the amount, or for an Income row the coins
    // of that many minutes of station income (computed in double, truncated, within the wallet's range).
    static double GetGoodsAmount(const std::vector<int>& row);
    // The station's income over `minutes` in whole coins, never negative, at most the largest float.
    static double IncomeCoins(int minutes);

private:
    friend class StoreDataMgr;
    // Records the purchase and grants the goods (the price is paid by the caller).
    void Buy(StoreSaveData& record);
    void GetGoods(StoreSaveData& record) const;
};

} // namespace terminus
