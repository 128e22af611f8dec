// Building one graph: shapes to triangles, triangles to tile-cache layers, layers to mesh tiles.
#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/nav/NavInternal.h"

namespace terminus::nav {

// compressBound is zlib's worst case for input that does not shrink, so a buffer of this size
// leaves compress enough room.
int ZlibCompressor::maxCompressedSize(const int bufferSize) {
    return static_cast<int>(compressBound(static_cast<uLong>(bufferSize)));
}

// `size` goes into compress2 as the capacity and comes back as the bytes written. *compressedSize
// is set on success only.
dtStatus ZlibCompressor::compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                                  const int maxCompressedSize, int* compressedSize) {
    uLongf size = static_cast<uLongf>(maxCompressedSize);
    if (compress2(compressed, &size, buffer, static_cast<uLong>(bufferSize), Z_BEST_SPEED) != Z_OK)
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    *compressedSize = static_cast<int>(size);
    return DT_SUCCESS;
}

// The same in-out use of `size`: data that would expand past maxBufferSize makes uncompress return
// an error, which becomes a plain failure.
dtStatus ZlibCompressor::decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                                    const int maxBufferSize, int* bufferSize) {
    uLongf size = static_cast<uLongf>(maxBufferSize);
    if (uncompress(buffer, &size, compressed, static_cast<uLong>(compressedSize)) != Z_OK) return DT_FAILURE;
    *bufferSize = static_cast<int>(size);
    return DT_SUCCESS;
}

// The tile cache calls this while it builds a mesh tile, and the flags set here are what the
// walkers' filters test later.
void TagFlagsProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) {
    for (int i = 0; i < params->polyCount; ++i) {
        const unsigned char a = polyAreas[i];
        // Area 1 (tag 0) gives 0x0001, area 3 (tag 2) gives 0x0004 and area 16 gives 0x8000. Any
        // other area gets no flag, so no include mask can match its polygon.
        polyFlags[i] = static_cast<unsigned short>((a >= 1 && a <= kMaxTags) ? 1u << (a - 1) : 0u);
    }
}

// The free functions accept null, so a graph whose Prepare stopped halfway is released here too.
// The allocator, compressor and process the cache points to are members, which outlive this body.
Graph::~Graph() {
    dtFreeNavMeshQuery(query);
    dtFreeTileCache(cache);
    dtFreeNavMesh(mesh);
}

// Looks at the one slot the key hashes to. On a miss `path` and `count` are left as they were.
bool Graph::CachedPath(dtPolyRef from, dtPolyRef to, const dtQueryFilter& filter, dtPolyRef* path, int* count,
                       int maxPath) const {
    if (pathCache.empty()) return false;
    const PathKey key{from, to, filter.getIncludeFlags(), filter.getExcludeFlags()};
    const PathSlot& slot = pathCache[Hash(key) % kPathCacheSlots];
    // The whole key is compared because different keys can share a slot. ClearPathCache zeroes
    // only the count, so an old key may still match and the count test must stay. A corridor
    // longer than maxPath is a miss rather than being cut short.
    if (slot.count == 0 || !(slot.key == key) || slot.count > maxPath) return false;
    std::copy(slot.polys, slot.polys + slot.count, path);
    *count = slot.count;
    return true;
}

void Graph::StorePath(dtPolyRef from, dtPolyRef to, const dtQueryFilter& filter, const dtPolyRef* path, int count) {
    if (count <= 0 || count > kMaxCachedPath) return;
    // The table is made at the first store, so a graph nobody searches pays nothing. With 32-bit
    // references a slot takes 784 bytes, and the 2048 slots about 1.6 MB.
    if (pathCache.empty()) pathCache.resize(kPathCacheSlots);
    const PathKey key{from, to, filter.getIncludeFlags(), filter.getExcludeFlags()};
    PathSlot& slot = pathCache[Hash(key) % kPathCacheSlots];
    slot.key = key;
    slot.count = count;
    std::copy(path, path + count, slot.polys);
}

namespace {

// Twice the signed area of triangle abc: (0,0), (1,0), (1,1) gives 1, and the opposite order gives
// -1. Zero means the points are in line.
float Cross(const Point2& a, const Point2& b, const Point2& c) {
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

// Expects a, b, c in the order that makes Cross positive. Points on the border count as inside, so
// a vertex touching an edge also blocks an ear.
bool InTriangle(const Point2& p, const Point2& a, const Point2& b, const Point2& c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Ear clipping of a simple polygon without repeated points; writes index triples into `out`. False
// when no ear is left (a self-crossing outline) or there is no area.
bool Triangulate(const std::vector<Point2>& clean, std::vector<int>& out) {
    if (clean.size() < 3) return false;
    // Shoelace sum, twice the signed area: the square (0,0), (1,0), (1,1), (0,1) adds up to 0 + 1
    // + 1 + 0 = 2. It is kept in double so that large coordinates do not lose a small area.
    double area = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
        const Point2& a = clean[i];
        const Point2& b = clean[(i + 1) % clean.size()];
        area += static_cast<double>(a.x) * b.z - static_cast<double>(b.x) * a.z;
    }
    if (area == 0) return false;
    std::vector<int> idx(clean.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
    // Bring either winding to positive area. The corner test and InTriangle below both depend on
    // that order.
    if (area < 0) std::reverse(idx.begin(), idx.end());
    std::vector<int> local;
    // Each round removes one vertex, as an ear or as a collinear point, and then starts over on
    // the shorter ring, so the loop ends after at most n - 3 rounds.
    while (idx.size() > 3) {
        const size_t n = idx.size();
        bool clipped = false;
        for (size_t i = 0; i < n; ++i) {
            const int ia = idx[(i + n - 1) % n], ib = idx[i], ic = idx[(i + 1) % n];
            const Point2 &a = clean[static_cast<size_t>(ia)], &b = clean[static_cast<size_t>(ib)], &c = clean[static_cast<size_t>(ic)];
            const float cr = Cross(a, b, c);
            if (cr == 0) { // collinear: drop the middle point
                idx.erase(idx.begin() + static_cast<long>(i));
                clipped = true;
                break;
            }
            // A reflex corner turns the wrong way, so its triangle would lie outside the polygon.
            if (cr < 0) continue;
            bool inside = false;
            for (size_t j = 0; j < n && !inside; ++j) {
                const int ij = idx[j];
                // The ear's own corners lie on its border, which InTriangle counts as inside;
                // without this skip no ear would ever be found.
                if (ij == ia || ij == ib || ij == ic) continue;
                inside = InTriangle(clean[static_cast<size_t>(ij)], a, b, c);
            }
            if (inside) continue;
            local.insert(local.end(), {ia, ib, ic});
            idx.erase(idx.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) return false;
    }
    // Dropping collinear points can leave a last triple that is itself in line; it adds no
    // triangle.
    if (Cross(clean[static_cast<size_t>(idx[0])], clean[static_cast<size_t>(idx[1])], clean[static_cast<size_t>(idx[2])]) > 0) local.insert(local.end(), {idx[0], idx[1], idx[2]});
    if (local.empty()) return false;
    // `out` is written on success only.
    out = std::move(local);
    return true;
}

bool Finite(float v) { return std::isfinite(v); }

} // namespace

// Meant for one call on a fresh Graph: the triangle arrays are appended to and the Detour pointers
// are overwritten. One bad shape fails the whole graph, and an error can leave it partly filled.
Status Graph::Prepare(const GraphData& data, const BuildSettings& s, int index) {
    settings = s;
    const std::string where = "nav graph " + std::to_string(index);
    // The form !(x > 0) also turns away NaN in the first three settings. A tile side stops at 255
    // because layer headers store widths and heights in one byte.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || s.agentRadius < 0 || s.agentMaxClimb < 0 ||
        s.tileSize < 8 || s.tileSize > 255 || s.maxCuts < 1)
        return Status::Error("nav build settings are out of range");
    if (data.shapes.empty()) return Status::Error(where + ": no walkable shapes");

    bool first = true;
    for (size_t si = 0; si < data.shapes.size(); ++si) {
        const WalkableShape& shape = data.shapes[si];
        const std::string what = where + ", shape " + std::to_string(si);
        if (shape.tag >= kMaxTags) return Status::Error(what + ": tag " + std::to_string(shape.tag) + " is above 15");
        if (!Finite(shape.y)) return Status::Error(what + ": height is not a finite number");
        for (const Point2& p : shape.outline)
            if (!Finite(p.x) || !Finite(p.z)) return Status::Error(what + ": a point is not a finite number");
        // Repeated points (and a closing copy of the first) are dropped.
        std::vector<Point2> clean;
        for (const Point2& p : shape.outline)
            if (clean.empty() || clean.back().x != p.x || clean.back().z != p.z) clean.push_back(p);
        while (clean.size() > 1 && clean.front().x == clean.back().x && clean.front().z == clean.back().z) clean.pop_back();
        std::vector<int> local;
        if (!Triangulate(clean, local))
            return Status::Error(what + ": outline needs at least 3 distinct points, an area and no crossing edges");
        // Triangulate's indices count from this outline's first point; `base` moves them into the
        // shared vertex array. After one four-point box the next shape starts at 4.
        const int base = static_cast<int>(verts.size() / 3);
        for (const Point2& p : clean) {
            verts.insert(verts.end(), {p.x, shape.y, p.z});
            // Seed the bounds from a real point, as the initial zeros would stretch them to the
            // world origin.
            if (first) {
                bmin[0] = bmax[0] = p.x;
                bmin[1] = bmax[1] = shape.y;
                bmin[2] = bmax[2] = p.z;
                first = false;
            }
            bmin[0] = std::min(bmin[0], p.x);
            bmax[0] = std::max(bmax[0], p.x);
            bmin[1] = std::min(bmin[1], shape.y);
            bmax[1] = std::max(bmax[1], shape.y);
            bmin[2] = std::min(bmin[2], p.z);
            bmax[2] = std::max(bmax[2], p.z);
        }
        for (size_t t = 0; t < local.size(); t += 3) {
            float mnx = kInf, mnz = kInf, mxx = -kInf, mxz = -kInf;
            for (size_t k = 0; k < 3; ++k) {
                const Point2& p = clean[static_cast<size_t>(local[t + k])];
                tris.push_back(base + local[t + k]);
                mnx = std::min(mnx, p.x), mxx = std::max(mxx, p.x), mnz = std::min(mnz, p.z), mxz = std::max(mxz, p.z);
            }
            triBounds.insert(triBounds.end(), {mnx, mnz, mxx, mxz});
            // Recast treats area 0 as unwalkable, so tags are shifted up by one; TagFlagsProcess
            // shifts them back.
            areas.push_back(static_cast<unsigned char>(shape.tag + 1));
        }
    }
    // Surfaces rasterize to the top of their voxel: put the lowest one just under a voxel boundary so
    // the mesh lies at its height instead of a voxel above it.
    bmin[1] -= 1.99f * s.cellHeight;
    bmax[1] += s.agentHeight + 1.0f;

    // Height and radius round up and climb rounds down, so the voxel agent is no smaller and
    // climbs no higher than asked. The default settings give 18, 3 and 1 cells.
    walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    // The extra margin lets erosion and layer building see past the tile's edge, so that
    // neighbouring tiles agree along their seam. The defaults give 1 + 3 = 4 cells.
    borderSize = walkableRadius + 3;

    const float tileWorld = TileWorldSize();
    // The default tile is 48 * 0.2 = 9.6 wide, so an area 20 wide needs 3 columns.
    tilesX = std::max(1, static_cast<int>(std::ceil((bmax[0] - bmin[0]) / tileWorld)));
    tilesZ = std::max(1, static_cast<int>(std::ceil((bmax[2] - bmin[2]) / tileWorld)));
    // Counted in 64 bits so that a huge area cannot overflow before the limit is tested. The limit
    // of 16384 layers is 4096 tile columns, for example 64 by 64.
    const long long maxTiles = static_cast<long long>(tilesX) * tilesZ * kLayersPerTile;
    if (maxTiles > (1 << 14)) return Status::Error(where + ": walkable area is too large for the tile size");
    // Detour packs salt, tile and polygon into a 32-bit reference and wants at least 10 salt bits,
    // which leaves 22 to share. A grid of 3 x 2 tiles has 24 layers, rounded up to 32: 5 tile bits
    // and 17 polygon bits.
    const int tileBits = std::max(1, static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(maxTiles)))));
    const int polyBits = 22 - tileBits;

    // Stored in the members at once, so the destructor frees them after any error return below.
    mesh = dtAllocNavMesh();
    cache = dtAllocTileCache();
    query = dtAllocNavMeshQuery();
    if (!mesh || !cache || !query) return Status::Error(where + ": out of memory");

    // Mesh and cache must share origin and tile size, or tile (tx, ty) would mean different places
    // in the two.
    dtNavMeshParams mp{};
    dtVcopy(mp.orig, bmin);
    mp.tileWidth = tileWorld;
    mp.tileHeight = tileWorld;
    mp.maxTiles = 1 << tileBits;
    mp.maxPolys = 1 << polyBits;
    if (dtStatusFailed(mesh->init(&mp))) return Status::Error(where + ": cannot create the mesh");

    dtTileCacheParams tp{};
    dtVcopy(tp.orig, bmin);
    tp.cs = s.cellSize;
    tp.ch = s.cellHeight;
    tp.width = s.tileSize;
    tp.height = s.tileSize;
    // The tile cache takes the agent in world units, unlike the Recast calls in BuildTile, which
    // take the voxel counts.
    tp.walkableHeight = s.agentHeight;
    tp.walkableRadius = s.agentRadius;
    tp.walkableClimb = s.agentMaxClimb;
    tp.maxSimplificationError = s.maxSimplificationError;
    tp.maxTiles = static_cast<int>(maxTiles);
    tp.maxObstacles = s.maxCuts;
    // The cache keeps these three addresses, so the Graph has to stay where it is while the cache
    // lives.
    if (dtStatusFailed(cache->init(&tp, &alloc, &compressor, &process)))
        return Status::Error(where + ": cannot create the tile cache");
    // 4096 search nodes. A path search that runs out of them is marked DT_OUT_OF_NODES, and
    // Walker::Search does not cache such a result.
    if (dtStatusFailed(query->init(mesh, 4096))) return Status::Error(where + ": cannot create the query");
    return Status::Ok();
}

namespace {

// Frees the Recast intermediates on every return of BuildTile, including those before all three
// are allocated.
struct RecastScratch {
    rcHeightfield* hf = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcHeightfieldLayerSet* lset = nullptr;
    ~RecastScratch() {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeHeightfieldLayerSet(lset);
    }
};

} // namespace

// Needs a successful Prepare, and one call for each column: the cache refuses a layer at a place
// already taken.
Status Graph::BuildTile(int tx, int ty) {
    rcContext ctx(false);
    const float cs = settings.cellSize;
    const float tileWorld = TileWorldSize();
    // Tile bounds span the full height of the graph. With the defaults the border adds 4 * 0.2 =
    // 0.8 on each side, 11.2 in all, which matches the 56 cells of `size`.
    float tbmin[3] = {bmin[0] + static_cast<float>(tx) * tileWorld, bmin[1], bmin[2] + static_cast<float>(ty) * tileWorld};
    float tbmax[3] = {bmin[0] + static_cast<float>(tx + 1) * tileWorld, bmax[1],
                      bmin[2] + static_cast<float>(ty + 1) * tileWorld};
    tbmin[0] -= static_cast<float>(borderSize) * cs;
    tbmin[2] -= static_cast<float>(borderSize) * cs;
    tbmax[0] += static_cast<float>(borderSize) * cs;
    tbmax[2] += static_cast<float>(borderSize) * cs;
    const int size = settings.tileSize + borderSize * 2;

    std::vector<int> tileTris;
    std::vector<unsigned char> tileAreas;
    for (size_t t = 0; t < areas.size(); ++t) {
        const float* b = &triBounds[t * 4];
        // Compares bounding boxes, b being minX, minZ, maxX, maxZ. A triangle that merely touches
        // the widened tile is kept.
        if (b[2] < tbmin[0] || b[0] > tbmax[0] || b[3] < tbmin[2] || b[1] > tbmax[2]) continue;
        tileTris.insert(tileTris.end(), {tris[t * 3], tris[t * 3 + 1], tris[t * 3 + 2]});
        tileAreas.push_back(areas[t]);
    }
    // A column without shapes is no error; it simply gets no layer and no mesh tile.
    if (tileAreas.empty()) return Status::Ok();

    RecastScratch rc;
    rc.hf = rcAllocHeightfield();
    rc.chf = rcAllocCompactHeightfield();
    rc.lset = rcAllocHeightfieldLayerSet();
    if (!rc.hf || !rc.chf || !rc.lset) return Status::Error("nav: out of memory");
    if (!rcCreateHeightfield(&ctx, *rc.hf, size, size, tbmin, tbmax, cs, settings.cellHeight))
        return Status::Error("nav: cannot create a heightfield");
    // The full vertex array goes in because the chosen triangles still index into it. When spans
    // merge with tops within walkableClimb voxels of each other, Recast keeps the higher area id,
    // which is how the higher tag wins an overlap.
    if (!rcRasterizeTriangles(&ctx, verts.data(), static_cast<int>(verts.size() / 3), tileTris.data(), tileAreas.data(),
                              static_cast<int>(tileAreas.size()), *rc.hf, walkableClimb))
        return Status::Error("nav: cannot rasterize the walkable shapes");
    rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *rc.hf);
    if (!rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *rc.hf, *rc.chf))
        return Status::Error("nav: cannot build a compact heightfield");
    if (walkableRadius > 0 && !rcErodeWalkableArea(&ctx, walkableRadius, *rc.chf))
        return Status::Error("nav: cannot erode the walkable area");
    // Splits floors that lie above one another into separate flat layers and cuts the border off
    // again.
    if (!rcBuildHeightfieldLayers(&ctx, *rc.chf, borderSize, walkableHeight, *rc.lset))
        return Status::Error("nav: cannot build tile layers");

    // The cap matches the tile count that Prepare gave the mesh and the cache.
    for (int i = 0; i < std::min(rc.lset->nlayers, kLayersPerTile); ++i) {
        const rcHeightfieldLayer& layer = rc.lset->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = ty;
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int dataSize = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data,
                                                 &dataSize)))
            return Status::Error("nav: cannot build a tile layer");
        // With this flag the cache owns `data` once addTile succeeds; on failure it is still ours
        // to free.
        if (dtStatusFailed(cache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(data);
            return Status::Error("nav: cannot store a tile layer");
        }
    }
    // Must follow the loop, since it builds from the layers stored for this column. It reads them
    // back through ZlibCompressor and tags the polygons through TagFlagsProcess.
    if (dtStatusFailed(cache->buildNavMeshTilesAt(tx, ty, mesh))) return Status::Error("nav: cannot build a mesh tile");
    return Status::Ok();
}

namespace {

// Detour hands polygons over in batches, so the best one so far is kept in the members between
// calls.
struct NearestCollector final : dtPolyQuery {
    const dtNavMeshQuery* query = nullptr;
    const float* center = nullptr;
    dtPolyRef best = 0;
    float bestPoint[3] = {0, 0, 0};
    float bestH2 = kInf, bestV = kInf;

    void process(const dtMeshTile*, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            if (polys[i]->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            float pt[3];
            if (dtStatusFailed(query->closestPointOnPoly(refs[i], center, pt, nullptr))) continue;
            const float dx = pt[0] - center[0], dz = pt[2] - center[2];
            const float h2 = dx * dx + dz * dz;
            const float v = std::fabs(pt[1] - center[1]);
            // Over two stacked floors both polygons have a horizontal distance of 0, and the floor
            // nearer in height wins.
            if (h2 < bestH2 || (h2 == bestH2 && v < bestV)) {
                bestH2 = h2;
                bestV = v;
                best = refs[i];
                dtVcopy(bestPoint, pt);
            }
        }
    }
};

} // namespace

bool Graph::NearestPoly(const float* pos, const dtQueryFilter& filter, float maxDistance, dtPolyRef* ref,
                        float* point) const {
    if (!query || !(maxDistance > 0)) return false;
    if (!Finite(pos[0]) || !Finite(pos[1]) || !Finite(pos[2])) return false;
    // Half height that reaches the whole graph from any starting height. For bounds 0 to 4 and a
    // point at 12 it is 4 + 10 + 1 = 15, covering -3 to 27.
    const float vertical = (bmax[1] - bmin[1]) + std::fabs(pos[1] - (bmin[1] + bmax[1]) * 0.5f) + 1.0f;
    // Widen the box until the best point found lies inside it: nothing outside can be nearer then.
    float r = std::min(1.0f, maxDistance);
    for (;;) {
        NearestCollector c;
        c.query = query;
        c.center = pos;
        const float ext[3] = {r, vertical, r};
        query->queryPolygons(pos, ext, &filter, &c);
        // The box is square: at r = 1 a point in its corner can be 1.3 away while one at 1.1
        // straight ahead lies outside. Such a find is not final and the box grows.
        if (c.best && std::sqrt(c.bestH2) <= r) {
            *ref = c.best;
            dtVcopy(point, c.bestPoint);
            return true;
        }
        // With a reach of 100 the sizes tried are 1, 4, 16, 64 and 100.
        if (r >= maxDistance) return false;
        r = std::min(r * 4.0f, maxDistance);
    }
}

} // namespace terminus::nav
