/*
 * Builds navigation graphs tile by tile, or copies their tiles from stored bytes, then places box
 * cuts in them and has the walkers re-path. A scan starts once its graphs are prepared in a
 * separate list, advances through ScanStep and ends in FinishScan, which applies the cuts before
 * it notifies the walkers. Until then IsReady is false, so queries find nothing and Step moves
 * nobody. Cut edits change entries in _cuts and mark them dirty; RefreshCuts later carries them to
 * the mesh through ApplyCuts. Graph swaps, finished scans and refreshes all meet in OnNavChanged,
 * which raises the revision.
 */
#include "platform/nav/NavWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"
#include "platform/nav/NavInternal.h"

namespace terminus::nav {

namespace {
// Obstacle requests per tile-cache flush: each piece touches at most 8 tile layers and the cache
// rebuilds at most 64 tiles per batch.
constexpr int kPiecesPerBatch = 8;
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// One sub-box of a cut: the center is in world space, the half sizes run along the cut's own
// turned axes.
struct Piece {
    float center[3];
    float half[3];
};

// Splits a cut (grown by the agent radius) into pieces whose bounds fit inside one tile, so each
// touches at most 2 x 2 tile columns.
std::vector<Piece> SplitCut(const BoxCut& box, const BuildSettings& s, float tileWorld) {
    std::vector<Piece> out;
    const float hx = std::fabs(box.halfExtents.x) + s.agentRadius;
    const float hz = std::fabs(box.halfExtents.z) + s.agentRadius;
    const float hy = std::max(std::fabs(box.halfExtents.y), s.agentMaxClimb + s.cellHeight);
    // A square of 0.7 tile sides has a diagonal of about 0.99 tile, so its bounds fit inside one
    // tile at any yaw. With tiles of 10 and hx = 5, side is 7 and ceil(10 / 7) gives two pieces of
    // half width 2.5.
    const float side = tileWorld * 0.7f;
    const int nx = std::max(1, static_cast<int>(std::ceil(2 * hx / side)));
    const int nz = std::max(1, static_cast<int>(std::ceil(2 * hz / side)));
    const float px = hx / static_cast<float>(nx), pz = hz / static_cast<float>(nz);
    const float yaw = box.yawDegrees * kDegToRad;
    const float c = std::cos(yaw), sn = std::sin(yaw);
    for (int iz = 0; iz < nz; ++iz)
        for (int ix = 0; ix < nx; ++ix) {
            // Piece centers are laid out in the cut's own axes first, for hx = 5 and two pieces at
            // -2.5 and 2.5; the next step turns them by the yaw around the box center.
            const float lx = -hx + (2.0f * static_cast<float>(ix) + 1.0f) * px;
            const float lz = -hz + (2.0f * static_cast<float>(iz) + 1.0f) * pz;
            Piece p{{box.center.x + c * lx + sn * lz, box.center.y, box.center.z - sn * lx + c * lz}, {px, hy, pz}};
            out.push_back(p);
        }
    return out;
}

bool FiniteBox(const BoxCut& b) {
    return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.center.z) && std::isfinite(b.halfExtents.x) &&
        std::isfinite(b.halfExtents.y) && std::isfinite(b.halfExtents.z) && std::isfinite(b.yawDegrees);
}

// Runs the cache until every queued obstacle request is applied to the mesh.
bool Flush(Graph& g) {
    // One update call rebuilds at most one tile, hence the loop. The guard bounds it, and running
    // out counts as failure because upToDate is still false.
    bool upToDate = false;
    for (int guard = 0; guard < 100000 && !upToDate; ++guard)
        if (dtStatusFailed(g.cache->update(0, g.mesh, &upToDate))) return false;
    return upToDate;
}
} // namespace

NavWorld::NavWorld(BuildSettings settings) : _settings(settings) {}

NavWorld::~NavWorld() {
    // Walkers belong to their creators and may outlive the world, so their back pointer must not
    // dangle.
    for (Walker* w : _walkers) w->_world = nullptr;
}

bool NavWorld::IsReady() const { return !_scanning && !_graphs.empty(); }

Graph* NavWorld::ActiveGraphPtr() const {
    if (!IsReady() || _active < 0 || _active >= GraphCount()) return nullptr;
    return _graphs[static_cast<size_t>(_active)].get();
}

dtNavMesh* NavWorld::DetourMesh() const {
    Graph* g = ActiveGraphPtr();
    return g ? g->mesh : nullptr;
}

Status NavWorld::Load(std::vector<GraphData> graphs, int activeGraph) {
    // After a successful start the loop runs the whole scan here. Tiles that fail are logged by
    // ScanStep and do not change the returned status.
    Status st = BeginScan(std::move(graphs), activeGraph);
    if (!st) return st;
    while (ScanStep(1 << 30)) {}
    return Status::Ok();
}

Status NavWorld::PrepareGraphs(const std::vector<GraphData>& graphs, std::vector<std::unique_ptr<Graph>>& prepared) const {
    if (graphs.empty()) return Status::Error("nav: no graphs to build");
    for (size_t i = 0; i < graphs.size(); ++i) {
        // Works on the caller's list, not on _graphs, so an error at any graph leaves the current
        // ones in use.
        auto g = std::make_unique<Graph>();
        Status st = g->Prepare(graphs[i], _settings, static_cast<int>(i));
        if (!st) return st;
        prepared.push_back(std::move(g));
    }
    return Status::Ok();
}

Status NavWorld::BeginScan(std::vector<GraphData> graphs, int activeGraph) {
    std::vector<std::unique_ptr<Graph>> prepared;
    Status st = PrepareGraphs(graphs, prepared);
    if (!st) return st;
    // An empty _stored is what makes ScanStep build tiles instead of copying them, so bytes left
    // from an interrupted scan must go.
    _stored.clear();
    _digest = BuildDigest(graphs, _settings);
    StartScan(std::move(prepared), activeGraph);
    return Status::Ok();
}

Status NavWorld::BeginScanBuilt(std::vector<GraphData> graphs, std::string built, int activeGraph) {
    std::vector<std::unique_ptr<Graph>> prepared;
    Status st = PrepareGraphs(graphs, prepared);
    if (!st) return st;
    const uint64_t digest = BuildDigest(graphs, _settings);
    size_t payload = 0;
    st = CheckBuilt(built, digest, prepared, payload);
    if (!st) return st;
    // Members change only after both checks have passed; a refusal above leaves graphs, digest and
    // any running scan as they were.
    _stored = std::move(built);
    _storedPos = payload + 4; // past the graph count
    _digest = digest;
    StartScan(std::move(prepared), activeGraph);
    return Status::Ok();
}

Status NavWorld::LoadBuilt(std::vector<GraphData> graphs, std::string built, int activeGraph) {
    Status st = BeginScanBuilt(std::move(graphs), std::move(built), activeGraph);
    if (!st) return st;
    while (ScanStep(1 << 30)) {}
    return Status::Ok();
}

void NavWorld::StartScan(std::vector<std::unique_ptr<Graph>> graphs, int activeGraph) {
    _graphs = std::move(graphs);
    _active = (activeGraph >= 0 && activeGraph < GraphCount()) ? activeGraph : 0;
    _scanning = true;
    _scanGraph = 0;
    _scanTile = 0;
    // The old graphs are gone at this point, so no walker may count on its former place on the
    // mesh.
    for (Walker* w : _walkers) w->_s->located = false;
    // The new caches hold no obstacles yet: every live cut is placed again when the scan ends.
    _cuts.erase(std::remove_if(_cuts.begin(), _cuts.end(), [](const auto& c) { return c.second.removed; }), _cuts.end());
    // Obstacle refs belong to the cache that issued them; the old ones would be meaningless in the
    // new caches. Each cut gets one empty list per new graph.
    for (auto& [id, cut] : _cuts) cut.pieces.assign(_graphs.size(), {});
}

bool NavWorld::ScanStep(int maxTiles) {
    if (!_scanning) return false;
    for (int built = 0; built < maxTiles && _scanGraph < _graphs.size(); ++built) {
        Graph& g = *_graphs[_scanGraph];
        // Tiles run row by row: with tilesX = 4, tile 6 is column 2 of row 1. The budget maxTiles
        // carries over from one graph to the next.
        const int tx = _scanTile % g.tilesX, ty = _scanTile / g.tilesX;
        if (!_stored.empty() && _scanTile == 0) _storedPos += 8; // the graph's tile grid (checked)
        const Status st = _stored.empty() ? g.BuildTile(tx, ty) : CopyStoredTile(g);
        if (!st) log::Error(st.message);
        if (++_scanTile >= g.TileCount()) {
            ++_scanGraph;
            _scanTile = 0;
        }
    }
    if (_scanGraph < _graphs.size()) return true;
    FinishScan();
    return false;
}

void NavWorld::FinishScan() {
    // The flag drops first because ActiveGraphPtr returns null while scanning, and the walkers
    // notified below need the graph. Cuts go in before that notice so that new paths already
    // respect them.
    _scanning = false;
    _stored.clear();
    _stored.shrink_to_fit();
    const Status st = ApplyCuts(true);
    if (!st) log::Error(st.message);
    OnNavChanged();
}

bool NavWorld::SetActiveGraph(int idx) {
    if (idx < 0 || idx >= GraphCount()) return false;
    _active = idx;
    // During a scan just the index is stored; FinishScan sends the notice later.
    if (!_scanning) OnNavChanged();
    return true;
}

void NavWorld::OnNavChanged() {
    ++_revision;
    // Cached paths go before the walkers are told, so none of them can pick up a route from the
    // old mesh.
    for (auto& g : _graphs) g->ClearPathCache();
    for (Walker* w : _walkers) w->OnNavChanged();
}

CutId NavWorld::AddBoxCut(const BoxCut& box, bool enabled) {
    if (!FiniteBox(box)) {
        log::Error("nav: a cut box with a non-finite value was refused");
        return 0;
    }
    Cut cut;
    cut.box = box;
    cut.enabled = enabled;
    // A cut added disabled has nothing to place, so it is not pending.
    cut.dirty = enabled;
    cut.pieces.assign(_graphs.size(), {});
    const CutId id = _nextCut++;
    _cuts.emplace_back(id, std::move(cut));
    return id;
}

namespace {
template <class V> auto FindCut(V& cuts, CutId id) {
    // The binary search relies on ascending ids, which holds because AddBoxCut appends growing ids
    // and erasing keeps the order. A removed cut still waiting for its refresh counts as not
    // found.
    auto it = std::lower_bound(cuts.begin(), cuts.end(), id, [](const auto& c, CutId v) { return c.first < v; });
    return (it != cuts.end() && it->first == id && !it->second.removed) ? &it->second : nullptr;
}
} // namespace

bool NavWorld::SetCutEnabled(CutId id, bool enabled) {
    Cut* c = FindCut(_cuts, id);
    if (!c) return false;
    if (c->enabled != enabled) {
        c->enabled = enabled;
        c->dirty = true;
    }
    return true;
}

bool NavWorld::SetCutBox(CutId id, const BoxCut& box) {
    Cut* c = FindCut(_cuts, id);
    if (!c || !FiniteBox(box)) return false;
    c->box = box;
    c->dirty = true;
    return true;
}

bool NavWorld::RemoveCut(CutId id) {
    Cut* c = FindCut(_cuts, id);
    if (!c) return false;
    // The entry stays until ApplyCuts, which needs its refs to take the obstacles out of each
    // cache.
    c->removed = true;
    c->enabled = false;
    c->dirty = true;
    return true;
}

bool NavWorld::IsCutEnabled(CutId id) const {
    const Cut* c = FindCut(_cuts, id);
    return c && c->enabled;
}

bool NavWorld::HasPendingCuts() const {
    return std::any_of(_cuts.begin(), _cuts.end(), [](const auto& c) { return c.second.dirty; });
}

Status NavWorld::RefreshCuts() {
    if (!IsReady()) return Status::Ok(); // the scan in progress places every cut when it ends
    if (!HasPendingCuts()) return Status::Ok();
    const Status st = ApplyCuts(false);
    // Walkers are notified even after an error, since part of the changes may have reached the
    // mesh.
    OnNavChanged();
    if (!st) log::Error(st.message);
    return st;
}

// With `all` set, after a scan, every cut is placed regardless of its dirty flag. A changed cut is
// handled as removal of its old pieces followed by adding the new ones, so a move, a disable and a
// removal share one path.
Status NavWorld::ApplyCuts(bool all) {
    Status result = Status::Ok();
    for (size_t gi = 0; gi < _graphs.size(); ++gi) {
        Graph& g = *_graphs[gi];
        int queued = 0;
        auto afterRequest = [&]() {
            if (++queued >= kPiecesPerBatch) {
                Flush(g);
                queued = 0;
            }
        };
        for (auto& entry : _cuts) {
            const auto& id = entry.first;
            Cut& cut = entry.second;
            if (!all && !cut.dirty) continue;
            std::vector<uint32_t>& refs = cut.pieces[gi];
            for (uint32_t ref : refs) {
                // A full request queue makes this fail; flushing empties it for a second try.
                if (dtStatusFailed(g.cache->removeObstacle(ref))) {
                    Flush(g);
                    queued = 0;
                    g.cache->removeObstacle(ref);
                }
                afterRequest();
            }
            refs.clear();
            if (!cut.enabled || cut.removed) continue;
            for (const Piece& p : SplitCut(cut.box, _settings, g.TileWorldSize())) {
                dtObstacleRef ref = 0;
                auto add = [&]() {
                    if (cut.box.yawDegrees == 0) {
                        const float mn[3] = {p.center[0] - p.half[0], p.center[1] - p.half[1], p.center[2] - p.half[2]};
                        const float mx[3] = {p.center[0] + p.half[0], p.center[1] + p.half[1], p.center[2] + p.half[2]};
                        return g.cache->addBoxObstacle(mn, mx, &ref);
                    }
                    return g.cache->addBoxObstacle(p.center, p.half, cut.box.yawDegrees * kDegToRad, &ref);
                };
                dtStatus s = add();
                if (dtStatusFailed(s)) { // the request queue may be full: apply it and try once more
                    Flush(g);
                    queued = 0;
                    s = add();
                }
                if (dtStatusFailed(s)) {
                    result = Status::Error("nav: more cut pieces than the " + std::to_string(_settings.maxCuts) + " a graph holds; cut " +
                                           std::to_string(id) + " is partly applied");
                    // Gives up on this cut for this graph only. Pieces already placed keep their
                    // refs, so a later change can still remove them.
                    break;
                }
                refs.push_back(ref);
                afterRequest();
            }
        }
        if (!Flush(g)) result = Status::Error("nav: the tile cache failed to rebuild its tiles");
    }
    // Flags are cleared after the loop over graphs, because every graph has to see the same dirty
    // cuts.
    for (auto& [id, cut] : _cuts) cut.dirty = false;
    _cuts.erase(std::remove_if(_cuts.begin(), _cuts.end(), [](const auto& c) { return c.second.removed; }), _cuts.end());
    return result;
}

std::optional<Vec3> NavWorld::Nearest(const Vec3& pos, uint32_t tagMask, uint32_t graphMask, float maxDistance) const {
    Graph* g = ActiveGraphPtr();
    // The mask has 32 bits, and shifting by 32 or more is undefined, so graphs from index 32 on
    // are never matched.
    if (!g || _active >= 32 || !(graphMask & (1u << _active))) return std::nullopt;
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(tagMask & kAllTags));
    const float p[3] = {pos.x, pos.y, pos.z};
    dtPolyRef ref = 0;
    float out[3];
    if (!g->NearestPoly(p, filter, maxDistance > 0 ? maxDistance : _settings.nearestMaxDistance, &ref, out)) return std::nullopt;
    return Vec3{out[0], out[1], out[2]};
}

std::unique_ptr<Walker> NavWorld::CreateWalker(const Vec3& pos) {
    std::unique_ptr<Walker> w(new Walker(this, pos));
    // The world keeps a plain pointer while the caller owns the walker; Detach takes it out of the
    // list.
    _walkers.push_back(w.get());
    w->Locate();
    return w;
}

void NavWorld::Detach(Walker* w) {
    auto it = std::find(_walkers.begin(), _walkers.end(), w);
    // Erasing in place keeps the creation order that Step relies on for repeatable results.
    if (it != _walkers.end()) _walkers.erase(it);
}

void NavWorld::Step(float dt) {
    // Written as !(dt > 0) so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0) || !IsReady()) return;
    for (Walker* w : _walkers) w->Step(dt);
}

} // namespace terminus::nav
