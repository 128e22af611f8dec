/*
 * Tracks who wishes for an item, who occupies it, its grade and the model that stands for it.
 * Putting a role on the wish list also notifies the room; occupying the item through UseItem and
 * giving it back through EndUseItem are separate and leave that list alone. A plain item holds one
 * user, while an area item spreads several over a grid of standing points taken from a collider.
 * Items with a model request it after a grade call and swap it in when the reply comes. InitData
 * has to run first, because it sets the room that reservations are reported to.
 */
#include <cmath>

#include <fmt/format.h>

#include "core/MyGameEntry.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneWorld.h"
#include "world/BuildingUtils.h"
#include "world/ItemNormal.h"
#include "world/ItemPark.h"
#include "world/RoomBase.h"

namespace terminus {

namespace {
bool SameUser(const UserRef& r, const ItemUser* u) { return r.Is(u); }
// Drops the entries whose reference no longer leads to a user, so that lists do not fill up with
// dead references.
void Prune(std::vector<UserRef>& list) {
    std::erase_if(list, [](const UserRef& r) { return !r; });
}
} // namespace

// ---------------------------------------------------------------- ItemBase

void ItemBase::EnsureRegistered() {
    if (_registered) return;
    // Set before the calls below, so that a nested call from AddItem or OnRegistered returns at
    // once instead of registering the item twice.
    _registered = true;
    _wishUsedObjs.reserve(kUsersReserved); // made with the station, not at the item's first user
    BuildingUtils::AddItem(*this);
    OnRegistered();
}

EnumRoomID ItemBase::RoomID() const {
    RoomBase* r = _room.Get();
    return r ? r->id : EnumRoomID::None;
}

std::vector<ItemUser*> ItemBase::WishUsedObjs() const {
    std::vector<ItemUser*> out;
    // Dead references are skipped but not erased here, so the result can be shorter than the
    // stored list.
    for (auto& r : _wishUsedObjs)
        if (ItemUser* u = r.Get()) out.push_back(u);
    return out;
}

int ItemBase::GetWishRoleCount() const {
    int n = 0;
    for (auto& r : _wishUsedObjs) n += static_cast<bool>(r);
    return n;
}

bool ItemBase::IsWishListed(const ItemUser* role) const {
    for (auto& r : _wishUsedObjs)
        if (SameUser(r, role)) return true;
    return false;
}

void ItemBase::InitData(RoomBase* room) {
    // The room has to be set before the reservation, because ReserveWishList chooses its size by
    // RoomID().
    _room.Reset(room);
    ReserveWishList();
}

void ItemBase::ReserveWishList() {
    // Every passenger wishes for a security machine first: their lists hold a whole station.
    _wishUsedObjs.reserve(RoomID() == EnumRoomID::Security ? kStationUsersReserved : kUsersReserved);
}

void ItemBase::UseItem(ItemUser* role) {
    if (!role) return;
    // One user at a time: a second call is refused even for the role that already holds the item.
    // Neither the wish list nor IsCanUse is consulted, so the caller checks those.
    if (_usedEntityObj) {
        log::Error("有人正在使用");
        return;
    }
    _usedEntityObj = UserRef(role);
}

Vec3 ItemBase::GetUsedPoint() {
    SceneObject* p = usedPoint.Get();
    return p ? p->Position() : Object().Position();
}

Vec3 ItemBase::GetUsePointForwards() const {
    SceneObject* p = usedPoint.Get();
    Quat q = p ? p->Rotation() : Object().Rotation();
    // Turns the local +Z axis by the rotation of the use point, or by that of the item itself when
    // no use point is set.
    return q * Vec3{0, 0, 1};
}

void ItemBase::AddWishUsedObjs(ItemUser* role) {
    if (!role) return;
    Prune(_wishUsedObjs);
    if (IsWishListed(role)) {
        log::Error("已经加到愿望列表里了");
        return;
    }
    if (_wishUsedObjs.capacity() < kUsersReserved) _wishUsedObjs.reserve(kUsersReserved); // grown once, not step by step
    _wishUsedObjs.emplace_back(role);
    // Reached only for a newly listed role; null and duplicates have returned above, so a refused
    // call does not enter the room again.
    if (RoomBase* r = Room()) r->Enter();
}

void ItemBase::RemoveWillUseObj(ItemUser* role) {
    for (auto it = _wishUsedObjs.begin(); it != _wishUsedObjs.end(); ++it) {
        if (SameUser(*it, role)) {
            // The erase invalidates the iterator, so the loop must end here. A role that is not
            // listed falls through silently and the room is not told to leave.
            _wishUsedObjs.erase(it);
            if (RoomBase* r = Room()) r->Leave();
            return;
        }
    }
}

void ItemBase::EndUseItem(ItemUser* role) {
    // Only the role that holds the item can free it; a late call from an earlier user is logged
    // and leaves the present user in place.
    if (!role || !_usedEntityObj.Is(role)) {
        log::Error("结束使用物品错误");
        return;
    }
    _usedEntityObj = UserRef();
}

void ItemBase::SetGrade(int grade, bool) {
    // A grade above maxGrade is ignored, not clamped: with maxGrade 3, a call with 4 leaves
    // curGrade and _isBuilt as they were. Grade 0 marks the item as not built.
    if (grade > maxGrade) return;
    curGrade = grade;
    _isBuilt = grade > 0;
}

void ItemBase::AddGrade() {
    if (curGrade >= maxGrade) return;
    curGrade += 1;
    _isBuilt = true;
}

bool ItemBase::IsCanUse(ItemUser*) { return !_usedEntityObj; }

bool ItemBase::IsMeUsed(ItemUser* entity) const { return entity && _usedEntityObj.Is(entity); }

// ---------------------------------------------------------------- ItemArea

std::vector<Vec3> ItemArea::BuildGrid(const Bounds& b, float space) {
    // Lays points at the given spacing and centres them in the box, with y at 0 whatever the
    // height of the box. For a box 5 wide and 2 deep with space 2, cx is 2 and cz is 1; x0 lies (5
    // - 2) / 2 = 1.5 from the edge, giving points at x 1.5 and 3.5, both at z 1.
    std::vector<Vec3> out;
    // Written as a negation so that NaN is refused along with zero and negative spacing, before
    // the divisions below.
    if (!(space > 0)) return out;
    Vec3 mn = b.Min(), mx = b.Max();
    float w = mx.x - mn.x, d = mx.z - mn.z;
    int cx = static_cast<int>(std::floor(w / space));
    int cz = static_cast<int>(std::floor(d / space));
    // An axis too short for two steps still gets one point, which the formula for x0 or z0 then
    // puts in the middle.
    int nx = cx >= 2 ? cx : 1;
    int nz = cz >= 2 ? cz : 1;
    float x0 = mn.x + (w - space * static_cast<float>(nx - 1)) * 0.5f;
    float z0 = mn.z + (d - space * static_cast<float>(nz - 1)) * 0.5f;
    out.reserve(static_cast<size_t>(nx) * static_cast<size_t>(nz));
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < nz; ++j) out.push_back({x0 + space * static_cast<float>(i), 0, z0 + space * static_cast<float>(j)});
    return out;
}

void ItemArea::InitData(RoomBase* room) {
    // Repeats the steps of ItemBase::InitData, which is not called from here; a change there has
    // to be made here as well.
    _room.Reset(room);
    ReserveWishList();
    std::vector<BoxCollider*> colliders;
    if (SceneObject* up = usedPoint.Get())
        for (SceneObject* child : up->Children())
            if (auto* c = child->GetComponent<BoxCollider>()) colliders.push_back(c);
    _allPoints.clear();
    if (colliders.empty()) {
        log::Error("该区域类物品没有区域");
    } else {
        // Only the first collider found among the children of usedPoint defines the area; further
        // ones are ignored.
        _curBounds = colliders.front()->WorldBounds();
        _allPoints = BuildGrid(_curBounds, space);
    }
    _useObjs.clear();
    // A positive maxCount overrides the number of grid points. With neither a collider nor a
    // maxCount the limit is 0, and UseItem refuses everyone.
    _maxCount = maxCount > 0 ? maxCount : static_cast<int>(_allPoints.size());
}

int ItemArea::UserCount() const {
    int n = 0;
    for (auto& r : _useObjs) n += static_cast<bool>(r);
    return n;
}

void ItemArea::UseItem(ItemUser* role) {
    if (!role) return;
    // UserCount skips dead references anyway; pruning keeps the list itself from growing.
    Prune(_useObjs);
    for (auto& r : _useObjs)
        if (SameUser(r, role)) {
            log::Error("已经在使用了");
            return;
        }
    if (UserCount() >= _maxCount) {
        log::Error("使用点满了");
        return;
    }
    _useObjs.emplace_back(role);
}

void ItemArea::EndUseItem(ItemUser* role) {
    for (auto it = _useObjs.begin(); it != _useObjs.end(); ++it)
        if (SameUser(*it, role)) {
            _useObjs.erase(it);
            return;
        }
    log::Error("结束使用物品错误");
}

namespace {
bool SamePoint(const Vec3& a, const Vec3& b) {
    Vec3 d = a - b;
    // Compares the squared distance, so two points are the same when they lie less than 0.00001
    // units apart.
    return Vec3::Dot(d, d) < 1e-10f;
}
} // namespace

bool ItemArea::IsPointTaken(const Vec3& p) const {
    // A point is taken as soon as a user of the area has it as its destination, even if that user
    // is still walking there.
    for (auto& r : _useObjs)
        if (ItemUser* u = r.Get())
            if (SamePoint(u->Destination(), p)) return true;
    return false;
}

bool ItemArea::IsCanUse(ItemUser* entity) {
    if (!_isBuilt || !entity) return false;
    if (UserCount() >= _maxCount) return false;
    // Two users may not share a destination. The loop does not leave out the asker, so a role
    // already using the area is refused as well.
    Vec3 dest = entity->Destination();
    for (auto& r : _useObjs)
        if (ItemUser* u = r.Get())
            if (SamePoint(u->Destination(), dest)) return false;
    // Accept only while a standing point is free, so a chosen user always gets a point of its own.
    for (const Vec3& p : _allPoints)
        if (!IsPointTaken(p)) return true;
    return false;
}

bool ItemArea::IsMeUsed(ItemUser* entity) const {
    for (auto& r : _useObjs)
        if (SameUser(r, entity)) return true;
    return false;
}

Vec3 ItemArea::GetUsedPoint() {
    // A free point drawn at random: counted first, then found, so that nothing is allocated.
    int free = 0;
    for (const Vec3& p : _allPoints) free += IsPointTaken(p) ? 0 : 1;
    if (free == 0) {
        // Every point taken (or none authored): the caller was refused by IsCanUse; stay at the area.
        return ItemBase::GetUsedPoint();
    }
    // Because of the && below, idx counts down at free points only. With points free, taken, free
    // and idx 1, the first lowers idx to 0, the second is skipped and the third is returned.
    int idx = MyGameEntry::Rand().Range(0, free);
    for (const Vec3& p : _allPoints)
        if (!IsPointTaken(p) && idx-- == 0) return p;
    return ItemBase::GetUsedPoint(); // not reached: the points did not change in between
}

// ---------------------------------------------------------------- ItemNormal

void ItemNormal::InitData(RoomBase* room) {
    ItemBase::InitData(room);
    _modelName = tempModelName;
}

void ItemNormal::RequestModel() {
    // Each request gets a new number, so only the reply to the latest one counts: if grades 1 and
    // 2 are requested quickly and the reply for 1 comes last, its number no longer matches and it
    // is dropped. The handle covers an item destroyed before its reply.
    unsigned generation = ++_modelGeneration;
    ObjectHandle<ItemNormal> self(this);
    BuildingUtils::ShowItemObj(*this, itemObj.Get(), _modelName,
                               [self, generation](const std::string& name, std::shared_ptr<const SceneTemplate> asset) {
                                   ItemNormal* item = self.Get();
                                   if (!item || item->_modelGeneration != generation) return; // stale reply
                                   item->Callback(name, std::move(asset));
                               });
}

void ItemNormal::SetGrade(int grade, bool isNewGrade) {
    // The base class may ignore the grade, but the model is requested either way when
    // isHaveShowObj is set.
    ItemBase::SetGrade(grade, isNewGrade);
    if (isHaveShowObj) RequestModel();
}

void ItemNormal::AddGrade() {
    ItemBase::AddGrade();
    if (isHaveShowObj) RequestModel();
}

void ItemNormal::Callback(const std::string&, std::shared_ptr<const SceneTemplate> asset) {
    // Without an asset the present model stays; the old one is destroyed only when a replacement
    // can be made at once.
    if (asset) {
        if (SceneObject* old = itemObj.Get()) old->Destroy();
        SceneObject* parent = placePoint.Get() ? placePoint.Get() : &Object();
        SceneObject& made = Object().World().Instantiate(*asset, parent);
        itemObj.Reset(&made);
    }
    SceneObject* model = itemObj.Get();
    // A model that carries a cut tool changes the walkable area, so the mesh cut is refreshed once
    // the model is in place.
    if (model && model->GetComponentInChildren<NavMeshCutTool>(true)) BuildingUtils::ForceUpdateMeshCut();
}

void ItemNormal::ResetBtn() {
    if (SceneObject* p = placePoint.Get()) Object().SetPosition(p->Position());
}

// ---------------------------------------------------------------- LobbySeat

void LobbySeat::ShowLv2Objs(bool isShow) {
    // The two navigation cuts are switched in opposition, and the refresh comes last so that it
    // sees the final state of both.
    if (SceneObject* o = lv2ShowObjs.Get()) o->SetActive(isShow);
    if (SceneObject* o = lv2NavCut.Get()) o->SetActive(isShow);
    if (SceneObject* o = lv1NavCut.Get()) o->SetActive(!isShow);
    BuildingUtils::ForceUpdateMeshCut();
}

} // namespace terminus
