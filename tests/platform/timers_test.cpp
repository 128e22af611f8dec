/*
 * Drives a timer service with hand-fed time steps, so nothing here depends on a real clock. Tests
 * schedule callbacks under an owner, call Update with a game-time delta and a real-time delta,
 * then compare what was recorded with what was due. A timer belongs to one of the two clocks, and
 * it can end by firing, through its handle, or through its owner. Scheduling alone runs nothing:
 * callbacks run inside Update.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/time/Timers.h"

using namespace terminus;

namespace {

// Members are built from top to bottom and destroyed in reverse, so the context and its services
// stand before the timers do, and owner goes away while the TimerService it scheduled on still
// exists.
struct TimersTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    TimerService timers;
    TimerOwner owner;
    std::vector<std::string> fired;
    // The closure copies the name but keeps a pointer to the fixture, so it may run as long as the
    // fixture lives.
    std::function<void()> Log(std::string name) {
        return [this, name] { fired.push_back(name); };
    }
};

TEST_F(TimersTest, OneShotFiresOnceWhenDue) {
    TimerHandle h = timers.After(owner, 1.0, Log("a"));
    EXPECT_TRUE(h.Active());
    timers.Update(0.6, 0.6);
    EXPECT_TRUE(fired.empty());
    // 0.6 + 0.4 reaches the 1.0 s due time, and a timer due exactly now counts as due.
    timers.Update(0.4, 0.4);
    EXPECT_EQ(fired, std::vector<std::string>{"a"});
    EXPECT_FALSE(h.Active());
    timers.Update(5, 5);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(timers.PendingCount(), 0u);
}

TEST_F(TimersTest, FiresInDueOrderThenSchedulingOrder) {
    timers.After(owner, 3.0, Log("c"));
    timers.After(owner, 1.0, Log("a"));
    timers.After(owner, 2.0, Log("b1"));
    timers.After(owner, 2.0, Log("b2"));
    // The last argument puts this timer on the clock fed by Update's second parameter.
    timers.After(owner, 1.5, Log("unscaled"), true);
    timers.Update(5, 1.5); // game time runs faster: "unscaled" is due exactly now, the rest are late
    // Across the two clocks the order agrees with how late each timer is: "a" by 4 s, "b1" and
    // "b2" by 3 s, "c" by 2 s, "unscaled" by 0 s. The tie at 2.0 goes to the one scheduled first.
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b1", "b2", "c", "unscaled"}));
}

TEST_F(TimersTest, RepeatingCatchesUpIntervalByInterval) {
    int ticks = 0;
    timers.Every(owner, 1.0, [&] { ++ticks; });
    timers.After(owner, 2.5, Log("between"));
    std::vector<int> seen;
    timers.After(owner, 2.5, [&] { seen.push_back(ticks); });
    // One step covers the ticks due at 1, 2 and 3 s. The timers due at 2.5 s have to run in
    // between, so catching up cannot finish all the ticks of one timer before looking at the
    // others.
    timers.Update(3.5, 3.5);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(seen, std::vector<int>{2}); // fired between the second and third tick
    timers.Update(0.5, 0.5);
    EXPECT_EQ(ticks, 4);
    // The clock stands at 4.9 s, just short of the fifth tick.
    timers.Update(0.9, 0.9);
    EXPECT_EQ(ticks, 4);
}

TEST_F(TimersTest, CountedRepeatingFiresOncePerUpdateWithTheIntervalsDue) {
    std::vector<int64_t> counts;
    TimerHandle h = timers.EveryCounted(owner, 1.0, [&](int64_t n) { counts.push_back(n); });
    timers.Update(0.5, 0.5);
    EXPECT_TRUE(counts.empty());
    timers.Update(0.5, 0.5);
    timers.Update(1e9 + 0.25, 0); // a long time away: one call for a billion intervals
    timers.Update(0.5, 0.5); // 1e9 + 1.75: the next one is due at 1e9 + 2
    timers.Update(0.25, 0.25);
    // The calls come at 1 s (one interval), at 1e9 + 1.25 (those due from 2 to 1e9 + 1, a billion)
    // and at 1e9 + 2 (one). Quarter and half seconds are exact in binary, so rounding does not
    // blur the last due moment.
    EXPECT_EQ(counts, (std::vector<int64_t>{1, 1'000'000'000, 1}));
    h.Cancel();
    timers.Update(10, 10);
    EXPECT_EQ(counts.size(), 3u);
}

TEST_F(TimersTest, GameTimersWaitWhileUnscaledOnesRun) {
    timers.After(owner, 1.0, Log("game"));
    timers.After(owner, 1.0, Log("real"), true);
    timers.Update(0, 2); // time scale 0
    EXPECT_EQ(fired, std::vector<std::string>{"real"});
    timers.Update(1, 0);
    EXPECT_EQ(fired, (std::vector<std::string>{"real", "game"}));
}

TEST_F(TimersTest, DeadOwnerTimersNeverFire) {
    auto shortLived = std::make_unique<TimerOwner>();
    TimerHandle h = timers.Every(*shortLived, 0.5, Log("dead"));
    timers.After(owner, 1.0, Log("alive"));
    shortLived.reset();
    // The handle outlives the owner and turns inactive at once, and the pending count drops before
    // any Update has run.
    EXPECT_FALSE(h.Active());
    EXPECT_EQ(timers.PendingCount(), 1u);
    timers.Update(2, 2);
    EXPECT_EQ(fired, std::vector<std::string>{"alive"});
}

TEST_F(TimersTest, CancelAllKeepsOwnerUsable) {
    TimerHandle old = timers.After(owner, 1.0, Log("old"));
    owner.CancelAll();
    EXPECT_FALSE(old.Active());
    timers.After(owner, 1.0, Log("new"));
    timers.Update(1, 1);
    EXPECT_EQ(fired, std::vector<std::string>{"new"});
}

TEST_F(TimersTest, CallbacksMayCancelAndDestroyOwners) {
    auto victimOwner = std::make_unique<TimerOwner>();
    TimerHandle victim = timers.After(owner, 2.0, Log("victim"));
    timers.After(*victimOwner, 2.0, Log("orphan"));
    // Declared ahead of its timer because the callback captures it by reference. It is assigned
    // when Every returns, well before Update first runs the callback.
    TimerHandle self;
    int repeats = 0;
    self = timers.Every(owner, 0.5, [&] {
        if (++repeats == 2) self.Cancel(); // stops its own catch-up
    });
    timers.After(owner, 1.0, [&] {
        victim.Cancel();
        victimOwner.reset();
    });
    // Everything is due within this one step: the repeater at 0.5 and 1.0, the cancelling callback
    // at 1.0, the victims at 2.0. Cancelling and destroying an owner must therefore take effect in
    // the middle of a pass. Without its own Cancel the repeater would run 20 times.
    timers.Update(10, 10);
    EXPECT_EQ(repeats, 2);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(timers.PendingCount(), 0u);
    TimerHandle never;
    never.Cancel(); // an empty handle is harmless
    EXPECT_FALSE(never.Active());
}

TEST_F(TimersTest, TimersScheduledInCallbacksStartNextUpdate) {
    int chained = 0;
    std::function<void()> chain = [&] {
        ++chained;
        timers.After(owner, 0, chain); // would loop forever if it fired in the same Update
    };
    timers.After(owner, 1.0, chain);
    timers.After(owner, 1.0, [&] { timers.After(owner, 0.5, Log("later")); });
    timers.Update(1, 1);
    EXPECT_EQ(chained, 1);
    // Pending are the chain's next link, with no delay, and "later", due 0.5 s after the moment it
    // was scheduled.
    EXPECT_EQ(timers.PendingCount(), 2u);
    timers.Update(0.4, 0.4);
    EXPECT_EQ(chained, 2);
    EXPECT_TRUE(fired.empty());
    timers.Update(0.1, 0.1);
    EXPECT_EQ(fired, std::vector<std::string>{"later"});
}

TEST_F(TimersTest, NonPositiveIntervalsFireOncePerUpdate) {
    int a = 0, b = 0;
    // Catching up interval by interval would never end with a step of zero or less, so such a
    // timer gets one firing per Update.
    timers.Every(owner, 0, [&] { ++a; });
    timers.Every(owner, -3, [&] { ++b; });
    timers.After(owner, -1, Log("now"));
    timers.Update(0.016, 0.016);
    timers.Update(0.016, 0.016);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(fired, std::vector<std::string>{"now"});
}

} // namespace

// Removed timers' flags are used again only when no handle holds them: a kept handle of a fired or
// cancelled timer stays inactive whatever is scheduled after it.
TEST_F(TimersTest, KeptHandlesStayInactiveWhileLaterTimersReuseStorage) {
    int firings = 0;
    TimerHandle firedHandle = timers.After(owner, 0.1, [&] { ++firings; });
    TimerHandle cancelledHandle = timers.After(owner, 5, [&] { ++firings; });
    cancelledHandle.Cancel();
    timers.Update(0.2, 0.2);
    for (int i = 0; i < 20; ++i) timers.After(owner, 0.1, [&] { ++firings; });
    timers.Update(0.2, 0.2);
    timers.Update(0.2, 0.2);
    TimerHandle later = timers.After(owner, 0.1, [&] { firings += 100; });
    EXPECT_FALSE(firedHandle.Active());
    EXPECT_FALSE(cancelledHandle.Active());
    EXPECT_TRUE(later.Active());
    timers.Update(0.2, 0.2);
    // 1 from the first timer, none from the cancelled one, 20 from the loop and 100 from the last.
    EXPECT_EQ(firings, 121);
    EXPECT_FALSE(later.Active());
}

TEST_F(TimersTest, HandlesLetGoLateFreeTheirStorageWithoutReachingNewTimers) {
    int firings = 0;
    std::vector<TimerHandle> kept;
    for (int i = 0; i < 10; ++i) kept.push_back(timers.After(owner, 0.1, [&] { ++firings; }));
    timers.Update(0.2, 0.2); // they fire while their handles are still held
    kept.resize(5); // half the handles let go later
    // A pass in which no time goes by: it lets the service run once after the handles were
    // dropped, without making anything due.
    timers.Update(0, 0);
    std::vector<TimerHandle> fresh;
    for (int i = 0; i < 10; ++i) fresh.push_back(timers.After(owner, 0.1, [&] { firings += 100; }));
    // Should a stale handle share a flag with a fresh timer, this Cancel would stop the wrong one
    // and the sum below would fall short of 1010.
    for (TimerHandle& h : kept) h.Cancel(); // stale handles: nothing of theirs is running
    for (const TimerHandle& h : kept) EXPECT_FALSE(h.Active());
    for (const TimerHandle& h : fresh) EXPECT_TRUE(h.Active());
    timers.Update(0.2, 0.2);
    EXPECT_EQ(firings, 10 + 10 * 100);
}
