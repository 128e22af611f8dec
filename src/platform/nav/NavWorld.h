#pragma once
// The pathfinder of one scene: a list of graphs built from walkable shapes (one of them active), box
// cuts applied through the tile cache on request, nearest-point queries and the walkers that move on
// the active graph. Everything runs on the caller's thread; walkers move only in Step, in the order
// they were created, so equal inputs give equal positions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/nav/NavTypes.h"
#include "platform/nav/NavWalker.h"

class dtNavMesh;

namespace terminus::nav {

struct Graph;

// Digest of shapes and settings, as the stored tiles of SaveBuilt are named.
uint64_t BuildDigest(const std::vector<GraphData>& graphs, const BuildSettings& settings);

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
    // Same as BeginScan, but the scan copies in the tiles of `built` (bytes of SaveBuilt) instead of
    // building them: the same mesh, many times faster. Bytes made from other shapes or settings, by
    // another version or damaged are refused with the reason, and nothing is replaced.
    Status BeginScanBuilt(std::vector<GraphData> graphs, std::string built, int activeGraph = 0);
    Status LoadBuilt(std::vector<GraphData> graphs, std::string built, int activeGraph = 0);
    // Builds (or copies) up to maxTiles tile columns; returns true while scanning goes on.
    bool ScanStep(int maxTiles);
    bool IsScanning() const { return _scanning; }
    // The scan in progress copies stored tiles.
    bool ScanCopies() const { return _scanning && !_stored.empty(); }
    // Every tile of every graph as bytes for BeginScanBuilt, named by the digest of the shapes and
    // settings they were built from; empty unless ready and free of cuts (save before placing any).
    std::string SaveBuilt() const;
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
    std::optional<Vec3> Nearest(const Vec3& pos, uint32_t tagMask = kAllTags, uint32_t graphMask = kAllGraphs, float maxDistance = 0) const;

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
    Status PrepareGraphs(const std::vector<GraphData>& graphs, std::vector<std::unique_ptr<Graph>>& prepared) const;
    void StartScan(std::vector<std::unique_ptr<Graph>> graphs, int activeGraph);
    // Checks stored bytes against the prepared graphs; `payload` is where the graph count starts.
    Status CheckBuilt(const std::string& built, uint64_t digest, const std::vector<std::unique_ptr<Graph>>& graphs, size_t& payload) const;
    Status CopyStoredTile(Graph& g);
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
    uint64_t _digest = 0; // of the graphs' shapes and the settings
    std::string _stored; // tiles the scan copies in (empty when it builds them)
    size_t _storedPos = 0; // the next tile column in _stored
    std::vector<std::pair<CutId, Cut>> _cuts; // ascending ids
    CutId _nextCut = 1;
    std::vector<Walker*> _walkers; // creation order
    uint64_t _revision = 0;
};

} // namespace terminus::nav
