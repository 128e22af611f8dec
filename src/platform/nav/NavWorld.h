#pragma once
// The pathfinder of one scene: a list of graphs built from walkable shapes (one of them active), box
// cuts applied through the tile cache on request, nearest-point queries and the walkers that move on
// the active graph. Everything runs on the caller's thread; walkers move only in Step, in the order
// they were created, so equal inputs give equal positions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/nav/NavTypes.h"
#include "platform/nav/NavWalker.h"

class dtNavMesh;

namespace terminus::nav {

struct Graph;

class NavWorld {
public:
    explicit NavWorld(BuildSettings settings = {});
    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    const BuildSettings& Settings() const { return _settings; }

    // Replaces every graph with ones built from `graphs` now; `activeGraph` is used when in range,
    // else graph 0. On a bad shape nothing is replaced and the message names the graph and shape.
    Status Load(std::vector<GraphData> graphs, int activeGraph = 0);
    // Same, built a few tiles per ScanStep; IsScanning() holds until the last tile is built. The
    // previous graphs are dropped at once: while scanning nothing walks and queries find nothing.
    Status BeginScan(std::vector<GraphData> graphs, int activeGraph = 0);
    // Builds up to maxTiles tile columns; returns true while scanning goes on.
    bool ScanStep(int maxTiles);
    bool IsScanning() const { return _scanning; }
    // A graph is loaded and not being scanned.
    bool IsReady() const;

    int GraphCount() const { return static_cast<int>(_graphs.size()); }
    int ActiveGraph() const { return _active; }
    // Swaps to graph idx; an index out of range is ignored (returns false). Walkers re-path.
    bool SetActiveGraph(int idx);

    // Cuts. Changes wait for RefreshCuts (automatic updates are off), which applies every pending
    // change to every graph, rebuilds the touched tiles and re-paths the walkers.
    CutId AddBoxCut(const BoxCut& box, bool enabled = true);
    bool SetCutEnabled(CutId id, bool enabled);
    bool SetCutBox(CutId id, const BoxCut& box);
    bool RemoveCut(CutId id);
    bool IsCutEnabled(CutId id) const;
    bool HasPendingCuts() const;
    Status RefreshCuts();

    // Nearest walkable point of the active graph under the tag mask, by horizontal distance (height
    // only breaks ties). Nothing when no graph is ready, the active graph is outside graphMask or no
    // point lies within maxDistance (<= 0: the settings' default).
    std::optional<Vec3> Nearest(const Vec3& pos, uint32_t tagMask = kAllTags, uint32_t graphMask = kAllGraphs,
                                float maxDistance = 0) const;

    // A walker standing at the nearest walkable point of pos (or at pos when there is none yet).
    std::unique_ptr<Walker> CreateWalker(const Vec3& pos);
    size_t WalkerCount() const { return _walkers.size(); }

    // Moves every walker by dt seconds (dt <= 0 or while scanning: nothing moves).
    void Step(float dt);

    // Counts graph swaps, scans and cut refreshes (walkers compare it to know they must re-path).
    uint64_t Revision() const { return _revision; }

    // Raw mesh of the active graph for tools and benchmarks (nullptr when none is ready).
    dtNavMesh* DetourMesh() const;

private:
    friend class Walker;
    struct Cut {
        BoxCut box;
        bool enabled = false;
        bool dirty = false;
        bool removed = false;
        std::vector<std::vector<uint32_t>> pieces; // per graph: obstacle refs in the tile cache
    };

    Graph* ActiveGraphPtr() const;
    void FinishScan();
    void OnNavChanged();
    Status ApplyCuts(bool all);
    void Detach(Walker* w);

    BuildSettings _settings;
    std::vector<std::unique_ptr<Graph>> _graphs;
    int _active = 0;
    bool _scanning = false;
    size_t _scanGraph = 0;
    int _scanTile = 0;
    std::vector<std::pair<CutId, Cut>> _cuts; // ascending ids
    CutId _nextCut = 1;
    std::vector<Walker*> _walkers; // creation order
    uint64_t _revision = 0;
};

} // namespace terminus::nav
