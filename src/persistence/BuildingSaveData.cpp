/*
 * Keeps the station's rooms by id, each with its items, and stores them as JSON. FromJson replaces
 * the rooms as a whole, and LoadDone then adds what is lacking through CheckSaveData, the same
 * step that finishes a new record in InitSaveData. The setters change only rooms that exist and
 * mark the record; an unknown room is logged and refused. ToJson and WriteText are two ways to
 * write the same structure, so a new field has to go into both and into FromJson.
 */
#include "persistence/BuildingSaveData.h"

#include <algorithm>

#include "core/Enums.h"
#include "persistence/SaveHooks.h"
#include "persistence/SaveJson.h"
#include "platform/log/Log.h"

namespace terminus {

// ---- ItemData ----------------------------------------------------------------------------------

json::Value ItemData::ToJson() const {
    // The underscores belong to the stored keys: FromJson looks for exactly these strings, so
    // renaming one here cuts it off from saves already written.
    json::Value o = json::Value::object();
    o["_id"] = _id;
    o["_level"] = _level;
    o["_leftBuildTime"] = _leftBuildTime;
    return o;
}

void ItemData::WriteText(savejson::TextWriter& w) const {
    w.BeginObject();
    w.Key("_id");
    w.Int(_id);
    w.Key("_level");
    w.Int(_level);
    w.Key("_leftBuildTime");
    w.Int(_leftBuildTime);
    w.EndObject();
}

// The fields are read straight into this object, so a failure can leave it half filled;
// RoomData::FromJson reads into a temporary item and drops it in that case.
bool ItemData::FromJson(const json::Value& o) {
    if (!o.is_object()) return false;
    using savejson::Read;
    return Read(o, "_id", _id) && Read(o, "_level", _level) && Read(o, "_leftBuildTime", _leftBuildTime);
}

// ---- RoomData ----------------------------------------------------------------------------------

ItemData& RoomData::ItemOrAdd(int itemId) {
    // A linear search by id; an unknown id is appended. The append may move the vector's storage,
    // so a returned reference must not be kept across another call.
    for (ItemData& item : _items) {
        if (item.GetId() == itemId) return item;
    }
    return _items.emplace_back(itemId, 0);
}

// Unlike ItemOrAdd, this leaves the room as it is and gives null for an unknown item.
const ItemData* RoomData::FindItem(int itemId) const {
    for (const ItemData& item : _items) {
        if (item.GetId() == itemId) return &item;
    }
    return nullptr;
}

// Even the getters go through ItemOrAdd, so asking for an unknown item adds it to the room; that
// is why they are not const.
int RoomData::GetItemLevel(int itemId) { return ItemOrAdd(itemId).GetLevel(); }
void RoomData::SetItemLevel(int itemId, int level) { ItemOrAdd(itemId).SetLevel(level); }
int RoomData::GetItemLeftBuildTime(int itemId) { return ItemOrAdd(itemId).GetLeftBuildTime(); }
void RoomData::SetItemLeftBuildTime(int itemId, int leftTime) { ItemOrAdd(itemId).SetLeftBuildTime(leftTime); }

json::Value RoomData::ToJson() const {
    json::Value o = json::Value::object();
    o["_level"] = _level;
    o["_leftBuildTime"] = _leftBuildTime;
    o["_unclaimedIncome"] = _unclaimedIncome;
    json::Value items = json::Value::array();
    for (const ItemData& item : _items) items.push_back(item.ToJson());
    o["_items"] = std::move(items);
    return o;
}

void RoomData::WriteText(savejson::TextWriter& w) const {
    w.BeginObject();
    w.Key("_level");
    w.Int(_level);
    w.Key("_leftBuildTime");
    w.Int(_leftBuildTime);
    w.Key("_unclaimedIncome");
    w.Int(_unclaimedIncome);
    w.Key("_items");
    w.BeginArray();
    for (const ItemData& item : _items) item.WriteText(w);
    w.EndArray();
    w.EndObject();
}

bool RoomData::FromJson(const json::Value& o) {
    if (!o.is_object()) return false;
    using savejson::Read;
    if (!Read(o, "_level", _level) || !Read(o, "_leftBuildTime", _leftBuildTime) || !Read(o, "_unclaimedIncome", _unclaimedIncome)) {
        return false;
    }
    // When no item list is found, the room keeps the items it has and the read still succeeds.
    const json::Value* items = savejson::Member(o, "_items");
    if (!items) return true;
    if (!items->is_array()) return false;
    // Collected aside so that one bad entry leaves _items unchanged, although the three numbers
    // above have been stored by then.
    std::vector<ItemData> result;
    for (const json::Value& e : *items) {
        ItemData item;
        if (!item.FromJson(e)) return false;
        result.push_back(item);
    }
    _items = std::move(result);
    return true;
}

// ---- BuildingSaveData --------------------------------------------------------------------------

RoomData* BuildingSaveData::GetRoomData(int id) {
    // The pointer leads into the map and stays valid while other rooms are added. InitSaveData and
    // a successful FromJson discard the old rooms, so do not keep it across them.
    auto it = BuildingSaveDataDic.find(id);
    return it == BuildingSaveDataDic.end() ? nullptr : &it->second;
}

const RoomData* BuildingSaveData::GetRoomData(int id) const {
    auto it = BuildingSaveDataDic.find(id);
    return it == BuildingSaveDataDic.end() ? nullptr : &it->second;
}

// An unknown room gives 0 without a log entry, so 0 can mean either level 0 or no such room.
int BuildingSaveData::GetRoomLevel(int id) const {
    const RoomData* room = GetRoomData(id);
    return room ? room->GetLevel() : 0;
}

// The common entry of the operations that need an existing room. `operation` starts the message,
// as in "SetRoomLevel: room 99 does not exist".
RoomData* BuildingSaveData::RoomOrLog(int id, const char* operation) {
    RoomData* room = GetRoomData(id);
    if (!room) log::Error(std::string(operation) + ": room " + std::to_string(id) + " does not exist");
    return room;
}

// True means that the room exists, not that its level differed: the record is marked even when the
// same level is set again.
bool BuildingSaveData::SetRoomLevel(int id, int newLevel) {
    RoomData* room = RoomOrLog(id, "SetRoomLevel");
    if (!room) return false;
    room->SetLevel(newLevel);
    SetDataChange();
    return true;
}

bool BuildingSaveData::SetRoomLeftBuildTime(int id, int leftTime) {
    RoomData* room = RoomOrLog(id, "SetRoomLeftBuildTime");
    if (!room) return false;
    room->SetLeftBuildTime(leftTime);
    SetDataChange();
    return true;
}

bool BuildingSaveData::SetUnclaimedIncome(int id, int income) {
    RoomData* room = RoomOrLog(id, "SetUnclaimedIncome");
    if (!room) return false;
    room->SetUnclaimedIncome(income);
    SetDataChange();
    return true;
}

// A missing room is logged and gives 0, while a missing item is added to the room by the lookup.
int BuildingSaveData::GetRoomItemLevel(int roomId, int itemId) {
    RoomData* room = RoomOrLog(roomId, "GetRoomItemLevel");
    return room ? room->GetItemLevel(itemId) : 0;
}

// Only the room has to exist; an item it does not have yet is created with this level.
bool BuildingSaveData::SetRoomItemLevel(int roomId, int itemId, int itemLevel) {
    RoomData* room = RoomOrLog(roomId, "SetRoomItemLevel");
    if (!room) return false;
    room->SetItemLevel(itemId, itemLevel);
    SetDataChange();
    return true;
}

bool BuildingSaveData::SetRoomItemLeftBuildTime(int roomId, int itemId, int leftTime) {
    RoomData* room = RoomOrLog(roomId, "SetRoomItemLeftBuildTime");
    if (!room) return false;
    room->SetItemLeftBuildTime(itemId, leftTime);
    SetDataChange();
    return true;
}

// Only ever raises levels, so running it again changes nothing more. It does not mark the record.
void BuildingSaveData::CheckSaveData() {
    auto atLeastOne = [](RoomData& room, int itemId) {
        // A level of 0 or -2 becomes 1, while 5 stays 5. The lookup also creates the item if the
        // room lacks it.
        if (room.GetItemLevel(itemId) <= 0) room.SetItemLevel(itemId, 1);
    };
    // A stored record that lacks rooms (written before they existed) gets them with their defaults.
    for (int id = ToInt(EnumRoomID::Parking); id <= ToInt(EnumRoomID::TransportStation); ++id) BuildingSaveDataDic.try_emplace(id);
    // Each room takes the first branch that fits; a room that fits none keeps its levels, even at
    // 0.
    for (auto& [id, room] : BuildingSaveDataDic) {
        if (IsTransportRoom(id)) {
            for (int item = 0; item <= 3; ++item) atLeastOne(room, item);
        } else if (id == ToInt(EnumRoomID::Security)) {
            if (room.GetLevel() <= 0) room.SetLevel(1);
            atLeastOne(room, 0);
        } else if (id == ToInt(EnumRoomID::Parking)) {
            for (int item = 0; item <= 2; ++item) atLeastOne(room, item);
        } else if (id == ToInt(EnumRoomID::SuperMarket)) {
            atLeastOne(room, kCashierItemId);
        } else if (id == ToInt(EnumRoomID::TransportStation)) {
            if (room.GetLevel() <= 0) room.SetLevel(1);
        }
    }
}

void BuildingSaveData::InitSaveData() {
    BuildingSaveDataDic.clear();
    // Makes a room for every number between the two enum values, so a room id outside this range
    // gets no entry here.
    for (int id = ToInt(EnumRoomID::Parking); id <= ToInt(EnumRoomID::TransportStation); ++id) BuildingSaveDataDic[id] = RoomData{};
    CheckSaveData();
}

void BuildingSaveData::LoadDone() {
    CheckSaveData();
    // Runs after the check, so the listener sees all rooms with their minimum levels. The hook may
    // be unset.
    if (auto& hook = SaveHooks::Get().OnBuildingLoaded) hook();
}

json::Value BuildingSaveData::ToJson() const {
    json::Value rooms = json::Value::object();
    // JSON object keys are text, so room 3 is stored under "3" and ParseKey turns it back into a
    // number on loading.
    for (const auto& [id, room] : BuildingSaveDataDic) rooms[std::to_string(id)] = room.ToJson();
    json::Value o = json::Value::object();
    o["BuildingSaveDataDic"] = std::move(rooms);
    return o;
}

// Appends the text through the writer without building a tree of JSON values first.
void BuildingSaveData::WriteText(std::string& out) const {
    savejson::TextWriter w(out);
    w.BeginObject();
    w.Key("BuildingSaveDataDic");
    w.BeginObject();
    for (const auto& [id, room] : BuildingSaveDataDic) {
        w.Key(id);
        room.WriteText(w);
    }
    w.EndObject();
    w.EndObject();
}

bool BuildingSaveData::FromJson(const json::Value& o) {
    const json::Value* rooms = savejson::Member(o, "BuildingSaveDataDic");
    // A record without the room table is accepted and the present rooms stay.
    if (!rooms) return true;
    if (!rooms->is_object()) return false;
    std::map<int, RoomData> result;
    for (auto it = rooms->begin(); it != rooms->end(); ++it) {
        int id = 0;
        if (!savejson::ParseKey(it.key(), id)) return false;
        RoomData room;
        // A null entry is not an error: the room is kept with its default values.
        if (!it.value().is_null() && !room.FromJson(it.value())) return false;
        result[id] = std::move(room);
    }
    // Replaced only once every room has been read, so a bad entry leaves the earlier rooms in
    // place.
    BuildingSaveDataDic = std::move(result);
    return true;
}

// Sets negative numbers to 0, notes each repair and returns whether there was one. A level of -3
// becomes 0, not 1: the minimum levels are the business of CheckSaveData.
bool BuildingSaveData::Validate() {
    bool changed = false;
    for (auto& entry : BuildingSaveDataDic) {
        const int id = entry.first;
        auto& room = entry.second;
        auto fix = [&](int value, const char* what, auto&& set) {
            if (value >= 0) return;
            NoteRepair(std::string(what) + " of room " + std::to_string(id) + " was negative; set to 0");
            set(0);
            changed = true;
        };
        fix(room.GetLevel(), "level", [&](int v) { room.SetLevel(v); });
        fix(room.GetLeftBuildTime(), "construction time", [&](int v) { room.SetLeftBuildTime(v); });
        fix(room.GetUnclaimedIncome(), "unclaimed income", [&](int v) { room.SetUnclaimedIncome(v); });
        // Goes over a copy because the setters reach into the room's own vector through ItemOrAdd;
        // the loop thus does not depend on that vector while it is being changed.
        for (const ItemData& item : std::vector<ItemData>(room.Items())) {
            const int itemId = item.GetId();
            fix(item.GetLevel(), "item level", [&](int v) { room.SetItemLevel(itemId, v); });
            fix(item.GetLeftBuildTime(), "item construction time", [&](int v) { room.SetItemLeftBuildTime(itemId, v); });
        }
    }
    return changed;
}

} // namespace terminus
