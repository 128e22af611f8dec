#pragma once
// Moves its object along a path at a set speed (world units per second of game time), facing the
// direction of travel. One run starts with StartMove and ends either with Stop (no event) or by
// reaching the end of the path, which raises the end-of-path event exactly once for that run.
//
// Options, read when a run starts:
//  - approach: drive in a straight line from the current position to the path's start point first
//    (off: the object is put on the start point at once);
//  - reverse: travel the path from its last waypoint to its first;
//  - startIndex: begin at this waypoint (counted in the direction of travel);
//  - lookAhead: face the point this fraction of the path's length ahead (0: the path's tangent); may
//    be changed during a run.
// The follower copies the path when a run starts, so the path object may go away meanwhile.
// Scene fields: "speed", "approach", "reverse", "startIndex", "lookAhead", "orientToPath".
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/path/Path.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class PathFollower : public Component {
public:
    using EndListener = std::function<void()>;

    // Starts a run on the path. An empty or zero-length path ends at the next update.
    void StartMove(const PathShape& path);
    void StartMove(const PathComponent& path) { StartMove(path.Shape()); }
    // Ends the run without an end event; the object stays where it is.
    void Stop();
    // Halts and continues a run; neither does anything without a run that is still moving.
    void Pause();
    void Resume();

    // A run was started and not stopped (it may be paused or have reached its end).
    bool HasMovement() const { return _state != RunState::None; }
    // A run is moving: started, not paused, not stopped and not at its end.
    bool IsPlaying() const { return Running() && !_paused; }
    // A run that is still under way has been paused.
    bool IsPaused() const { return Running() && _paused; }
    bool IsFinished() const { return _state == RunState::Finished; }

    float Speed() const { return _speed; }
    // Negative or non-finite speeds are refused (the speed is kept).
    void SetSpeed(float speed);
    bool Approach() const { return _approach; }
    void SetApproach(bool approach) { _approach = approach; }
    bool Reverse() const { return _reverse; }
    void SetReverse(bool reverse) { _reverse = reverse; }
    int StartIndex() const { return _startIndex; }
    void SetStartIndex(int index) { _startIndex = index < 0 ? 0 : index; }
    float LookAhead() const { return _lookAhead; }
    void SetLookAhead(float fraction);
    bool OrientToPath() const { return _orient; }
    void SetOrientToPath(bool orient) { _orient = orient; }

    // The path of the current run as travelled (reversed when the run is reversed); empty without a run.
    const PathShape& CurrentPath() const { return _path; }
    // Arc length travelled along the current path (the approach not counted).
    float Distance() const { return _distance; }

    // End-of-path event. Listeners added or removed while it is raised take effect for the next run.
    uint64_t AddEndListener(EndListener listener);
    void RemoveEndListener(uint64_t id);
    void ClearEndListeners();

    bool SetField(const std::string& field, const json::Value& value) override;
    void Update(float elapseSeconds, float realElapseSeconds) override;

    // Rotation that faces `direction` (+Z forward, +Y up); identity for a zero direction.
    static Quat LookRotation(const Vec3& direction);

private:
    enum class RunState { None, Approaching, Moving, Finished };
    bool Running() const { return _state == RunState::Moving || _state == RunState::Approaching; }
    void Place();
    void Finish();

    float _speed = 5;
    bool _approach = false;
    bool _reverse = false;
    int _startIndex = 0;
    float _lookAhead = 0;
    bool _orient = true;

    RunState _state = RunState::None;
    bool _paused = false;
    PathShape _path;
    float _distance = 0;
    Vec3 _approachFrom;
    float _approachLength = 0, _approachDone = 0;
    uint64_t _run = 0;

    // While an end is raised the list keeps its shape (a listener runs from its place in it): listeners
    // added meanwhile wait in `_added`, removed ones are only marked, and both settle afterwards.
    struct Listener {
        uint64_t id;
        EndListener fn;
        bool removed = false;
    };
    std::vector<Listener> _listeners;
    std::vector<Listener> _added;
    int _raiseDepth = 0;
    uint64_t _nextListener = 1;
};

} // namespace terminus
