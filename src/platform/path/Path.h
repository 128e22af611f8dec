#pragma once
// Paths made of waypoints. A PathShape is the curve itself in world space: the waypoints joined by
// straight lines or by a Catmull-Rom spline through them, sampled into a polyline with its arc length.
// A PathComponent is a path placed in a scene: its waypoints are the authored "points" (local to its
// object) or else the positions of its children in sibling order. Paths with a global name (such as
// "TaxiStartPath") are found through the PathRegistry of the current context.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Math.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class ComponentRegistry;

enum class PathSmoothing { Linear, CatmullRom };

class PathShape {
public:
    // Sample count per waypoint segment of a smoothed path.
    static constexpr int kDefaultSamplesPerSegment = 12;

    PathShape() = default;
    explicit PathShape(std::vector<Vec3> waypoints, PathSmoothing smoothing = PathSmoothing::Linear, bool closed = false,
                       int samplesPerSegment = kDefaultSamplesPerSegment);

    const std::vector<Vec3>& Waypoints() const { return _waypoints; }
    size_t WaypointCount() const { return _waypoints.size(); }
    PathSmoothing Smoothing() const { return _smoothing; }
    bool Closed() const { return _closed; }
    bool Empty() const { return _waypoints.empty(); }

    // Arc length of the whole curve (of the closing segment too when closed).
    float Length() const { return _cumulative.empty() ? 0.0f : _cumulative.back(); }
    // Arc length from the start to waypoint `index` (clamped to the valid range).
    float DistanceAtWaypoint(int index) const;
    // Point at arc length `distance` (clamped to [0, Length]).
    Vec3 PointAt(float distance) const;
    // Unit direction of travel at arc length `distance`; zero for a path without extent.
    Vec3 TangentAt(float distance) const;

    // The same curve travelled from its last waypoint to its first.
    PathShape Reversed() const;

private:
    void Build();
    size_t SegmentAt(float distance) const; // sample segment [i, i+1] that holds the distance

    std::vector<Vec3> _waypoints;
    PathSmoothing _smoothing = PathSmoothing::Linear;
    bool _closed = false;
    int _samplesPerSegment = kDefaultSamplesPerSegment;
    std::vector<Vec3> _samples;
    std::vector<float> _cumulative; // arc length at each sample
    std::vector<size_t> _waypointSample; // sample index of each waypoint
};

// A path authored in a scene or template. Fields: "points" (list of [x, y, z] local to the object;
// without it the children are the waypoints), "smoothing" ("Linear" or "CatmullRom"), "closed",
// "samplesPerSegment", "globalName" (registers the path under that name while it lives).
class PathComponent : public Component {
public:
    // The curve in world space, rebuilt when the object or its waypoint children have moved.
    const PathShape& Shape() const;
    float Length() const { return Shape().Length(); }

    void SetLocalPoints(std::vector<Vec3> points);
    void ClearLocalPoints();
    void SetSmoothing(PathSmoothing smoothing);
    void SetClosed(bool closed);
    const std::string& GlobalName() const { return _globalName; }
    // Registers the path under `name` (an empty name unregisters it).
    void SetGlobalName(std::string name);

    bool SetField(const std::string& field, const json::Value& value) override;
    void Awake() override;
    void OnDestroy() override;

private:
    std::vector<Vec3> WorldWaypoints() const;

    std::optional<std::vector<Vec3>> _localPoints;
    PathSmoothing _smoothing = PathSmoothing::Linear;
    bool _closed = false;
    int _samplesPerSegment = PathShape::kDefaultSamplesPerSegment;
    std::string _globalName;
    bool _registered = false;
    void CollectWorldWaypoints(std::vector<Vec3>& out) const;
    mutable std::vector<Vec3> _cachedInput;
    mutable std::vector<Vec3> _input; // scratch of Shape
    mutable PathShape _cached;
    mutable bool _cacheValid = false;
};

// Named paths of the current context: scene paths with a global name and paths defined in code.
class PathRegistry {
public:
    static PathRegistry& Current();

    // Registers a scene path; false (error logged) when another live path holds the name already.
    bool Register(const std::string& name, PathComponent& path);
    // Registers (or replaces) a path defined in code.
    void Register(const std::string& name, PathShape shape);
    // Forgets the name, only if it still belongs to `path`.
    void Unregister(const std::string& name, const PathComponent& path);
    void Unregister(const std::string& name);

    // The path registered under the name, or nullptr. A scene path whose object died is not found.
    const PathShape* Find(std::string_view name) const;
    PathComponent* FindComponent(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }

private:
    std::map<std::string, ObjectHandle<PathComponent>, std::less<>> _scenePaths;
    std::map<std::string, PathShape, std::less<>> _codePaths;
};

// Registers "Path" and "PathFollower" with a component registry.
void RegisterPathComponents(ComponentRegistry& registry);

} // namespace terminus
