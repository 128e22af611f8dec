#pragma once
// A passenger: walks through the station following its plan of intents (security, maybe shopping, a
// ticket and a vehicle, leaving), picking an item for each step, queueing, using it and paying its
// reward. Behaviour is a four-state machine (idle, moving, queueing, using).
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agents/EntityObjBase.h"
#include "platform/fsm/Fsm.h"
#include "platform/pool/Recycler.h"
#include "world/BuildingUtils.h"
#include "world/PublicPoints.h"

namespace terminus {

class ItemBase;
class ItemQueue;
class Animator;
enum class EnumEmojiType : int;

class EntityCustomer : public EntityRole {
public:
    static constexpr const char* IsMove = "IsMove";

    // ---- shell fields ----
    float checkPathDistance = 3.0f;
    ObjectHandle<SceneObject> placePoint;
    ObjectHandle<SceneObject> replaceObj;

    EntityCustomer();
    ~EntityCustomer() override;
    // Coins paid since it arrived (checks, goods, tickets), and the path it still walks (the card that
    // inspects a passenger shows them).
    void AddPaid(float coins) override { _paid += static_cast<double>(coins); }
    double Paid() const { return _paid; }
    void Route(std::vector<Vec3>& out) const;
    // The passenger is being destroyed: its states release what they hold without calling out.
    bool IsTearingDown() const { return _tearingDown; }

    void OnInit(const std::any& userData) override;
    void OnShow(const std::any& userData) override;
    void OnHide() override;
    void OnRecycle() override;
    void OnUpdate(float dt) override;

    void SetRoleModel();
    void WearLook(SceneObject& look);
    // The asset of the look worn (empty before the first).
    const std::string& LookAsset() const { return *_lookAsset; }
    // Gives the look worn back to the look pool (none is worn after).
    void ParkLook();
    void CreateFsm();
    void DestroyFsm();
    void SetMove(bool isMove);
    bool CanMove() const { return WalkerCanMove(); }
    float Speed() const { return MaxSpeed(); }
    // Hides the passenger at the end of this frame's update (the machine is not torn down under itself).
    void Hide();

    void CreateIntent();
    bool RunIntent();
    void CheckTarget(float dt);
    void ReadyUseItem(bool isCheckInMoving);
    void ClearTargetItem();
    void ClearIntent();
    void CheckLeave();
    void CheckStroll();
    void LeaveFromInside();
    void LeaveToDisappearPoint();
    void GoToEnterStationPoint();
    static bool isMust(EnumIntent intent);
    // The target choice among candidates: a free one, else a usable one, else the shortest plain
    // queue with room, else a random plain queue; none when no plain queue is among them.
    ItemBase* PickTarget(std::span<ItemBase* const> candidates);

    ItemBase* Target() const { return _target.Get(); }
    ItemQueue* TargetQueue() const;
    RoleIntent* Intent() const { return _intent.get(); }
    bool IsReadyUseItem() const override { return _isReadyUseItem; }
    bool IsReadyQueueing() const { return _isReadyQueueing; }
    bool IsReadyIdle() const { return _isReadyIdle; }
    bool IsWaited() const { return _isWaited; }
    bool IsGotoTransportation() const { return _isGotoTransportation; }
    bool IsSecurityChecked() const { return _isSecurityChecked; }
    bool IsLeaving() const { return IsLeaving_; }
    bool IsLeavingFromInside() const { return IsLeavingFromInside_; }
    bool IsPassedEnterStationPoint() const { return IsPassedEnterStationPoint_; }
    Fsm<EntityCustomer>* GetFsm() const { return fsm.get(); }
    std::string_view CurFsmStateName() const { return curFsmStateName; }
    const std::string& CurIntentName() const { return *curIntentName; }
    using IntentPlan = std::vector<EnumIntent, pool::RecyclingAllocator<EnumIntent>>;
    const IntentPlan& IntentList() const { return _intentList; }
    int IntentIdx() const { return _intentIdx; }

    // Used by the states.
    void SetWaited(bool v) { _isWaited = v; }
    void SetPassedEnterStationPoint() { IsPassedEnterStationPoint_ = true; }
    void SetStateName(const char* name) { curFsmStateName = name; }
    void ShowEmoji(EnumEmojiType type);
    void NoteBoarded();

private:
    double _paid = 0;
    void SetIntent(std::unique_ptr<RoleIntent> intent);

    std::unique_ptr<Fsm<EntityCustomer>> fsm;
    bool IsLeaving_ = false;
    bool IsLeavingFromInside_ = false;
    bool IsPassedEnterStationPoint_ = false;
    std::unique_ptr<RoleIntent> _intent;
    IntentPlan _intentList;
    int _intentIdx = 0;
    ObjectHandle<ItemBase> _target;
    float _timer = 0;
    bool _isCheckTargetInMoving = false;
    bool _isReadyUseItem = false;
    bool _isReadyQueueing = false;
    bool _isReadyIdle = false;
    bool _isGotoTransportation = false;
    bool _isSecurityChecked = false;
    bool _isWaited = false;
    bool _pendingHide = false;
    bool _tearingDown = false;
    bool _angryCounted = false;
    ObjectHandle<Animator> _roleAnimator;
    unsigned _modelGeneration = 0;
    const std::string* _pickedAsset; // the look picked at the last show (LookPool::AssetPaths)
    const std::string* _lookAsset; // the asset of the look worn (replaceObj)
    const char* curFsmStateName = "";
    BuildingUtils::ItemList _candidates; // reused by RunIntent
    const std::string* curIntentName; // one of the intents' names, made once (IntentNameText)
};

} // namespace terminus
