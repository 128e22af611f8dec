#pragma once
// Walk targets that are not items: road spawn points, the entrance, idle spots in the hall and outside,
// the inside exit points and each room's manager patrol loop. And a passenger's intents.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "core/MonoSingleton.h"
#include "world/WorldSupport.h"

namespace terminus {

class RoomBase;

enum class IdlePointType : int { Outside = 0, HallArea = 1, RailArea = 2 };

struct ManagerPathStruct {
    EnumRoomID roomID = EnumRoomID::None;
    RefList<SceneObject> pointList;
};

class PublicPoints : public MonoSingleton<PublicPoints> {
public:
    RefList<SceneObject> customerStartPoints;
    RefList<SceneObject> customerIdlePoints;
    RefList<SceneObject> outsideIdlePoints;
    RefList<SceneObject> insideLeavePoint;
    ObjectHandle<SceneObject> enterStationPoint;
    float idlePointRange = 0;
    std::vector<ManagerPathStruct> managerPathList;

    static PublicPoints* Instance() { return HasInstance() ? GetInstance() : nullptr; }
    float IdlePointRange() const { return idlePointRange; }
    bool IsParsed() const { return _isParsed; }

    void Init() override;
    void ParsePoint();
    Vec3 GetRandomStartPos();
    Vec3 GetIdlePos(IdlePointType type);
    Vec3 GetRoomIdlePos(EnumRoomID room) { return GetIdlePos(IdlePointType::HallArea); }
    Vec3 GetEnterStationPos();
    Vec3 GetInsideLeavePos();
    // Patrol points of a room's manager (nullptr when the room has none).
    const std::vector<SceneObject*>* GetManagerPoints(EnumRoomID room) const;
    // The candidate around base point b: a disc of radius r centred at b - (r/2, 0, r/2); u in the unit disc.
    static Vec3 OffsetCandidate(const Vec3& b, float r, float ux, float uy);
    bool SetManagerPathList(const json::Value& v);

private:
    Vec3 Randomize(const Vec3& base);
    std::vector<Vec3> _startPos, _idlePoints, _outsideIdlePoints;
    std::map<EnumRoomID, std::vector<SceneObject*>> _managerPathDict;
    std::vector<std::pair<EnumRoomID, json::Value>> _pathJson;
    bool _isParsed = false;
};

enum class EnumIntent : int { Default = 0, Idle = 1, Security = 2, Shopping = 3, ToTransportation = 4, Leave = 5 };
const char* EnumIntentName(EnumIntent i);

class TargetInfo {
public:
    static std::unique_ptr<TargetInfo> Create(EnumRoomID roomID, EnumItemID targetID, int priority);
    EnumItemID ItemID() const { return _itemID; }
    EnumRoomID RoomID() const { return _roomID; }
    int Priority() const { return _priority; }
    void Clear() {
        _itemID = EnumItemID::None;
        _roomID = EnumRoomID::None;
        _priority = 0;
    }

private:
    EnumItemID _itemID = EnumItemID::None;
    EnumRoomID _roomID = EnumRoomID::None;
    int _priority = 0;
};

class RoleIntent {
public:
    static std::unique_ptr<RoleIntent> Create(EnumIntent intentType, bool isMust);
    // Clears the intent and returns it (and its steps) to the pool.
    static void Release(std::unique_ptr<RoleIntent> intent);
    // Platform kind of a transport room (None for other rooms).
    static EnumItemID PlatformOf(EnumRoomID room);

    void Init(EnumIntent intentType, bool isMust);
    void Add(std::unique_ptr<TargetInfo> info);
    const TargetInfo* GetTargetInfo() const;
    void NextStep();
    void TryComplete();
    void CompleteCurStep();
    void Clear();

    EnumIntent IntentType() const { return _intentType; }
    bool IsMustToTarget() const { return _isMustToTarget; }
    RoomBase* TargetRoom() const;
    float IdleDuration() const { return _idleDuration; }
    bool IsCompleted() const { return _isCompleted; }
    std::vector<const TargetInfo*> Steps() const;

private:
    EnumIntent _intentType = EnumIntent::Default;
    bool _isMustToTarget = false;
    ObjectHandle<RoomBase> _targetRoom;
    std::vector<std::unique_ptr<TargetInfo>> _targetItemInfos; // by priority, highest first (kept storage)
    size_t _current = 0;
    bool _hasCurrent = false;
    float _idleDuration = 0;
    bool _isCompleted = false;
};

} // namespace terminus
