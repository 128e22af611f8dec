/*
 * Creates the transport building items from the building table, owns them, and answers questions
 * that span several buildings: income, offline build time and the red point. The map finds an item
 * by id, while the id list keeps table order for the loops that need it; InitAllData fills both
 * together. The player operations and their checks only look up the id and hand the call to the
 * item, which holds the real rules. Until InitAllData has run there are no items, so lookups give
 * nullptr and income is 0.
 */
#include "economy/TransportBuildingDataMgr.h"

#include <algorithm>

#include "config/ConfigTables.h"
#include "economy/DataTools.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"

namespace terminus {

// Clearing the map destroys the earlier items, so a pointer obtained from
// GetTransportBuildingDataItem before this call must not be used after it.
void TransportBuildingDataMgr::InitAllData() {
    _transportBuildingDataItems.clear();
    _order.clear();
    for (const TransportBuildingItemConfig& row : TransportBuildingConfig::TransportBuildingConfigsDic()) {
        _transportBuildingDataItems[row.id] = std::make_unique<TransportBuildingDataItem>(row);
        _order.push_back(row.id);
    }
}

TransportBuildingDataItem* TransportBuildingDataMgr::GetTransportBuildingDataItem(int id) const {
    auto it = _transportBuildingDataItems.find(id);
    return it == _transportBuildingDataItems.end() ? nullptr : it->second.get();
}

// Adds ticket price divided by check-in time for unlocked buildings: a price of 30 with a check-in
// time of 1.5 adds 20. The price and time are the plain fields, not the WithAdd values.
float TransportBuildingDataMgr::GetIncome() const {
    float income = 0;
    for (int id : _order) {
        const TransportBuildingDataItem& item = *_transportBuildingDataItems.at(id);
        if (item.BuildingStatus != SecurityItemStatus::Unlocked) continue;
        const float checkIn = item.ItemResultNums[static_cast<size_t>(EnumTransportItem::QueueTime)];
        // A counter without check-in time would earn without bound; it counts as earning nothing.
        if (checkIn > 0) income += item.TicketPrice / checkIn;
    }
    return income;
}

void TransportBuildingDataMgr::ReduceLeftBuildTime(int time) {
    // A negative time would lengthen the builds instead of shortening them.
    if (time <= 0) return;
    // The test for more than 1 leaves idle buildings at 0; without it the lower bound would lift
    // them to 1 and make them look under construction. With 50 seconds left, a time of 20 gives 30
    // and a time of 60 gives 1.
    for (auto& [id, item] : _transportBuildingDataItems)
        if (item->LeftBuildTime > 1) item->LeftBuildTime = std::max(1, item->LeftBuildTime - time);
}

bool TransportBuildingDataMgr::IsRedPointTip() const {
    const FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    if (!wallet) return false;
    for (int id : _order) {
        const TransportBuildingDataItem& item = *_transportBuildingDataItems.at(id);
        // Only buildings still at level 0 can raise the tip, either by a build that can be
        // finished now or by an unlock that can be paid.
        if (item.Level > 0) continue;
        if (item.LeftBuildTime > 0) {
            if (wallet->GetCurrency(EnumCurrency::Diamond) >= static_cast<float>(DataTools::FinishNowDiamonds(item.LeftBuildTime)))
                return true;
        } else if (item.IsCanUnlock()) {
            const auto [currency, amount] = item.UnlockCostInfo;
            // A free unlock counts as affordable. The wallet currency test comes before the
            // balance is read, so a currency the wallet doesn't hold never raises the tip.
            if (amount <= 0 || currency == EnumCurrency::Default ||
                (IsWalletCurrency(static_cast<int>(currency)) && wallet->GetCurrency(currency) >= static_cast<float>(amount)))
                return true;
        }
    }
    return false;
}

namespace {
// The shared answer of the eight forwarding methods below when the id has no item.
Outcome NoBuilding() { return Outcome::NotNow("no transport building has this id"); }
} // namespace

Outcome TransportBuildingDataMgr::Build(int id) {
    TransportBuildingDataItem* item = GetTransportBuildingDataItem(id);
    return item ? item->Build() : NoBuilding();
}
Outcome TransportBuildingDataMgr::FinishBuildNow(int id) {
    TransportBuildingDataItem* item = GetTransportBuildingDataItem(id);
    return item ? item->FinishBuildNow() : NoBuilding();
}
Outcome TransportBuildingDataMgr::UpgradeLevel(int id) {
    TransportBuildingDataItem* item = GetTransportBuildingDataItem(id);
    return item ? item->UpgradeLevel() : NoBuilding();
}
Outcome TransportBuildingDataMgr::UpgradeItem(int id, int itemId) {
    TransportBuildingDataItem* item = GetTransportBuildingDataItem(id);
    return item ? item->UpgradeItem(itemId) : NoBuilding();
}
Outcome TransportBuildingDataMgr::CheckBuild(int id) const {
    const TransportBuildingDataItem* item = GetTransportBuildingDataItem(id);
    return item ? item->CheckBuild() : NoBuilding();
}
Outcome TransportBuildingDataMgr::CheckFinishBuildNow(int id) const {
    const TransportBuildingDataItem* item = GetTransportBuildingDataItem(id);
    return item ? item->CheckFinishBuildNow() : NoBuilding();
}
Outcome TransportBuildingDataMgr::CheckUpgradeLevel(int id) const {
    const TransportBuildingDataItem* item = GetTransportBuildingDataItem(id);
    return item ? item->CheckUpgradeLevel() : NoBuilding();
}
Outcome TransportBuildingDataMgr::CheckUpgradeItem(int id, int itemId) const {
    const TransportBuildingDataItem* item = GetTransportBuildingDataItem(id);
    return item ? item->CheckUpgradeItem(itemId) : NoBuilding();
}

} // namespace terminus
