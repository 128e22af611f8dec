/*
 * Drives a vehicle through a repeating cycle: hidden countdown (Null), drive in (Enter), boarding
 * (Wait), drive out (Leave). OnUpdate ends the countdown and the boarding, while the path
 * follower's end event finishes the two drives; ChangeStatus does the entry work of each state.
 * While waiting, the vehicle may break down, which stops boarding and departure until RepairOk.
 * The arrival board runs on its own one-second timer beside _timer, so code that shortens one must
 * shorten the other. The file also assembles trains from car models and handles the tappable
 * income mark.
 */
#include "world/ItemTransportation.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "config/TextManager.h"
#include "core/Events.h"
#include "core/MyGameEntry.h"
#include "economy/FacilityCommon.h"
#include "economy/IncomeLedger.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/SceneWorld.h"
#include "tasks/TaskUtils.h"
#include "util/GlobalTools.h"
#include "world/BuildingUtils.h"
#include "world/RoomBase.h"

namespace terminus {

// One set of counters per context, so separate contexts do not mix their figures.
VehicleFlowStats& VehicleFlowStats::Get() { return Context::Current().Get<VehicleFlowStats>(); }

namespace {
void SetObjActive(const ObjectHandle<SceneObject>& h, bool active) {
    if (SceneObject* o = h.Get()) o->SetActive(active);
}
} // namespace

// ---------------------------------------------------------------- names and sounds

std::string ItemTransportation::KindName(EnumItemID id) {
    // Kinds without a name here fall back to their number, so log lines still tell them apart.
    switch (id) {
    case EnumItemID::ShortBus: return "ShortBus";
    case EnumItemID::LongBus: return "LongBus";
    case EnumItemID::Train: return "Train";
    case EnumItemID::HighTrain: return "HighTrain";
    case EnumItemID::Ship: return "Ship";
    case EnumItemID::OceanLiner: return "OceanLiner";
    case EnumItemID::Helicopter: return "Helicopter";
    case EnumItemID::Balloon: return "Balloon";
    case EnumItemID::Jet: return "Jet";
    case EnumItemID::Plane: return "Plane";
    case EnumItemID::Rocket: return "Rocket";
    default: return std::to_string(static_cast<int>(id));
    }
}

const char* ItemTransportation::ArrivalSound(EnumItemID id) {
    switch (id) {
    case EnumItemID::Train: return "TrainIn";
    case EnumItemID::HighTrain: return "HighTrainIn";
    case EnumItemID::Jet:
    case EnumItemID::Plane: return "PlaneIn";
    case EnumItemID::Rocket: return "Rocket";
    default: return "";
    }
}

const char* ItemTransportation::DepartureSound(EnumItemID id) {
    switch (id) {
    case EnumItemID::Train: return "TrainOut";
    case EnumItemID::Ship:
    case EnumItemID::OceanLiner: return "ShipOut";
    case EnumItemID::Balloon: return "BalloonOut";
    case EnumItemID::Jet:
    case EnumItemID::Plane: return "PlaneOut";
    case EnumItemID::Rocket: return "Rocket";
    default: return "";
    }
}

// ---------------------------------------------------------------- set-up

void ItemTransportation::OnRegistered() { dependPlatforms.Resolve(Object(), "dependPlatforms"); }

// Null when the vehicle has no room; callers check the result before they use it.
TransportBuildingDataItem* ItemTransportation::Data() const {
    RoomBase* r = Room();
    return r ? r->GetTransportBuildingDataItem() : nullptr;
}

void ItemTransportation::InitData(RoomBase* room) {
    ItemNormal::InitData(room);
    // Finds the collider that the next call switches off, so it has to come first.
    RefreshModelParts();
    SetColliderEnabled(false);
    SetObjActive(breakDownEffect, false);
    DoUpdateMoveTime();
    OnStopNextArrivalTimeCountDown();
    // The steps above may run again on a later call. Those below register callbacks, and a second
    // pass would make each end of a drive arrive twice.
    if (_initialized) return;
    _initialized = true;
    BuildingUtils::AddToUpdateItem(*this);
    if (PathFollower* f = move.Get()) {
        // The listener holds a handle and not a bare pointer, so an event that comes after the
        // vehicle is gone does nothing.
        ObjectHandle<ItemTransportation> self(this);
        _moveListener = f->AddEndListener([self] {
            if (ItemTransportation* v = self.Get()) v->OnMovementEndEvent();
        });
        // Remembers the follower that was subscribed to, so OnDestroy removes the listener from
        // that one even if move has been pointed elsewhere.
        _subscribedMove.Reset(f);
    } else {
        LogContentError(fmt::format("Vehicle '{0}' has no path follower; it drives without moving.", Object().Path()));
    }
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] { OnUpdateTexts(); });
}

void ItemTransportation::OnDestroy() {
    EventManager::Get().OnChangeLanguage.RemoveEventHandler(this);
    if (PathFollower* f = _subscribedMove.Get()) f->RemoveEndListener(_moveListener);
    if (Selectable* tap = _modelFingerTap.Get()) tap->OnSelectUp.Remove(this);
    FreeWaitOverlays();
    FreeRepairTip();
}

// Drive time is path length over speed: 30 units at speed 10 take 3 seconds. A missing path, a
// missing follower or a speed of 0 gives 0, which leaves the countdown unshortened.
void ItemTransportation::DoUpdateMoveTime() {
    PathFollower* f = move.Get();
    float speed = f ? f->Speed() : 0;
    auto time = [speed](const ObjectHandle<PathComponent>& path) {
        PathComponent* p = path.Get();
        return p && speed > 0 ? p->Length() / speed : 0.0f;
    };
    enterMoveTime = time(enterPath);
    leaveMoveTime = time(leavePath);
}

// ---------------------------------------------------------------- grade and model

void ItemTransportation::SetGrade(int grade, bool isNewGrade) {
    SceneObject* effect = changeModelEffect.Get();
    // The model swap waits behind the effect only while the vehicle is on a trip. In Null the
    // model is hidden, so the grade applies at once, as it does for a grade that is not new.
    float delay = isNewGrade && effect && _state != State::Null ? kNewGradeDelay : 0.0f;
    if (isNewGrade && effect) {
        effect->SetActive(true);
        if (auto* ps = effect->GetComponent<ParticleSystem>()) ps->Restart();
        PlaySoundAtMove("TransportChangeModel");
    }
    // A newer grade supersedes one still waiting for its delay.
    _gradeDelay.Cancel();
    if (delay > 0) {
        _gradeDelay = MyGameEntry::Timer().After(_timers, delay, [this, grade, isNewGrade] { ApplyGrade(grade, isNewGrade); });
    } else {
        ApplyGrade(grade, isNewGrade);
    }
}

void ItemTransportation::ApplyGrade(int grade, bool isNewGrade) {
    ItemNormal::SetGrade(grade, isNewGrade);
    OnUpdateItemsData();
    // A grade that is not new may make the vehicle ready to run, so start and platform
    // registration are tried at once instead of on the next update.
    if (!isNewGrade) {
        CheckIsCanStart();
        CheckRegisterTransportation();
    } else {
        // The cached player belongs to the model being replaced; GetTransportAnimator looks it up
        // again when needed.
        _animator.Reset();
    }
}

void ItemTransportation::AddGrade() {
    ItemNormal::AddGrade();
    OnUpdateItemsData();
}

void ItemTransportation::Callback(const std::string& assetName, std::shared_ptr<const SceneTemplate> asset) {
    // The base class installs the new model first; everything below works on the itemObj it leaves
    // behind.
    ItemNormal::Callback(assetName, std::move(asset));
    // The old model (and its collider, tap detector and animation player) is gone or going.
    RefreshModelParts();
    _animator.Reset();
    SceneObject* model = itemObj.Get();
    // The vehicle stands on a soft shadow of its length.
    if (model && !model->GetComponent<ContactShadow>()) model->AddComponent<ContactShadow>().SetOpacity(0.55f);
    if (model && (id == EnumItemID::Train || id == EnumItemID::HighTrain))
        if (auto* train = model->GetComponentInChildren<CombineTrain>(true)) {
            // The number of cars follows the unlocked platforms. Without data the count is 0 and
            // CombineWhole leaves the train as it is.
            TransportBuildingDataItem* d = Data();
            train->CombineWhole(curGrade, d ? d->UnlockedPlatformCount : 0);
        }
    // A model may arrive between trips. It stays hidden then, and ChangeStatus shows it on the
    // next Enter.
    if (!(_isCanStart && _isStart)) SetModelShown(false);
}

void ItemTransportation::RefreshModelParts() {
    SceneObject* model = itemObj.Get();
    BoxCollider* collider = model ? model->GetComponentInChildren<BoxCollider>(true) : nullptr;
    _modelBoxCollider.Reset(collider);
    // A model swapped in during a breakdown gets its collider enabled at once, in step with what
    // BreakDownRoll did to the old one.
    if (collider) collider->SetEnabled(_isBrokenDown);
    Selectable* tap = model ? model->GetComponentInChildren<Selectable>(true) : nullptr;
    // Runs only when the detector has changed, so repeated refreshes do not add the handler twice.
    if (tap != _modelFingerTap.Get()) {
        if (Selectable* old = _modelFingerTap.Get()) old->OnSelectUp.Remove(this);
        _modelFingerTap.Reset(tap);
        // The vehicle's own tap does nothing; repairs go through the repair label.
        if (tap) tap->OnSelectUp.Add(this, [](const Finger&) {});
    }
}

void ItemTransportation::SetModelShown(bool shown) {
    if (SceneObject* m = itemObj.Get()) m->SetActive(shown);
}

void ItemTransportation::SetColliderEnabled(bool enabled) {
    if (BoxCollider* c = _modelBoxCollider.Get()) c->SetEnabled(enabled);
}

Animator* ItemTransportation::GetTransportAnimator() {
    // Looked up on first use and kept until a model or grade change resets it. Without a model the
    // search starts at placePoint.
    if (!_animator) {
        SceneObject* root = itemObj.Get() ? itemObj.Get() : placePoint.Get();
        if (root) _animator.Reset(root->GetComponentInChildren<Animator>(true));
    }
    return _animator.Get();
}

void ItemTransportation::PlayHelicopterAnim(const char* state) {
    if (id != EnumItemID::Helicopter) return;
    Animator* a = GetTransportAnimator();
    if (a && a->HasState(state)) a->Play(state);
}

// The follower's object is what travels, and it need not be this item's own object. Sounds, labels
// and the countdown ring use this one so that they stay with the moving vehicle.
SceneObject* ItemTransportation::GetMoveTrans() const {
    PathFollower* f = move.Get();
    return f ? &f->Object() : &Object();
}

Vec3 ItemTransportation::MovePosition() const { return GetMoveTrans()->Position(); }

void ItemTransportation::PlaySoundAtMove(const char* sound) {
    if (!sound || !*sound) return;
    if (auto& play = WorldHooks::Get().PlaySound) play(sound, MovePosition());
}

// ---------------------------------------------------------------- economy data

void ItemTransportation::OnUpdateItemsData() {
    TransportBuildingDataItem* d = Data();
    // Without economy data the last capacity and interval stay in force.
    if (!d) return;
    maxCapacity = facility::At(d->ItemResultNums, static_cast<size_t>(EnumTransportItem::Seat));
    startInterval = d->GetTravelTimeWithAdd();
    // Must follow the assignment of startInterval, which it compares with the stored earlier
    // value.
    DealWithIntervalReduce();
    DoUpdateGetInCountHud();
}

void ItemTransportation::DealWithIntervalReduce() {
    // Zero means that no interval has been recorded yet; the first call only stores one.
    if (_lastInterval == 0) {
        _lastInterval = startInterval;
        return;
    }
    float d = _lastInterval - startInterval;
    // Longer intervals and changes of 0.01 s or less leave a running countdown alone.
    if (!(d > 0.01f)) return;
    // Updated only when a reduction is applied, so several tiny cuts add up against the same base
    // until they pass 0.01 s together.
    _lastInterval = startInterval;
    if (_state == State::Null) {
        // Never lengthens the countdown (a stored period may start below 0 when the drives outlast it).
        float r = std::max(0.0f, std::min(d, _timer));
        _timer -= r;
        _nextLeftTime -= r;
    } else if (_state == State::Leave) {
        // Only the board changes here, by the full cut: _timer is computed from the new
        // startInterval when the drive out ends.
        _nextLeftTime -= d;
    }
    if (IsBoardCounting()) SetBoardText();
}

// ---------------------------------------------------------------- cycle

bool ItemTransportation::IsCanOnPassenger() const {
    return _isBuilt && _state == State::Wait && maxCapacity > static_cast<float>(_curPassengerCount) && !_isBrokenDown;
}

void ItemTransportation::CheckIsCanStart() {
    if (_isStart || _isCanStart) return;
    // Comes before the timer is set below, because entering Null writes _timer itself.
    ChangeStatus(State::Null);
    for (size_t i = 0; i < dependPlatforms.Size(); ++i) {
        ItemQueue* p = dependPlatforms.At(i);
        if (!p || !p->IsBuilt()) continue;
        _isCanStart = true;
        // The drive in is part of the delay: with startDelay 10 and a drive of 4 seconds the
        // vehicle sets off after 6 and arrives at 10, the moment the board reaches 0. One built
        // platform is enough to start.
        _timer = startDelay - enterMoveTime;
        OnStartNextArrivalTimeCountDown(startDelay);
        break;
    }
}

void ItemTransportation::CheckRegisterTransportation() {
    // Indexed, not Items(): this runs every 0.1 s and must not allocate.
    for (size_t i = 0; i < dependPlatforms.Size(); ++i)
        if (ItemQueue* p = dependPlatforms.At(i); p && p->IsBuilt()) p->RegisterTransportation(this);
}

// Enter and Leave have no branch here because the path follower ends them. Registration is
// repeated on each update, so a platform built later still gets its vehicle.
void ItemTransportation::OnUpdate(float dt) {
    if (!_isCanStart) CheckIsCanStart();
    if (_isCanStart) {
        if (_state == State::Null) {
            _timer -= dt;
            if (_timer <= 0) ChangeStatus(State::Enter);
        } else if (_state == State::Wait && !_isBrokenDown) {
            _waitTimer += dt;
            // A full vehicle leaves at once, without using up its waiting time.
            if (maxCapacity <= static_cast<float>(_curPassengerCount)) {
                ChangeStatus(State::Leave);
            } else if (_waitTimer >= maxWaitDuration) {
                // After the timeout the vehicle still holds for an agent who is ready at one of
                // its platforms, and asks again on each update. A full load ends this too.
                bool someoneComing = false;
                for (size_t i = 0; i < dependPlatforms.Size() && !someoneComing; ++i)
                    if (ItemQueue* p = dependPlatforms.At(i)) someoneComing = p->IsHaveObjReadyUse();
                if (!someoneComing) ChangeStatus(State::Leave);
            }
            // If the vehicle has just left, FreeWaitOverlays has cleared this flag, so the ring is
            // not drawn again in the same update. The fraction stops at 1 because a wait can
            // outlast maxWaitDuration.
            if (_hudCountdown)
                if (auto& ring = WorldHooks::Get().ShowVehicleCountdown)
                    ring(this, GetMoveTrans(), maxWaitDuration > 0 ? std::min(1.0f, _waitTimer / maxWaitDuration) : 1.0f);
        }
    }
    CheckRegisterTransportation();
}

void ItemTransportation::OnMovementEndEvent() {
    // Acts only on the two driving states, so an end event received in Wait or Null changes
    // nothing.
    if (_state == State::Enter) ChangeStatus(State::Wait);
    else if (_state == State::Leave) ChangeStatus(State::Null);
}

void ItemTransportation::ChangeStatus(State state) {
    // Repeated requests for the current state do not run its entry work again, so passengers and
    // timers are not reset by them.
    if (state == _state) return;
    // Stored before the entry work, because without a follower that work calls OnMovementEndEvent,
    // which reads _state and moves on.
    _state = state;
    log::DebugLazy([&] { return fmt::format("Vehicle '{0}' enters state {1}", Object().Path(), static_cast<int>(state)); });
    // A delayed helicopter animation from the previous state must not start over the new one.
    _animDelay.Cancel();
    auto& hooks = WorldHooks::Get();
    PathFollower* f = move.Get();
    switch (state) {
    case State::Null:
        _isStart = false;
        _isBrokenDown = false;
        FreeRepairTip();
        _curPassengerCount = curPassengerCount = 0;
        // The interval runs from departure to next arrival, so both drives come off it: 30 seconds
        // with 4 in and 6 out leaves 20 hidden. The result may be below 0, and the next update
        // then sends the vehicle in at once.
        _timer = startInterval - enterMoveTime - leaveMoveTime;
        SetModelShown(false);
        if (SceneObject* p = placePoint.Get()) p->SetLocalRotation(Quat::Identity());
        if (f) f->Stop();
        break;
    case State::Enter: {
        _isStart = true;
        _isBrokenDown = false;
        FreeRepairTip();
        SetColliderEnabled(false);
        SetModelShown(true);
        PathComponent* path = enterPath.Get();
        if (f && path) { // (the path's shape is passed by reference: no copy)
            const PathShape& shape = path->Shape();
            // The follower may still stand where the last drive ended, so it is placed on the
            // first waypoint before it moves.
            if (!shape.Empty()) f->Object().SetPosition(shape.Waypoints().front());
            f->StartMove(shape);
        } else if (f) {
            f->StartMove(PathShape());
        }
        PlayHelicopterAnim("ZSFJ_FX");
        PlaySoundAtMove(ArrivalSound(id));
        if (!f) OnMovementEndEvent(); // nothing to drive: arrive at once
        break;
    }
    case State::Wait:
        _waitTimer = 0;
        // Rolled once per arrival, before the overlays are set up.
        BreakDownRoll();
        if (f) f->Stop();
        PlayHelicopterAnim("ZSFJ_JL");
        if (hooks.ShowVehicleCountdown) {
            hooks.ShowVehicleCountdown(this, GetMoveTrans(), 0.0f);
            // Records that a ring was shown, so that FreeWaitOverlays ends only what was started.
            _hudCountdown = true;
        }
        if (hooks.SetGetInPeopleLabel) {
            // Set before the call below, which does nothing while this flag is false.
            _hudGetInPeople = true;
            DoUpdateGetInCountHud();
        }
        OnStopNextArrivalTimeCountDown();
        break;
    case State::Leave: {
        PathComponent* path = leavePath.Get();
        if (f && path) f->StartMove(path->Shape());
        else if (f) f->StartMove(PathShape());
        PlayHelicopterAnim("ZSFJ_QF");
        // The take-off clip gives way to the flight clip after a delay; the next state change
        // cancels the switch if it is still pending.
        if (id == EnumItemID::Helicopter)
            _animDelay = MyGameEntry::Timer().After(_timers, kTakeOffAnimDelay, [this] { PlayHelicopterAnim("ZSFJ_FX"); });
        PlaySoundAtMove(DepartureSound(id));
        FreeWaitOverlays();
        // The board counts the whole interval from the moment of departure, while _timer is set
        // only when the drive out is over. Both point to the same arrival time.
        OnStartNextArrivalTimeCountDown(startInterval);
        ++VehicleFlowStats::Get().departures;
        // Last in this case because it calls ChangeStatus again and goes on to Null; the departure
        // has to be fully booked before that.
        if (!f) OnMovementEndEvent();
        break;
    }
    }
}

// Used on departure and on destruction. The flags are cleared, so a second call has nothing left
// to end. The progress of -1 lies outside the 0 to 1 sent during the wait.
void ItemTransportation::FreeWaitOverlays() {
    auto& hooks = WorldHooks::Get();
    if (_hudCountdown && hooks.ShowVehicleCountdown) hooks.ShowVehicleCountdown(this, GetMoveTrans(), -1.0f);
    if (_hudGetInPeople && hooks.SetGetInPeopleLabel) hooks.SetGetInPeopleLabel(this, GetMoveTrans(), std::string());
    _hudCountdown = _hudGetInPeople = false;
}

void ItemTransportation::FreeRepairTip() {
    if (!_hudRepairTip) return;
    // Cleared before the hook runs, so a call back into this method from the hook returns at once.
    _hudRepairTip = false;
    if (auto& free = WorldHooks::Get().FreeRepairTip) free(*this);
}

// ---------------------------------------------------------------- boarding, breakdown, repair

void ItemTransportation::AddPassenger() {
    ++_curPassengerCount;
    curPassengerCount = _curPassengerCount;
    DoUpdateGetInCountHud();
    TaskUtils::UpdateTask(EnumTask::TransportedPassengers, 1, static_cast<int>(RoomID()));
}

void ItemTransportation::DoUpdateGetInCountHud() {
    if (!_hudGetInPeople) return;
    if (auto& label = WorldHooks::Get().SetGetInPeopleLabel)
        label(this, GetMoveTrans(), fmt::format("{0}/{1}", _curPassengerCount, maxCapacity));
}

void ItemTransportation::BreakDownRoll() {
    // Drawn before the checks, so each arrival takes one random number whatever the rate. With a
    // rate of 5, a roll of 3.2 breaks the vehicle and a roll of 7 does not. No breakdown happens
    // while the guide runs.
    float roll = MyGameEntry::Rand().RangeF(0, 100);
    TransportBuildingDataItem* d = Data();
    float rate = d ? d->BreakRate : 0;
    auto& hooks = WorldHooks::Get();
    bool guide = hooks.IsGuideRunning && hooks.IsGuideRunning();
    // A rate of 0 never breaks, even on a roll of exactly 0.
    if (!(rate > 0) || roll > rate || guide) return;
    // From here IsCanOnPassenger is false and the waiting time stands still until RepairOk clears
    // the flag.
    _isBrokenDown = true;
    if (log::GetLevel() <= log::Level::Info) log::Info(fmt::format("交通工具{0}需要维修", KindName(id)));
    SetColliderEnabled(true);
    SetObjActive(breakDownEffect, true);
    if (hooks.ShowRepairTip) {
        ObjectHandle<ItemTransportation> self(this);
        hooks.ShowRepairTip(*this, GetMoveTrans(), [self] {
            if (ItemTransportation* v = self.Get()) v->RepairOk();
        });
        _hudRepairTip = true;
    }
    BuildingUtils::AddRepairItem(*this);
    ++VehicleFlowStats::Get().breakdowns;
}

void ItemTransportation::RepairOk() {
    // Makes the repair count once: a second call finds the flag cleared and pays nothing. The
    // vehicle stays in Wait, and its waiting time goes on from where it stopped.
    if (!_isBrokenDown) return;
    _isBrokenDown = false;
    FreeRepairTip();
    if (log::GetLevel() <= log::Level::Info) log::Info(fmt::format("交通工具{0}被修好了", KindName(id)));
    SetColliderEnabled(false);
    SetObjActive(breakDownEffect, false);

    int type = static_cast<int>(EnumCurrency::Coin);
    int count = 0;
    // Fills in both the currency and the amount. Without data the reward stays at 0 coins.
    if (TransportBuildingDataItem* d = Data()) d->GetRepairRewardCount(type, count);
    SceneObject* model = itemObj.Get();
    Vec3 at = model ? model->Position() : MovePosition();
    auto& hooks = WorldHooks::Get();
    if (hooks.PlaySiteParticle)
        hooks.PlaySiteParticle(type == static_cast<int>(EnumCurrency::Coin) ? "GetIncome" : "GetIncomeDiamond", at + Vec3{0, 2, 0}, 0.2f);
    if (hooks.ShowAddNum) hooks.ShowAddNum(at, "+" + GlobalTools::serializeNumber(static_cast<float>(count)));
    facility::Wallet().AddCurrency(type, static_cast<float>(count));
    // The ledger takes coins only; a reward in another currency goes to the wallet without an
    // entry here.
    if (type == static_cast<int>(EnumCurrency::Coin)) IncomeLedger::Get().Add(IncomeSource::Repairs, count);
    TaskUtils::UpdateTask(EnumTask::RepairTransport, 1, -1);

    // Off the repair list however the repair came (the label removes it again, which is harmless).
    BuildingUtils::RemoveRepairItem(*this);
    auto& stats = VehicleFlowStats::Get();
    ++stats.repairs;
    if (type == static_cast<int>(EnumCurrency::Coin)) stats.repairCoins += static_cast<float>(count);
    else if (type == static_cast<int>(EnumCurrency::Diamond)) stats.repairDiamonds += count;
}

// ---------------------------------------------------------------- arrival board

void ItemTransportation::OnStartNextArrivalTimeCountDown(float leftTime) {
    if (!(leftTime > 0) || !nextArrivalTime) return;
    // Ends the earlier timer first, otherwise two would run and the board would drop two seconds
    // at a time.
    _leftTimeDisposable.Cancel();
    _nextLeftTime = leftTime;
    nextArrivalTime->SetActive(true);
    SetBoardText();
    SetObjActive(nextArrivalModel, true);
    _leftTimeDisposable = MyGameEntry::Timer().Every(_timers, 1.0, [this] {
        // The last step may pass below 0: 2.5 goes to 1.5, 0.5 and -0.5, shown as 3, 2, 1 and 0.
        // Ticks after that change nothing until arrival cancels the timer.
        if (_nextLeftTime > 0) {
            _nextLeftTime -= 1;
            SetBoardText();
        }
    });
}

void ItemTransportation::OnStopNextArrivalTimeCountDown() {
    _leftTimeDisposable.Cancel();
    SetObjActive(nextArrivalTime, false);
    SetObjActive(nextArrivalModel, false);
}

std::string ItemTransportation::GetNextArrivalTimeStr() const {
    std::string out;
    AppendNextArrivalTime(out);
    return out;
}

void ItemTransportation::AppendNextArrivalTime(std::string& out) const {
    // A countdown shortened past its end shows 0, not negative seconds.
    int n = std::max(0, static_cast<int>(std::ceil(_nextLeftTime)));
    // Without the board model the label holds the bare number; with it, a translated caption goes
    // in front.
    if (!nextArrivalModel) fmt::format_to(std::back_inserter(out), "{}", n);
    else
        fmt::format_to(std::back_inserter(out), "<size=95>{0}</size> <color=#3BCC33>{1}s</color>",
                       TextManager::instance().GetText("下一班文本"), n);
}

void ItemTransportation::SetBoardText() {
    SceneObject* label = nextArrivalTime.Get();
    if (!label) return;
    // The board changes once a second: the text is made only when its number does.
    const int shown = std::max(0, static_cast<int>(std::ceil(_nextLeftTime))) * 2 + (nextArrivalModel ? 1 : 0);
    // The compared key joins the number and the layout: 7 seconds gives 15 with the board model
    // and 14 without, so a change of either rebuilds the text. A different label object needs its
    // text even when the key is the same.
    if (shown == _boardShown && _boardLabel == label) return;
    _boardShown = shown;
    _boardLabel.Reset(label);
    _boardText.clear(); // keeps its storage
    AppendNextArrivalTime(_boardText);
    if (auto* mesh = label->GetComponent<TextMesh>()) mesh->SetText(_boardText);
    else if (auto& set = WorldHooks::Get().SetLabelText) set(*label, _boardText);
}

void ItemTransportation::OnUpdateTexts() {
    _boardShown = -1; // the same number reads differently in the new language
    SetBoardText();
}

// ---------------------------------------------------------------- CombineTrain

void CombineTrain::CombineWhole(int grade, int bodyCount) {
    // With nothing to build, the parts already standing are kept.
    if (grade <= 0 || bodyCount <= 0) return;
    _bodyCount = bodyCount;
    // The old cars go before the new ones are made, so a rebuild does not leave two trains in one
    // place.
    for (auto& h : _parts)
        if (SceneObject* o = h.Get()) o->Destroy();
    _parts.clear();
    std::string folder = fmt::format("Buildings/Items/Item_{0}", static_cast<int>(itemId));
    const char* prefix = itemId == EnumItemID::Train ? "KEYUN_LO_TRAIN" : itemId == EnumItemID::HighTrain ? "KEYUN_LO_GT" : "";
    auto& load = WorldHooks::Get().LoadModelNow;
    if (!load) return;
    auto top = load(fmt::format("{0}/{1}_{2}_TOP", folder, prefix, grade));
    auto body = load(fmt::format("{0}/{1}_{2}_BODY", folder, prefix, grade));
    SceneWorld& world = Object().World();
    auto place = [&](const SceneTemplate& t, const Vec3& at, const Quat& rot) {
        SceneObject& made = world.Instantiate(t, &Object());
        made.SetLocalPosition(at);
        made.SetLocalRotation(rot);
        // Each part is recorded here so that the next rebuild can destroy it.
        _parts.emplace_back(&made);
    };
    if (top) place(*top, Vec3::Zero(), Quat::Identity());
    // Cars are lined up backwards along z: with a BodyLength of 10, three cars stand at 0, -10 and
    // -20.
    if (body)
        for (int i = 0; i < GetBodyCount(); ++i) place(*body, {0, 0, -BodyLength * static_cast<float>(i)}, Quat::Identity());
    // This kind gets a second head behind the last car, turned half round to face the other way.
    // In the example above it stands at -30.
    if (top && itemId == EnumItemID::HighTrain)
        place(*top, {0, 0, -BodyLength * static_cast<float>(GetBodyCount())}, Quat::AngleAxis(180, {0, 1, 0}));
}

// ---------------------------------------------------------------- IncomeMark

void IncomeMark::Awake() {
    Selectable* tap = Object().GetComponent<Selectable>();
    if (!tap) tap = &Object().AddComponent<Selectable>();
    _fingerTap.Reset(tap);
    // The handler captures this object directly, so OnDestroy has to remove it before the object
    // goes away.
    tap->OnSelectUp.Add(this, [this](const Finger&) { OnTapUp(); });
}

void IncomeMark::OnDestroy() {
    if (Selectable* tap = _fingerTap.Get()) tap->OnSelectUp.Remove(this);
}

void IncomeMark::OnTapUp() {
    // The mark hides itself before the income is collected. If the room has no shop, nothing is
    // collected, but the sound and the particles still play.
    Object().SetActive(false);
    if (ShopDataItem* shop = SupermarketDataMgr::instance().GetShopDataItem(static_cast<int>(RoomId))) shop->ReceiveIncome();
    Vec3 at = Object().Position();
    auto& hooks = WorldHooks::Get();
    if (hooks.PlaySound) hooks.PlaySound("GetIncome", at);
    if (hooks.PlaySiteParticle) hooks.PlaySiteParticle("GetIncome", at, 0.2f);
    if (hooks.ShowInterstitialAd) hooks.ShowInterstitialAd();
}

} // namespace terminus
