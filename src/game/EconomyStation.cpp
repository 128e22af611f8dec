/*
 * Answers the station's arrival figures from the parking lot's Subway and Taxi items, looked up
 * anew on each call; a missing item gives 0.
 */
#include "game/EconomyStation.h"

#include "economy/ParkingDataItem.h"
#include "economy/ParkingDataMgr.h"

namespace terminus {

float EconomyStation::SubwayNumWithAdd() {
    const ParkingDataItem* subway = ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Subway);
    return subway ? subway->GetSubwayNumWithAdd() : 0;
}

float EconomyStation::TaxiInterval() {
    const ParkingDataItem* taxi = ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Taxi);
    return taxi ? taxi->ItemResultNum() : 0;
}

} // namespace terminus
