#pragma once
// The agent registry: per kind, which logic class, entity asset and group to use; spawning, counting
// and hiding agents; the three taxi lists; the manager character of each room; and the flow counters
// of the run (passengers spawned, boarded and angry, taxis spawned). State lives in the context.
#include <map>
#include <string>
#include <vector>

#include "agents/EntityGroups.h"
#include "agents/EntityObjBase.h"
#include "core/Enums.h"

namespace terminus {

class Context;
class EntityTaxi;
class EntityManager;

struct GenEntityData {
    EntityFactory EntityType;
    std::string AssetName;
    std::string GroupName;
};

// What the run's summary reports about the agents.
struct AgentFlow {
    int PassengersSpawned = 0;
    int PassengersBoarded = 0;
    int PassengersAngry = 0;
    int TaxisSpawned = 0;
};

struct EntityRegistry {
    int _serialId = 0;
    std::map<EnumRoomID, ObjectHandle<EntityManager>> _entityManagers;
    std::vector<EntityTaxi*> TaxiQueueList;
    std::vector<EntityTaxi*> TaxiReadyEnterList;
    std::vector<EntityTaxi*> TaxiLeavingList;
    AgentFlow Flow;
};

class EntityUtils {
public:
    static constexpr int CUSTOMER_MAX_COUNT = 500;
    static constexpr int TAXI_QUEUE_MAX = 10;
    static constexpr float TAXI_QUEUE_INTERVAL = 4.5f;

    // Builds the spawn table of the three kinds in the context; at start-up.
    static void BuildGenTable(Context& ctx);
    static EntityRegistry& Registry();
    static const GenEntityData* GetGenEntityData(EnumEntity kind);

    // Spawns one agent of the kind at startPos (taxis start at their path).
    static EntityObjBase* GenEntity(EnumEntity enumEntity, const Vec3& startPos);
    // Spawns the manager character of a room (one per room for the run).
    static EntityManager* CreateRoleManagerEntity(EnumRoomID roomId);
    static int GetEntityTotalCount(EnumEntity kind);
    static void HideEntity(EntityObjBase& entity);
    // Registers a room's character; a second one for the same room is refused and logged.
    static bool AddToDic(EnumRoomID roomId, EntityManager& character);
    static EntityManager* GetEntityManager(EnumRoomID roomId);

    static std::vector<EntityTaxi*>& TaxiQueueList() { return Registry().TaxiQueueList; }
    static std::vector<EntityTaxi*>& TaxiReadyEnterList() { return Registry().TaxiReadyEnterList; }
    static std::vector<EntityTaxi*>& TaxiLeavingList() { return Registry().TaxiLeavingList; }
    static void RemoveFromTaxiLists(EntityTaxi& taxi);

    static AgentFlow& Flow() { return Registry().Flow; }
    static int LastSerialId() { return Registry()._serialId; }

private:
    static EntityObjBase* Show(EnumEntity kind, const std::any& userData);
};

} // namespace terminus
