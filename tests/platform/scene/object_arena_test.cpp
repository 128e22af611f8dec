#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/scene/ObjectArena.h"

using namespace terminus;

namespace {

// Fills each allocation with its own byte so that overlapping or reused memory shows.
struct Allocation {
    unsigned char* p;
    size_t bytes;
    unsigned char mark;
};

Allocation Take(size_t bytes, unsigned char mark) {
    auto* p = static_cast<unsigned char*>(arena::Allocate(bytes));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % arena::kAlign, 0u);
    std::memset(p, mark, bytes);
    return {p, bytes, mark};
}

bool Intact(const Allocation& a) {
    for (size_t i = 0; i < a.bytes; ++i)
        if (a.p[i] != a.mark) return false;
    return true;
}

TEST(ObjectArenaTest, ScopesCarveNestAndOverflowAndMemoryMayBeFreedInAnyOrder) {
    std::vector<Allocation> live;
    live.push_back(Take(24, 1)); // no scope: the heap
    {
        arena::Scope outer(256);
        live.push_back(Take(40, 2));
        {
            arena::Scope inner(64); // the outer block has room: shared
            live.push_back(Take(8, 3));
        }
        {
            arena::Scope big(100000); // it has not: a block of its own
            live.push_back(Take(5000, 4));
        }
        for (unsigned char m = 5; m < 40; ++m) live.push_back(Take(48, m)); // past the end of the outer block
    }
    live.push_back(Take(16, 41)); // the scope is over: the heap again
    for (const Allocation& a : live) EXPECT_TRUE(Intact(a)) << int(a.mark);

    // Free every other one, then check the rest still hold their bytes, then free them too.
    for (size_t i = 0; i < live.size(); i += 2) arena::Free(live[i].p);
    for (size_t i = 1; i < live.size(); i += 2) EXPECT_TRUE(Intact(live[i])) << int(live[i].mark);
    for (size_t i = 1; i < live.size(); i += 2) arena::Free(live[i].p);
    arena::Free(nullptr);
}

TEST(ObjectArenaTest, ContainersAndSharedBlocksUseItAsAnAllocator) {
    std::shared_ptr<int> shared;
    std::vector<int, arena::Allocator<int>> grown;
    {
        arena::Scope scope(1024);
        shared = std::allocate_shared<int>(arena::Allocator<int>(), 7);
        grown.reserve(4);
        for (int i = 0; i < 4; ++i) grown.push_back(i);
    }
    for (int i = 4; i < 100; ++i) grown.push_back(i); // regrows from the heap, frees into the block
    std::weak_ptr<int> weak = shared;
    EXPECT_EQ(*shared, 7);
    shared.reset();
    EXPECT_TRUE(weak.expired());
    ASSERT_EQ(grown.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(grown[static_cast<size_t>(i)], i);
}

TEST(ObjectArenaTest, FreedBlocksWaitInABoundedCacheForAScopeTheyFit) {
    arena::TrimCache();
    const size_t cachedBefore = arena::CachedBlocks();
    EXPECT_EQ(cachedBefore, 0u);
    EXPECT_EQ(arena::CachedBytes(), 0u);
    void* first = nullptr;
    {
        arena::Scope scope(8192);
        first = arena::Allocate(64);
    }
    EXPECT_EQ(arena::CachedBlocks(), cachedBefore) << "a block is kept only once it is empty";
    arena::Free(first);
    ASSERT_EQ(arena::CachedBlocks(), cachedBefore + 1);
    {
        arena::Scope tiny(512); // the cached block would waste more than half: not used
        arena::Free(arena::Allocate(16));
    }
    EXPECT_EQ(arena::CachedBlocks(), cachedBefore + 2);
    {
        arena::Scope again(6000); // fits the first block
        EXPECT_EQ(arena::CachedBlocks(), cachedBefore + 1);
        void* p = arena::Allocate(64);
        EXPECT_EQ(p, first) << "the cached block is carved from its start again";
        arena::Free(p);
    }
    // However many blocks die, the cache keeps a bounded number and size.
    std::vector<void*> held;
    for (int i = 0; i < 40; ++i) {
        arena::Scope scope(64 * 1024);
        held.push_back(arena::Allocate(32));
    }
    for (void* p : held) arena::Free(p);
    EXPECT_LE(arena::CachedBlocks(), arena::kCachedBlocks);
    EXPECT_LE(arena::CachedBytes(), arena::kCachedBytes);
}

TEST(ObjectArenaTest, MemoryOutsideScopesIsReusedOnceFreed) {
    void* a = arena::Allocate(200);
    std::memset(a, 7, 200);
    arena::Free(a);
    void* b = arena::Allocate(196); // the same size class, header included
    EXPECT_EQ(b, a);
    std::memset(b, 9, 196);
    arena::Free(b);
}

} // namespace
