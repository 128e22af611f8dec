/*
 * Hands out walk targets from points placed in the scene, and builds the intents that tell a
 * passenger which room and items to visit. Manager paths are first checked as JSON, then Init
 * resolves the references and ParsePoint copies the positions that the random picks draw from, so
 * these three run in that order. An intent is a list of steps sorted by priority with a cursor;
 * GetTargetInfo reads the current step and CompleteCurStep moves on or finishes. Intents and their
 * steps come from the shared reference pool and go back to it.
 */
#include "world/PublicPoints.h"

#include <cmath>

#include <fmt/format.h>

#include "core/MyGameEntry.h"
#include "economy/TransportBuildingDataMgr.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/nav/NavWorld.h"
#include "platform/pool/ReferencePool.h"
#include "platform/random/Random.h"
#include "world/BuildingUtils.h"
#include "world/RoomBase.h"

namespace terminus {

// ---------------------------------------------------------------- PublicPoints

bool PublicPoints::SetManagerPathList(const json::Value& v) {
    if (!v.is_array()) return false;
    // Collected in a local list and moved over only at the end, so one bad entry rejects the whole
    // value and leaves the earlier paths untouched. A missing pointList counts as an empty list.
    std::vector<std::pair<EnumRoomID, json::Value>> entries;
    for (auto& e : v) {
        if (!e.is_object() || !e.contains("roomID") || !e["roomID"].is_number_integer()) return false;
        entries.emplace_back(static_cast<EnumRoomID>(e["roomID"].get<int>()),
                             e.contains("pointList") ? e["pointList"] : json::Value::array());
    }
    _pathJson = std::move(entries);
    return true;
}

void PublicPoints::Init() {
    customerStartPoints.Resolve(Object(), "customerStartPoints");
    customerIdlePoints.Resolve(Object(), "customerIdlePoints");
    outsideIdlePoints.Resolve(Object(), "outsideIdlePoints");
    insideLeavePoint.Resolve(Object(), "insideLeavePoint");
    for (auto& [room, list] : _pathJson) {
        ManagerPathStruct s;
        s.roomID = room;
        // A refused list is logged, but its room still gets an entry, so GetManagerPoints then
        // returns a list and not nullptr.
        if (s.pointList.SetPaths(list)) s.pointList.Resolve(Object(), "managerPathList");
        else LogContentError("managerPathList: pointList must be a list of references.");
        managerPathList.push_back(std::move(s));
    }
    // The parsed entries are used up here, so a second Init does not append them to
    // managerPathList again.
    _pathJson.clear();
    _managerPathDict.clear();
    // When a room is listed twice the first entry wins; later ones stay in managerPathList but are
    // not used for lookups.
    for (auto& s : managerPathList)
        if (!_managerPathDict.count(s.roomID)) _managerPathDict[s.roomID] = s.pointList.Items();
}

void PublicPoints::ParsePoint() {
    _isParsed = true;
    // Positions are copied once: a point moved afterwards has no effect on the random picks until
    // ParsePoint runs again. The entrance and the inside exits are read from the scene at each
    // call instead.
    auto copy = [](const RefList<SceneObject>& from, std::vector<Vec3>& to) {
        to.clear();
        for (SceneObject* o : from.Items()) to.push_back(o->Position());
    };
    copy(customerStartPoints, _startPos);
    copy(customerIdlePoints, _idlePoints);
    copy(outsideIdlePoints, _outsideIdlePoints);
}

namespace {
Vec3 Pick(const std::vector<Vec3>& list, const char* what) {
    // An empty list, which is also the state before ParsePoint, gives the world origin and a
    // logged error; the index below needs at least one element.
    if (list.empty()) {
        LogContentError(fmt::format("No {0} points.", what));
        return Vec3::Zero();
    }
    return list[static_cast<size_t>(MyGameEntry::Rand().Range(0, static_cast<int>(list.size())))];
}
} // namespace

Vec3 PublicPoints::GetRandomStartPos() { return Pick(_startPos, "start"); }

Vec3 PublicPoints::OffsetCandidate(const Vec3& b, float r, float ux, float uy) {
    // With r 4 and b.x 10 the centre lies at x 8, and ux from -1 to 1 moves the result from 4 to
    // 12. The height is kept.
    return {b.x - r * 0.5f + ux * r, b.y, b.z - r * 0.5f + uy * r};
}

Vec3 PublicPoints::Randomize(const Vec3& base) {
    auto& rand = MyGameEntry::Rand();
    // A uniform point of the unit disc.
    float angle = rand.RangeF(0, 6.2831853f);
    // The square root spreads the points evenly over the area: half the radius covers a quarter of
    // the disc, and a draw of 0.25 gives exactly radius 0.5. Without it they would crowd at the
    // centre.
    float radius = std::sqrt(static_cast<float>(rand.Value()));
    Vec3 c = OffsetCandidate(base, idlePointRange, radius * std::cos(angle), radius * std::sin(angle));
    // The candidate may fall where nobody can walk, so it is moved to the nearest point of the
    // navigation world. Without such a world, or when it finds no point, the raw candidate is
    // returned.
    if (auto* nav = Context::Current().Find<nav::NavWorld>())
        if (auto p = nav->Nearest(c)) return *p;
    return c;
}

Vec3 PublicPoints::GetIdlePos(IdlePointType type) {
    // Only Outside has its own list; HallArea and RailArea both draw from the hall points.
    return Randomize(type == IdlePointType::Outside ? Pick(_outsideIdlePoints, "outside idle") : Pick(_idlePoints, "hall idle"));
}

Vec3 PublicPoints::GetEnterStationPos() {
    SceneObject* e = enterStationPoint.Get();
    if (!e) LogContentError("No station entrance point.");
    return Randomize(e ? e->Position() : Vec3::Zero());
}

Vec3 PublicPoints::GetInsideLeavePos() {
    auto* bus = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(static_cast<int>(EnumRoomID::LongDistanceBus));
    // The second exit point is used once the long-distance bus has a level above 0; a missing data
    // item counts as level 0.
    size_t idx = bus && bus->Level > 0 ? 1 : 0;
    SceneObject* p = insideLeavePoint.At(idx);
    if (!p) {
        LogContentError(fmt::format("No inside exit point {0}.", idx));
        return Object().Position();
    }
    return p->Position();
}

const std::vector<SceneObject*>* PublicPoints::GetManagerPoints(EnumRoomID room) const {
    auto it = _managerPathDict.find(room);
    // The pointer leads into the dictionary itself, so it must not be kept across another Init,
    // which clears it.
    return it == _managerPathDict.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- intents

const char* EnumIntentName(EnumIntent i) {
    switch (i) {
    case EnumIntent::Default: return "Default";
    case EnumIntent::Idle: return "Idle";
    case EnumIntent::Security: return "Security";
    case EnumIntent::Shopping: return "Shopping";
    case EnumIntent::ToTransportation: return "ToTransportation";
    case EnumIntent::Leave: return "Leave";
    }
    return "Unknown";
}

std::unique_ptr<TargetInfo> TargetInfo::Create(EnumRoomID roomID, EnumItemID targetID, int priority) {
    // A pooled object may have served before, so all three fields are set here.
    auto t = Context::Current().Get<ReferencePool>().Acquire<TargetInfo>();
    t->_roomID = roomID;
    t->_itemID = targetID;
    t->_priority = priority;
    return t;
}

std::unique_ptr<RoleIntent> RoleIntent::Create(EnumIntent intentType, bool isMust) {
    auto i = Context::Current().Get<ReferencePool>().Acquire<RoleIntent>();
    i->Init(intentType, isMust);
    return i;
}

void RoleIntent::Release(std::unique_ptr<RoleIntent> intent) {
    // A null intent is accepted and ignored.
    if (intent) Context::Current().Get<ReferencePool>().Release(std::move(intent));
}

RoomBase* RoleIntent::TargetRoom() const { return _targetRoom.Get(); }

EnumItemID RoleIntent::PlatformOf(EnumRoomID room) {
    // Each transport room has one platform kind; Init uses it for the second step of a journey,
    // after the checker.
    switch (room) {
    case EnumRoomID::ShortDistanceBus: return EnumItemID::ShortBusPlatform;
    case EnumRoomID::LongDistanceBus: return EnumItemID::LongBusPlatform;
    case EnumRoomID::Rail: return EnumItemID::TrainPlatform;
    case EnumRoomID::HighRail: return EnumItemID::HighTrainPlatform;
    case EnumRoomID::Ship: return EnumItemID::ShipPlatform;
    case EnumRoomID::OceanLiner: return EnumItemID::OceanLinerPlatform;
    case EnumRoomID::Helicopter: return EnumItemID::HelicopterPlatform;
    case EnumRoomID::Balloon: return EnumItemID::BalloonPlatform;
    case EnumRoomID::RegionalJet: return EnumItemID::JetPlatform;
    case EnumRoomID::Plane: return EnumItemID::PlanePlatform;
    case EnumRoomID::Rocket: return EnumItemID::RocketPlatform;
    default: return EnumItemID::None;
    }
}

void RoleIntent::Clear() {
    _isMustToTarget = false;
    _targetRoom.Reset();
    auto& pool = Context::Current().Get<ReferencePool>();
    // The steps go back to the pool before the list is cleared, since clearing first would destroy
    // them. Clear leaves _isCompleted and _current alone; Init sets both for the next use.
    for (auto& t : _targetItemInfos) pool.Release(std::move(t));
    _targetItemInfos.clear();
    _targetItemInfos.reserve(4); // the most steps an intent has: a pooled intent never grows again
    _hasCurrent = false;
    _intentType = EnumIntent::Default;
    _idleDuration = 0;
}

void RoleIntent::Init(EnumIntent intentType, bool isMust) {
    // Starts the intent afresh, but _targetRoom and _idleDuration are written only by the kinds
    // that use them; Clear is what resets those two.
    _isCompleted = false;
    _intentType = intentType;
    _isMustToTarget = isMust;
    auto& pool = Context::Current().Get<ReferencePool>();
    for (auto& t : _targetItemInfos) pool.Release(std::move(t));
    _targetItemInfos.clear();
    _targetItemInfos.reserve(4); // the most steps an intent has: a pooled intent never grows again
    _hasCurrent = false;
    switch (intentType) {
    case EnumIntent::Default: log::Error("错误"); break;
    case EnumIntent::Idle: _idleDuration = 2; break;
    case EnumIntent::Security:
        _targetRoom.Reset(BuildingUtils::GetRoom(EnumRoomID::Security));
        Add(TargetInfo::Create(EnumRoomID::Security, EnumItemID::SecurityMachine, 100));
        break;
    case EnumIntent::Shopping:
        _targetRoom.Reset(BuildingUtils::GetRoom(EnumRoomID::SuperMarket));
        Add(TargetInfo::Create(EnumRoomID::SuperMarket, EnumItemID::Shelves, 100));
        Add(TargetInfo::Create(EnumRoomID::SuperMarket, EnumItemID::Cashier, 99));
        break;
    case EnumIntent::ToTransportation: {
        // The room with the shortest queue is chosen once, here, and is not reconsidered while the
        // intent runs. If it is no transport building, no step is added and GetTargetInfo returns
        // nullptr.
        RoomBase* room = BuildingUtils::GetMinQueueLengthRoom();
        _targetRoom.Reset(room);
        EnumRoomID r = room ? room->id : EnumRoomID::None;
        if (BuildingUtils::IsTransportBuilding(r)) {
            Add(TargetInfo::Create(r, EnumItemID::Checker, 100));
            Add(TargetInfo::Create(r, PlatformOf(r), 99));
        }
        break;
    }
    case EnumIntent::Leave: _idleDuration = 0; break;
    }
    // Idle and Leave add no steps, so they have no current target from the start.
    _hasCurrent = !_targetItemInfos.empty();
    _current = 0;
}

void RoleIntent::Add(std::unique_ptr<TargetInfo> info) {
    if (!info) return;
    // Keeps the list in falling priority, with equal priorities in order of arrival: adding 99 to
    // 100, 99 puts it last. The cursor is not moved, so a step inserted at or before _current
    // changes which step is current, and _hasCurrent is not set either.
    auto it = _targetItemInfos.begin();
    while (it != _targetItemInfos.end() && (*it)->Priority() >= info->Priority()) ++it;
    _targetItemInfos.insert(it, std::move(info));
}

const TargetInfo* RoleIntent::GetTargetInfo() const { return _hasCurrent ? _targetItemInfos[_current].get() : nullptr; }

std::vector<const TargetInfo*> RoleIntent::Steps() const {
    std::vector<const TargetInfo*> out;
    for (auto& t : _targetItemInfos) out.push_back(t.get());
    return out;
}

void RoleIntent::NextStep() {
    if (!_hasCurrent) {
        log::Error("想要下一步却没有下一步");
        return;
    }
    ++_current;
    // Past the last step _current equals the size of the list, so this flag is what keeps
    // GetTargetInfo from reading beyond the end.
    if (_current == _targetItemInfos.size()) _hasCurrent = false;
}

void RoleIntent::TryComplete() {
    // The last step counts as done while it is still current, and an intent without a current step
    // completes at once. The flag is only raised here; Init lowers it.
    if (!_hasCurrent || _current + 1 == _targetItemInfos.size()) _isCompleted = true;
}

void RoleIntent::CompleteCurStep() {
    // The check comes before the move, so the cursor stays on the last step. With two steps, the
    // first call finds 0 + 1 != 2 and moves to step 1; the second finds 1 + 1 == 2 and completes,
    // and GetTargetInfo still returns step 1.
    TryComplete();
    if (!_isCompleted) NextStep();
}

} // namespace terminus
