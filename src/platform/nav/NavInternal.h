#pragma once
// Detour-side state of graphs and walkers; included only by the nav sources.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "platform/nav/NavTypes.h"

namespace terminus::nav {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kLayersPerTile = 4;

// Tile layers are deflated (a flat station's layers shrink about 30 times); the stored built graphs
// hold them as the cache does.
struct ZlibCompressor final : dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override;
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed, const int maxCompressedSize,
                      int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer, const int maxBufferSize,
                        int* bufferSize) override;
};

// Area id a (tag a-1) gives the polygon the flag bit of its tag.
struct TagFlagsProcess final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;
};

struct Graph {
    Graph() = default;
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Checks and triangulates the shapes, sizes the tile grid and makes the empty mesh and cache.
    Status Prepare(const GraphData& data, const BuildSettings& settings, int index);
    // Rasterizes and builds every layer of tile column (tx, ty).
    Status BuildTile(int tx, int ty);
    int TileCount() const { return tilesX * tilesZ; }
    float TileWorldSize() const { return static_cast<float>(settings.tileSize) * settings.cellSize; }

    // Nearest polygon under the filter by horizontal distance (height breaks ties), within maxDistance.
    bool NearestPoly(const float* pos, const dtQueryFilter& filter, float maxDistance, dtPolyRef* ref, float* point) const;

    // Polygon corridors found before, by start and end polygon and filter: passengers walk the same
    // few routes again and again. Valid until the mesh changes (NavWorld clears it then); a corridor
    // found from another point of the same start polygon still joins the two polygons.
    bool CachedPath(dtPolyRef from, dtPolyRef to, const dtQueryFilter& filter, dtPolyRef* path, int* count, int maxPath) const;
    void StorePath(dtPolyRef from, dtPolyRef to, const dtQueryFilter& filter, const dtPolyRef* path, int count);
    void ClearPathCache() {
        for (auto& slot : pathCache) slot.count = 0;
    }

    struct PathKey {
        dtPolyRef from = 0, to = 0;
        unsigned short include = 0, exclude = 0;
        bool operator==(const PathKey&) const = default;
    };
    static size_t Hash(const PathKey& k) {
        uint64_t h = (static_cast<uint64_t>(k.from) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(k.to);
        h ^= (static_cast<uint64_t>(k.include) << 16 | k.exclude) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<size_t>(h ^ (h >> 29));
    }
    // A fixed table, one corridor a slot (a newer one takes the slot): made once, it allocates no more.
    static constexpr size_t kPathCacheSlots = 2048;
    static constexpr int kMaxCachedPath = 192; // longer corridors are searched every time
    struct PathSlot {
        PathKey key;
        int count = 0; // 0: empty
        dtPolyRef polys[kMaxCachedPath];
    };
    std::vector<PathSlot> pathCache;

    BuildSettings settings;
    int walkableHeight = 0, walkableClimb = 0, walkableRadius = 0, borderSize = 0;
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    std::vector<float> triBounds; // minX, minZ, maxX, maxZ per triangle
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
    int tilesX = 0, tilesZ = 0;

    dtNavMesh* mesh = nullptr;
    dtTileCache* cache = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtTileCacheAlloc alloc;
    ZlibCompressor compressor;
    TagFlagsProcess process;
};

struct WalkerState {
    static constexpr int kMaxCorners = 8;
    static constexpr int kMaxPath = 256;

    WalkerState();

    dtPathCorridor corridor;
    dtQueryFilter filter; // the walker's tags: paths and destinations
    dtQueryFilter anyFilter; // every tag: where the walker stands
    Vec3 pos;
    Vec3 destination;
    bool hasDestination = false;
    bool wantsPath = false; // a search was asked for the current destination
    bool searchPending = false; // asked while no graph was ready
    bool located = false; // pos is on the active graph and the corridor starts there
    bool corridorAtPos = true; // the corridor stands at pos (not left behind at the last corner)
    bool hasPath = false;
    bool failed = false;
    bool partial = false;
    bool truncated = false; // the path hit kMaxPath: search again at its end

    float endReachedDistance = 0.2f;
    float maxSpeed = 1.0f;
    bool canMove = true;
    uint32_t tagMask = kAllTags;
    uint32_t graphMask = kAllGraphs;

    float corners[kMaxCorners * 3] = {};
    unsigned char cornerFlags[kMaxCorners] = {};
    dtPolyRef cornerPolys[kMaxCorners] = {};
    int cornerCount = 0;
    float remaining = kInf;
    bool reachedEnd = false;
    Vec3 direction;
    Vec3 velocity;
};

} // namespace terminus::nav
