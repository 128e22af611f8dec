// Built graphs as bytes: every tile layer of the tile caches and every mesh tile made from them, named
// by a digest of the shapes and settings they were built from, so that a later start copies them in
// instead of building them again.
//
// Layout (integers little-endian):
//   "TNAV", u32 format, u64 digest of shapes and settings, u32 crc32 of the rest, then
//   u32 graph count; per graph u32 tilesX, u32 tilesZ; per tile column in scan order:
//   u8 layer count; per layer u32 size and the layer as the cache holds it (header, deflated grids);
//   u8 mesh tile count; per mesh tile, in the order the cache adds them, u32 size, u32 deflated size
//   and the deflated tile.
#include <DetourAlloc.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/nav/NavInternal.h"
#include "platform/nav/NavWorld.h"

namespace terminus::nav {
namespace {

constexpr char kMagic[4] = {'T', 'N', 'A', 'V'};
// Bumped whenever the build of a tile or this layout changes: older bytes are then refused.
constexpr uint32_t kFormat = 1;
constexpr size_t kPrefixSize = 4 + 4 + 8 + 4;
constexpr size_t kLayerHeaderSize = (sizeof(dtTileCacheLayerHeader) + 3) & ~size_t{3};
constexpr uint32_t kMaxMeshTileSize = 1u << 24;

struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    }
    template <class T> void Value(T v) { Bytes(&v, sizeof v); }
};

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void SetU32(std::string& out, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t Crc(const std::string& bytes, size_t from) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data() + from);
    size_t left = bytes.size() - from;
    while (left > 0) {
        const uInt n = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        crc = crc32(crc, p, n);
        p += n;
        left -= n;
    }
    return static_cast<uint32_t>(crc);
}

// Reads the stored bytes front to back; any read past the end turns `ok` false.
struct BuiltReader {
    const std::string& bytes;
    size_t pos = 0;
    bool ok = true;

    uint64_t Read(int width) {
        if (!ok || bytes.size() - pos < static_cast<size_t>(width)) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[pos + static_cast<size_t>(i)])) << (8 * i);
        pos += static_cast<size_t>(width);
        return v;
    }
    uint32_t U32() { return static_cast<uint32_t>(Read(4)); }
    // A layer: its size, then the bytes (left in place; `at` is where they start).
    bool Layer(size_t& at, uint32_t& size) {
        size = U32();
        if (!ok || bytes.size() - pos < size) return ok = false;
        at = pos;
        pos += size;
        return true;
    }
};

} // namespace

uint64_t BuildDigest(const std::vector<GraphData>& graphs, const BuildSettings& s) {
    Fnv f;
    f.Value(kFormat);
    f.Value(DT_NAVMESH_VERSION);
    f.Value(DT_TILECACHE_VERSION);
    for (float v : {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb, s.maxSimplificationError}) f.Value(v);
    f.Value(s.tileSize);
    f.Value(graphs.size());
    for (const GraphData& g : graphs) {
        f.Value(g.shapes.size());
        for (const WalkableShape& shape : g.shapes) {
            f.Value(shape.tag);
            f.Value(shape.y);
            f.Value(shape.outline.size());
            for (const Point2& p : shape.outline) {
                f.Value(p.x);
                f.Value(p.z);
            }
        }
    }
    return f.h;
}

std::string NavWorld::SaveBuilt() const {
    if (!IsReady()) return {};
    // The mesh tiles are stored as they stand: none may hold a cut.
    for (const auto& [id, cut] : _cuts)
        for (const auto& pieces : cut.pieces)
            if (!pieces.empty()) return {};
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, kFormat);
    PutU64(out, _digest);
    PutU32(out, 0); // the checksum, once the rest is written
    PutU32(out, static_cast<uint32_t>(_graphs.size()));
    std::string deflated;
    for (const auto& g : _graphs) {
        PutU32(out, static_cast<uint32_t>(g->tilesX));
        PutU32(out, static_cast<uint32_t>(g->tilesZ));
        for (int t = 0; t < g->TileCount(); ++t) {
            const int tx = t % g->tilesX, ty = t / g->tilesX;
            const dtCompressedTile* layers[kLayersPerTile];
            int count = 0;
            for (int l = 0; l < kLayersPerTile; ++l)
                if (const dtCompressedTile* tile = g->cache->getTileAt(tx, ty, l)) layers[count++] = tile;
            out.push_back(static_cast<char>(count));
            for (int l = 0; l < count; ++l) {
                PutU32(out, static_cast<uint32_t>(layers[l]->dataSize));
                out.append(reinterpret_cast<const char*>(layers[l]->data), static_cast<size_t>(layers[l]->dataSize));
            }
            // Mesh tiles in the order buildNavMeshTilesAt adds them, so that a copy gets the same refs.
            dtCompressedTileRef refs[kLayersPerTile];
            const int built = g->cache->getTilesAt(tx, ty, refs, kLayersPerTile);
            std::vector<const dtMeshTile*> meshTiles;
            for (int i = 0; i < built; ++i) {
                const dtCompressedTile* layer = g->cache->getTileByRef(refs[i]);
                if (const dtMeshTile* m = g->mesh->getTileAt(tx, ty, layer->header->tlayer)) meshTiles.push_back(m);
            }
            out.push_back(static_cast<char>(meshTiles.size()));
            for (const dtMeshTile* m : meshTiles) {
                uLongf size = compressBound(static_cast<uLong>(m->dataSize));
                deflated.resize(size);
                if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, m->data, static_cast<uLong>(m->dataSize), Z_BEST_SPEED) !=
                    Z_OK)
                    return {};
                PutU32(out, static_cast<uint32_t>(m->dataSize));
                PutU32(out, static_cast<uint32_t>(size));
                out.append(deflated.data(), size);
            }
        }
    }
    SetU32(out, kPrefixSize - 4, Crc(out, kPrefixSize));
    return out;
}

Status NavWorld::CheckBuilt(const std::string& built, uint64_t digest, const std::vector<std::unique_ptr<Graph>>& graphs,
                            size_t& payload) const {
    BuiltReader r{built};
    if (built.size() < kPrefixSize || std::memcmp(built.data(), kMagic, sizeof kMagic) != 0)
        return Status::Error("nav: the stored graphs are not navigation data");
    r.pos = sizeof kMagic;
    if (r.U32() != kFormat) return Status::Error("nav: the stored graphs were written by another version");
    if (r.Read(8) != digest) return Status::Error("nav: the stored graphs were built from other shapes or settings");
    if (r.U32() != Crc(built, kPrefixSize)) return Status::Error("nav: the stored graphs are damaged");
    payload = r.pos;
    auto damaged = [] { return Status::Error("nav: the stored graphs are damaged"); };
    if (r.U32() != graphs.size()) return damaged();
    for (const auto& g : graphs) {
        if (r.U32() != static_cast<uint32_t>(g->tilesX) || r.U32() != static_cast<uint32_t>(g->tilesZ)) return damaged();
        for (int t = 0; t < g->TileCount() && r.ok; ++t) {
            const uint64_t count = r.Read(1);
            if (count > kLayersPerTile) return damaged();
            for (uint64_t l = 0; l < count && r.ok; ++l) {
                size_t at = 0;
                uint32_t size = 0;
                if (!r.Layer(at, size) || size < kLayerHeaderSize) return damaged();
                dtTileCacheLayerHeader h;
                std::memcpy(&h, built.data() + at, sizeof h);
                if (h.magic != DT_TILECACHE_MAGIC || h.version != DT_TILECACHE_VERSION || h.tx != t % g->tilesX || h.ty != t / g->tilesX ||
                    h.tlayer != static_cast<int>(l))
                    return damaged();
            }
            const uint64_t meshTiles = r.Read(1);
            if (meshTiles > count) return damaged();
            for (uint64_t m = 0; m < meshTiles && r.ok; ++m) {
                size_t at = 0;
                uint32_t deflated = 0;
                if (r.U32() > kMaxMeshTileSize || !r.Layer(at, deflated)) return damaged();
            }
        }
    }
    if (!r.ok || r.pos != built.size()) return damaged();
    return Status::Ok();
}

Status NavWorld::CopyStoredTile(Graph& g) {
    BuiltReader r{_stored, _storedPos};
    const uint64_t layers = r.Read(1);
    for (uint64_t l = 0; l < layers; ++l) {
        size_t at = 0;
        uint32_t size = 0;
        r.Layer(at, size);
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!data) return Status::Error("nav: out of memory");
        std::memcpy(data, _stored.data() + at, size);
        if (dtStatusFailed(g.cache->addTile(data, static_cast<int>(size), DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(data);
            return Status::Error("nav: cannot store a tile layer");
        }
    }
    const uint64_t meshTiles = r.Read(1);
    for (uint64_t m = 0; m < meshTiles; ++m) {
        const uint32_t size = r.U32();
        size_t at = 0;
        uint32_t deflated = 0;
        r.Layer(at, deflated);
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!data) return Status::Error("nav: out of memory");
        uLongf inflated = size;
        if (uncompress(data, &inflated, reinterpret_cast<const Bytef*>(_stored.data() + at), deflated) != Z_OK || inflated != size ||
            dtStatusFailed(g.mesh->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            return Status::Error("nav: cannot add a stored mesh tile");
        }
    }
    _storedPos = r.pos;
    return Status::Ok();
}

} // namespace terminus::nav
