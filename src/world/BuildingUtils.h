#pragma once
// The registry of the station world: rooms, items by kind, transport rooms, vehicles waiting for
// repair, the shared 0.1 s item update, model loading, camera focus and navigation refresh. The state
// lives in the current context (a fresh context starts empty); the accessors are static.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "platform/pool/Recycler.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/time/Timers.h"

namespace terminus {

class RoomBase;
class ItemBase;
class ItemNormal;

// A model load reply: the asset name and the template (nullptr when shown from the scene as it is).
using ModelCallback = std::function<void(const std::string& assetName, std::shared_ptr<const SceneTemplate> asset)>;

struct BuildingRegistry {
    std::map<EnumRoomID, ObjectHandle<RoomBase>> RoomDict;
    std::vector<ObjectHandle<RoomBase>> TransportationRooms;
    std::map<EnumItemID, std::vector<ObjectHandle<ItemBase>>> ItemDict;
    std::vector<ObjectHandle<ItemBase>> UpdatingItems;
    std::vector<ObjectHandle<ItemBase>> RepairList;
    TimerOwner timerOwner;
    TimerHandle _logicUpdateDisposable;
    TimerHandle _meshCutUpdateDisposable;
    bool logicTimerRunning = false;
    bool meshCutPending = false;
    std::vector<RoomBase*> scratchRooms, scratchOpenRooms; // reused by GetMinQueueLengthRoom
};

class BuildingUtils {
public:
    static BuildingRegistry& Registry();

    // ---- rooms ----
    // Registers a room; a second live room with the same id is a content error (the first stays).
    static void AddRoom(RoomBase& room);
    static RoomBase* GetRoom(EnumRoomID id);
    static void AddToTransportationRooms(RoomBase& room);
    static std::vector<RoomBase*> GetTransportationRooms();

    // ---- items ----
    static void AddItem(ItemBase& item);
    static std::vector<ItemBase*> GetAllItems(EnumItemID id);
    // Built items of kind `id` in room `roomID`, in registration order.
    static std::vector<ItemBase*> GetValidItemsInRoom(EnumRoomID roomID, EnumItemID id);
    // The same into `out` (cleared first), which callers keep to reuse its storage.
    // The same into a list that keeps its (recycled) storage between calls.
    using ItemList = std::vector<ItemBase*, pool::RecyclingAllocator<ItemBase*>>;
    static void GetValidItemsInRoom(EnumRoomID roomID, EnumItemID id, ItemList& out);

    // ---- room kinds ----
    static bool IsTransportBuilding(EnumRoomID id) { return IsTransportRoom(static_cast<int>(id)); }
    static bool IsSecurityBuilding(EnumRoomID id) { return id == EnumRoomID::Security; }
    static bool IsParkingLot(EnumRoomID id) { return id == EnumRoomID::Parking; }
    static bool IsSupermarket(EnumRoomID id) { return id == EnumRoomID::SuperMarket; }
    static bool IsNormalShop(EnumRoomID id) { return IsShopRoom(static_cast<int>(id)); }
    static bool IsTransportStation(EnumRoomID id) { return id == EnumRoomID::TransportStation; }

    // The transport room a new passenger travels from: a random one among those whose ticket queue
    // has room, else a random one of all transport rooms; nullptr when none is registered.
    static RoomBase* GetMinQueueLengthRoom();
    // A built platform of that transport room has a free place.
    static bool IsExistEmptyPlatform(EnumRoomID id);

    // ---- vehicles waiting for repair ----
    static void AddRepairItem(ItemBase& vehicle);
    static void RemoveRepairItem(ItemBase& vehicle);
    static ItemBase* GetRepairItemFirst();
    static int GetRepairItemCount();

    // ---- periodic update (vehicles), every 0.1 s with a fixed step ----
    static constexpr double kItemUpdateInterval = 0.1;
    static void AddToUpdateItem(ItemBase& item);

    // ---- navigation refresh, coalesced over 0.2 s ----
    static constexpr double kMeshCutDelay = 0.2;
    static void ForceUpdateMeshCut();
    static bool IsMeshCutPending() { return Registry().meshCutPending; }

    // ---- models ----
    static std::string ItemAssetName(EnumItemID itemID, const std::string& modelName, int grade);
    static std::string RoomAssetName(EnumRoomID roomId, const std::string& modelName, int grade);
    // `cb` runs on success only (failures are logged at debug level).
    static void LoadItem(EnumItemID itemID, const std::string& modelName, int grade, ModelCallback cb);
    static void LoadRoomEnv(EnumRoomID roomId, const std::string& modelName, int grade, ModelCallback cb);
    static void ShowItemObj(ItemNormal& item, SceneObject* itemObj, const std::string& modelName, ModelCallback cb);

    // ---- camera ----
    static void OnCameraFocus(EnumRoomID roomId, std::function<void()> delayAction);
};

} // namespace terminus
