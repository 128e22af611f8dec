/*
 * Moves a scene object along a private copy of a path at constant speed. StartMove picks the
 * starting distance and may begin with a straight approach from the object's present position;
 * Update then advances the distance, Place writes position and rotation, and Finish tells the end
 * listeners. Listeners may start another run or change the listener list while they are called, so
 * such list changes are held back until the outermost Finish is done.
 */
#include "platform/path/PathFollower.h"

#include "platform/json/Json.h"
#include <algorithm>
#include <cmath>

namespace terminus {

// Angles are in degrees, with +z as yaw 0: direction (1, 0, 0) gives yaw 90, and a direction with
// positive y gives a negative pitch. The clamp guards asin against a component that rounding
// pushed just past 1.
Quat PathFollower::LookRotation(const Vec3& direction) {
    float len = direction.Length();
    // Written as a negation so that a NaN length also ends up here.
    if (!(len > 0)) return Quat::Identity();
    Vec3 d = direction / len;
    float yaw = std::atan2(d.x, d.z) / Quat::kDegToRad;
    float pitch = -std::asin(std::clamp(d.y, -1.0f, 1.0f)) / Quat::kDegToRad;
    return Quat::Euler(pitch, yaw, 0);
}

void PathFollower::SetSpeed(float speed) {
    if (std::isfinite(speed) && speed >= 0) _speed = speed;
}

void PathFollower::SetLookAhead(float fraction) {
    if (std::isfinite(fraction)) _lookAhead = std::clamp(fraction, 0.0f, 1.0f);
}

void PathFollower::StartMove(const PathShape& path) {
    ++_run;
    if (_reverse) _path = path.Reversed();
    else _path = path; // a copy into the kept storage
    _paused = false;
    // The index is applied after any reversal, so on a reversed path index 0 is the original last
    // waypoint.
    _distance = _path.DistanceAtWaypoint(_startIndex);
    _approachDone = 0;
    _approachLength = 0;
    if (_approach && !_path.Empty()) {
        _approachFrom = Object().Position();
        _approachLength = Vec3::Distance(_approachFrom, _path.PointAt(_distance));
    }
    // An object already at the start point skips the approach, which also avoids a division by
    // zero in Update. An empty path goes straight to Moving as well, and finishes on the next
    // playing Update.
    if (_approachLength > 0) {
        _state = RunState::Approaching;
    } else {
        _state = RunState::Moving;
        if (!_path.Empty()) Place();
    }
}

void PathFollower::Stop() {
    ++_run;
    _state = RunState::None;
    _paused = false;
}

void PathFollower::Pause() {
    if (Running()) _paused = true;
}

void PathFollower::Resume() { _paused = false; }

// While listeners are being called, new ones go to a side list; growing _listeners then could move
// the function that is running.
uint64_t PathFollower::AddEndListener(EndListener listener) {
    uint64_t id = _nextListener++;
    (_raiseDepth > 0 ? _added : _listeners).push_back({id, std::move(listener)});
    return id;
}

void PathFollower::RemoveEndListener(uint64_t id) {
    std::erase_if(_added, [id](const Listener& l) { return l.id == id; });
    if (_raiseDepth == 0) {
        std::erase_if(_listeners, [id](const Listener& l) { return l.id == id; });
        return;
    }
    // Entries are only marked during a call round, since erasing would shift the positions Finish
    // is stepping through.
    for (Listener& l : _listeners)
        if (l.id == id) l.removed = true;
}

void PathFollower::ClearEndListeners() {
    _added.clear();
    if (_raiseDepth == 0) {
        _listeners.clear();
        return;
    }
    for (Listener& l : _listeners) l.removed = true;
}

void PathFollower::Place() {
    Vec3 pos = _path.PointAt(_distance);
    Object().SetPosition(pos);
    if (!_orient) return;
    float length = _path.Length();
    Vec3 dir;
    if (_lookAhead > 0) {
        float ahead = _distance + _lookAhead * length;
        // With length 20 and a look-ahead of 0.1, the object at distance 5 faces the point at 7.
        // At distance 19 the target would be 21, past the end, so the tangent below is used.
        if (ahead < length) dir = _path.PointAt(ahead) - pos;
    }
    if (dir.Length() < 1e-5f) dir = _path.TangentAt(_distance);
    if (dir.Length() > 0) Object().SetRotation(LookRotation(dir));
}

void PathFollower::Finish() {
    // Set before the listeners run, so that a StartMove made by one of them isn't overwritten.
    _state = RunState::Finished;
    _paused = false;
    // A listener may start a new run or change the listeners; the others still hear of this end.
    ++_raiseDepth;
    const size_t count = _listeners.size();
    for (size_t i = 0; i < count; ++i)
        if (_listeners[i].fn) _listeners[i].fn();
    // A listener can cause a nested Finish; the held-back changes are applied only when the
    // outermost one ends.
    if (--_raiseDepth > 0) return;
    std::erase_if(_listeners, [](const Listener& l) { return l.removed; });
    for (Listener& l : _added) _listeners.push_back(std::move(l));
    _added.clear();
}

void PathFollower::Update(float elapseSeconds, float) {
    if (!IsPlaying()) return;
    float step = _speed * std::max(0.0f, elapseSeconds);
    if (_state == RunState::Approaching) {
        _approachDone += step;
        Vec3 target = _path.PointAt(_distance);
        if (_approachDone < _approachLength) {
            Vec3 pos = _approachFrom + (target - _approachFrom) * (_approachDone / _approachLength);
            Object().SetPosition(pos);
            if (_orient) Object().SetRotation(LookRotation(target - _approachFrom));
            return;
        }
        // The overshoot is carried onto the path so that speed stays even: with an approach of 5,
        // 4 done and a step of 3, the remaining 2 are spent along the curve.
        step = _approachDone - _approachLength;
        _state = RunState::Moving;
    }
    float length = _path.Length();
    _distance = std::min(length, _distance + step);
    if (!_path.Empty()) Place();
    // Comes after Place, so listeners find the object at its final position.
    if (_distance >= length) Finish();
}

bool PathFollower::SetField(const std::string& field, const json::Value& value) {
    if (field == "speed" && value.is_number()) {
        float v = value.get<float>();
        // The finite check matters because a large JSON number can become infinite when converted
        // to float.
        if (!std::isfinite(v) || v < 0) return false;
        _speed = v;
        return true;
    }
    if (field == "approach" && value.is_boolean()) {
        _approach = value.get<bool>();
        return true;
    }
    if (field == "reverse" && value.is_boolean()) {
        _reverse = value.get<bool>();
        return true;
    }
    if (field == "orientToPath" && value.is_boolean()) {
        _orient = value.get<bool>();
        return true;
    }
    if (field == "startIndex" && value.is_number_integer()) {
        SetStartIndex(value.get<int>());
        return true;
    }
    if (field == "lookAhead" && value.is_number()) {
        SetLookAhead(value.get<float>());
        return true;
    }
    return false;
}

} // namespace terminus
