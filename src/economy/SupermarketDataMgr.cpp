/*
 * Builds the shop list from the configuration table, answers the retail income rates, and carries
 * out building, upgrading and collecting on those shops. Builds and upgrades run a const check
 * whose outcome carries the price, hand that outcome to the facility helpers for payment, and then
 * change the shop. InitAllData has to run first, because the lookups scan the list it fills and
 * the economy hooks call back into this manager. A level rise that happens under an open upgrade
 * panel is held in one flag and announced when that panel closes.
 */
#include "economy/SupermarketDataMgr.h"

#include <algorithm>

#include "config/ConfigTables.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/EconomyHooks.h"
#include "economy/FacilityCommon.h"

namespace terminus {

namespace {
constexpr const char* kConditionColor = "#FBEB4E";
} // namespace

void SupermarketDataMgr::InitAllData() {
    shopDataItemsList.clear();
    // A rise held back for the previous items must not be announced for the rebuilt list.
    _levelChangePending = false;
    for (const SupermarketItemConfig& row : SupermarketConfig::SupermarketItemConfigsDic())
        shopDataItemsList.push_back(std::make_unique<ShopDataItem>(row, *this));
    EconomyHooks& hooks = EconomyHooks::Get();
    // The lambdas hold a plain pointer to this manager, so it has to outlive the hooks. Running
    // the method again overwrites them instead of adding a second set.
    hooks.SupermarketIncome = [this] { return GetSuperMarketIncome(); };
    hooks.ShopIncome = [this] { return GetShopIncome(); };
    hooks.ReduceShopBuildTime = [this](int seconds) { ReduceLeftBuildTime(seconds); };
}

// The list keeps ownership: a pointer obtained here dangles after the next InitAllData.
ShopDataItem* SupermarketDataMgr::GetShopDataItem(int roomId) {
    for (auto& shop : shopDataItemsList)
        if (shop->RoomId() == roomId) return shop.get();
    return nullptr;
}

GoodsDataItem* SupermarketDataMgr::GetGoodsDataItem(int roomId, int itemId) {
    ShopDataItem* shop = GetShopDataItem(roomId);
    return shop ? shop->GetGoodsDataItem(itemId) : nullptr;
}

float SupermarketDataMgr::GetSuperMarketIncome() const {
    for (const auto& shop : shopDataItemsList) {
        if (!shop->IsSupermarket()) continue;
        // Average goods price over seconds per customer: a price of 12 with a cashier time of 4
        // gives 3 coins per second. A cashier time of 0 answers 0 instead of dividing by it.
        return shop->CashierTime() > 0 ? shop->GetAvgGoodsPrice() / shop->CashierTime() : 0.0f;
    }
    return 0;
}

float SupermarketDataMgr::GetShopIncome() const {
    // A built small shop counts as earning its average goods price once a minute, so an average of
    // 120 adds 2 coins per second.
    float income = 0;
    for (const auto& shop : shopDataItemsList)
        if (shop->IsSmallShop() && shop->Level() > 0) income += shop->GetAvgGoodsPrice() / 60;
    return income;
}

void SupermarketDataMgr::ReduceLeftBuildTime(int time) {
    // With 50 s left, a reduction of 30 leaves 20 and one of 80 leaves 1. Shops at 0 are skipped,
    // since the clamp would otherwise lift them to 1.
    for (auto& shop : shopDataItemsList)
        if (shop->LeftBuildTime() > 1) shop->SetLeftBuildTime(std::max(1, shop->LeftBuildTime() - time));
}

int SupermarketDataMgr::GetPrerequisiteBuilding(int roomId) {
    switch (static_cast<EnumRoomID>(roomId)) {
    case EnumRoomID::Milk: return ToInt(EnumRoomID::LongDistanceBus);
    case EnumRoomID::Coffee: return ToInt(EnumRoomID::Ship);
    case EnumRoomID::Hamburger: return ToInt(EnumRoomID::Helicopter);
    case EnumRoomID::IceCream: return ToInt(EnumRoomID::Balloon);
    default: return 0; // the supermarket and the candy shop need nothing
    }
}

bool SupermarketDataMgr::IsPrerequisiteBuilt(int roomId) const {
    const int building = GetPrerequisiteBuilding(roomId);
    // Without a prerequisite the level lookup is skipped. Level 0 fails the test, so a transport
    // building that is still being built does not count.
    return building == 0 || DataTools::instance().GetTransportBuildingLevel(building) > 0;
}

std::string SupermarketDataMgr::GetBuildConditionStr(int roomId) const {
    if (IsPrerequisiteBuilt(roomId)) return {};
    const int building = GetPrerequisiteBuilding(roomId);
    // The arguments are building name, colour and required level, in the order
    // TransportBuildingDataItem::GetConditionStr uses. The level is 1 because being built is
    // enough.
    return DataTools::FormatText(DataTools::GetText("解锁文本"),
                                 {DataTools::instance().GetTransportBuildingName(building), kConditionColor, "1"});
}

// ---- player operations ----

const ShopDataItem* SupermarketDataMgr::FindShop(int roomId) const {
    for (const auto& shop : shopDataItemsList)
        if (shop->RoomId() == roomId) return shop.get();
    return nullptr;
}

Outcome SupermarketDataMgr::CheckBuildShop(int roomId) const {
    const ShopDataItem* shop = FindShop(roomId);
    if (!shop) return Outcome::NotNow("no such shop");
    if (shop->BuildingStatus() == SecurityItemStatus::Unlocking) return Outcome::NotNow("shop is being built");
    if (shop->BuildingStatus() == SecurityItemStatus::Unlocked) return Outcome::NotNow("shop already built");
    // State and prerequisite are tested before the price, so a player who lacks both the building
    // and the money is told about the building.
    if (!IsPrerequisiteBuilt(roomId)) return Outcome::Condition(GetBuildConditionStr(roomId));
    const auto [currency, amount] = shop->BuildCostInfo();
    return facility::CheckSpend(currency, static_cast<float>(amount));
}

Outcome SupermarketDataMgr::BuildShop(int roomId) {
    // Spend receives the outcome of the check, so the charge is the currency and amount just
    // worked out. The bonus and the build must wait until the payment is Ok.
    Outcome paid = facility::Spend(CheckBuildShop(roomId));
    if (!paid.Ok()) return paid;
    ShopDataItem* shop = GetShopDataItem(roomId);
    facility::PayReward(shop->BuildRewardInfo());
    shop->StartBuild();
    return paid;
}

int SupermarketDataMgr::GetFinishBuildNowCost(int roomId) const {
    for (const auto& shop : shopDataItemsList)
        if (shop->RoomId() == roomId) return DataTools::FinishNowCost(shop->LeftBuildTime(), GuideId::SuperMarketBuild);
    // An unknown room also answers 0, which looks like a free finish; CheckFinishBuildNow tells
    // the two apart.
    return 0;
}

Outcome SupermarketDataMgr::CheckFinishBuildNow(int roomId) const {
    const ShopDataItem* shop = FindShop(roomId);
    if (!shop) return Outcome::NotNow("no such shop");
    return facility::CheckFinishBuildNow(shop->BuildingStatus(), GetFinishBuildNowCost(roomId));
}

Outcome SupermarketDataMgr::FinishBuildNow(int roomId) {
    ShopDataItem* shop = GetShopDataItem(roomId);
    if (!shop) return Outcome::NotNow("no such shop");
    // The lambda holds the raw shop pointer, so it must not be kept beyond a rebuild of the list.
    return facility::FinishBuildNow(shop->BuildingStatus(), GetFinishBuildNowCost(roomId), [shop] { shop->BuildComplete(); });
}

Outcome SupermarketDataMgr::CheckUpgradeGoods(int roomId, int goodsId) const {
    const ShopDataItem* shop = FindShop(roomId);
    if (!shop) return Outcome::NotNow("no such shop");
    if (shop->BuildingStatus() != SecurityItemStatus::Unlocked) return Outcome::NotNow("shop not built");
    const GoodsDataItem* goods = nullptr;
    for (const auto& g : shop->GoodsDataItems())
        if (g->GoodsId() == goodsId) goods = g.get();
    if (!goods) return Outcome::NotNow("the shop sells no such goods");
    // The cap comes before the price, so a line at its highest level never reports missing coins.
    if (goods->IsMaxLevel()) return Outcome::Cap();
    return facility::CheckSpend(EnumCurrency::Coin, goods->UpgradeCost());
}

Outcome SupermarketDataMgr::UpgradeGoods(int roomId, int goodsId) {
    Outcome paid = facility::Spend(CheckUpgradeGoods(roomId, goodsId));
    if (!paid.Ok()) return paid;
    ShopDataItem* shop = GetShopDataItem(roomId);
    // The reward is read before AddItemLevel, at the same level the cost was checked for. Shop and
    // goods are dereferenced without a test, relying on the check having refused unknown ids.
    facility::PayReward(shop->GetGoodsDataItem(goodsId)->UpgradeRewardInfo());
    shop->AddItemLevel(goodsId);
    return paid;
}

Outcome SupermarketDataMgr::CheckUpgradeCashier() const {
    const ShopDataItem* shop = FindShop(ToInt(EnumRoomID::SuperMarket));
    if (!shop) return Outcome::NotNow("no supermarket");
    if (shop->BuildingStatus() != SecurityItemStatus::Unlocked) return Outcome::NotNow("supermarket not built");
    if (shop->IsCashierMaxLevel()) return Outcome::Cap();
    return facility::CheckSpend(EnumCurrency::Coin, shop->CashierUpgradeCost());
}

Outcome SupermarketDataMgr::UpgradeCashier() {
    Outcome paid = facility::Spend(CheckUpgradeCashier());
    if (!paid.Ok()) return paid;
    // The cashier is raised through the same call as a goods line, told apart by its reserved item
    // id.
    GetShopDataItem(ToInt(EnumRoomID::SuperMarket))->AddItemLevel(kCashierItemId);
    return paid;
}

Outcome SupermarketDataMgr::CheckCollectIncome(int roomId) const {
    const ShopDataItem* shop = FindShop(roomId);
    if (!shop) return Outcome::NotNow("no such shop");
    if (shop->UnclaimedIncome() <= 0) return Outcome::NotNow("no income to collect");
    return Outcome::Success(EnumCurrency::Coin, static_cast<float>(shop->UnclaimedIncome()));
}

Outcome SupermarketDataMgr::CollectIncome(int roomId) {
    Outcome checked = CheckCollectIncome(roomId);
    if (!checked.Ok()) return checked;
    // The amount reported is what ReceiveIncome returned, not the figure from the check.
    const int amount = GetShopDataItem(roomId)->ReceiveIncome();
    if (amount <= 0) return Outcome::NotNow("no income to collect");
    return Outcome::Success(EnumCurrency::Coin, static_cast<float>(amount));
}

// ---- panels ----

bool SupermarketDataMgr::DeferLevelChange(int roomId) {
    // Room 0 stands for a closed panel; without the first test a call with 0 would match it and
    // set the flag.
    if (roomId == 0 || _upgradePanelRoom != roomId) return false;
    _levelChangePending = true;
    return true;
}

void SupermarketDataMgr::SetUpgradePanelRoom(int roomId) {
    const int closing = _upgradePanelRoom;
    _upgradePanelRoom = roomId;
    // Moving straight from one room to another counts as closing the first, while setting the same
    // room again keeps the rise waiting.
    if (closing == 0 || closing == roomId || !_levelChangePending) return;
    // The new room is stored and the flag cleared before anything is announced, so a listener that
    // calls back in neither defers to the closed panel nor triggers a second announcement. Several
    // rises under one panel end in a single event.
    _levelChangePending = false;
    if (PlayShopEffect) PlayShopEffect(closing, true);
    MyGameEntry::Event().Fire(nullptr, Event::BuildingUpgradeEventArgs::Create(closing));
}

} // namespace terminus
