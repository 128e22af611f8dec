/*
 * Moves a point over the active graph's mesh along a Detour path corridor. Locate puts the point
 * on the nearest polygon, Search finds the corridor to the destination, UpdateSteering derives
 * corners, remaining distance and direction from it, and Step spends speed times time along those
 * corners. They share one WalkerState, in which the position may run ahead of the corridor between
 * corners; corridorAtPos records this and SyncCorridor closes the gap before a new search. Setting
 * a destination starts nothing by itself: SearchPath has to follow. After the mesh changes
 * OnNavChanged has to run before the corridor is used again.
 */
#include "platform/nav/NavWalker.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/nav/NavInternal.h"
#include "platform/nav/NavWorld.h"

namespace terminus::nav {

namespace {
constexpr float kKeepPathMove = 1.0f; // teleports up to this far slide along the current path
constexpr float kKeepPathSlack = 0.05f; // ...when they land this close to the asked point

float Dist(const float* a, const float* b) { return dtVdist(a, b); }
float DistXZ(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
Vec3 ToVec(const float* p) { return {p[0], p[1], p[2]}; }

// Tests the flags that TagFlagsProcess gave the polygon: with mask 0b0101 a polygon of tag 2 (flag
// 4) passes and one of tag 1 (flag 2) does not. A stale reference counts as not passing.
bool PassesFilter(const Graph& g, dtPolyRef ref, const dtQueryFilter& filter) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(g.mesh->getTileAndPolyByRef(ref, &tile, &poly))) return false;
    return (poly->flags & filter.getIncludeFlags()) != 0 && (poly->flags & filter.getExcludeFlags()) == 0;
}
} // namespace

WalkerState::WalkerState() {
    // Allocates the corridor's polygon buffer, which must exist before reset or setCorridor.
    corridor.init(kMaxPath);
    filter.setIncludeFlags(static_cast<unsigned short>(kAllTags));
    anyFilter.setIncludeFlags(static_cast<unsigned short>(kAllTags));
}

// Only stores the position; the walker is not on the mesh until Locate has run.
Walker::Walker(NavWorld* world, const Vec3& pos) : _world(world), _s(std::make_unique<WalkerState>()) { _s->pos = pos; }

Walker::~Walker() {
    if (_world) _world->Detach(this);
}

Graph* Walker::UsableGraph() const {
    if (!_world) return nullptr;
    Graph* g = _world->ActiveGraphPtr();
    const int a = _world->ActiveGraph();
    // Graphs from 32 on have no bit in the mask, and shifting by that much would be undefined. A
    // mask of 0b10 admits graph 1 alone.
    if (!g || a >= 32 || !(_s->graphMask & (1u << a))) return nullptr;
    return g;
}

// Snaps the position to the mesh and drops any path; callers that still want one search
// afterwards. If nothing is in reach the position stays as it was and `located` stays false.
void Walker::Locate() {
    WalkerState& s = *_s;
    s.located = false;
    s.hasPath = false;
    Graph* g = UsableGraph();
    if (!g) return;
    const float p[3] = {s.pos.x, s.pos.y, s.pos.z};
    dtPolyRef ref = 0;
    float at[3];
    // Uses anyFilter, so a walker whose tags no longer allow this ground still counts as standing
    // on it.
    if (!g->NearestPoly(p, s.anyFilter, _world->Settings().nearestMaxDistance, &ref, at)) return;
    // The corridor shrinks to this one polygon, with start and target both at the snapped point.
    s.corridor.reset(ref, at);
    s.pos = ToVec(at);
    s.located = true;
    s.corridorAtPos = true;
}

// Drops the old result first, so every early return leaves no path behind, and each exit refreshes
// the steering to match.
void Walker::Search() {
    WalkerState& s = *_s;
    s.searchPending = false;
    s.hasPath = false;
    s.failed = false;
    s.partial = false;
    s.truncated = false;
    if (!s.hasDestination) {
        UpdateSteering();
        return;
    }
    if (!_world || !_world->IsReady()) {
        // While the world is not ready Step repeats the search; without a world there is nothing
        // to wait for, so it fails at once.
        s.searchPending = _world != nullptr;
        s.failed = _world == nullptr;
        UpdateSteering();
        return;
    }
    Graph* g = UsableGraph();
    // The search starts from the corridor's first polygon, so that polygon must hold the current
    // position. If the corridor cannot follow, the walker is placed anew.
    if (g && s.located && !SyncCorridor()) Locate();
    if (g && (!s.located || !g->query->isValidPolyRef(s.corridor.getFirstPoly(), &s.anyFilter))) Locate();
    const float dest[3] = {s.destination.x, s.destination.y, s.destination.z};
    dtPolyRef endRef = 0;
    float endPos[3];
    // The destination is snapped to ground the walker's own tags allow, unlike the walker's own
    // position.
    if (!g || !s.located || !g->NearestPoly(dest, s.filter, _world->Settings().nearestMaxDistance, &endRef, endPos)) {
        s.failed = true;
        UpdateSteering();
        return;
    }
    const dtPolyRef startRef = s.corridor.getFirstPoly();
    const float start[3] = {s.pos.x, s.pos.y, s.pos.z};
    dtPolyRef path[WalkerState::kMaxPath];
    int n = 0;
    // Standing where its tags do not allow (it just lost a tag): first the shortest way out to the
    // nearest allowed point over any tag, then on its own tags only.
    dtPolyRef fromRef = startRef;
    float from[3];
    dtVcopy(from, start);
    if (!PassesFilter(*g, startRef, s.filter)) {
        dtPolyRef exitRef = 0;
        float exitPos[3];
        // A way out that stops short is refused, because the second leg has to start in the exit
        // polygon.
        if (!g->NearestPoly(start, s.filter, _world->Settings().nearestMaxDistance, &exitRef, exitPos) ||
            dtStatusFailed(g->query->findPath(startRef, exitRef, start, exitPos, &s.anyFilter, path, &n, WalkerState::kMaxPath)) ||
            n == 0 || path[n - 1] != exitRef) {
            s.failed = true;
            UpdateSteering();
            return;
        }
        --n; // the exit polygon starts the second leg
        fromRef = exitRef;
        dtVcopy(from, exitPos);
    }
    int m = 0;
    dtStatus st = DT_SUCCESS;
    // The cache serves the plain case (no way out first), where the whole path buffer is free.
    const bool cacheable = n == 0;
    if (!cacheable || !g->CachedPath(fromRef, endRef, s.filter, path, &m, WalkerState::kMaxPath)) {
        // For a way out through A, B, C, `n` is 2 after the decrement: this leg writes C again at
        // path + 2, with 254 places left, and C appears once.
        st = g->query->findPath(fromRef, endRef, from, endPos, &s.filter, path + n, &m, WalkerState::kMaxPath - n);
        // A search that ran out of nodes is not stored, or the cut-short corridor would be handed
        // out until the mesh changes.
        if (cacheable && dtStatusSucceed(st) && !dtStatusDetail(st, DT_OUT_OF_NODES)) g->StorePath(fromRef, endRef, s.filter, path, m);
    }
    if (dtStatusFailed(st) || m == 0) {
        s.failed = true;
        UpdateSteering();
        return;
    }
    n += m;
    // The end was not reached. The target becomes the point of the last polygon closest to it, and
    // a full buffer marks the path as one to continue from there.
    if (path[n - 1] != endRef) {
        s.partial = true;
        s.truncated = n >= WalkerState::kMaxPath;
        float closest[3];
        if (dtStatusSucceed(g->query->closestPointOnPoly(path[n - 1], endPos, closest, nullptr))) dtVcopy(endPos, closest);
    }
    // The order matters: reset places the start but also sets the target and a one-polygon path,
    // which setCorridor then replaces.
    s.corridor.reset(startRef, start);
    s.corridor.setCorridor(endPos, path, n);
    s.hasPath = true;
    UpdateSteering();
}

// Has to run after every change of the corridor or of hasPath. It measures from the corridor's
// position, which can lie behind the walker; Step corrects for that itself.
void Walker::UpdateSteering() {
    WalkerState& s = *_s;
    s.cornerCount = 0;
    s.direction = Vec3::Zero();
    Graph* g = s.hasPath ? UsableGraph() : nullptr;
    if (!g) {
        s.remaining = kInf;
        s.reachedEnd = false;
        return;
    }
    // Detour leaves out corners practically at the start, so at the target the count can be 0. The
    // remaining distance is then 0 and the end counts as reached.
    s.cornerCount = s.corridor.findCorners(s.corners, s.cornerFlags, s.cornerPolys, WalkerState::kMaxCorners, g->query, &s.filter);
    const float* pos = s.corridor.getPos();
    float remaining = 0;
    const float* from = pos;
    for (int i = 0; i < s.cornerCount; ++i) {
        remaining += Dist(from, &s.corners[i * 3]);
        from = &s.corners[i * 3];
    }
    // With more corners than the buffer holds, the rest is added as a straight line, so the
    // remaining distance is then a lower bound.
    if (s.cornerCount > 0 && !(s.cornerFlags[s.cornerCount - 1] & DT_STRAIGHTPATH_END)) remaining += Dist(from, s.corridor.getTarget());
    s.remaining = remaining;
    s.reachedEnd = remaining <= s.endReachedDistance;
    if (!s.reachedEnd && s.cornerCount > 0) {
        float d[3];
        dtVsub(d, &s.corners[0], pos);
        const float len = dtVlen(d);
        if (len > 0) s.direction = {d[0] / len, d[1] / len, d[2] / len};
    }
}

void Walker::OnNavChanged() {
    // Polygon references of the old mesh are void: stand on the new one and search again.
    Locate();
    // Locate has just cleared hasPath, so the lasting wish for a path decides here.
    if (_s->wantsPath) Search();
    else UpdateSteering();
}

// Brings a trailing corridor up to the walker's position. After false the corridor may already
// have moved partway, so the caller has to Locate.
bool Walker::SyncCorridor() {
    WalkerState& s = *_s;
    if (s.corridorAtPos) return true;
    Graph* g = UsableGraph();
    if (!g || !s.located) return false;
    // Short moves only: the corridor's move visits few polygons.
    const float p[3] = {s.pos.x, s.pos.y, s.pos.z};
    // movePosition slides along the surface and stops at walls. Landing more than the slack away
    // from the walker means the corridor could not follow.
    if (dtVdist(p, s.corridor.getPos()) > kKeepPathMove || !s.corridor.movePosition(p, g->query, &s.anyFilter) ||
        DistXZ(ToVec(s.corridor.getPos()), s.pos) > kKeepPathSlack)
        return false;
    s.pos = ToVec(s.corridor.getPos());
    s.corridorAtPos = true;
    return true;
}

// Starts at the corridor's position, which may trail the walker between corners. A route with more
// than maxPoints points is cut short, and `out` is empty when there is no path.
void Walker::Route(std::vector<Vec3>& out, int maxPoints) const {
    out.clear();
    const WalkerState& s = *_s;
    Graph* g = UsableGraph();
    if (!g || !s.hasPath || maxPoints < 2 || s.corridor.getPathCount() == 0) return;
    std::vector<float> points(static_cast<size_t>(maxPoints) * 3);
    std::vector<unsigned char> flags(static_cast<size_t>(maxPoints));
    std::vector<dtPolyRef> refs(static_cast<size_t>(maxPoints));
    int n = 0;
    const float* from = s.corridor.getPos();
    if (dtStatusFailed(g->query->findStraightPath(from, s.corridor.getTarget(), s.corridor.getPath(), s.corridor.getPathCount(),
                                                  points.data(), flags.data(), refs.data(), &n, maxPoints)))
        return;
    for (int i = 0; i < n; ++i) out.push_back(ToVec(&points[static_cast<size_t>(i) * 3]));
}

// Cuts the corridor so that it starts at corner i. For a path A B C D and a corner entering C, k
// is 2 and C D remains. False leaves the corridor untouched.
bool Walker::CorridorToCorner(int i) {
    WalkerState& s = *_s;
    const float* corner = &s.corners[i * 3];
    const dtPolyRef* path = s.corridor.getPath();
    const int n = s.corridor.getPathCount();
    // The corner lies where the path enters its polygon (the end lies in the last one).
    const dtPolyRef ref = (s.cornerFlags[i] & DT_STRAIGHTPATH_END) ? path[n - 1] : s.cornerPolys[i];
    int k = n - 1;
    while (k >= 0 && path[k] != ref) --k;
    if (k < 0 || ref == 0) return false;
    // Both the rest of the path and the target are copied out first, because reset overwrites them
    // inside the corridor.
    dtPolyRef rest[WalkerState::kMaxPath];
    std::copy(path + k, path + n, rest);
    float target[3];
    dtVcopy(target, s.corridor.getTarget());
    s.corridor.reset(ref, corner);
    s.corridor.setCorridor(target, rest, n - k);
    return true;
}

void Walker::Step(float dt) {
    WalkerState& s = *_s;
    s.velocity = Vec3::Zero();
    if (s.searchPending) Search();
    Graph* g = s.hasPath ? UsableGraph() : nullptr;
    if (!g) return;
    if (s.reachedEnd) {
        // The end of a truncated path is a waypoint: the next stretch is searched from here, and
        // walking resumes with the next step.
        if (s.truncated) Search();
        return;
    }
    if (!s.canMove || !(s.maxSpeed > 0)) return;

    // The walker runs straight from corner to corner along the string-pulled path. The corridor is
    // cut to each corner it passes, where the corners ahead are found again; between corners nothing
    // is asked of the mesh.
    float budget = std::min(s.maxSpeed * dt, s.remaining);
    const Vec3 start = s.pos;
    Vec3 at = s.pos;
    int passed = -1; // the last corner reached
    for (int i = 0; i < s.cornerCount && budget > 0; ++i) {
        const Vec3 corner = ToVec(&s.corners[i * 3]);
        const float seg = (corner - at).Length();
        // With a budget of 0.5 and corners 0.3 and then 1.0 apart, the first is passed and the
        // walker ends 0.2 along the second leg. A segment longer than a positive budget cannot be
        // 0, so the division holds.
        if (seg > budget) {
            at = at + (corner - at) * (budget / seg);
            break;
        }
        budget -= seg;
        at = corner;
        passed = i;
        if (s.cornerFlags[i] & DT_STRAIGHTPATH_END) break;
    }
    if (passed >= 0 && !CorridorToCorner(passed)) {
        // Not on the corridor as found: walk the corridor there the long way.
        const float target[3] = {s.corners[passed * 3], s.corners[passed * 3 + 1], s.corners[passed * 3 + 2]};
        // If this fails too, the walker is placed on the mesh from where it got to and searches
        // anew, with zero velocity for this step.
        if (!s.corridor.movePosition(target, g->query, &s.anyFilter)) {
            s.pos = at;
            Locate();
            Search();
            return;
        }
    }
    const Vec3 corridorPos = ToVec(s.corridor.getPos());
    s.pos = at;
    // After a corner the two agree only if the walker stopped exactly on it; without one they
    // agree only if they did before and it did not move.
    s.corridorAtPos = passed >= 0 ? (at == corridorPos) : s.corridorAtPos && at == start;
    s.velocity = (s.pos - start) / dt;
    // No corner passed: the stored corners and direction still hold, so only the distance is
    // brought up to date.
    if (passed < 0) {
        s.remaining = std::max(0.0f, s.remaining - (s.pos - start).Length());
        s.reachedEnd = s.remaining <= s.endReachedDistance;
        if (s.reachedEnd) s.direction = Vec3::Zero();
        return;
    }
    UpdateSteering();
    if (s.cornerCount > 0) {
        const int before = s.corridor.getPathCount();
        const dtPolyRef first = s.corridor.getFirstPoly();
        const float* next = &s.corners[std::min(1, s.cornerCount - 1) * 3];
        // Tries a straight shortcut towards the second corner ahead, or the only one, within 0.2 *
        // 30 + 1 = 7 at the default radius. A changed path makes the corners stale, so they are
        // found again.
        s.corridor.optimizePathVisibility(next, _world->Settings().agentRadius * 30.0f + 1.0f, g->query, &s.filter);
        if (s.corridor.getPathCount() != before || s.corridor.getFirstPoly() != first) UpdateSteering();
    }
    // Found from the corner; the walker stands a little past it on the way to the next one.
    if (!s.corridorAtPos) {
        // With 5.0 left from the corner and the walker 0.2 past it, 4.8 remains.
        s.remaining = std::max(0.0f, s.remaining - (s.pos - corridorPos).Length());
        s.reachedEnd = s.remaining <= s.endReachedDistance;
        if (s.reachedEnd) s.direction = Vec3::Zero();
    }
}

Vec3 Walker::Position() const { return _s->pos; }

// A short move keeps the current path by sliding the corridor along; any other move places the
// walker anew and searches again if a path is wanted. Positions that are not finite are ignored.
void Walker::Teleport(const Vec3& pos) {
    WalkerState& s = *_s;
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z)) return;
    Graph* g = UsableGraph();
    // SyncCorridor comes last because it changes state, and it must succeed before the corridor
    // can be moved on to the new point.
    if (g && s.located && s.hasPath && DistXZ(pos, s.pos) <= kKeepPathMove && SyncCorridor()) {
        const float p[3] = {pos.x, pos.y, pos.z};
        if (s.corridor.movePosition(p, g->query, &s.anyFilter) && DistXZ(ToVec(s.corridor.getPos()), pos) <= kKeepPathSlack) {
            s.pos = ToVec(s.corridor.getPos());
            UpdateSteering();
            return;
        }
    }
    s.pos = pos;
    Locate();
    if (s.wantsPath) Search();
    else UpdateSteering();
}

// The current path stays in use until SearchPath is called.
void Walker::SetDestination(const Vec3& destination) {
    _s->destination = destination;
    _s->hasDestination = true;
}

Vec3 Walker::Destination() const { return _s->destination; }
bool Walker::HasDestination() const { return _s->hasDestination; }

void Walker::SearchPath() {
    if (!_s->hasDestination) return;
    // Stays set until ClearDestination, so mesh changes, longer teleports and mask changes repeat
    // the search.
    _s->wantsPath = true;
    Search();
}

void Walker::ClearDestination() {
    WalkerState& s = *_s;
    s.hasDestination = false;
    s.wantsPath = false;
    s.searchPending = false;
    s.hasPath = false;
    s.failed = false;
    s.partial = false;
    s.truncated = false;
    s.destination = Vec3::Zero();
    if (s.located && !SyncCorridor()) Locate();
    // Keeps the walker standing in its polygon but forgets the way ahead, so a later search can
    // start without a new Locate.
    if (s.located) s.corridor.reset(s.corridor.getFirstPoly(), s.corridor.getPos());
    UpdateSteering();
}

bool Walker::HasPath() const { return _s->hasPath; }
bool Walker::PathFailed() const { return _s->failed; }
bool Walker::ReachedEndOfPath() const { return _s->hasPath && _s->reachedEnd; }
// A partial path ends at the nearest point it could reach, which does not count as the
// destination.
bool Walker::ReachedDestination() const { return _s->hasPath && _s->reachedEnd && !_s->partial; }
float Walker::RemainingDistance() const { return _s->remaining; }

float Walker::EndReachedDistance() const { return _s->endReachedDistance; }
void Walker::SetEndReachedDistance(float d) {
    // A value that is not finite keeps the old distance and a negative one becomes 0. The steering
    // update then judges the end again.
    _s->endReachedDistance = std::isfinite(d) ? std::max(0.0f, d) : _s->endReachedDistance;
    UpdateSteering();
}
float Walker::MaxSpeed() const { return _s->maxSpeed; }
void Walker::SetMaxSpeed(float speed) {
    if (std::isfinite(speed)) _s->maxSpeed = std::max(0.0f, speed);
}
bool Walker::CanMove() const { return _s->canMove; }
void Walker::SetCanMove(bool canMove) { _s->canMove = canMove; }

// The wish to move, zero at the end of the path; Velocity is what the last Step actually did.
Vec3 Walker::DesiredVelocity() const { return _s->direction * _s->maxSpeed; }
Vec3 Walker::Velocity() const { return _s->velocity; }

uint32_t Walker::TagMask() const { return _s->tagMask; }
void Walker::SetTagMask(uint32_t mask) {
    // Bits above the 16 tags are dropped before the comparison, so 0x1FFFF on a walker with every
    // tag changes nothing.
    mask &= kAllTags;
    if (mask == _s->tagMask) return;
    _s->tagMask = mask;
    _s->filter.setIncludeFlags(static_cast<unsigned short>(mask));
    if (_s->wantsPath) Search();
}
uint32_t Walker::GraphMask() const { return _s->graphMask; }
void Walker::SetGraphMask(uint32_t mask) {
    if (mask == _s->graphMask) return;
    _s->graphMask = mask;
    // The active graph may have become usable or unusable under the new mask, so the old place and
    // path cannot be kept.
    Locate();
    if (_s->wantsPath) Search();
    else UpdateSteering();
}

} // namespace terminus::nav
