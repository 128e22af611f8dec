/*
 * Checks a pool that keeps released objects by type and hands them out again in place of new ones.
 * Ownership travels as a unique_ptr: Acquire gives it to the caller and Release moves it back. The
 * tests compare raw addresses to tell a reused object from a fresh one, and read a counter raised
 * by Clear to see when cleaning happened.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/pool/ReferencePool.h"

using namespace terminus;

namespace {

// Clear leaves the clears counter standing, so a test can tell a recycled object from a new one.
struct Payload {
    std::string text;
    int clears = 0;
    void Clear() {
        text.clear();
        ++clears;
    }
};
struct Other {
    int value = 0;
    void Clear() { value = 0; }
};

// The pool is declared last and so destroyed first, while the services and context still exist.
struct PoolTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    ReferencePool pool;
};

TEST_F(PoolTest, ReleasedObjectsComeBackCleared) {
    auto a = pool.Acquire<Payload>();
    a->text = "event data";
    Payload* raw = a.get();
    pool.Release(std::move(a));
    EXPECT_EQ(pool.FreeCount<Payload>(), 1u);
    EXPECT_EQ(pool.FreeCount<Other>(), 0u);

    auto o = pool.Acquire<Other>(); // another type does not take it
    EXPECT_EQ(pool.FreeCount<Payload>(), 1u);
    auto b = pool.Acquire<Payload>();
    EXPECT_EQ(b.get(), raw);
    EXPECT_TRUE(b->text.empty());
    EXPECT_EQ(b->clears, 1);
    EXPECT_EQ(pool.FreeCount<Payload>(), 0u);

    auto c = pool.Acquire<Payload>(); // empty pool: a fresh one
    EXPECT_NE(c.get(), raw);
    // A null pointer is accepted and leaves the free count unchanged.
    pool.Release(std::unique_ptr<Payload>()); // nothing to keep
    EXPECT_EQ(pool.FreeCount<Payload>(), 0u);
    pool.Release(std::move(b));
    pool.Release(std::move(c));
    pool.Release(std::move(o));
    EXPECT_EQ(pool.FreeCount<Payload>(), 2u); // freed by the pool at its end
}

TEST_F(PoolTest, PrefilledObjectsServeAcquiresAndReleasedOnesJoinThem) {
    pool.Reserve<Other>(8); // room only
    EXPECT_EQ(pool.FreeCount<Other>(), 0u);
    pool.Prefill<Payload>(3);
    EXPECT_EQ(pool.FreeCount<Payload>(), 3u);
    // Prefill tops the free objects up to the number asked for; it does not add that many.
    pool.Prefill<Payload>(2); // already that many
    EXPECT_EQ(pool.FreeCount<Payload>(), 3u);
    std::vector<std::unique_ptr<Payload>> out;
    for (int i = 0; i < 3; ++i) out.push_back(pool.Acquire<Payload>());
    EXPECT_EQ(pool.FreeCount<Payload>(), 0u);
    // Zero also shows that handing an object out does not clear it.
    for (auto& p : out) EXPECT_EQ(p->clears, 0) << "a prefilled object is new";
    Payload* last = out.back().get();
    pool.Release(std::move(out.back()));
    // The temporary owner lives until the end of this statement, so the address is compared while
    // the object still exists.
    EXPECT_EQ(pool.Acquire<Payload>().get(), last);
}

} // namespace
