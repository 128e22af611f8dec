#pragma once
// One agent on the navigation mesh. The owner sets a destination and asks for a path search; the
// world's Step moves the walker along the path at its maximum speed while it may move and stops it
// within the end-reached distance of the path's end. Owners read Position() after each step.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/nav/NavTypes.h"

namespace terminus::nav {

class NavWorld;
struct WalkerState;
struct Graph;

class Walker {
public:
    ~Walker(); // leaves its world
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    Vec3 Position() const;
    // Puts the walker at the nearest walkable point of pos; a short move keeps the current path.
    void Teleport(const Vec3& pos);

    void SetDestination(const Vec3& destination);
    Vec3 Destination() const;
    bool HasDestination() const;
    // Searches a path from the current position to the destination (at once; while the world scans,
    // when the scan ends). Without a destination nothing happens.
    void SearchPath();
    // Forgets destination and path; the walker stands still.
    void ClearDestination();

    bool HasPath() const;
    // The last search found no start, no end or no route.
    bool PathFailed() const;
    // The walker is within the end-reached distance of its path's end.
    bool ReachedEndOfPath() const;
    // ReachedEndOfPath on a complete path (it ends at the walkable point nearest the destination).
    bool ReachedDestination() const;
    // Length of the path still ahead (infinity without a path).
    float RemainingDistance() const;
    // The path still to walk as straight segments: the walker's position, its corners, the end (at
    // most `maxPoints`). Empty without a path. Meant for showing a route, not for every frame.
    void Route(std::vector<Vec3>& out, int maxPoints = 32) const;

    float EndReachedDistance() const;
    void SetEndReachedDistance(float d);
    float MaxSpeed() const;
    void SetMaxSpeed(float speed);
    bool CanMove() const;
    void SetCanMove(bool canMove);
    // The velocity the walker wants toward the next corner (zero at the end or without a path),
    // whether or not it may move; Velocity() is what it really moved in the last step.
    Vec3 DesiredVelocity() const;
    Vec3 Velocity() const;

    // Walkable tags (bit t allows tag t) and graphs (bit i allows graph i); a change re-paths.
    uint32_t TagMask() const;
    void SetTagMask(uint32_t mask);
    uint32_t GraphMask() const;
    void SetGraphMask(uint32_t mask);

private:
    friend class NavWorld;
    Walker(NavWorld* world, const Vec3& pos);
    Graph* UsableGraph() const; // the active graph when ready and allowed by the graph mask
    void Locate();
    void Search();
    void UpdateSteering();
    // Brings the corridor from the last corner to where the walker stands; false when that is too far
    // or the mesh refuses (the caller then locates the walker again).
    bool SyncCorridor();
    // Cuts the corridor to start at corner i of the current corners.
    bool CorridorToCorner(int i);
    void OnNavChanged();
    void Step(float dt);
    NavWorld* _world;
    std::unique_ptr<WalkerState> _s;
};

} // namespace terminus::nav
