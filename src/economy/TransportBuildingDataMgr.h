#pragma once
// The transport buildings: one data item per row of the transport building table, in table order.
#include <map>
#include <memory>
#include <vector>

#include "core/Outcome.h"
#include "core/Singleton.h"
#include "economy/TransportBuildingDataItem.h"

namespace terminus {

class TransportBuildingDataMgr : public SingletonBase<TransportBuildingDataMgr> {
public:
    // Builds every item from the table and the building record (replacing earlier items).
    void InitAllData();
    // The item, or nullptr for an id without one.
    TransportBuildingDataItem* GetTransportBuildingDataItem(int id) const;
    // Ids in table order.
    const std::vector<int>& BuildingIds() const { return _order; }

    // Coins per second of every built building's never-idle ticket counter (base values).
    float GetIncome() const;
    // Offline catch-up: running builds lose `time` seconds but keep at least 1 (the next tick finishes).
    void ReduceLeftBuildTime(int time);
    // Something in the administration view can be acted on.
    bool IsRedPointTip() const;

    // The player operations by building id; an unknown id is not possible.
    Outcome Build(int id);
    Outcome FinishBuildNow(int id);
    Outcome UpgradeLevel(int id);
    Outcome UpgradeItem(int id, int itemId);
    // The side-effect-free queries of the operations above (same Outcome).
    Outcome CheckBuild(int id) const;
    Outcome CheckFinishBuildNow(int id) const;
    Outcome CheckUpgradeLevel(int id) const;
    Outcome CheckUpgradeItem(int id, int itemId) const;

private:
    std::map<int, std::unique_ptr<TransportBuildingDataItem>> _transportBuildingDataItems;
    std::vector<int> _order;
};

} // namespace terminus
