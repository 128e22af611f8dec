#pragma once
// Base of every agent (passenger, taxi, manager character): a component on the agent's shell object,
// shown and hidden by its entity group, and a user of items. EntityRole adds the walker that moves the
// agent on the navigation mesh (or, where the scene has no mesh, straight toward its goal).
#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Enums.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/Tween.h"
#include "world/WorldSupport.h"

namespace terminus {

namespace nav {
class Walker;
}

enum class EnumEntity : int { None = 0, Taxi = 1, Customer = 2, RoleManager = 3 };

class EntityObjBase : public Component, public ItemUser {
public:
    int Id() const { return _id; }
    EnumEntity Kind() const { return _kind; }
    bool IsShown() const { return _shown; }
    // Game time of the last show.
    double ShownAt() const { return _shownAt; }
    SceneObject& Tr() const { return Object(); }
    Vec3 Destination() const override { return _destination; }
    // Taxis move on paths: only the destination is kept.
    virtual void MoveTo(const Vec3& pos) { _destination = pos; }

    // Entity hooks, called by the entity group. Init runs once per instance, before its first show.
    virtual void OnInit(const std::any& userData) {}
    virtual void OnShow(const std::any& userData) {}
    virtual void OnHide() {}
    // The instance is released by its group (it is destroyed afterwards).
    virtual void OnRecycle() {}
    // Every frame while shown, after the walkers have moved.
    virtual void OnUpdate(float dt) {}
    // Every frame while shown, right after the navigation step (positions follow the walkers).
    virtual void AfterNavStep(float dt) {}

protected:
    Vec3 _destination;

private:
    friend class EntityGroupService;
    int _id = 0;
    EnumEntity _kind = EnumEntity::None;
    bool _shown = false;
    bool _initialised = false;
    double _shownAt = 0;
};

class EntityRole : public EntityObjBase {
public:
    static constexpr uint32_t kTagOpen = 0b11; // tags 0 and 1
    static constexpr uint32_t kTagSecured = 0b01; // tag 0 only

    EntityRole();
    ~EntityRole() override;

    // Walks to the nearest walkable point of pos; glides there when already standing on it.
    void MoveTo(const Vec3& pos) override;
    bool IsReached() const;
    // Straight-line distance from the agent to the walker's destination.
    float GetRemainingDistance() const;
    // true: tag 0 only; false: tags 0 and 1.
    void SetSecurity(bool isSecurity);

    nav::Walker* Walker() const { return _walker.get(); }
    float EndReachedDistance() const;
    void SetEndReachedDistance(float d);
    float MaxSpeed() const;
    void SetMaxSpeed(float speed);
    bool WalkerCanMove() const;
    void SetWalkerCanMove(bool canMove);
    uint32_t TagMask() const;
    // Text form of the last destination given to the walker (inspection only).
    std::string CurDestinationPos() const;
    // Number of path searches started (inspection and tests).
    int PathSearchCount() const { return _searchCount; }

    // Tweens the transform straight to `to` over distance / (maximum speed × 0.5) seconds.
    void Glide(const Vec3& to);
    // Stops a running glide.
    void StopGlide();
    bool IsGliding() const;

    void OnInit(const std::any& userData) override;
    void OnHide() override;
    void AfterNavStep(float dt) override;

protected:
    // Puts the agent (and its walker) at pos at once.
    void PlaceAt(const Vec3& pos);

private:
    Vec3 WalkerDestination() const;
    bool HasWalkerDestination() const;
    Vec3 WalkerPosition() const;
    Vec3 DesiredVelocity() const;
    void EnsureWalker();

    std::unique_ptr<nav::Walker> _walker;
    TweenerPtr<Vec3> _glide;
    Vec3 _curDestination;
    int _searchCount = 0;
    // Straight-line stand-in for scenes without a navigation mesh.
    Vec3 _goal;
    bool _hasGoal = false;
    float _endReached = 0.2f;
    float _maxSpeed = 3.5f;
    bool _canMove = true;
    uint32_t _tagMask = kTagOpen;
};

} // namespace terminus
