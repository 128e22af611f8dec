/*
 * Moves an agent towards a destination, through a navigation walker where a NavWorld exists and in
 * a straight line otherwise. MoveTo sets the goal, the walker advances in the navigation step, and
 * AfterNavStep then copies its position to the object. Short final distances are covered by a
 * glide tween, which owns the object's position while it runs. Speed, stopping distance, tags and
 * the move flag are stored here as well as in the walker, so they hold before one is created.
 */
#include "agents/EntityObjBase.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/context/Context.h"
#include "platform/nav/NavWalker.h"
#include "platform/nav/NavWorld.h"
#include "platform/path/PathFollower.h"
#include "platform/tween/TweenShortcuts.h"

namespace terminus {

namespace {
nav::NavWorld* CurrentNav() {
    Context* ctx = Context::TryCurrent();
    return ctx ? ctx->Find<nav::NavWorld>() : nullptr;
}
float Horizontal(const Vec3& a, const Vec3& b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
} // namespace

EntityRole::EntityRole() = default;
EntityRole::~EntityRole() = default;

// Called again by MoveTo and PlaceAt, so an agent made before the navigation world picks up a
// walker later, along with the settings stored so far.
void EntityRole::EnsureWalker() {
    if (_walker) return;
    nav::NavWorld* nav = CurrentNav();
    if (!nav) return;
    _walker = nav->CreateWalker(Object().Position());
    _walker->SetEndReachedDistance(_endReached);
    _walker->SetMaxSpeed(_maxSpeed);
    _walker->SetCanMove(_canMove);
    _walker->SetTagMask(_tagMask);
}

void EntityRole::OnInit(const std::any&) {
    EnsureWalker();
    // The glide tweener is made with the agent and restarted by every glide.
    if (!_glide) {
        _glide = DOMove(Object(), Object().Position(), 0);
        // Killed at once: only the tweener object is wanted here, ready for Glide to restart.
        _glide->Kill();
    }
}

void EntityRole::OnHide() {
    StopGlide();
    if (_walker) _walker->ClearDestination();
    _hasGoal = false;
    // Restores the open tag, so a reused agent does not start with the narrowed mask of its last
    // use.
    SetSecurity(false);
}

float EntityRole::EndReachedDistance() const { return _walker ? _walker->EndReachedDistance() : _endReached; }
void EntityRole::SetEndReachedDistance(float d) {
    _endReached = d;
    if (_walker) _walker->SetEndReachedDistance(d);
}
float EntityRole::MaxSpeed() const { return _walker ? _walker->MaxSpeed() : _maxSpeed; }
void EntityRole::SetMaxSpeed(float speed) {
    _maxSpeed = speed;
    if (_walker) _walker->SetMaxSpeed(speed);
}
bool EntityRole::WalkerCanMove() const { return _walker ? _walker->CanMove() : _canMove; }
void EntityRole::SetWalkerCanMove(bool canMove) {
    _canMove = canMove;
    if (_walker) _walker->SetCanMove(canMove);
}
uint32_t EntityRole::TagMask() const { return _walker ? _walker->TagMask() : _tagMask; }

void EntityRole::SetSecurity(bool isSecurity) {
    // Entering security keeps only the kTagSecured part of the mask; leaving adds kTagOpen and
    // keeps the rest. A mask of both becomes kTagSecured alone, then both again.
    uint32_t mask = isSecurity ? (TagMask() & kTagSecured) : (TagMask() | kTagOpen);
    _tagMask = mask;
    if (_walker && _walker->TagMask() != mask) _walker->SetTagMask(mask);
}

Vec3 EntityRole::WalkerDestination() const {
    if (_walker) return _walker->HasDestination() ? _walker->Destination() : WalkerPosition();
    return _hasGoal ? _goal : Object().Position();
}
bool EntityRole::HasWalkerDestination() const { return _walker ? _walker->HasDestination() : _hasGoal; }
Vec3 EntityRole::WalkerPosition() const { return _walker ? _walker->Position() : Object().Position(); }

Vec3 EntityRole::DesiredVelocity() const {
    if (_walker) return _walker->DesiredVelocity();
    if (!_hasGoal) return Vec3::Zero();
    Vec3 to = _goal - Object().Position();
    to.y = 0;
    float len = to.Length();
    if (len <= _endReached || len < 1e-6f) return Vec3::Zero();
    // Scales the offset to full speed: for an offset of (3, 0, 4), length 5, and speed 2, the
    // factor is 0.4 and the result (1.2, 0, 1.6). The length test above also prevents a division
    // by zero.
    return to * (_maxSpeed / len);
}

// Straight-line distance from the object, height included, not the length of the path left.
float EntityRole::GetRemainingDistance() const { return Vec3::Distance(Object().Position(), WalkerDestination()); }

// Having nowhere to go counts as reached, so callers can use this to ask whether the agent is free
// for its next move.
bool EntityRole::IsReached() const {
    if (_walker) {
        // A failed search or the end of a partial path is as far as the agent can get.
        if (_walker->ReachedDestination() || _walker->ReachedEndOfPath() || _walker->PathFailed()) return true;
        if (!_walker->HasDestination()) return true;
    } else if (!_hasGoal) {
        return true;
    }
    Vec3 v = DesiredVelocity();
    return v.x == 0 && v.y == 0 && v.z == 0 && GetRemainingDistance() < EndReachedDistance();
}

void EntityRole::MoveTo(const Vec3& pos) {
    _destination = pos;
    EnsureWalker();
    Vec3 p = pos;
    if (nav::NavWorld* nav = CurrentNav())
        if (auto nearest = nav->Nearest(pos, TagMask(), _walker ? _walker->GraphMask() : nav::kAllGraphs)) p = *nearest;
    float d = Vec3::Distance(Object().Position(), p);
    float end = EndReachedDistance();
    // Already within stopping distance with no walk under way: a path search would not move the
    // agent, so it glides the last bit.
    if (d <= end && IsReached()) {
        Glide(p);
        return;
    }
    // With a stopping distance of 0.5, a new target 0.3 from the current one keeps the path, so
    // repeated calls for nearly the same place cost no new search and do not raise _searchCount.
    if (HasWalkerDestination() && Horizontal(WalkerDestination(), p) <= end) return; // keep the current path
    if (_walker) {
        _walker->SetDestination(p);
        _walker->SearchPath();
    } else {
        _goal = p;
        _hasGoal = true;
    }
    ++_searchCount;
    _curDestination = p;
}

std::string EntityRole::CurDestinationPos() const {
    return fmt::format("({:.2f}, {:.2f}, {:.2f})", _curDestination.x, _curDestination.y, _curDestination.z);
}

void EntityRole::Glide(const Vec3& to) {
    StopGlide();
    float d = Vec3::Distance(Object().Position(), to);
    // The walker jumps to the end first; otherwise AfterNavStep would pull the object back to the
    // old spot once the glide is over.
    if (_walker) _walker->Teleport(to);
    _goal = to;
    _hasGoal = !_walker;
    // Glides run at half speed: at a maximum speed of 2, a distance of 0.5 takes 0.5 s. Zero speed
    // has no duration, so the object is placed directly.
    float speed = MaxSpeed() * 0.5f;
    if (d <= 1e-6f || speed <= 0) {
        Object().SetPosition(to);
        return;
    }
    // The tweener of the last glide is played again when it has finished (it moves the same object).
    if (_glide && !_glide->IsActive()) {
        _glide->Restart(to, d / speed);
        TweenService::Current().Add(_glide);
    } else {
        _glide = DOMove(Object(), to, d / speed);
    }
}

void EntityRole::StopGlide() {
    if (_glide && _glide->IsActive()) _glide->Kill(); // kept for the next glide
}
bool EntityRole::IsGliding() const { return _glide && _glide->IsActive(); }

void EntityRole::PlaceAt(const Vec3& pos) {
    // A tween left running would overwrite the new position.
    StopGlide();
    EnsureWalker();
    if (_walker) {
        _walker->ClearDestination();
        _walker->Teleport(pos);
        // Reads the position back from the walker so that both agree, and the next AfterNavStep
        // sees no step to turn towards.
        Object().SetPosition(_walker->Position());
    } else {
        Object().SetPosition(pos);
    }
    _hasGoal = false;
}

void EntityRole::AfterNavStep(float dt) {
    // The walker already stands at the glide's end, so copying its position now would cut the
    // glide short.
    if (IsGliding()) return;
    if (_walker) {
        Vec3 before = Object().Position();
        Vec3 now = _walker->Position();
        Object().SetPosition(now);
        Vec3 step = now - before;
        step.y = 0;
        // Tiny or purely vertical steps give no usable direction, so the agent keeps its facing.
        if (step.Length() > 1e-4f) Object().SetRotation(PathFollower::LookRotation(step));
        return;
    }
    if (!_hasGoal || !_canMove || dt <= 0) return;
    Vec3 v = DesiredVelocity();
    if (v.x == 0 && v.z == 0) return;
    Vec3 pos = Object().Position();
    Vec3 to = _goal - pos;
    to.y = 0;
    float step = _maxSpeed * dt;
    float len = to.Length();
    // Lands on the goal instead of overshooting: at speed 2 and dt 0.1 the step is 0.2, so a
    // remaining 0.15 is covered exactly. Height is left unchanged.
    if (step >= len) Object().SetPosition({_goal.x, pos.y, _goal.z});
    else Object().SetPosition(pos + to * (step / len));
    Object().SetRotation(PathFollower::LookRotation(to));
}

} // namespace terminus
