#pragma once
// Block allocation for the objects of one instantiated template. While a scope is open, scene objects,
// components, their liveness tokens and their child and component lists are carved from one block
// instead of taking one heap allocation each; the block is given up once its scope has ended and
// everything carved from it has been freed, and waits in a small per-thread cache (at most
// kCachedBlocks blocks, kCachedBytes in all) for the next scope that fits it. Outside a scope the same
// allocations come from the thread's free lists (platform/pool/Recycler.h). Each allocation carries a
// header naming its block (or its size), so freeing needs no scope and memory may be freed in any
// order, on any later frame.
//
// The scope is per thread and lasts for one call (an instantiation), like a stack variable; scopes
// nest, and a nested one carves from the outer block while it has room.
#include <cstddef>

namespace terminus::arena {

struct Block;

constexpr std::size_t kAlign = 16;
constexpr std::size_t kHeaderBytes = kAlign;
constexpr std::size_t kCachedBlocks = 16;
constexpr std::size_t kCachedBytes = 1024 * 1024;

// The bytes an allocation of `bytes` takes in a block, its header included.
constexpr std::size_t SlotBytes(std::size_t bytes) { return kHeaderBytes + ((bytes + kAlign - 1) & ~(kAlign - 1)); }

// Memory for `bytes`, aligned to kAlign: from the open scope's block when there is one (a full block is
// followed by another), else from the heap.
void* Allocate(std::size_t bytes);
// Gives back memory from Allocate (null is ignored).
void Free(void* p) noexcept;
// Blocks waiting in this thread's cache, and their bytes.
std::size_t CachedBlocks();
std::size_t CachedBytes();
// Returns this thread's cached blocks to the heap.
void TrimCache();

class Scope {
public:
    // Makes the allocations of this thread come from a block of `bytes` until the scope ends. Inside
    // another scope the outer block serves while it has `bytes` left; otherwise a new block is opened.
    explicit Scope(std::size_t bytes);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Block* _previous;
    bool _own = false;
};

// A standard allocator over Allocate and Free (stateless: any two compare equal).
template <class T> struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U> Allocator(const Allocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { Free(p); }
    template <class U> bool operator==(const Allocator<U>&) const { return true; }
};

} // namespace terminus::arena
