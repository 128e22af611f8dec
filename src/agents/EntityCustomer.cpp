/*
 * Carries one passenger from being shown to being hidden: a random look, a state machine, and a
 * fixed sequence of intents. CreateIntent chooses what the passenger wants next, RunIntent turns
 * that into a target, a destination and a set of flags, and the states read those flags on
 * arrival. When no target can be had, CheckLeave and CheckStroll decide between waiting and
 * walking out. The object is reused: hiding stops the machine and gives the look to the pool, and
 * the next show resets the flags and starts again from idle.
 */
#include "agents/EntityCustomer.h"

#include <fmt/format.h>

#include <array>
#include <limits>

#include "agents/AgentHooks.h"
#include "agents/CustomerStates.h"
#include "agents/EntityManager.h"
#include "agents/EntityUtils.h"
#include "agents/LookPool.h"
#include "config/Constant.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "platform/anim/Animator.h"
#include "platform/input/Selectable.h"
#include "platform/log/Log.h"
#include "platform/nav/NavWalker.h"
#include "platform/physics/BoxCollider.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneWorld.h"
#include "platform/tween/TweenService.h"
#include "world/BuildingUtils.h"
#include "world/ItemBase.h"
#include "world/ItemQueue.h"
#include "world/RoomBase.h"

namespace terminus {

// Decides what a missing target means: these intents go to CheckLeave, where a second failure ends
// the visit, while an optional one such as Shopping goes to CheckStroll.
bool EntityCustomer::isMust(EnumIntent intent) {
    return intent == EnumIntent::Security || intent == EnumIntent::ToTransportation || intent == EnumIntent::Leave;
}

namespace {
// The intents' names as strings that live for the run: a passenger points at one instead of copying it.
const std::string& IntentNameText(const RoleIntent* intent) {
    static const std::string none;
    // Indexed by the enum's value, so the entries must stay in EnumIntent's order; a value past
    // the end gives the empty name.
    static const std::array<std::string, 6> names{EnumIntentName(EnumIntent::Default),          EnumIntentName(EnumIntent::Idle),
                                                  EnumIntentName(EnumIntent::Security),         EnumIntentName(EnumIntent::Shopping),
                                                  EnumIntentName(EnumIntent::ToTransportation), EnumIntentName(EnumIntent::Leave)};
    if (!intent) return none;
    const auto i = static_cast<size_t>(intent->IntentType());
    return i < names.size() ? names[i] : none;
}
} // namespace

EntityCustomer::EntityCustomer()
    : _pickedAsset(&LookPool::NoAsset()), _lookAsset(&LookPool::NoAsset()), curIntentName(&IntentNameText(nullptr)) {}

ItemQueue* EntityCustomer::TargetQueue() const { return dynamic_cast<ItemQueue*>(_target.Get()); }

// ---------------------------------------------------------------- entity hooks

EntityCustomer::~EntityCustomer() {
    // The context may be going away with its services: the machine shuts down without reaching them.
    _tearingDown = true;
    // The machine goes first, while the members its states may still reach through their owner
    // exist.
    fsm.reset();
    _intent.reset();
}

void EntityCustomer::OnInit(const std::any& userData) {
    EntityRole::OnInit(userData);
    SetEndReachedDistance(0.3f);
    SetMaxSpeed(3.5f);
    if (!placePoint) placePoint.Reset(&SceneWorld::Current().CreateObject("PlacePoint", &Object()));
    // A tap on the passenger opens its card; the tap area is a person-sized box on the characters' layer.
    if (!Object().GetComponent<Selectable>()) {
        Object().AddComponent<Selectable>().OnSelectUp.Add(this, [this](const Finger&) {
            if (auto& inspect = AgentHooks::Get().InspectPassenger) inspect(*this);
        });
        auto& box = Object().AddComponent<BoxCollider>();
        box.SetCenter(EntityManager::kTapAreaCenter);
        box.SetSize({1.0f, 2.0f, 1.0f});
        Object().SetLayer(kRolesLayer);
    }
    _intentList.reserve(4);
    _isSecurityChecked = false;
}

void EntityCustomer::OnShow(const std::any& userData) {
    Object().SetName("Role_" + std::to_string(Id()));
    // The start point comes by pointer from GenEntity; a point given by value is taken too.
    const Vec3* start = nullptr;
    if (const Vec3* const* p = std::any_cast<const Vec3*>(&userData)) start = *p;
    else start = std::any_cast<Vec3>(&userData);
    PlaceAt(start ? *start : Vec3::Zero());
    _candidates.reserve(8); // once per passenger object: the candidate list keeps its storage
    IsLeaving_ = IsLeavingFromInside_ = IsPassedEnterStationPoint_ = false;
    _isReadyIdle = _isGotoTransportation = _isSecurityChecked = _isWaited = false;
    _isReadyUseItem = _isReadyQueueing = _isCheckTargetInMoving = false;
    _pendingHide = false;
    _angryCounted = false;
    _paid = 0;
    _timer = 0;
    // The order matters from here on: WearLook copies the walker's moving flag into the animator,
    // and starting the machine enters idle, which calls CreateIntent and so needs the intent list
    // and index in place.
    SetWalkerCanMove(true);
    SetRoleModel();
    _intentList.assign({EnumIntent::Security, EnumIntent::Shopping, EnumIntent::ToTransportation, EnumIntent::Leave});
    _intentIdx = 0;
    CreateFsm();
}

void EntityCustomer::Route(std::vector<Vec3>& out) const {
    out.clear();
    if (const nav::Walker* w = Walker()) w->Route(out);
}

void EntityCustomer::OnHide() {
    EntityRole::OnHide();
    // Withdraws the passenger from the item's list of those who mean to use it, so that a hidden
    // passenger doesn't make the item look wanted.
    ClearTargetItem();
    if (fsm) fsm->Stop(); // kept for the next show
    ClearIntent();
    ParkLook();
}

// A hidden passenger wears no look: its look waits in the pool, where the next passenger shown with
// that asset takes it instead of loading another while this shell sits idle.
void EntityCustomer::ParkLook() {
    // Goes back under the asset it was made from. `_pickedAsset` would be wrong here, because
    // SetRoleModel has already chosen the next one when it calls this.
    if (SceneObject* look = replaceObj.Get()) LookPool::Get().Give(*_lookAsset, *look);
    replaceObj.Reset();
    _roleAnimator.Reset();
}

void EntityCustomer::OnRecycle() {
    ParkLook();
    DestroyFsm();
}

void EntityCustomer::OnUpdate(float dt) {
    if (fsm) fsm->Update(dt, dt);
    // Hide only leaves a request, because it is called from inside a state's update, and hiding
    // stops the very machine that is running. The request is carried out once that update has
    // returned.
    if (_pendingHide) {
        _pendingHide = false;
        EntityUtils::HideEntity(*this);
    }
}

void EntityCustomer::Hide() {
    StopGlide();
    _pendingHide = true;
}

// ---------------------------------------------------------------- look and machine

void EntityCustomer::SetRoleModel() {
    _roleAnimator.Reset();
    const auto& names = LookPool::Get().AssetPaths(Constant::Config::CustomerModelFolder, Constant::Config::CustomerNames);
    int idx = MyGameEntry::Rand().Range(0, static_cast<int>(names.size()));
    _pickedAsset = &names[static_cast<size_t>(idx)];
    // Ties a load to the show that asked for it. If show 4 is still loading when the passenger is
    // hidden and shown again as 5, the reply carrying 4 no longer matches and is dropped.
    const unsigned generation = ++_modelGeneration;
    SceneObject* parent = placePoint.Get() ? placePoint.Get() : &Object();
    ParkLook(); // a shell shown again wears none; one shown twice without hiding gives its look back
    if (SceneObject* look = LookPool::Get().Take(*_pickedAsset, *parent)) {
        WearLook(*look);
        return;
    }
    auto& load = WorldHooks::Get().LoadModel;
    if (!load) return;
    ObjectHandle<EntityCustomer> self(this);
    load(*_pickedAsset, [self, generation](std::shared_ptr<const SceneTemplate> tmpl) {
        EntityCustomer* c = self.Get();
        // A reply for an earlier show (or after the passenger left) is dropped.
        if (!c || !tmpl || generation != c->_modelGeneration || !c->IsShown()) return;
        if (SceneObject* old = c->replaceObj.Get()) old->Destroy();
        SceneObject* at = c->placePoint.Get() ? c->placePoint.Get() : &c->Object();
        c->WearLook(LookPool::Get().Make(*c->_pickedAsset, *tmpl, *at));
    });
}

void EntityCustomer::WearLook(SceneObject& look) {
    replaceObj.Reset(&look);
    _lookAsset = _pickedAsset;
    if (auto* anim = look.GetComponentInChildren<Animator>(true)) {
        _roleAnimator.Reset(anim);
        // A look arrives with its own animator state, perhaps long after the passenger set off, so
        // it is brought in line with the walker here.
        anim->SetBool(IsMove, CanMove());
    }
}

void EntityCustomer::CreateFsm() {
    if (fsm) { // shown again: the stopped machine starts over
        fsm->Stop();
        fsm->Start<CustomerIdleState>();
        return;
    }
    fsm = std::make_unique<Fsm<EntityCustomer>>(std::to_string(Id()), this);
    fsm->AddState<CustomerIdleState>();
    fsm->AddState<CustomerMoveState>();
    fsm->AddState<CustomerUseState>();
    fsm->AddState<CustomerQueueState>();
    fsm->Start<CustomerIdleState>();
}

void EntityCustomer::DestroyFsm() {
    if (!fsm) return;
    try {
        fsm->Shutdown();
    } catch (const std::exception&) {
        log::Error("摧毁状态机失败");
    }
    fsm.reset();
}

void EntityCustomer::SetMove(bool isMove) {
    SetWalkerCanMove(isMove);
    if (Animator* anim = _roleAnimator.Get())
        if (anim->GetBool(IsMove) != isMove) anim->SetBool(IsMove, isMove);
}

void EntityCustomer::ShowEmoji(EnumEmojiType type) {
    // Counts each passenger once per show: one who leaves from inside shows the angry emoji on
    // both legs of the exit but adds 1 to the total, not 2.
    if (type == EnumEmojiType::Angry && !_angryCounted) {
        _angryCounted = true;
        ++EntityUtils::Flow().PassengersAngry;
    }
    if (auto& show = AgentHooks::Get().ShowEmojiHud) show(type, Object());
}

void EntityCustomer::NoteBoarded() { ++EntityUtils::Flow().PassengersBoarded; }

// ---------------------------------------------------------------- intents

void EntityCustomer::SetIntent(std::unique_ptr<RoleIntent> intent) {
    if (_intent) RoleIntent::Release(std::move(_intent));
    _intent = std::move(intent);
    curIntentName = &IntentNameText(_intent.get());
}

void EntityCustomer::ClearIntent() {
    if (_intent) RoleIntent::Release(std::move(_intent));
    _intent.reset();
    curIntentName = &IntentNameText(nullptr);
}

void EntityCustomer::CreateIntent() {
    if (_intent) {
        EnumIntent type = _intent->IntentType();
        bool completed = _intent->IsCompleted();
        if (type == EnumIntent::Security && !completed) return;
        // A security intent in progress is kept, but an unfinished transport intent is replaced
        // without moving the index, so the passenger stays at the same point of the sequence.
        if (type == EnumIntent::ToTransportation && !completed) {
            // A fresh intent draws a new building.
            SetIntent(RoleIntent::Create(EnumIntent::ToTransportation, true));
            return;
        }
        // Only marks the passenger as boarded and carries on: the Leave intent is still installed
        // below, and the idle state hides the passenger on its next update.
        if (type == EnumIntent::ToTransportation && completed) {
            _isGotoTransportation = true;
            _isWaited = false;
        }
        if (type == EnumIntent::Security && completed) {
            SetSecurity(true);
            _isSecurityChecked = true;
            _isWaited = false;
        }
    }
    if (_intentIdx < static_cast<int>(_intentList.size())) {
        ClearIntent();
        // Shopping is skipped when the supermarket's level is 0, and otherwise about half the
        // time. Skipping moves the index from 1 to 2, so ToTransportation is created and the index
        // ends at 3, ready for Leave.
        if (_intentList[static_cast<size_t>(_intentIdx)] == EnumIntent::Shopping) {
            bool noSupermarket = DataTools::instance().GetTransportBuildingLevel(static_cast<int>(EnumRoomID::SuperMarket)) == 0;
            if (noSupermarket || MyGameEntry::Rand().RangeF(0, 1) > 0.5f) ++_intentIdx;
        }
        if (_intentIdx < static_cast<int>(_intentList.size())) {
            EnumIntent next = _intentList[static_cast<size_t>(_intentIdx)];
            SetIntent(RoleIntent::Create(next, isMust(next)));
            ++_intentIdx;
            return;
        }
    }
    // Reached when the list is used up; the passenger is given another Leave intent so that it
    // still has a goal.
    log::Error(fmt::format("发生错误 : {0} {1}", Id(), _intent ? EnumIntentName(_intent->IntentType()) : "None"));
    SetIntent(RoleIntent::Create(EnumIntent::Leave, true));
}

// ---------------------------------------------------------------- targets

void EntityCustomer::ClearTargetItem() {
    if (ItemBase* t = _target.Get()) t->RemoveWillUseObj(this);
    _target.Reset();
}

// Goes from the best choice to the worst: an item nobody is heading for, then one usable right
// now, then the shortest queue with room. With queue lengths 3, 2 and 2 the first queue of 2 wins,
// because only a strictly smaller count replaces the best. Returns null for an empty list, or when
// nothing qualifies and there is no queue among the candidates.
ItemBase* EntityCustomer::PickTarget(std::span<ItemBase* const> candidates) {
    for (ItemBase* c : candidates)
        if (!c->IsWishUsed()) return c;
    for (ItemBase* c : candidates)
        if (c->IsCanUse(this)) return c;
    ItemQueue* shortest = nullptr;
    int best = std::numeric_limits<int>::max();
    int plainQueues = 0;
    for (ItemBase* c : candidates) {
        auto* q = dynamic_cast<ItemQueue*>(c);
        if (!q) continue;
        ++plainQueues;
        if (q->IsQueueFull()) continue;
        int n = q->GetQueueCount();
        if (n < best) {
            best = n;
            shortest = q;
        }
    }
    if (shortest) return shortest;
    // Last resort: a random plain queue, full or not; with no plain queue there is nothing to draw.
    if (plainQueues == 0) return nullptr;
    // The draw counts queues only: with `pick` at 1, the loop passes the first queue, lowers
    // `pick` to 0 and returns the second.
    int pick = MyGameEntry::Rand().Range(0, plainQueues);
    for (ItemBase* c : candidates)
        if (dynamic_cast<ItemQueue*>(c) && pick-- == 0) return c;
    return nullptr;
}

bool EntityCustomer::RunIntent() {
    ClearTargetItem();
    _timer = 0;
    _isCheckTargetInMoving = _isReadyUseItem = _isReadyQueueing = _isReadyIdle = false;

    if (_intent && _intent->IntentType() == EnumIntent::Security && !IsPassedEnterStationPoint_) {
        GoToEnterStationPoint();
        return true;
    }
    _candidates.clear();
    if (_intent)
        if (const TargetInfo* info = _intent->GetTargetInfo())
            BuildingUtils::GetValidItemsInRoom(info->RoomID(), info->ItemID(), _candidates);
    ItemBase* target = PickTarget(_candidates);

    if (!target) {
        // With no target, a required step may lead to leaving and an optional one to a stroll.
        // False comes back only for a boarded passenger whose intent isn't required, and tells the
        // idle state to stay as it is.
        EnumIntent type = _intent ? _intent->IntentType() : EnumIntent::Default;
        if (_intent && _intent->IsMustToTarget()) CheckLeave();
        else if (type != EnumIntent::Leave && type != EnumIntent::Default) CheckStroll();
        else if (_isGotoTransportation) return false;
        else CheckLeave();
        return true;
    }
    _target.Reset(target);
    if (target->IsCanUse(this)) {
        target->AddWishUsedObjs(this);
        ReadyUseItem(true);
        return true;
    }
    if (auto* q = dynamic_cast<ItemQueue*>(target)) {
        // A full queue turns the passenger away only when little of the current path remains. From
        // farther off it walks to the tail anyway, since room may appear on the way, and
        // CheckTarget looks again as it gets close.
        if (GetRemainingDistance() < checkPathDistance && !q->IsMeUsed(this) && !q->IsInQueue(this) && q->IsQueueFull()) {
            CheckLeave();
        } else {
            q->AddWishUsedObjs(this);
            MoveTo(q->GetLastQueuePoint());
            _isCheckTargetInMoving = true;
            _isReadyQueueing = true;
        }
        return true;
    }
    // The item is neither usable nor a queue. `_target` stays set, so a required step strolls to
    // the idle area of that item's room.
    CheckStroll();
    return true;
}

// Needs a target; without one the flags stay unchanged. RunIntent passes true so that the item is
// watched during the walk, while the queue state passes false because the passenger's turn has
// already come.
void EntityCustomer::ReadyUseItem(bool isCheckInMoving) {
    ItemBase* t = _target.Get();
    if (!t) {
        log::Error("没有目标物品却准备使用物品");
        return;
    }
    MoveTo(t->GetUsedPoint());
    _isCheckTargetInMoving = isCheckInMoving;
    _isReadyUseItem = true;
}

void EntityCustomer::CheckTarget(float dt) {
    if (!_isCheckTargetInMoving) return;
    _timer += dt;
    if (_timer < 0.5f) return;
    _timer = 0;
    ItemBase* t = _target.Get();
    // Nothing changes while the item is usable, while fewer than two passengers want it, or while
    // the passenger is still far away. Past this line there is competition close by: one heading
    // for a queue with room aims at its tail again, and the rest choose anew through RunIntent.
    if (!t || t->IsCanUse(this) || t->GetWishRoleCount() < 2 || GetRemainingDistance() >= checkPathDistance) return;
    auto* q = dynamic_cast<ItemQueue*>(t);
    if (q && _isReadyQueueing && !_isReadyUseItem && (q->IsMeUsed(this) || q->IsInQueue(this) || !q->IsQueueFull())) {
        MoveTo(q->GetLastQueuePoint()); // the tail may have moved
        return;
    }
    RunIntent();
}

// ---------------------------------------------------------------- giving up

void EntityCustomer::CheckLeave() {
    // The first failure costs a stroll and sets `_isWaited`; a second one before the flag is
    // cleared makes the passenger leave. Past security the way out starts with the inside leg,
    // before it straight to a start point. An optional step past security does neither.
    if (_isSecurityChecked) {
        if (!_intent || !_intent->IsMustToTarget()) return;
        if (_isWaited) LeaveFromInside();
        else {
            CheckStroll();
            _isWaited = true;
        }
        return;
    }
    if (_isWaited) LeaveToDisappearPoint();
    else {
        CheckStroll();
        _isWaited = true;
    }
}

void EntityCustomer::CheckStroll() {
    PublicPoints* points = PublicPoints::Instance();
    if (!points) return;
    if (_isSecurityChecked) {
        if (!_intent || !_intent->IsMustToTarget()) return; // an optional step waits where it is
        ItemBase* t = _target.Get();
        // Without a target no room is known, so the passenger waits in the hall.
        MoveTo(t ? points->GetRoomIdlePos(t->RoomID()) : points->GetIdlePos(IdlePointType::HallArea));
        _isReadyIdle = true;
        return;
    }
    MoveTo(points->GetIdlePos(IdlePointType::Outside));
    _isReadyIdle = true;
}

// The first leg of the exit. The flags are set even without walk points, so the moving state still
// takes the passenger through to being hidden.
void EntityCustomer::LeaveFromInside() {
    if (PublicPoints* points = PublicPoints::Instance()) MoveTo(points->GetInsideLeavePos());
    IsLeaving_ = false;
    IsLeavingFromInside_ = true;
    ShowEmoji(EnumEmojiType::Angry);
}

void EntityCustomer::LeaveToDisappearPoint() {
    if (PublicPoints* points = PublicPoints::Instance()) MoveTo(points->GetRandomStartPos());
    IsLeaving_ = true;
    IsLeavingFromInside_ = false;
    ShowEmoji(EnumEmojiType::Angry);
}

// Doesn't mark the entrance as passed; the moving state does that on arrival and then runs the
// same intent again.
void EntityCustomer::GoToEnterStationPoint() {
    if (PublicPoints* points = PublicPoints::Instance()) MoveTo(points->GetEnterStationPos());
}

} // namespace terminus
