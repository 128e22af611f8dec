/*
 * Turns an agent kind into a shown entity and keeps the state agents share. Spawning looks up the
 * kind's row in the table, makes sure its group exists, draws the next serial id and hands over to
 * the group service. The table and the registry both live in the current context, so BuildGenTable
 * has to run before the first spawn.
 */
#include "agents/EntityUtils.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "agents/EntityCustomer.h"
#include "agents/EntityManager.h"
#include "agents/EntityTaxi.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"

namespace terminus {

namespace {
// Rows are indexed by the enum value, and row 0 (None) stays empty. A new kind needs a row here, a
// larger array and a wider range check in GetGenEntityData.
struct GenTable {
    std::array<GenEntityData, 4> rows;
    GenTable() {
        rows[static_cast<size_t>(EnumEntity::Taxi)] = {[](SceneObject& o) -> EntityObjBase& { return o.AddComponent<EntityTaxi>(); },
                                                       "Entities/Taxi", "Taxi"};
        rows[static_cast<size_t>(EnumEntity::Customer)] = {
            [](SceneObject& o) -> EntityObjBase& { return o.AddComponent<EntityCustomer>(); }, "Entities/Customer", "Customer"};
        rows[static_cast<size_t>(EnumEntity::RoleManager)] = {
            [](SceneObject& o) -> EntityObjBase& { return o.AddComponent<EntityManager>(); }, "Entities/RoleManager", "RoleManager"};
    }
};
} // namespace

void EntityUtils::BuildGenTable(Context& ctx) { ctx.Make<GenTable>(); }
EntityRegistry& EntityUtils::Registry() { return Context::Current().Get<EntityRegistry>(); }

const GenEntityData* EntityUtils::GetGenEntityData(EnumEntity kind) {
    const GenTable& table = Context::Current().Get<GenTable>();
    int i = static_cast<int>(kind);
    // Refuses None and values outside the table; callers take null as an unknown kind.
    if (i < 1 || i > 3) return nullptr;
    return &table.rows[static_cast<size_t>(i)];
}

EntityObjBase* EntityUtils::Show(EnumEntity kind, const std::any& userData) {
    const GenEntityData* data = GetGenEntityData(kind);
    if (!data) return nullptr;
    EntityGroupService& groups = EntityGroupService::Current();
    groups.InstallFrameHook();
    EntityGroupSettings defaults;
    // A group is created with the default settings at the first spawn of its kind and reused
    // afterwards.
    if (!groups.HasEntityGroup(data->GroupName))
        groups.AddEntityGroup(data->GroupName, defaults.autoReleaseInterval, defaults.capacity, defaults.expireTime, defaults.priority);
    // Ids are shared by the kinds and start at 1.
    int id = ++Registry()._serialId;
    return groups.ShowEntity(id, kind, data->EntityType, data->AssetName, data->GroupName, userData);
}

EntityObjBase* EntityUtils::GenEntity(EnumEntity enumEntity, const Vec3& startPos) {
    // A manager needs its room id as user data, while this method passes a start point, so the
    // kind is turned away here.
    if (enumEntity == EnumEntity::RoleManager) {
        log::Error("A manager character is made for a room (CreateRoleManagerEntity).");
        return nullptr;
    }
    // The start point is read while the entity is shown, so a pointer to it will do (and fits the
    // std::any without a heap block, which a Vec3 does not).
    EntityObjBase* e = Show(enumEntity, std::any(&startPos));
    // Only agents that were really shown are counted.
    if (e && enumEntity == EnumEntity::Customer) ++Flow().PassengersSpawned;
    if (e && enumEntity == EnumEntity::Taxi) ++Flow().TaxisSpawned;
    return e;
}

EntityManager* EntityUtils::CreateRoleManagerEntity(EnumRoomID roomId) {
    if (GetEntityManager(roomId)) {
        log::Error(fmt::format("Room {0} has a manager character already.", static_cast<int>(roomId)));
        return GetEntityManager(roomId);
    }
    // The cast relies on the RoleManager row, whose factory adds an EntityManager; a null result
    // stays null.
    return static_cast<EntityManager*>(Show(EnumEntity::RoleManager, std::any(roomId)));
}

int EntityUtils::GetEntityTotalCount(EnumEntity kind) {
    const GenEntityData* data = GetGenEntityData(kind);
    return data ? EntityGroupService::Current().ShownCount(data->GroupName) : 0;
}

void EntityUtils::HideEntity(EntityObjBase& entity) { EntityGroupService::Current().HideEntity(entity); }

bool EntityUtils::AddToDic(EnumRoomID roomId, EntityManager& character) {
    auto& map = Registry()._entityManagers;
    auto it = map.find(roomId);
    // Registering the same character again is accepted, and an entry whose handle has gone empty
    // is taken over.
    if (it != map.end() && it->second.Get() && it->second.Get() != &character) {
        log::Error(fmt::format("Room {0} has a manager character already.", static_cast<int>(roomId)));
        return false;
    }
    map[roomId].Reset(&character);
    return true;
}

EntityManager* EntityUtils::GetEntityManager(EnumRoomID roomId) {
    auto& map = Registry()._entityManagers;
    auto it = map.find(roomId);
    return it == map.end() ? nullptr : it->second.Get();
}

// The lists hold bare pointers that other taxis follow, so a taxi must be out of them before it
// goes. This also runs on destruction, when context or registry may be gone; hence the lookups
// that may fail instead of Registry(). Lists without the taxi are left as they are.
void EntityUtils::RemoveFromTaxiLists(EntityTaxi& taxi) {
    Context* ctx = Context::TryCurrent();
    if (!ctx) return;
    EntityRegistry* reg = ctx->Find<EntityRegistry>();
    if (!reg) return;
    std::erase(reg->TaxiQueueList, &taxi);
    std::erase(reg->TaxiReadyEnterList, &taxi);
    std::erase(reg->TaxiLeavingList, &taxi);
}

} // namespace terminus
