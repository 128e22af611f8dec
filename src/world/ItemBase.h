#pragma once
// Items inside rooms: one user at a time (ItemBase) or a floor area that several users share
// (ItemArea). Each has a grade (0: not built), a use point, a use duration, a reward paid when a use
// ends, and a wish list of agents that chose it and have not started using it.
#include <string>
#include <vector>

#include "core/Enums.h"
#include "platform/physics/Geometry.h"
#include "platform/scene/SceneObject.h"
#include "world/WorldSupport.h"

namespace terminus {

class RoomBase;

class ItemBase : public Component {
public:
    // ---- scene fields ----
    EnumItemID id = EnumItemID::None;
    ObjectHandle<SceneObject> usedPoint;
    float useDuration = 10;
    float useReward = 0;
    int curGrade = 0;
    int maxGrade = 2;

    EnumItemID ID() const { return id; }
    int Grade() const { return curGrade; }
    bool IsBuilt() const { return _isBuilt; }
    RoomBase* Room() const { return _room.Get(); }
    EnumRoomID RoomID() const;
    SceneObject* UsedPointObj() const { return usedPoint.Get(); }
    std::vector<ItemUser*> WishUsedObjs() const;
    ItemUser* UsedEntity() const { return _usedEntityObj.Get(); }

    virtual bool IsWishUsed() const { return GetWishRoleCount() > 0; }
    virtual void InitData(RoomBase* room);
    virtual void UseItem(ItemUser* role);
    virtual Vec3 GetUsedPoint();
    virtual void AddWishUsedObjs(ItemUser* role);
    virtual void RemoveWillUseObj(ItemUser* role);
    virtual void EndUseItem(ItemUser* role);
    virtual void SetGrade(int grade, bool isNewGrade);
    virtual void AddGrade();
    virtual float GetUseDuration() { return useDuration; }
    void SetUseDuration(float d) { useDuration = d; }
    virtual float GetUseReward() { return useReward; }
    void SetUseReward(float r) { useReward = r; }
    virtual int GetWishRoleCount() const;
    virtual bool IsCanUse(ItemUser* entity);
    virtual bool IsMeUsed(ItemUser* entity) const;
    bool IsUsed() const { return static_cast<bool>(_usedEntityObj); }
    bool IsWishListed(const ItemUser* role) const;
    virtual Vec3 GetUsePointForwards() const;
    // The periodic update (vehicles only register for it).
    virtual void OnUpdate(float dt) {}

    // Registers the item and resolves its authored lists once; safe to call again.
    void EnsureRegistered();

protected:
    void Awake() override { EnsureRegistered(); }
    // Resolves reference lists and builds what depends on the placed tree.
    virtual void OnRegistered() {}

    std::vector<UserRef> _wishUsedObjs;
    static constexpr size_t kUsersReserved = 32; // room made for users of a wish list or queue at registration
    static constexpr size_t kStationUsersReserved = 1024; // a list every passenger of a full station may join
    void ReserveWishList();
    UserRef _usedEntityObj;
    bool _isBuilt = false;
    ObjectHandle<RoomBase> _room;

private:
    bool _registered = false;
};

class ItemArea : public ItemBase {
public:
    float space = 0.5f;
    int maxCount = 0;

    void InitData(RoomBase* room) override;
    void UseItem(ItemUser* role) override;
    void EndUseItem(ItemUser* role) override;
    bool IsCanUse(ItemUser* entity) override;
    bool IsMeUsed(ItemUser* entity) const override;
    Vec3 GetUsedPoint() override;

    const std::vector<Vec3>& AllPoints() const { return _allPoints; }
    int MaxCount() const { return _maxCount; }
    int UserCount() const;
    // Grid of standing points over the bounds (horizontal plane, height 0), centred.
    static std::vector<Vec3> BuildGrid(const Bounds& bounds, float space);

private:
    bool IsPointTaken(const Vec3& p) const;
    Bounds _curBounds;
    std::vector<Vec3> _allPoints;
    std::vector<UserRef> _useObjs;
    int _maxCount = 0;
};

} // namespace terminus
