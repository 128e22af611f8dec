#include "platform/scene/ObjectArena.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace terminus::arena {

struct alignas(kAlign) Block {
    std::size_t capacity; // bytes after the block's own header
    std::size_t used;
    std::size_t live; // allocations not yet freed
    bool open; // a scope may still carve from it
};

namespace {

struct alignas(kAlign) Header {
    Block* block; // null: the allocation has a heap block of its own
};
static_assert(sizeof(Header) == kHeaderBytes && sizeof(Block) % kAlign == 0);

constexpr std::size_t kMinBlock = 4096;

// The block of the innermost open scope on this thread (null outside scopes).
thread_local Block* t_current = nullptr;

char* Data(Block* b) { return reinterpret_cast<char*>(b) + sizeof(Block); }

Block* NewBlock(std::size_t capacity) {
    void* raw = ::operator new(sizeof(Block) + capacity);
    return new (raw) Block{capacity, 0, 0, true};
}

void Seal(Block* b) {
    b->open = false;
    if (b->live == 0) ::operator delete(b);
}

} // namespace

void* Allocate(std::size_t bytes) {
    const std::size_t slot = SlotBytes(bytes);
    Block* b = t_current;
    if (!b) {
        void* raw = ::operator new(kHeaderBytes + bytes);
        auto* h = new (raw) Header{nullptr};
        return reinterpret_cast<char*>(h) + kHeaderBytes;
    }
    if (b->used + slot > b->capacity) {
        // Full: the rest of the scope carves from a fresh block; the old one lives on with what it holds.
        Block* next = NewBlock(std::max(slot, std::max(kMinBlock, b->capacity / 2)));
        Seal(b);
        t_current = b = next;
    }
    auto* h = new (Data(b) + b->used) Header{b};
    b->used += slot;
    ++b->live;
    return reinterpret_cast<char*>(h) + kHeaderBytes;
}

void Free(void* p) noexcept {
    if (!p) return;
    auto* h = reinterpret_cast<Header*>(static_cast<char*>(p) - kHeaderBytes);
    Block* b = h->block;
    if (!b) {
        ::operator delete(h);
        return;
    }
    if (--b->live == 0 && !b->open) ::operator delete(b);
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
