/*
 * Checks a recycler that sorts memory blocks into size classes and hands returned blocks out
 * again. Callers pass the size both when taking and when giving back, and that size alone selects
 * the class. The tests cover the last-in, first-out order, the limit on kept blocks, trimming and
 * closing. The last one reaches the thread's own recycler through a standard allocator, for shared
 * objects and for vectors.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/pool/Recycler.h"

using namespace terminus;
using pool::Recycler;

namespace {

TEST(RecyclerTest, AGivenBlockServesTheNextRequestOfItsClassLastGivenFirst) {
    Recycler r;
    void* a = r.Take(24);
    void* b = r.Take(32); // the same 32-byte class as 24
    void* big = r.Take(100);
    r.Give(a, 24);
    r.Give(b, 32);
    // FreeCount takes a byte size and looks up its class, so 17 counts the blocks given back as 24
    // and 32.
    EXPECT_EQ(r.FreeCount(17), 2u);
    EXPECT_EQ(r.Take(20), b);
    EXPECT_EQ(r.Take(32), a);
    EXPECT_EQ(r.FreeCount(32), 0u);
    r.Give(big, 100);
    EXPECT_EQ(r.FreeCount(32), 0u) << "another class keeps its own blocks";
    // The 32-byte class is empty by now, and a request does not fall back on the larger block.
    EXPECT_NE(r.Take(32), big);
    EXPECT_EQ(r.Take(112), big);
    r.Trim();
}

TEST(RecyclerTest, EachClassKeepsABoundedNumberAndLargeBlocksAreNeverKept) {
    Recycler r;
    for (size_t bytes : {size_t{1}, size_t{16}, size_t{512}, Recycler::kMaxBytes}) {
        const size_t limit = Recycler::Limit(bytes);
        ASSERT_GT(limit, 0u);
        // Kept memory stays within the class budget, with a slack of one grain per kept block.
        EXPECT_LE(limit * bytes, Recycler::kClassBudget + Recycler::kGrain * limit);
        std::vector<void*> blocks;
        // Five more than the limit, so that giving them all back has to turn some away.
        for (size_t i = 0; i < limit + 5; ++i) blocks.push_back(r.Take(bytes));
        for (void* p : blocks) r.Give(p, bytes);
        EXPECT_EQ(r.FreeCount(bytes), limit) << bytes;
    }
    void* huge = r.Take(Recycler::kMaxBytes + 1);
    r.Give(huge, Recycler::kMaxBytes + 1);
    EXPECT_EQ(r.FreeCount(Recycler::kMaxBytes + 1), 0u);
    EXPECT_EQ(Recycler::Limit(Recycler::kMaxBytes + 1), 0u);
    r.Trim();
    EXPECT_EQ(r.FreeCount(16), 0u);
    EXPECT_EQ(r.FreeCount(Recycler::kMaxBytes), 0u);
    // Closed: nothing is kept any more.
    r.Close();
    r.Give(r.Take(48), 48);
    EXPECT_EQ(r.FreeCount(48), 0u);
}

// Counts destructions in an int owned by the test, which must outlive the object.
struct Counted {
    explicit Counted(int& d) : destroyed(d) {}
    ~Counted() { ++destroyed; }
    int& destroyed;
    double payload[6] = {};
};

TEST(RecyclerTest, SharedObjectsAndContainersReuseTheThreadsFreedMemory) {
    Recycler& r = Recycler::ForThread();
    int destroyed = 0;
    auto first = std::allocate_shared<Counted>(pool::RecyclingAllocator<Counted>(), destroyed);
    const void* at = first.get();
    // The weak pointer keeps the control block alive after the object dies. This separates the
    // destructor call from the return of the memory.
    std::weak_ptr<Counted> watch = first;
    first.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(watch.expired());
    watch.reset(); // the last owner of the control block: its memory goes back
    auto second = std::allocate_shared<Counted>(pool::RecyclingAllocator<Counted>(), destroyed);
    EXPECT_EQ(second.get(), at) << "the freed block of the same size serves the next object";

    std::vector<int, pool::RecyclingAllocator<int>> v;
    v.reserve(10);
    const int* storage = v.data();
    // The thread's recycler may already hold blocks of this class, so the check is relative to
    // this count.
    const size_t kept = r.FreeCount(40);
    std::vector<int, pool::RecyclingAllocator<int>>().swap(v); // frees its storage
    EXPECT_EQ(r.FreeCount(40), kept + 1);
    std::vector<int, pool::RecyclingAllocator<int>> w;
    // Nine ints need 36 bytes and ten need 40. Both fall in one class, so the block freed last
    // comes back.
    w.reserve(9);
    EXPECT_EQ(w.data(), storage);
}

} // namespace
