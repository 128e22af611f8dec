#include "platform/scene/ObjectArena.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/pool/Recycler.h"

namespace terminus::arena {

struct alignas(kAlign) Block {
    std::size_t capacity; // bytes after the block's own header
    std::size_t used;
    std::size_t live; // allocations not yet freed
    bool open; // a scope may still carve from it
};

namespace {

struct alignas(kAlign) Header {
    Block* block; // null: the allocation has a block of its own, from the thread's recycler
    std::size_t bytes; // such an allocation's size, header included
};
static_assert(sizeof(Header) == kHeaderBytes && sizeof(Block) % kAlign == 0);

constexpr std::size_t kMinBlock = 4096;

// The block of the innermost open scope on this thread (null outside scopes).
thread_local Block* t_current = nullptr;

// Blocks whose allocations have all been freed wait here for the next scope of about their size (an
// object released and made again, a look or an overlay copied again), up to a bounded total.
struct BlockCache {
    Block* blocks[kCachedBlocks] = {};
    std::size_t count = 0, bytes = 0;
    bool closed = false;
    ~BlockCache() {
        for (std::size_t i = 0; i < count; ++i) ::operator delete(blocks[i]);
        count = bytes = 0;
        closed = true;
    }
};
thread_local BlockCache t_cache;

char* Data(Block* b) { return reinterpret_cast<char*>(b) + sizeof(Block); }

Block* NewBlock(std::size_t capacity) {
    // The smallest cached block that fits and wastes at most its half.
    BlockCache& cache = t_cache;
    std::size_t best = cache.count;
    for (std::size_t i = 0; i < cache.count; ++i) {
        const std::size_t c = cache.blocks[i]->capacity;
        if (c >= capacity && c / 2 <= capacity && (best == cache.count || c < cache.blocks[best]->capacity)) best = i;
    }
    if (best < cache.count) {
        Block* b = cache.blocks[best];
        cache.blocks[best] = cache.blocks[--cache.count];
        cache.bytes -= b->capacity;
        return new (b) Block{b->capacity, 0, 0, true};
    }
    void* raw = ::operator new(sizeof(Block) + capacity);
    return new (raw) Block{capacity, 0, 0, true};
}

// A block with nothing left in it: kept for reuse while the cache has room, else freed.
void Retire(Block* b) {
    BlockCache& cache = t_cache;
    if (!cache.closed && cache.count < kCachedBlocks && cache.bytes + b->capacity <= kCachedBytes) {
        cache.blocks[cache.count++] = b;
        cache.bytes += b->capacity;
        return;
    }
    ::operator delete(b);
}

void Seal(Block* b) {
    b->open = false;
    if (b->live == 0) Retire(b);
}

} // namespace

void* Allocate(std::size_t bytes) {
    const std::size_t slot = SlotBytes(bytes);
    Block* b = t_current;
    if (!b) {
        void* raw = pool::Recycler::ForThread().Take(kHeaderBytes + bytes);
        auto* h = new (raw) Header{nullptr, kHeaderBytes + bytes};
        return reinterpret_cast<char*>(h) + kHeaderBytes;
    }
    if (b->used + slot > b->capacity) {
        // Full: the rest of the scope carves from a fresh block; the old one lives on with what it holds.
        Block* next = NewBlock(std::max(slot, std::max(kMinBlock, b->capacity / 2)));
        Seal(b);
        t_current = b = next;
    }
    auto* h = new (Data(b) + b->used) Header{b, slot};
    b->used += slot;
    ++b->live;
    return reinterpret_cast<char*>(h) + kHeaderBytes;
}

void Free(void* p) noexcept {
    if (!p) return;
    auto* h = reinterpret_cast<Header*>(static_cast<char*>(p) - kHeaderBytes);
    Block* b = h->block;
    if (!b) {
        pool::Recycler::ForThread().Give(h, h->bytes);
        return;
    }
    if (--b->live == 0 && !b->open) Retire(b);
}

std::size_t CachedBlocks() { return t_cache.count; }
std::size_t CachedBytes() { return t_cache.bytes; }

void TrimCache() {
    BlockCache& cache = t_cache;
    for (std::size_t i = 0; i < cache.count; ++i) ::operator delete(cache.blocks[i]);
    cache.count = cache.bytes = 0;
}

Scope::Scope(std::size_t bytes) : _previous(t_current) {
    // The outer scope's block serves when it has room; nothing is then restored or sealed at the end.
    if (bytes == 0 || (_previous && _previous->capacity - _previous->used >= bytes)) return;
    _own = true;
    t_current = NewBlock(bytes);
}

Scope::~Scope() {
    if (!_own) return;
    // The scope's last block (earlier ones were sealed as they filled).
    Seal(t_current);
    t_current = _previous;
}

} // namespace terminus::arena
