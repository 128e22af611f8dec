#include "economy/ParkingDataMgr.h"

#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "economy/FacilityCommon.h"

namespace terminus {

namespace {
void RaiseTrackUpdate(int itemId) {
    MyGameEntry::Event().Fire(nullptr, Event::TransportItemUpdateEventArgs::Create(ToInt(EnumRoomID::Parking), itemId));
}
} // namespace

void ParkingDataMgr::InitAllData() {
    parkingDataItems.clear();
    _parkingChangePending = false;
    for (EnumParkingItem item : {EnumParkingItem::Taxi, EnumParkingItem::Parking, EnumParkingItem::Subway}) {
        int id = static_cast<int>(item);
        parkingDataItems.emplace(id, std::make_unique<ParkingDataItem>(id));
    }
}

ParkingDataItem* ParkingDataMgr::GetParkingDataItem(int itemId) {
    auto it = parkingDataItems.find(itemId);
    return it == parkingDataItems.end() ? nullptr : it->second.get();
}

Outcome ParkingDataMgr::UpgradeItem(int itemId) {
    ParkingDataItem* item = GetParkingDataItem(itemId);
    if (!item) return Outcome::NotNow("no such parking track");
    if (item->IsMaxLevel()) return Outcome::Cap();
    const float cost = item->UpgradeCost();
    Outcome refusal;
    if (!facility::TrySpend(EnumCurrency::Coin, cost, refusal)) return refusal;
    facility::PayReward(item->UpgradeRewardInfo());
    item->AddLevel();
    if (itemId == static_cast<int>(EnumParkingItem::Parking) && _panelOpen) _parkingChangePending = true;
    else RaiseTrackUpdate(itemId);
    return Outcome::Success(EnumCurrency::Coin, cost);
}

void ParkingDataMgr::SetPanelOpen(bool isOpen) {
    _panelOpen = isOpen;
    if (!isOpen && _parkingChangePending) {
        _parkingChangePending = false;
        RaiseTrackUpdate(static_cast<int>(EnumParkingItem::Parking));
    }
}

} // namespace terminus
