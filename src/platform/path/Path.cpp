/*
 * Turns waypoints into a polyline that can be queried by arc length, and makes such curves
 * available by name. PathShape::Build fills the samples and their running lengths once, and the
 * point and tangent queries then search those lengths. PathComponent gathers waypoints from its
 * object on each Shape call and rebuilds its cached curve when they or its settings changed.
 * PathRegistry keeps scene components and shapes from code in two maps, and a lookup tries the
 * scene map first.
 */
#include "platform/path/Path.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/path/PathFollower.h"
#include "platform/scene/ComponentRegistry.h"

namespace terminus {

namespace {

// Centripetal Catmull-Rom point between p1 and p2 (t in [0, 1]); neighbours p0 and p3 shape the tangents.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
    // Knots are spaced by the square root of the distance, so points 4 apart are 2 apart in knot
    // space. The floor of 1e-4 keeps the divisions in `mix` away from zero when waypoints
    // coincide.
    auto knot = [](float ti, const Vec3& a, const Vec3& b) {
        float d = std::sqrt(Vec3::Distance(a, b));
        return ti + std::max(d, 1e-4f);
    };
    float t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
    float u = t1 + (t2 - t1) * t;
    auto mix = [](const Vec3& a, const Vec3& b, float ta, float tb, float x) {
        return a * ((tb - x) / (tb - ta)) + b * ((x - ta) / (tb - ta));
    };
    // Three rounds of linear blending narrow four points to three, then two, then one. At t = 0, u
    // equals t1, so a1, a2 and hence b1 all equal p1 and the curve passes through the waypoint; t
    // = 1 gives p2 in the same way.
    Vec3 a1 = mix(p0, p1, t0, t1, u), a2 = mix(p1, p2, t1, t2, u), a3 = mix(p2, p3, t2, t3, u);
    Vec3 b1 = mix(a1, a2, t0, t2, u), b2 = mix(a2, a3, t1, t3, u);
    return mix(b1, b2, t1, t2, u);
}

// Leaves `out` untouched unless the value is an array of exactly three numbers.
bool ReadVec3(const json::Value& v, Vec3& out) {
    if (!v.is_array() || v.size() != 3) return false;
    for (auto& e : v)
        if (!e.is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return true;
}

} // namespace

// ---- PathShape ----

PathShape::PathShape(std::vector<Vec3> waypoints, PathSmoothing smoothing, bool closed, int samplesPerSegment)
    : _waypoints(std::move(waypoints)), _smoothing(smoothing), _closed(closed), _samplesPerSegment(std::clamp(samplesPerSegment, 1, 256)) {
    Build();
}

// Keeps _samples and _cumulative the same length, with one _waypointSample entry per waypoint. A
// smoothed open path of 3 waypoints at 12 samples per segment gets 1 + 2 * 12 = 25 samples, and
// its waypoints sit at 0, 12 and 24.
void PathShape::Build() {
    _samples.clear();
    _cumulative.clear();
    _waypointSample.clear();
    const size_t n = _waypoints.size();
    // All three tables stay empty here, and the queries test for that.
    if (n == 0) return;
    // Two points can't enclose anything, so a closed path needs at least three waypoints and is
    // otherwise built as an open one.
    const bool closed = _closed && n > 2;
    const size_t segments = closed ? n : n - 1;
    // Wraps the index on a closed path and clamps it on an open one. With n = 4, index -1 becomes
    // (-1 + 4) % 4 = 3; the extra + n is needed because % keeps the negative sign.
    auto at = [&](long i) -> const Vec3& {
        if (closed) return _waypoints[static_cast<size_t>((i % static_cast<long>(n) + static_cast<long>(n)) % static_cast<long>(n))];
        return _waypoints[static_cast<size_t>(std::clamp(i, 0L, static_cast<long>(n) - 1))];
    };
    _samples.push_back(_waypoints[0]);
    _waypointSample.push_back(0);
    for (size_t s = 0; s < segments; ++s) {
        long i = static_cast<long>(s);
        if (_smoothing == PathSmoothing::CatmullRom) {
            // Mirror the end neighbours of an open path so its ends keep their direction.
            Vec3 p0 = (!closed && i == 0) ? at(0) * 2.0f - at(1) : at(i - 1);
            // At the open end the missing neighbour is reflected through the last waypoint: after
            // points at x = 2 and x = 5 it lies at 5 * 2 - 2 = 8.
            Vec3 p3 = (!closed && i + 2 >= static_cast<long>(n)) ? at(i + 1) * 2.0f - at(i) : at(i + 2);
            // Starts at 1 because the segment's first point was already added as the end of the
            // previous one. The last sample is the waypoint itself, so rounding can't move it.
            for (int k = 1; k <= _samplesPerSegment; ++k)
                _samples.push_back(k == _samplesPerSegment ? at(i + 1)
                                                           : CatmullRom(p0, at(i), at(i + 1), p3,
                                                                        static_cast<float>(k) / static_cast<float>(_samplesPerSegment)));
        } else {
            _samples.push_back(at(i + 1));
        }
        _waypointSample.push_back(_samples.size() - 1);
    }
    if (closed) _waypointSample.pop_back(); // the closing point is waypoint 0 again
    _cumulative.resize(_samples.size());
    _cumulative[0] = 0;
    // The sums never decrease, which the binary search in SegmentAt relies on. Repeated points
    // give equal neighbouring values.
    for (size_t i = 1; i < _samples.size(); ++i) _cumulative[i] = _cumulative[i - 1] + Vec3::Distance(_samples[i - 1], _samples[i]);
}

// An index beyond the end gives the last waypoint. On a closed path that is the distance before
// the closing segment, not Length().
float PathShape::DistanceAtWaypoint(int index) const {
    if (_waypointSample.empty()) return 0;
    size_t i = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(_waypointSample.size()) - 1));
    return _cumulative[_waypointSample[i]];
}

// Needs at least two samples, which the callers check first. With lengths 0, 3, 7, a distance of 5
// finds entry 2 and returns segment 1, while exactly 3 finds entry 1 and returns segment 0.
size_t PathShape::SegmentAt(float distance) const {
    // First sample whose arc length is >= distance, then the segment ending there.
    auto it = std::lower_bound(_cumulative.begin(), _cumulative.end(), distance);
    size_t hi = static_cast<size_t>(it - _cumulative.begin());
    // Distance 0 finds entry 0, which has no segment ending there, so it is raised to 1.
    hi = std::clamp<size_t>(hi, 1, _samples.size() - 1);
    return hi - 1;
}

Vec3 PathShape::PointAt(float distance) const {
    if (_samples.empty()) return Vec3::Zero();
    if (_samples.size() == 1) return _samples[0];
    distance = std::clamp(distance, 0.0f, Length());
    size_t i = SegmentAt(distance);
    float span = _cumulative[i + 1] - _cumulative[i];
    // With lengths 0, 3, 7 and a distance of 5, this is (5 - 3) / 4 = 0.5. A segment without
    // length would divide by zero, so its start point is used.
    float f = span > 0 ? (distance - _cumulative[i]) / span : 0.0f;
    return _samples[i] + (_samples[i + 1] - _samples[i]) * f;
}

Vec3 PathShape::TangentAt(float distance) const {
    if (_samples.size() < 2 || Length() <= 0) return Vec3::Zero();
    distance = std::clamp(distance, 0.0f, Length());
    size_t i = SegmentAt(distance);
    // Skip zero-length segments (repeated waypoints) forward, then backward.
    size_t j = i;
    while (j + 1 < _samples.size() && _cumulative[j + 1] - _cumulative[j] <= 0) ++j;
    // The forward search ran off the end, meaning that the rest of the path consists of repeated
    // points, so the direction comes from the last real segment before them.
    if (j + 1 >= _samples.size()) {
        j = i;
        while (j > 0 && _cumulative[j + 1] - _cumulative[j] <= 0) --j;
    }
    Vec3 d = _samples[j + 1] - _samples[j];
    float len = d.Length();
    return len > 0 ? d / len : Vec3::Zero();
}

// Builds a new shape, so waypoint indices count from the other end: in a path of four, the old
// waypoint 3 becomes index 0.
PathShape PathShape::Reversed() const {
    std::vector<Vec3> points(_waypoints.rbegin(), _waypoints.rend());
    return PathShape(std::move(points), _smoothing, _closed, _samplesPerSegment);
}

// ---- PathComponent ----

std::vector<Vec3> PathComponent::WorldWaypoints() const {
    std::vector<Vec3> out;
    CollectWorldWaypoints(out);
    return out;
}

void PathComponent::CollectWorldWaypoints(std::vector<Vec3>& out) const {
    out.clear();
    // Authored points take precedence as soon as they are set, even when the list is empty;
    // ClearLocalPoints brings the children back.
    if (_localPoints) {
        out.reserve(_localPoints->size());
        for (const Vec3& p : *_localPoints) out.push_back(Object().TransformPoint(p));
    } else {
        for (size_t i = 0; i < Object().ChildCount(); ++i)
            if (SceneObject* child = Object().Child(i); !child->IsDestroying()) out.push_back(child->Position());
    }
}

const PathShape& PathComponent::Shape() const {
    // The waypoints are gathered into kept storage; the shape is built again only when they moved.
    CollectWorldWaypoints(_input);
    // Comparing the points catches movement, while the flag catches changes that the points don't
    // show, such as smoothing or sample count.
    if (!_cacheValid || _input != _cachedInput) {
        _cached = PathShape(_input, _smoothing, _closed, _samplesPerSegment);
        // Swapping instead of copying keeps both buffers for reuse. The returned reference points
        // at the cache, so a later call may change the curve behind it; a caller that needs a
        // fixed curve must copy it, as PathFollower does.
        std::swap(_cachedInput, _input);
        _cacheValid = true;
    }
    return _cached;
}

void PathComponent::SetLocalPoints(std::vector<Vec3> points) {
    _localPoints = std::move(points);
    _cacheValid = false;
}

void PathComponent::ClearLocalPoints() {
    _localPoints.reset();
    _cacheValid = false;
}

void PathComponent::SetSmoothing(PathSmoothing smoothing) {
    _smoothing = smoothing;
    _cacheValid = false;
}

void PathComponent::SetClosed(bool closed) {
    _closed = closed;
    _cacheValid = false;
}

// The old name is released before the new one is claimed. If the new name is taken, it is still
// stored but _registered stays false, so OnDestroy won't try to release it.
void PathComponent::SetGlobalName(std::string name) {
    if (_registered && !_globalName.empty()) PathRegistry::Current().Unregister(_globalName, *this);
    _registered = false;
    _globalName = std::move(name);
    if (!_globalName.empty()) _registered = PathRegistry::Current().Register(_globalName, *this);
}

// Returns false for an unknown field, a wrong type or a bad value, and leaves the component as it
// was.
bool PathComponent::SetField(const std::string& field, const json::Value& value) {
    if (field == "points") {
        if (!value.is_array()) return false;
        // Collected aside first, so that one malformed point rejects the whole list and the
        // present points survive.
        std::vector<Vec3> points;
        for (auto& e : value) {
            Vec3 p;
            if (!ReadVec3(e, p)) return false;
            points.push_back(p);
        }
        SetLocalPoints(std::move(points));
        return true;
    }
    if (field == "smoothing") {
        if (value == "Linear") SetSmoothing(PathSmoothing::Linear);
        else if (value == "CatmullRom") SetSmoothing(PathSmoothing::CatmullRom);
        else return false;
        return true;
    }
    if (field == "closed" && value.is_boolean()) {
        SetClosed(value.get<bool>());
        return true;
    }
    if (field == "samplesPerSegment" && value.is_number_integer()) {
        int n = value.get<int>();
        // Out-of-range counts are refused here, whereas the PathShape constructor clamps them to
        // the same range.
        if (n < 1 || n > 256) return false;
        _samplesPerSegment = n;
        _cacheValid = false;
        return true;
    }
    if (field == "globalName" && value.is_string()) {
        // Registered when the object first wakes, so that templates can be authored without side effects.
        _globalName = value.get<std::string>();
        return true;
    }
    return false;
}

void PathComponent::Awake() {
    if (!_globalName.empty() && !_registered) _registered = PathRegistry::Current().Register(_globalName, *this);
}

void PathComponent::OnDestroy() {
    if (_registered) PathRegistry::Current().Unregister(_globalName, *this);
    _registered = false;
}

// ---- PathRegistry ----

PathRegistry& PathRegistry::Current() { return Context::Current().Get<PathRegistry>(); }

// The same path may register again under its name, and an entry whose handle no longer resolves is
// simply replaced.
bool PathRegistry::Register(const std::string& name, PathComponent& path) {
    auto it = _scenePaths.find(name);
    if (it != _scenePaths.end() && it->second && it->second.Get() != &path) {
        log::Error(fmt::format("Path name '{}' is already used by {}", name, it->second->Object().Path()));
        return false;
    }
    _scenePaths[name] = ObjectHandle<PathComponent>(path);
    return true;
}

// Assigns into the existing map entry, so a pointer obtained earlier from Find sees the
// replacement shape.
void PathRegistry::Register(const std::string& name, PathShape shape) { _codePaths[name] = std::move(shape); }

// The owner check keeps a path from removing a name that another live path holds; a dead entry is
// cleared whoever asks.
void PathRegistry::Unregister(const std::string& name, const PathComponent& path) {
    auto it = _scenePaths.find(name);
    if (it != _scenePaths.end() && (!it->second || it->second.Get() == &path)) _scenePaths.erase(it);
}

// Drops the name from both maps, whoever owns it.
void PathRegistry::Unregister(const std::string& name) {
    if (auto it = _scenePaths.find(name); it != _scenePaths.end()) _scenePaths.erase(it);
    if (auto it = _codePaths.find(name); it != _codePaths.end()) _codePaths.erase(it);
}

PathComponent* PathRegistry::FindComponent(std::string_view name) const {
    auto it = _scenePaths.find(name);
    if (it == _scenePaths.end()) return nullptr;
    PathComponent* p = it->second.Get();
    return p && !p->IsDestroying() && !p->Object().IsDestroying() ? p : nullptr;
}

// A live scene path hides a code path of the same name, which is found again once the scene path
// is gone. For a scene path the result points into the component's cache, so look it up again
// rather than keep it.
const PathShape* PathRegistry::Find(std::string_view name) const {
    if (PathComponent* p = FindComponent(name)) return &p->Shape();
    auto it = _codePaths.find(name);
    return it == _codePaths.end() ? nullptr : &it->second;
}

void RegisterPathComponents(ComponentRegistry& registry) {
    registry.Register<PathComponent>("Path");
    registry.Register<PathFollower>("PathFollower");
}

} // namespace terminus
