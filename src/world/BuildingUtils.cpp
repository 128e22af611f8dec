/*
 * Keeps track of live rooms and items and answers questions about them, with all state in the
 * BuildingRegistry of the current context. Entries are handles that can go empty when their object
 * is gone, so readers test each one, and some writers also prune the empty ones. Two jobs run on
 * the registry's timer owner: a repeating item update and a delayed navigation refresh. Their
 * callbacks fetch the registry again instead of capturing it. Model loading and camera moves are
 * passed on to WorldHooks.
 */
#include "world/BuildingUtils.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "world/ItemNormal.h"
#include "world/ItemQueue.h"
#include "world/RoomBase.h"

namespace terminus {

BuildingRegistry& BuildingUtils::Registry() { return Context::Current().Get<BuildingRegistry>(); }

void BuildingUtils::AddRoom(RoomBase& room) {
    auto& reg = Registry();
    auto& slot = reg.RoomDict[room.id];
    // A slot that is new, empty or already holds this room is simply set, so registering the same
    // room again is harmless and a replacement for a vanished room is accepted.
    if (RoomBase* existing = slot.Get(); existing && existing != &room) {
        LogContentError(fmt::format("Room {0} is registered twice ('{1}' and '{2}').", static_cast<int>(room.id), existing->Object().Path(),
                                    room.Object().Path()));
        return;
    }
    slot.Reset(&room);
}

RoomBase* BuildingUtils::GetRoom(EnumRoomID id) {
    auto& dict = Registry().RoomDict;
    auto it = dict.find(id);
    return it == dict.end() ? nullptr : it->second.Get();
}

void BuildingUtils::AddToTransportationRooms(RoomBase& room) {
    auto& list = Registry().TransportationRooms;
    // Pruning first makes the dereference below valid and keeps a vanished room from blocking a
    // new one with the same id. Among live rooms the first with an id stays.
    std::erase_if(list, [](const ObjectHandle<RoomBase>& h) { return !h; });
    for (auto& h : list)
        if (h->id == room.id) return;
    list.emplace_back(&room);
}

std::vector<RoomBase*> BuildingUtils::GetTransportationRooms() {
    std::vector<RoomBase*> out;
    for (auto& h : Registry().TransportationRooms)
        if (RoomBase* r = h.Get()) out.push_back(r);
    return out;
}

// There is no check for duplicates, so an item must be added once, or the lookups return it twice.
void BuildingUtils::AddItem(ItemBase& item) { Registry().ItemDict[item.id].emplace_back(&item); }

std::vector<ItemBase*> BuildingUtils::GetAllItems(EnumItemID id) {
    std::vector<ItemBase*> out;
    auto& dict = Registry().ItemDict;
    if (auto it = dict.find(id); it != dict.end())
        for (auto& h : it->second)
            if (ItemBase* i = h.Get()) out.push_back(i);
    return out;
}

namespace {
// A template so that the same filter fills both a plain vector and the recycling ItemList.
template <class List> void CollectValidItems(EnumRoomID roomID, EnumItemID id, List& out) {
    out.clear();
    auto& dict = BuildingUtils::Registry().ItemDict;
    if (auto it = dict.find(id); it != dict.end())
        for (auto& h : it->second)
            if (ItemBase* i = h.Get(); i && i->RoomID() == roomID && i->IsBuilt()) out.push_back(i);
}
} // namespace

std::vector<ItemBase*> BuildingUtils::GetValidItemsInRoom(EnumRoomID roomID, EnumItemID id) {
    std::vector<ItemBase*> out;
    CollectValidItems(roomID, id, out);
    return out;
}

void BuildingUtils::GetValidItemsInRoom(EnumRoomID roomID, EnumItemID id, ItemList& out) { CollectValidItems(roomID, id, out); }

// Queue lengths are not compared, only whether a free place is left. With five rooms of which
// three have one, the draw is among those three; with none free it is among all five.
RoomBase* BuildingUtils::GetMinQueueLengthRoom() {
    // The lists are the registry's scratch: this runs for every new passenger intent.
    BuildingRegistry& reg = Registry();
    reg.scratchRooms.clear();
    reg.scratchOpenRooms.clear();
    for (auto& h : reg.TransportationRooms)
        if (RoomBase* r = h.Get()) {
            reg.scratchRooms.push_back(r);
            if (ItemQueue* q = r->GetTicketOfficeQueue(); q && q->GetLeftEmptyQueueCount() > 0) reg.scratchOpenRooms.push_back(r);
        }
    if (reg.scratchRooms.empty()) return nullptr;
    auto& pick = reg.scratchOpenRooms.empty() ? reg.scratchRooms : reg.scratchOpenRooms;
    // The result of Range is used directly as an index, so this relies on its upper bound being
    // exclusive.
    return pick[static_cast<size_t>(MyGameEntry::Rand().Range(0, static_cast<int>(pick.size())))];
}

bool BuildingUtils::IsExistEmptyPlatform(EnumRoomID id) {
    if (!IsTransportBuilding(id)) return false;
    for (auto& h : Registry().TransportationRooms)
        if (RoomBase* r = h.Get(); r && r->id == id)
            if (auto* m = dynamic_cast<RoomMultiTransport*>(r)) return m->IsExistEmptyPlatform();
    // Reached when the room is not registered as a transport room, or is not a RoomMultiTransport
    // and so has no platforms to ask.
    return false;
}

// A vehicle is listed once however often it is added, but the event fires on every call. It is
// sent after the list is updated, so a handler that reads the list finds the vehicle in it.
void BuildingUtils::AddRepairItem(ItemBase& vehicle) {
    auto& list = Registry().RepairList;
    std::erase_if(list, [](const ObjectHandle<ItemBase>& h) { return !h; });
    if (std::find(list.begin(), list.end(), &vehicle) == list.end()) list.emplace_back(&vehicle);
    MyGameEntry::Event().Fire(nullptr, Event::RepairEventArgs::Create(true));
}

void BuildingUtils::RemoveRepairItem(ItemBase& vehicle) {
    auto& list = Registry().RepairList;
    // Drops empty handles in the same pass. The event below fires even if the vehicle was not
    // listed.
    std::erase_if(list, [&vehicle](const ObjectHandle<ItemBase>& h) { return !h || h == &vehicle; });
    MyGameEntry::Event().Fire(nullptr, Event::RepairEventArgs::Create(false));
}

// New vehicles go to the end, so this is the one that has waited longest among those still alive.
ItemBase* BuildingUtils::GetRepairItemFirst() {
    for (auto& h : Registry().RepairList)
        if (ItemBase* v = h.Get()) return v;
    return nullptr;
}

int BuildingUtils::GetRepairItemCount() {
    int n = 0;
    // Counts live handles rather than taking the list size, since empty ones stay until the next
    // add or remove.
    for (auto& h : Registry().RepairList) n += static_cast<bool>(h);
    return n;
}

// The first item starts one repeating timer that serves all later ones. Nothing here rejects
// duplicates, so an item added twice would be updated twice per tick.
void BuildingUtils::AddToUpdateItem(ItemBase& item) {
    auto& reg = Registry();
    reg.UpdatingItems.emplace_back(&item);
    if (reg.logicTimerRunning) return;
    reg.logicTimerRunning = true;
    reg._logicUpdateDisposable = MyGameEntry::Timer().Every(reg.timerOwner, kItemUpdateInterval, [] {
        auto& r = Registry();
        // Empty handles are removed only before the walk, so indexes stay stable during it. An
        // item that vanishes midway leaves an empty handle, which the check below skips.
        std::erase_if(r.UpdatingItems, [](const ObjectHandle<ItemBase>& h) { return !h; });
        // Items added by an update wait for the next tick (the list may grow while it is walked).
        const size_t count = r.UpdatingItems.size();
        // Walks by index because an update that adds an item can reallocate the vector and would
        // invalidate iterators.
        for (size_t k = 0; k < count; ++k)
            if (ItemBase* i = r.UpdatingItems[k].Get()) i->OnUpdate(static_cast<float>(kItemUpdateInterval));
    });
}

// The first call sets the time and later ones do not push it back: calls at 0, 0.05 and 0.15 s
// give one refresh at 0.2 s.
void BuildingUtils::ForceUpdateMeshCut() {
    auto& reg = Registry();
    if (reg.meshCutPending) return;
    reg.meshCutPending = true;
    reg._meshCutUpdateDisposable = MyGameEntry::Timer().After(reg.timerOwner, kMeshCutDelay, [] {
        auto& r = Registry();
        // Cleared before the refresh runs, so a request made during it schedules another one
        // instead of being lost.
        r.meshCutPending = false;
        if (auto& refresh = WorldHooks::Get().RefreshNavCuts) refresh();
    });
}

std::string BuildingUtils::ItemAssetName(EnumItemID itemID, const std::string& modelName, int grade) {
    int kind = static_cast<int>(itemID);
    // Trains carry no grade in their asset name. For kind 7, model m and grade 2, other items give
    // Buildings/Items/Item_7/m_2, while a train of that kind would end in m.
    if (itemID == EnumItemID::Train || itemID == EnumItemID::HighTrain) return fmt::format("Buildings/Items/Item_{0}/{1}", kind, modelName);
    return fmt::format("Buildings/Items/Item_{0}/{1}_{2}", kind, modelName, grade);
}

std::string BuildingUtils::RoomAssetName(EnumRoomID roomId, const std::string& modelName, int grade) {
    return fmt::format("Buildings/Room/Room_{0}/{1}_{2}", static_cast<int>(roomId), modelName, grade);
}

namespace {
void Load(const std::string& name, ModelCallback cb) {
    auto& load = WorldHooks::Get().LoadModel;
    if (!load) return;
    // The reply can outlive this call, so the lambda owns its own copy of the name and the
    // callback.
    load(name, [name, cb = std::move(cb)](std::shared_ptr<const SceneTemplate> tmpl) {
        if (!tmpl) return; // the loader logged the failure
        if (cb) cb(name, std::move(tmpl));
    });
}
} // namespace

void BuildingUtils::LoadItem(EnumItemID itemID, const std::string& modelName, int grade, ModelCallback cb) {
    Load(ItemAssetName(itemID, modelName, grade), std::move(cb));
}

void BuildingUtils::LoadRoomEnv(EnumRoomID roomId, const std::string& modelName, int grade, ModelCallback cb) {
    Load(RoomAssetName(roomId, modelName, grade), std::move(cb));
}

// The object placed in the scene fits only the grade InitShowGrade, so any other grade, or no
// object at all, loads a model. When the placed object is used, the callback gets an empty name
// and a null template and must accept both.
void BuildingUtils::ShowItemObj(ItemNormal& item, SceneObject* itemObj, const std::string& modelName, ModelCallback cb) {
    if (!itemObj || item.Grade() != item.InitShowGrade()) {
        LoadItem(item.ID(), modelName, item.Grade(), std::move(cb));
        return;
    }
    itemObj->SetActive(true);
    if (cb) cb(std::string(), nullptr);
}

void BuildingUtils::OnCameraFocus(EnumRoomID roomId, std::function<void()> delayAction) {
    RoomBase* room = GetRoom(roomId);
    auto& focus = WorldHooks::Get().CameraFocus;
    // Without the room or the hook, delayAction is dropped and never runs, so callers cannot count
    // on it.
    if (!room || !focus) return;
    focus(room->GetCameraFocusPoint(), std::move(delayAction));
}

} // namespace terminus
