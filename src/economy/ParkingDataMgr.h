#pragma once
// The parking lot's three upgrade tracks and the player's one operation on them.
#include <map>
#include <memory>

#include "core/Outcome.h"
#include "core/Singleton.h"
#include "economy/ParkingDataItem.h"

namespace terminus {

class ParkingDataMgr : public SingletonBase<ParkingDataMgr> {
public:
    // One item per EnumParkingItem value, in enum order (after the building record has loaded).
    void InitAllData();
    ParkingDataItem* GetParkingDataItem(int itemId);
    ParkingDataItem* GetParkingDataItem(EnumParkingItem item) { return GetParkingDataItem(static_cast<int>(item)); }

    // Raises a track one level: refused at the top level or when the coins do not cover the cost;
    // otherwise pays the cost, grants the level's bonus and raises the level. Taxi and subway changes
    // are announced at once; a bays change is announced at once, or when the parking panel closes if
    // it is open (the room then opens its new bays).
    Outcome UpgradeItem(int itemId);
    Outcome UpgradeItem(EnumParkingItem item) { return UpgradeItem(static_cast<int>(item)); }
    // What UpgradeItem would answer now, changing nothing.
    Outcome CheckUpgradeItem(int itemId) const;

    // The parking panel tells when it opens and closes.
    void SetPanelOpen(bool isOpen);
    bool IsPanelOpen() const { return _panelOpen; }

private:
    std::map<int, std::unique_ptr<ParkingDataItem>> parkingDataItems;
    bool _panelOpen = false;
    bool _parkingChangePending = false;
};

} // namespace terminus
