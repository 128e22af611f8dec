#pragma once
// The state of every room of the station and of the items inside it: level, construction left,
// unclaimed income. The record only holds and changes the data; the economy decides when.
#include <map>
#include <vector>

#include "persistence/SaveData.h"

namespace terminus::savejson {
class TextWriter;
}

namespace terminus {

// Cashier item of the supermarket and the shops.
inline constexpr int kCashierItemId = 1000;

// One item (upgrade track, machine, goods line) of a room.
class ItemData {
public:
    ItemData() = default;
    ItemData(int id, int level) : _id(id), _level(level) {}

    int GetId() const { return _id; }
    int GetLevel() const { return _level; }
    void SetLevel(int level) { _level = level; }
    int GetLeftBuildTime() const { return _leftBuildTime; }
    void SetLeftBuildTime(int leftTime) { _leftBuildTime = leftTime; }

    json::Value ToJson() const;
    void WriteText(savejson::TextWriter& w) const; // the text of ToJson
    bool FromJson(const json::Value& o);

private:
    int _id = 0;
    int _level = 0;
    int _leftBuildTime = 0;
};

// One room: its own level (0 = not built), construction left, unclaimed income and its items in
// creation order. The item operations create a missing item.
class RoomData {
public:
    int GetLevel() const { return _level; }
    void SetLevel(int level) { _level = level; }
    int GetLeftBuildTime() const { return _leftBuildTime; }
    void SetLeftBuildTime(int leftTime) { _leftBuildTime = leftTime; }
    int GetUnclaimedIncome() const { return _unclaimedIncome; }
    void SetUnclaimedIncome(int income) { _unclaimedIncome = income; }

    // Level / seconds of the item; a missing item is added with level 0 and 0 seconds.
    int GetItemLevel(int itemId);
    void SetItemLevel(int itemId, int level);
    int GetItemLeftBuildTime(int itemId);
    void SetItemLeftBuildTime(int itemId, int leftTime);

    // The item, or nullptr (never creates).
    const ItemData* FindItem(int itemId) const;
    const std::vector<ItemData>& Items() const { return _items; }

    json::Value ToJson() const;
    void WriteText(savejson::TextWriter& w) const; // the text of ToJson
    bool FromJson(const json::Value& o);

private:
    ItemData& ItemOrAdd(int itemId);

    int _level = 0;
    int _leftBuildTime = 0;
    int _unclaimedIncome = 0;
    std::vector<ItemData> _items;
};

class BuildingSaveData : public SaveData {
public:
    static constexpr const char* kTypeName = "BuildingSaveData";
    const char* TypeName() const override { return kTypeName; }

    // Room id (EnumRoomID 1 to 20) → room.
    std::map<int, RoomData> BuildingSaveDataDic;

    // The room, or nullptr for an id without a room.
    RoomData* GetRoomData(int id);
    const RoomData* GetRoomData(int id) const;
    // The room's level; 0 for an id without a room.
    int GetRoomLevel(int id) const;

    // Set and mark; false (error logged, nothing changed) for an id without a room.
    bool SetRoomLevel(int id, int newLevel);
    bool SetRoomLeftBuildTime(int id, int leftTime);
    bool SetUnclaimedIncome(int id, int income);
    // The item's level; a missing item is added with level 0 (not marked). 0 for an id without a room.
    int GetRoomItemLevel(int roomId, int itemId);
    // Set (adding the item when missing) and mark; false for an id without a room.
    bool SetRoomItemLevel(int roomId, int itemId, int itemLevel);
    bool SetRoomItemLeftBuildTime(int roomId, int itemId, int leftTime);

    // Every upgrade track starts at level 1; the security room and the station start at level 1.
    void CheckSaveData();

    // All 20 rooms, empty, then CheckSaveData.
    void InitSaveData() override;
    // CheckSaveData, then the economy managers are built (SaveHooks::OnBuildingLoaded).
    void LoadDone() override;

    json::Value ToJson() const override;
    void WriteText(std::string& out) const override;
    bool FromJson(const json::Value& o) override;
    bool Validate() override;

private:
    RoomData* RoomOrLog(int id, const char* operation);
};

} // namespace terminus
