/*
 * Owns the parking tracks and runs their upgrades: check, pay, grant the bonus, raise the level,
 * then announce the change. A bays change made while the panel is open is only remembered, and
 * SetPanelOpen announces it on closing.
 */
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

Outcome ParkingDataMgr::CheckUpgradeItem(int itemId) const {
    const auto found = parkingDataItems.find(itemId);
    if (found == parkingDataItems.end()) return Outcome::NotNow("no such parking track");
    const ParkingDataItem& item = *found->second;
    if (item.IsMaxLevel()) return Outcome::Cap();
    return facility::CheckSpend(EnumCurrency::Coin, item.UpgradeCost());
}

Outcome ParkingDataMgr::UpgradeItem(int itemId) {
    Outcome paid = facility::Spend(CheckUpgradeItem(itemId));
    if (!paid.Ok()) return paid;
    ParkingDataItem* item = GetParkingDataItem(itemId);
    // The bonus must be paid before AddLevel, which replaces UpgradeRewardInfo with that of the
    // following level.
    facility::PayReward(item->UpgradeRewardInfo());
    item->AddLevel();
    // A flag is enough here: three bays upgrades in one panel visit lead to a single event on
    // closing, and listeners then find the final level.
    if (itemId == static_cast<int>(EnumParkingItem::Parking) && _panelOpen) _parkingChangePending = true;
    else RaiseTrackUpdate(itemId);
    return paid;
}

void ParkingDataMgr::SetPanelOpen(bool isOpen) {
    _panelOpen = isOpen;
    if (!isOpen && _parkingChangePending) {
        // Cleared before the event goes out, so a listener that calls back into SetPanelOpen does
        // not announce the same change twice.
        _parkingChangePending = false;
        RaiseTrackUpdate(static_cast<int>(EnumParkingItem::Parking));
    }
}

} // namespace terminus
