#pragma once
// A taxi: drives along the global start path keeping its distance from the taxi ahead, waits for a
// free parking bay, drives in through the barrier gate, lets its passengers out one after another,
// backs out, drives off along the global leave path and disappears. Moves on paths, not on the mesh.
#include <cstdint>
#include <string>

#include "agents/EntityObjBase.h"
#include "agents/LookPool.h"

namespace terminus {

class PathFollower;
class ItemPark;

enum class EnumPathName : int { TaxiStartPath = 0, TaxiLeavePath = 1 };
const char* PathNameOf(EnumPathName name);

class EntityTaxi : public EntityObjBase {
public:
    enum class MoveState : int { Start = 0, WaitPark = 1, Parking = 2, EndPark = 3, BackingPark = 4, EndBack = 5, LeavingPark = 6 };

    static constexpr float kDefaultSpeed = 8.0f;
    static constexpr float kParkSpeed = 2.5f;
    // Model group for a draw r in [0, 100): the first cumulative rate above r.
    static int ModelGroup(int r);

    ObjectHandle<SceneObject> replaceObj;

    void OnInit(const std::any& userData) override;
    void OnShow(const std::any& userData) override;
    void OnHide() override;
    void OnRecycle() override;
    void OnUpdate(float dt) override;
    void OnMovementEndEvent();

    MoveState State() const { return _state; }
    int QueueIdx() const { return _queueIdx; }
    ItemPark* Park() const { return _itemPark.Get(); }
    PathFollower* Follower() const { return _move.Get(); }
    int CustomerTotal() const { return _customerTotal; }
    int CustomerOff() const { return _customerOff; }
    float OffTime() const { return _offTime; }
    double ParkTime() const { return _parkTime; }
    float CruisingSpeed() const { return _speed; }
    // Another taxi lies ahead (in front, closer than the queue interval).
    bool IsAhead(const EntityTaxi& other) const;

protected:
    void OnDestroy() override;

private:
    void SetRoleModel();
    // Gives the look worn back to the look pool (none is worn after).
    void ParkLook();
    void EaseSpeed(float dt);
    void PauseIfPlaying();
    void ResumeIfNotPlaying();
    bool AnyAhead(const std::vector<EntityTaxi*>& list) const;
    void Honk(float dt);

    ObjectHandle<PathFollower> _move;
    float _speed = kDefaultSpeed;
    MoveState _state = MoveState::Start;
    int _queueIdx = 0;
    ObjectHandle<ItemPark> _itemPark;
    double _parkTime = 0;
    float _targetSpeed = 0;
    float _speedChangeTimer = 0;
    float _offTime = 4;
    float _genTimer = 0;
    bool _isGen = false;
    int _customerTotal = 1;
    int _customerOff = 0;
    float _honkRate = 0.02f;
    float _honkTimer = 0;
    uint64_t _endListener = 0;
    unsigned _modelGeneration = 0;
    const std::string* _pickedAsset = &LookPool::NoAsset(); // the look picked at the last show (LookPool::AssetPaths)
    const std::string* _lookAsset = &LookPool::NoAsset(); // the asset of the look worn (replaceObj)
    bool _pendingHide = false;
    bool _subscribed = false;
};

} // namespace terminus
