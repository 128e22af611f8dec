#pragma once
// Vehicles of the transport buildings. A vehicle runs a fixed cycle: stored out of sight, it drives in
// along its entry path, waits at its platforms while passengers board, drives out along its exit path
// and is stored again until the next arrival. Its seats and interval follow the building's tracks; at
// each arrival it may break down until the player repairs it. A board above the platform counts down
// to the next arrival. Updated by the shared 0.1 s item timer with a fixed step.
//
// Train models are assembled from parts (CombineTrain); shops show a tappable coin mark for income
// waiting to be collected (IncomeMark).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/input/Selectable.h"
#include "platform/path/Path.h"
#include "platform/path/PathFollower.h"
#include "platform/physics/BoxCollider.h"
#include "platform/time/Timers.h"
#include "world/ItemQueue.h"

namespace terminus {

class TransportBuildingDataItem;

// Counts of the run's vehicle flow (read by the run summary); held by the context.
struct VehicleFlowStats {
    int departures = 0;
    int breakdowns = 0;
    int repairs = 0;
    float repairCoins = 0;
    int repairDiamonds = 0;
    static VehicleFlowStats& Get();
};

class ItemTransportation : public ItemNormal, public IPlatformVehicle {
public:
    enum class State : int { Null = 0, Enter = 1, Wait = 2, Leave = 3 };

    static constexpr float kNewGradeDelay = 0.5f;
    static constexpr float kTakeOffAnimDelay = 5.0f;

    // ---- scene fields ----
    ObjectHandle<PathFollower> move;
    ObjectHandle<PathComponent> enterPath;
    ObjectHandle<PathComponent> leavePath;
    RefList<ItemQueue> dependPlatforms;
    ObjectHandle<SceneObject> nextArrivalModel; // optional
    ObjectHandle<SceneObject> nextArrivalTime; // optional: object with a TextMesh
    ObjectHandle<SceneObject> changeModelEffect; // optional
    ObjectHandle<SceneObject> breakDownEffect; // optional
    float startDelay = 0;
    float maxWaitDuration = 15;

    // ---- from the economy ----
    float startInterval = 0;
    float maxCapacity = 0;
    float enterMoveTime = 0;
    float leaveMoveTime = 0;
    int curPassengerCount = 0;

    // ---- item steps ----
    void InitData(RoomBase* room) override;
    void SetGrade(int grade, bool isNewGrade) override;
    void AddGrade() override;
    void Callback(const std::string& assetName, std::shared_ptr<const SceneTemplate> asset) override;
    void OnUpdate(float dt) override;

    // ---- platform side ----
    bool IsCanOnPassenger() const override;
    void AddPassenger() override;
    void OnUpdateItemsData() override;

    // Completion of the repair label; nothing unless broken down.
    void RepairOk();

    SceneObject* GetMoveTrans() const;
    // The model's animation player, looked up under placePoint on first use (nullptr when none).
    Animator* GetTransportAnimator();
    std::string GetNextArrivalTimeStr() const;
    void AppendNextArrivalTime(std::string& out) const;
    void OnUpdateTexts();
    void OnStartNextArrivalTimeCountDown(float leftTime);
    void OnStopNextArrivalTimeCountDown();
    void CheckIsCanStart();
    void CheckRegisterTransportation();
    void ChangeStatus(State state);
    void DealWithIntervalReduce();
    void DoUpdateGetInCountHud();
    void DoUpdateMoveTime();
    // End of the current drive: Enter -> Wait, Leave -> Null.
    void OnMovementEndEvent();

    // ---- read-outs ----
    State GetState() const { return _state; }
    bool IsCanStart() const { return _isCanStart; }
    bool IsStart() const { return _isStart; }
    bool IsBrokenDown() const { return _isBrokenDown; }
    float Timer() const { return _timer; }
    float WaitTimer() const { return _waitTimer; }
    float NextLeftTime() const { return _nextLeftTime; }
    float LastInterval() const { return _lastInterval; }
    bool IsBoardCounting() const { return _leftTimeDisposable.Active(); }
    // The collider and tap detector of the current model (nullptr when it has none).
    BoxCollider* ModelBoxCollider() const { return _modelBoxCollider.Get(); }
    Selectable* ModelFingerTap() const { return _modelFingerTap.Get(); }
    // "ShortBus", "Train", ...: the vehicle kind's name for logs.
    static std::string KindName(EnumItemID id);
    // Sounds at arrival and departure ("" for none).
    static const char* ArrivalSound(EnumItemID id);
    static const char* DepartureSound(EnumItemID id);

protected:
    void OnRegistered() override;
    void OnDestroy() override;

private:
    TransportBuildingDataItem* Data() const;
    void ApplyGrade(int grade, bool isNewGrade);
    // Takes the collider and tap detector of the model now installed; forgets those of an old one.
    void RefreshModelParts();
    void SetModelShown(bool shown);
    void SetColliderEnabled(bool enabled);
    void PlayHelicopterAnim(const char* state);
    void PlaySoundAtMove(const char* sound);
    void BreakDownRoll();
    void SetBoardText();
    void FreeWaitOverlays();
    // The repair label goes with the breakdown, however it ended.
    void FreeRepairTip();
    Vec3 MovePosition() const;

    int _curPassengerCount = 0;
    State _state = State::Null;
    bool _isCanStart = false;
    bool _isStart = false;
    bool _isBrokenDown = false;
    float _timer = 0;
    float _waitTimer = 0;
    float _nextLeftTime = 0;
    int _boardShown = -1; // what the board last showed (see SetBoardText)
    ObjectHandle<SceneObject> _boardLabel; // the label that shows it
    std::string _boardText;
    float _lastInterval = 0;
    bool _hudCountdown = false;
    bool _hudGetInPeople = false;
    bool _hudRepairTip = false;
    bool _initialized = false;

    ObjectHandle<BoxCollider> _modelBoxCollider;
    ObjectHandle<Selectable> _modelFingerTap;
    ObjectHandle<Animator> _animator;
    ObjectHandle<PathFollower> _subscribedMove;
    uint64_t _moveListener = 0;

    TimerOwner _timers;
    TimerHandle _leftTimeDisposable;
    TimerHandle _gradeDelay;
    TimerHandle _animDelay;
};

// The head and carriages of a train model, built from part templates.
class CombineTrain : public Component {
public:
    static constexpr float BodyLength = 10;
    static constexpr int kMaxBodies = 4;

    EnumItemID itemId = EnumItemID::None;

    void CombineWhole(int grade, int bodyCount);
    int GetBodyCount() const { return _bodyCount < kMaxBodies ? _bodyCount : kMaxBodies; }

private:
    int _bodyCount = 0;
    std::vector<ObjectHandle<SceneObject>> _parts;
};

// The coin mark above a shop: a tap collects the shop's waiting income.
class IncomeMark : public Component {
public:
    EnumRoomID RoomId = EnumRoomID::None;

    void Init(EnumRoomID roomId) { RoomId = roomId; }
    void OnTapUp();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    ObjectHandle<Selectable> _fingerTap;
};

} // namespace terminus
