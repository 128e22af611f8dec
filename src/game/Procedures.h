#pragma once
// The start-up chain: ProcedureLaunch → ProcedurePreload → ProcedureChangeScene → ProcedureGame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EnterGameHooks.h"
#include "platform/fsm/Fsm.h"
#include "platform/time/Timers.h"

namespace terminus {

class ProcedureManager;
using ProcedureBase = FsmState<ProcedureManager>;
using ProcedureFsm = Fsm<ProcedureManager>;

class ProcedureLaunch : public ProcedureBase {
public:
    void OnEnter(ProcedureFsm& fsm) override;
    void OnUpdate(ProcedureFsm& fsm, float elapseSeconds, float realElapseSeconds) override;
};

class ProcedurePreload : public ProcedureBase {
public:
    void OnEnter(ProcedureFsm& fsm) override;
    void OnUpdate(ProcedureFsm& fsm, float elapseSeconds, float realElapseSeconds) override;
};

class ProcedureChangeScene : public ProcedureBase {
public:
    void OnEnter(ProcedureFsm& fsm) override;
    void OnUpdate(ProcedureFsm& fsm, float elapseSeconds, float realElapseSeconds) override;
    void OnLeave(ProcedureFsm& fsm, bool isShutdown) override;

private:
    TimerOwner _timers;
    bool _loadRequested = false;
};

class ProcedureGame : public ProcedureBase {
public:
    void OnEnter(ProcedureFsm& fsm) override;
    void OnUpdate(ProcedureFsm& fsm, float elapseSeconds, float realElapseSeconds) override;
    void OnLeave(ProcedureFsm& fsm, bool isShutdown) override;

    float CustomerInterval() const { return _customerInterval; }
    float TaxiIntervalSeconds() const { return _taxiInterval; }
    void RecomputeCustomerInterval();
    void RecomputeTaxiInterval();

private:
    float _customerTimer = 0;
    float _customerInterval = 0;
    float _taxiTimer = 0;
    float _taxiInterval = 0;
    bool _isInit = false;
    TimerOwner _timers;
};

// Owns the procedure machine.
class ProcedureManager {
public:
    ProcedureManager();
    static ProcedureManager& Get();
    void Start();
    void Update(float elapseSeconds, float realElapseSeconds);
    void Shutdown();
    // Name of the current procedure ("" before Start).
    std::string CurrentName() const;
    ProcedureFsm& Machine() { return _fsm; }
    // A start-up step that cannot go on (a table or the scene that does not load) records why; the
    // procedure then stays where it is and the host reports the message.
    void SetFailure(std::string message);
    const std::string& Failure() const { return _failure; }

private:
    ProcedureFsm _fsm;
    bool _started = false;
    std::string _failure;
};

} // namespace terminus
