/*
 * Runs a passenger's behaviour as four states that hand over to one another. Idle waits out a
 * delay and has the passenger choose a goal; moving waits for arrival, then reads the passenger's
 * flags to decide between using, queueing, idling and leaving. Queueing leads back to moving when
 * the turn comes, and a finished use leads back to idle. The states share the passenger's flags
 * and target, plus one machine data slot that carries the next idle delay. Payment and step
 * completion happen when a use runs out.
 */
#include "agents/CustomerStates.h"

#include <algorithm>
#include <cmath>

#include "agents/AgentHooks.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "economy/FacilityCommon.h"
#include "economy/IncomeLedger.h"
#include "persistence/FrequentSaveData.h"
#include "platform/log/Log.h"
#include "platform/path/PathFollower.h"
#include "platform/random/Random.h"
#include "util/GlobalTools.h"
#include "world/BuildingUtils.h"
#include "world/ItemBase.h"
#include "world/ItemQueue.h"
#include "world/RoomBase.h"

namespace terminus {

namespace {
constexpr const char* kIdleDuration = "idleDuration";
constexpr float kCheckInterval = 0.5f;
constexpr float kBoringInterval = 10.0f;
} // namespace

// Flips the sign of `to` when the dot product is negative, because a quaternion and its negative
// are the same rotation: from w = 1 to w = -1 the blend stays at w = 1 instead of passing through
// zero. For unit inputs the blend's length then stays near 0.71 or above, so returning `to`
// concerns degenerate input.
Quat TurnToward(const Quat& from, const Quat& to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float dot = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    float s = dot < 0 ? -1.0f : 1.0f;
    Quat q{from.x + (to.x * s - from.x) * t, from.y + (to.y * s - from.y) * t, from.z + (to.z * s - from.z) * t,
           from.w + (to.w * s - from.w) * t};
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return len < 1e-6f ? to : q.Normalized();
}

// ---------------------------------------------------------------- idle

void CustomerIdleState::OnEnter(Fsm<EntityCustomer>& fsm) {
    EntityCustomer& c = *fsm.GetOwner();
    c.SetStateName("CustomerIdleState");
    _timer = 0;
    if (!c.Intent() || c.Intent()->IsCompleted()) c.CreateIntent();
    RoleIntent* intent = c.Intent();
    // A passenger who has strolled once because no target was found still holds the unfinished
    // intent; replacing it gives the next try another chance. One already on the way out keeps its
    // intent.
    if (intent && intent->IntentType() == EnumIntent::ToTransportation && !intent->IsCompleted() && c.IsWaited() && !c.IsLeaving() &&
        !c.IsLeavingFromInside())
        c.CreateIntent(); // draws a new building
    _delay = 0;
    if (float* d = fsm.GetData<float>(kIdleDuration)) {
        _delay = *d;
        fsm.RemoveData(kIdleDuration);
    }
}

void CustomerIdleState::OnUpdate(Fsm<EntityCustomer>& fsm, float dt, float) {
    EntityCustomer& c = *fsm.GetOwner();
    // CreateIntent raises this once the transport intent is complete, so a boarded passenger
    // disappears here without waiting out the delay.
    if (c.IsGotoTransportation()) {
        c.Hide();
        return;
    }
    _timer += dt;
    // A zero delay passes on the first update with dt above 0. The timer restarts before the
    // attempt, so when RunIntent returns false the next try comes after another full delay.
    if (_timer <= _delay) return;
    _timer = 0;
    if (c.RunIntent()) ChangeState<CustomerMoveState>(fsm);
}

// ---------------------------------------------------------------- moving

// The slot that carries the idle delay is made with the machine, not at the first arrival.
void CustomerMoveState::OnInit(Fsm<EntityCustomer>& fsm) { fsm.ReserveData(kIdleDuration); }

void CustomerMoveState::OnEnter(Fsm<EntityCustomer>& fsm) { fsm.GetOwner()->SetStateName("CustomerMoveState"); }

void CustomerMoveState::OnUpdate(Fsm<EntityCustomer>& fsm, float dt, float) {
    EntityCustomer& c = *fsm.GetOwner();
    if (!c.IsReached()) {
        c.CheckTarget(dt);
        return;
    }
    // The exit from inside takes two legs: the first arrival calls LeaveToDisappearPoint, which
    // swaps the two leaving flags and sets a new destination, and the second arrival hides the
    // passenger.
    if (c.IsLeaving()) {
        c.Hide();
        return;
    }
    if (c.IsLeavingFromInside()) {
        c.LeaveToDisappearPoint();
        return;
    }
    if (!c.IsPassedEnterStationPoint()) {
        // Marked before RunIntent, which would otherwise send a passenger with a security intent
        // back to the entrance point.
        c.SetPassedEnterStationPoint();
        c.RunIntent();
        return;
    }
    ItemBase* target = c.Target();
    ItemQueue* queue = c.TargetQueue();
    if (c.IsReadyUseItem()) {
        if (queue && queue->IsWaitingUse()) {
            if (queue->IsCanUse(&c)) ChangeState<CustomerUseState>(fsm);
            return; // waits at the use point until the counter serves
        }
        if (target && target->IsCanUse(&c)) ChangeState<CustomerUseState>(fsm);
        else ChangeState<CustomerIdleState>(fsm);
        return;
    }
    if (c.IsReadyQueueing()) {
        if (queue && !queue->IsMeUsed(&c) && !queue->IsInQueue(&c) && !queue->IsQueueFull()) ChangeState<CustomerQueueState>(fsm);
        else ChangeState<CustomerIdleState>(fsm);
        return;
    }
    if (c.IsReadyIdle()) {
        // The integer range excludes its upper end, so a stroll is followed by a wait of 5, 6 or 7
        // seconds.
        fsm.SetData<float>(kIdleDuration, static_cast<float>(MyGameEntry::Rand().Range(5, 8)));
    } else {
        // Reached with none of the three flags set, for example when an optional step found no
        // target and CheckStroll left the passenger standing.
        RoleIntent* intent = c.Intent();
        fsm.SetData<float>(kIdleDuration, intent ? intent->IdleDuration() : 0.0f);
        if (intent) intent->TryComplete();
    }
    ChangeState<CustomerIdleState>(fsm);
}

// ---------------------------------------------------------------- queueing

void CustomerQueueState::OnEnter(Fsm<EntityCustomer>& fsm) {
    EntityCustomer& c = *fsm.GetOwner();
    c.SetStateName("CustomerQueueState");
    _timer = _emojiTimer = 0;
    _target.Reset(c.TargetQueue());
    ItemQueue* q = _target.Get();
    if (!q) {
        log::Error("排队状态发生错误");
        ChangeState<CustomerIdleState>(fsm);
        return;
    }
    if (!q->IsInQueue(&c)) {
        Vec3 place = q->AddQueueRole(&c);
        _targetPos = place;
        c.MoveTo(place);
    } else {
        _targetPos = q->GetQueuePos(&c);
    }
    // Getting a place renews the passenger's patience: the next failed search brings a stroll
    // first, not a departure.
    c.SetWaited(false);
    _targetUsePos = q->GetUsedPoint();
}

void CustomerQueueState::OnUpdate(Fsm<EntityCustomer>& fsm, float dt, float) {
    EntityCustomer& c = *fsm.GetOwner();
    ItemQueue* q = _target.Get();
    if (!q) {
        ChangeState<CustomerIdleState>(fsm);
        return;
    }
    _timer += dt;
    _emojiTimer += dt;
    if (!c.CanMove()) {
        Vec3 look = _targetUsePos - c.Object().Position();
        look.y = 0;
        if (look.Length() > 1e-4f) c.Object().SetRotation(TurnToward(c.Object().Rotation(), PathFollower::LookRotation(look), _timer));
    }
    if (_timer >= kCheckInterval) {
        _timer = 0;
        if (c.IsReached()) {
            c.SetMove(false);
            if (q->IsFirstQueue(&c) && q->IsCanUse(&c)) {
                c.SetMove(true);
                // The place in the queue is kept during the walk to the use point;
                // CustomerUseState gives it up on entry.
                c.ReadyUseItem(false);
                ChangeState<CustomerMoveState>(fsm);
                return;
            }
            Vec3 place = q->GetQueuePos(&c);
            if (!(place == _targetPos)) {
                _targetPos = place;
                c.SetMove(true);
                c.MoveTo(place); // moving up
            }
        }
    }
    if (_emojiTimer >= kBoringInterval) {
        _emojiTimer = 0;
        c.ShowEmoji(EnumEmojiType::Boring);
    }
}

// ---------------------------------------------------------------- using

void CustomerUseState::OnEnter(Fsm<EntityCustomer>& fsm) {
    EntityCustomer& c = *fsm.GetOwner();
    c.SetStateName("CustomerUseState");
    _timer = 0;
    _hudCountdown = 0;
    ItemBase* target = c.Target();
    if (!target) {
        ChangeState<CustomerIdleState>(fsm);
        return;
    }
    target->RemoveWillUseObj(&c);
    target->UseItem(&c);
    if (auto* q = c.TargetQueue()) {
        if (q->IsInQueue(&c)) q->RemoveQueueRole(&c);
        EnumItemID kind = q->ID();
        auto& create = AgentHooks::Get().CreateCountdown;
        if (create && (kind == EnumItemID::SecurityMachine || kind == EnumItemID::Checker || kind == EnumItemID::Cashier)) {
            _countdownItem.Reset(q);
            // The tap captures only this state (small enough to be stored without a heap block).
            _hudCountdown = create(q->GetUsedPoint(), static_cast<int>(q->RoomID()), [this] {
                // A tap skips one second of service: in a 5 second use, two taps leave about 3
                // seconds to wait. The end is still decided in OnUpdate, so the tap itself pays
                // nothing.
                _timer += 1;
                if (auto& update = AgentHooks::Get().UpdateCountdown; update && _hudCountdown && _countdownItem)
                    update(_hudCountdown, _timer, _countdownItem->GetUseDuration());
            });
        }
    }
    c.SetMove(false);
    // Arrival counts from 0.3 away (set in EntityCustomer::OnInit), so the last bit to the exact
    // spot is covered by a glide.
    c.Glide(c.Destination());
}

void CustomerUseState::FreeRing() {
    if (!_hudCountdown) return;
    if (auto& free = AgentHooks::Get().FreeCountdown) free(_hudCountdown);
    _hudCountdown = 0;
}

// During teardown the hooks are left alone, because their context may already be going away; the
// ring's number is only forgotten.
void CustomerUseState::OnLeave(Fsm<EntityCustomer>& fsm, bool) {
    if (fsm.GetOwner()->IsTearingDown()) {
        _hudCountdown = 0;
        return;
    }
    FreeRing();
}

void CustomerUseState::OnUpdate(Fsm<EntityCustomer>& fsm, float dt, float) {
    EntityCustomer& c = *fsm.GetOwner();
    ItemBase* target = c.Target();
    RoleIntent* intent = c.Intent();
    if (!target || !intent) {
        c.SetMove(true);
        ChangeState<CustomerIdleState>(fsm);
        return;
    }
    _timer += dt;
    Vec3 forward = target->GetUsePointForwards();
    forward.y = 0;
    if (forward.Length() > 1e-4f) c.Object().SetRotation(TurnToward(c.Object().Rotation(), PathFollower::LookRotation(forward), _timer));
    float duration = target->GetUseDuration();
    if (_timer <= duration) {
        if (auto& update = AgentHooks::Get().UpdateCountdown; update && _hudCountdown) update(_hudCountdown, _timer, duration);
        return;
    }
    const TargetInfo* step = intent->GetTargetInfo();
    EnumItemID stepKind = step ? step->ItemID() : EnumItemID::None;
    EnumRoomID stepRoom = step ? step->RoomID() : EnumRoomID::None;

    float r = target->GetUseReward();
    auto& world = WorldHooks::Get();
    // This block runs each time a duration runs out, and a Checker can run through several while
    // no platform is empty, so paying for it here would charge the passenger repeatedly.
    if (r > 0 && target->ID() != EnumItemID::Checker) {
        facility::Wallet().AddCurrency(EnumCurrency::Coin, r);
        c.AddPaid(r);
        IncomeLedger::Get().Add(target->ID() == EnumItemID::SecurityMachine ? IncomeSource::Security
                                    : (target->ID() == EnumItemID::Shelves || target->ID() == EnumItemID::Cashier)
                                    ? IncomeSource::Supermarket
                                    : IncomeSource::Tickets,
                                r);
        if (world.ShowAddNum)
            world.ShowAddNum(target->GetUsedPoint(), "+" + GlobalTools::serializeNumber(static_cast<float>(DataTools::RoundToEvenInt(r))));
        if (world.PlaySiteParticle) world.PlaySiteParticle("CustomerIncome", c.Object().Position(), 0.2f);
    }
    // Restarting the timer makes a passenger held at a Checker wait another whole duration before
    // platforms are looked at again: with 4 seconds, just after 4, 8 and so on.
    _timer = 0;
    FreeRing();
    if (world.PlaySound) {
        if (stepKind == EnumItemID::SecurityMachine) world.PlaySound("SecurityComplete", c.Object().Position());
        else if (stepKind == EnumItemID::Cashier) world.PlaySound("BuyTicketComplete", c.Object().Position());
    }
    if (stepKind != EnumItemID::Checker || BuildingUtils::IsExistEmptyPlatform(stepRoom)) {
        target->EndUseItem(&c);
        intent->CompleteCurStep();
        // Tested after the step is completed, so the passenger counts as boarded only with the
        // intent's last step.
        if (intent->IntentType() == EnumIntent::ToTransportation && intent->IsCompleted()) c.NoteBoarded();
        c.SetMove(true);
        ChangeState<CustomerIdleState>(fsm);
        c.ShowEmoji(EnumEmojiType::Happy);
    }
    // Otherwise the passenger keeps the ticket counter until a platform has room.
}

} // namespace terminus
