/*
 * Drives a taxi through its visit as a state machine with two sides. OnUpdate decides each frame
 * whether the taxi waits or goes on, and starts the path that belongs to the next stage.
 * OnMovementEndEvent, called when the follower reaches the end of a path, moves the state on and
 * adjusts the follower without starting a path itself. Taxis see each other through the registry's
 * three lists: a taxi is queued until it claims a bay, ready to enter until it has parked, and
 * leaving once it has backed out.
 */
#include "agents/EntityTaxi.h"

#include <fmt/format.h>

#include <algorithm>

#include "agents/EntityUtils.h"
#include "agents/LookPool.h"
#include "config/Constant.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "platform/log/Log.h"
#include "platform/path/Path.h"
#include "platform/path/PathFollower.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneWorld.h"
#include "platform/time/Time.h"
#include "world/BuildingCom.h"
#include "world/BuildingUtils.h"
#include "world/ItemPark.h"
#include "world/RoomBase.h"

namespace terminus {

const char* PathNameOf(EnumPathName name) { return name == EnumPathName::TaxiStartPath ? "TaxiStartPath" : "TaxiLeavePath"; }

// The comparison is strict: with rates 50, 80, 100 a draw of 49 gives group 0 and a draw of 50
// gives group 1. A draw that no rate exceeds falls to the last group.
int EntityTaxi::ModelGroup(int r) {
    const auto& rates = Constant::Config::TaxiRateArr;
    for (size_t i = 0; i < rates.size(); ++i)
        if (rates[i] > r) return static_cast<int>(i);
    return static_cast<int>(rates.size()) - 1;
}

void EntityTaxi::OnInit(const std::any&) {
    PathFollower* f = Object().GetComponent<PathFollower>();
    // A follower already on the object keeps its own speed, which then becomes the cruising speed;
    // only one added here gets the default.
    if (!f) {
        f = &Object().AddComponent<PathFollower>();
        f->SetSpeed(kDefaultSpeed);
    }
    _move.Reset(f);
    _speed = f->Speed();
    // The subscription lasts across hides and shows, so it is made once per instance. The handler
    // holds a bare this, which is why OnDestroy has to end it.
    if (!_subscribed) {
        _subscribed = true;
        MyGameEntry::Event().Subscribe(Event::TransportItemUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
            const auto& args = static_cast<const Event::TransportItemUpdateEventArgs&>(e);
            if (args.RoomId() == static_cast<int>(EnumRoomID::Parking)) _offTime = 4;
        });
    }
}

void EntityTaxi::OnDestroy() {
    EntityUtils::RemoveFromTaxiLists(*this);
    if (_subscribed && Context::TryCurrent()) MyGameEntry::Event().UnsubscribeAll(this);
}

void EntityTaxi::OnShow(const std::any&) {
    _state = MoveState::Start;
    EntityUtils::TaxiQueueList().push_back(this);
    _targetSpeed = 0;
    _speedChangeTimer = 0;
    _isGen = false;
    _genTimer = 0;
    _offTime = 4;
    _pendingHide = false;
    _itemPark.Reset();
    PathFollower& f = *_move.Get();
    // The last visit may have ended at parking speed, so the cruising speed is put back.
    f.SetSpeed(_speed);
    f.SetLookAhead(0);
    f.SetReverse(false);
    f.SetStartIndex(0);
    // Paired with the removal in OnHide; a listener left over from an earlier show would advance
    // the state twice per path.
    _endListener = f.AddEndListener([this] { OnMovementEndEvent(); });
    const PathShape* start = PathRegistry::Current().Find(PathNameOf(EnumPathName::TaxiStartPath));
    f.SetApproach(false);
    if (start && !start->Empty()) {
        Object().SetPosition(start->Waypoints().front());
        f.StartMove(*start);
    } else {
        log::Error("Content error: no taxi start path \"TaxiStartPath\".");
        // The hide waits for the next OnUpdate, so the taxi is not hidden from inside its own
        // show.
        _pendingHide = true;
    }
    SetRoleModel();
    _honkRate = 0.02f;
    _honkTimer = 0;
    _customerTotal = static_cast<int>(Global::Get().AdCustomerAdd) + 1;
    _customerOff = 0;
}

void EntityTaxi::OnHide() {
    if (PathFollower* f = _move.Get()) {
        f->RemoveEndListener(_endListener);
        f->Stop();
    }
    // A taxi that goes away while holding a bay gives it back.
    if (ItemPark* bay = _itemPark.Get())
        if (bay->IsMeUsed(this)) bay->EndUseItem(this);
    _itemPark.Reset();
    EntityUtils::RemoveFromTaxiLists(*this);
    ParkLook();
}

// After OnHide no look is worn, and this call then does nothing.
void EntityTaxi::OnRecycle() { ParkLook(); }

// A hidden taxi wears no look: its look waits in the pool for the next taxi shown with that asset.
void EntityTaxi::ParkLook() {
    if (SceneObject* look = replaceObj.Get()) LookPool::Get().Give(*_lookAsset, *look);
    replaceObj.Reset();
}

// Picks a model group by rate, then a name within it evenly. A parked look is put on at once;
// otherwise the model is loaded and put on in the callback, which may come after the taxi has been
// hidden or shown again.
void EntityTaxi::SetRoleModel() {
    auto& rand = MyGameEntry::Rand();
    int group = ModelGroup(rand.Range(0, 100));
    auto names = Constant::Config::TaxiNames(group);
    if (names.empty()) return;
    const auto& paths = LookPool::Get().AssetPaths(Constant::Config::TaxiModelFolder, names);
    _pickedAsset = &paths[static_cast<size_t>(rand.Range(0, static_cast<int>(paths.size())))];
    // Raised before the pool is tried, so a load still running from an earlier show is dropped
    // even when this show needs no load. ParkLook files the old look under _lookAsset, which still
    // names its own asset although _pickedAsset has changed.
    unsigned generation = ++_modelGeneration;
    ParkLook(); // a shell shown again wears none; one shown twice without hiding gives its look back
    if (SceneObject* look = LookPool::Get().Take(*_pickedAsset, Object())) {
        replaceObj.Reset(look);
        _lookAsset = _pickedAsset;
        return;
    }
    auto& load = WorldHooks::Get().LoadModel;
    if (!load) return;
    ObjectHandle<EntityTaxi> self(this);
    load(*_pickedAsset, [self, generation](std::shared_ptr<const SceneTemplate> tmpl) {
        EntityTaxi* t = self.Get();
        if (!t || generation != t->_modelGeneration || !t->IsShown()) return;
        if (!tmpl) {
            log::Error(fmt::format("加载{0}失败: {1}", *t->_pickedAsset, "no model"));
            return;
        }
        if (SceneObject* old = t->replaceObj.Get()) old->Destroy();
        t->replaceObj.Reset(&LookPool::Get().Make(*t->_pickedAsset, *tmpl, t->Object()));
        t->_lookAsset = t->_pickedAsset;
    });
}

bool EntityTaxi::IsAhead(const EntityTaxi& other) const {
    if (&other == this) return false;
    Vec3 to = other.Object().Position() - Object().Position();
    Vec3 forward = Object().Rotation() * Vec3{0, 0, 1};
    return Vec3::Dot(to, forward) > 0 && to.Length() < EntityUtils::TAXI_QUEUE_INTERVAL;
}

bool EntityTaxi::AnyAhead(const std::vector<EntityTaxi*>& list) const {
    return std::any_of(list.begin(), list.end(), [this](const EntityTaxi* t) { return t && IsAhead(*t); });
}

void EntityTaxi::PauseIfPlaying() {
    if (PathFollower* f = _move.Get(); f && f->IsPlaying()) f->Pause();
}
void EntityTaxi::ResumeIfNotPlaying() {
    if (PathFollower* f = _move.Get(); f && !f->IsPlaying()) f->Resume();
}

// Blends from the current speed by a share that grows with the time since the last change. Braking
// reaches the target after 0.5 s, speeding up after 2 s. Braking from 8 to 2.5 with the timer at
// 0.1 gives 8 + 0.2 × (2.5 - 8) = 6.9 in that frame.
void EntityTaxi::EaseSpeed(float dt) {
    // Zero means no target yet: OnShow sets it, and the taxi cruises unchanged until its first
    // parking.
    if (_targetSpeed == 0) return;
    PathFollower* f = _move.Get();
    if (!f) return;
    _speedChangeTimer += dt;
    float v = f->Speed();
    if (_targetSpeed < v) f->SetSpeed(v + std::min(1.0f, 2 * _speedChangeTimer) * (_targetSpeed - v));
    else if (_targetSpeed > v) f->SetSpeed(v + std::min(1.0f, _speedChangeTimer / 2) * (_targetSpeed - v));
}

void EntityTaxi::Honk(float dt) {
    _honkTimer += dt;
    // One draw per full second whatever the frame rate; a frame of 2.5 s makes two draws and
    // carries 0.5 s over.
    while (_honkTimer >= 1.0f) {
        _honkTimer -= 1.0f;
        if (MyGameEntry::Rand().RangeF(0, 1) <= _honkRate)
            if (auto& play = WorldHooks::Get().PlaySound) play("Honk", Object().Position());
    }
}

void EntityTaxi::OnUpdate(float dt) {
    if (_pendingHide) {
        _pendingHide = false;
        EntityUtils::HideEntity(*this);
        return;
    }
    PathFollower* f = _move.Get();
    if (!f) return;
    Honk(dt);
    EaseSpeed(dt);
    auto& reg = EntityUtils::Registry();
    switch (_state) {
    case MoveState::Start: {
        auto& queue = reg.TaxiQueueList;
        auto it = std::find(queue.begin(), queue.end(), this);
        // The list is in order of showing, so the entry before this one is the taxi to keep away
        // from. The first in line has nobody to wait for, and -1 means not queued.
        _queueIdx = it == queue.end() ? -1 : static_cast<int>(it - queue.begin());
        if (!f->HasMovement()) return;
        if (_queueIdx > 0 &&
            Vec3::Distance(queue[static_cast<size_t>(_queueIdx - 1)]->Object().Position(), Object().Position()) <
                EntityUtils::TAXI_QUEUE_INTERVAL) {
            PauseIfPlaying();
            return;
        }
        ResumeIfNotPlaying();
        return;
    }
    case MoveState::WaitPark: {
        RoomBase* parking = BuildingUtils::GetRoom(EnumRoomID::Parking);
        ItemBase* item = nullptr;
        // Asked again every frame until a bay is free. Meanwhile the taxi stays in the queue list,
        // which makes those behind it stop.
        if (!parking || !parking->GetIdleItemInOrder(this, EnumItemID::ParkingItem, item) || !item) return;
        auto* bay = dynamic_cast<ItemPark*>(item);
        SceneObject* enter = bay ? bay->GetEnterPath() : nullptr;
        PathComponent* enterPath = enter ? enter->GetComponent<PathComponent>() : nullptr;
        if (!bay || !enterPath) {
            log::Error("Content error: parking bay without an enter path.");
            return;
        }
        // The bay is claimed before the taxi moves, and _itemPark remembers it so that OnHide can
        // give it back if the visit is cut short.
        bay->UseItem(this);
        _itemPark.Reset(bay);
        std::erase(reg.TaxiQueueList, this);
        reg.TaxiReadyEnterList.push_back(this);
        f->StartMove(*enterPath);
        _state = MoveState::Parking;
        if (BuildingCom::HasInstance()) BuildingCom::GetInstance()->PlayBarrierGateAnim();
        return;
    }
    // An entering taxi gives way only to leaving ones. A taxi backing out is in none of the lists,
    // so it must do the yielding itself, as BackingPark does.
    case MoveState::Parking:
        if (AnyAhead(reg.TaxiLeavingList)) PauseIfPlaying();
        else ResumeIfNotPlaying();
        return;
    case MoveState::EndPark: {
        if (MyGameEntry::Time().Time() >= _parkTime) {
            // Set before the path is looked up, because OnMovementEndEvent acts on the state:
            // called in EndPark it would do nothing.
            _state = MoveState::BackingPark;
            ItemPark* bay = _itemPark.Get();
            SceneObject* leave = bay ? bay->GetLeavePath() : nullptr;
            PathComponent* leavePath = leave ? leave->GetComponent<PathComponent>() : nullptr;
            if (leavePath) f->StartMove(*leavePath);
            else OnMovementEndEvent(); // no way back out: treat it as already out of the bay
            return;
        }
        if (_customerOff < _customerTotal) {
            _genTimer += dt;
            // _genTimer is not reset between passengers; the threshold rises instead. With three
            // passengers and _offTime 4 they get out at 3.4, 3.7 and 4.0 s, so the last one leaves
            // at _offTime whatever the total.
            if (_genTimer >= _offTime - 0.3f * static_cast<float>(_customerTotal - _customerOff - 1)) {
                ++_customerOff;
                EntityUtils::GenEntity(EnumEntity::Customer, Object().Position());
            }
        }
        return;
    }
    case MoveState::BackingPark:
        if (AnyAhead(reg.TaxiReadyEnterList) || AnyAhead(reg.TaxiLeavingList)) PauseIfPlaying();
        else ResumeIfNotPlaying();
        return;
    // Reached one update after the end event. The bay is given back here, when the taxi is out of
    // it, and the taxi joins the leaving list so that entering and backing taxis hold for it.
    case MoveState::EndBack: {
        if (const PathShape* leave = PathRegistry::Current().Find(PathNameOf(EnumPathName::TaxiLeavePath))) f->StartMove(*leave);
        else log::Error("Content error: no taxi leave path \"TaxiLeavePath\".");
        if (ItemPark* bay = _itemPark.Get()) bay->EndUseItem(this);
        _itemPark.Reset();
        _state = MoveState::LeavingPark;
        reg.TaxiLeavingList.push_back(this);
        // With nothing to follow no end event would come, so the taxi is hidden at its next
        // update.
        if (!f->HasMovement()) _pendingHide = true;
        return;
    }
    case MoveState::LeavingPark: ResumeIfNotPlaying(); return;
    }
}

// Each case handles the end of the path driven in that state; in the standing states the event is
// ignored.
void EntityTaxi::OnMovementEndEvent() {
    PathFollower* f = _move.Get();
    if (!f) return;
    auto& reg = EntityUtils::Registry();
    switch (_state) {
    case MoveState::Start:
        _speedChangeTimer = 0;
        _state = MoveState::WaitPark;
        f->SetApproach(true);
        return;
    case MoveState::Parking:
        _targetSpeed = kParkSpeed;
        f->SetLookAhead(0.2f);
        _speedChangeTimer = 0;
        // Unloading ends at _offTime and four more seconds pass before backing out: parked at 100
        // with _offTime 4, the taxi leaves at 108.
        _parkTime = MyGameEntry::Time().Time() + _offTime + 4;
        f->SetApproach(false);
        _state = MoveState::EndPark;
        std::erase(reg.TaxiReadyEnterList, this);
        return;
    case MoveState::BackingPark:
        // From here EaseSpeed brings the taxi back from parking speed to its cruising speed.
        _targetSpeed = _speed;
        f->SetLookAhead(0);
        _speedChangeTimer = 0;
        _state = MoveState::EndBack;
        f->SetApproach(true);
        f->SetReverse(false);
        f->SetStartIndex(0);
        return;
    case MoveState::LeavingPark:
        std::erase(reg.TaxiLeavingList, this);
        _pendingHide = true; // hidden in the taxi's own update, not inside the follower's
        return;
    default: return;
    }
}

} // namespace terminus
