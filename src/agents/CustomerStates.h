#pragma once
// The four behaviour states of a passenger.
#include "agents/EntityCustomer.h"
#include "platform/fsm/Fsm.h"

namespace terminus {

class ItemQueue;

class CustomerIdleState : public FsmState<EntityCustomer> {
public:
    void OnEnter(Fsm<EntityCustomer>& fsm) override;
    void OnUpdate(Fsm<EntityCustomer>& fsm, float dt, float realDt) override;

private:
    float _timer = 0;
    float _delay = 0;
};

class CustomerMoveState : public FsmState<EntityCustomer> {
public:
    void OnInit(Fsm<EntityCustomer>& fsm) override;
    void OnEnter(Fsm<EntityCustomer>& fsm) override;
    void OnUpdate(Fsm<EntityCustomer>& fsm, float dt, float realDt) override;
};

class CustomerQueueState : public FsmState<EntityCustomer> {
public:
    void OnEnter(Fsm<EntityCustomer>& fsm) override;
    void OnUpdate(Fsm<EntityCustomer>& fsm, float dt, float realDt) override;

private:
    float _timer = 0;
    float _emojiTimer = 0;
    ObjectHandle<ItemQueue> _target;
    Vec3 _targetUsePos;
    Vec3 _targetPos;
};

class CustomerUseState : public FsmState<EntityCustomer> {
public:
    void OnEnter(Fsm<EntityCustomer>& fsm) override;
    void OnUpdate(Fsm<EntityCustomer>& fsm, float dt, float realDt) override;
    void OnLeave(Fsm<EntityCustomer>& fsm, bool isShutdown) override;
    float Timer() const { return _timer; }

private:
    void FreeRing();
    float _timer = 0;
    int _hudCountdown = 0;
    ObjectHandle<ItemQueue> _countdownItem; // the counter the ring's tap reads its duration from
};

// Rotation from `from` toward `to` by factor t in [0, 1] (normalised linear blend, shortest way).
Quat TurnToward(const Quat& from, const Quat& to, float t);

} // namespace terminus
