/*
 * Checks that EconomyClock keeps countdowns still and queues deferred work while it is held, then
 * releases both when the game starts, dropping work whose TimerOwner has been destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestServices.h"
#include "core/MyGameEntry.h"
#include "economy/EconomyClock.h"
#include "platform/context/Context.h"

namespace terminus {
namespace {

TEST(EconomyClockTest, HeldCountdownsStartWithTheGameAndSkipOwnersThatDied) {
    Context ctx;
    ContextScope scope(ctx);
    testing::BuildThroughEconomy(ctx);
    EconomyClock& clock = EconomyClock::Get();
    clock.HoldUntilGameStarts();
    int ticks = 0;
    std::vector<int> started;
    TimerOwner owner;
    clock.Every(owner, 1.0, [&ticks] { ++ticks; });
    clock.WhenRunning(owner, [&started] { started.push_back(1); });
    auto gone = std::make_unique<TimerOwner>();
    clock.WhenRunning(*gone, [&started] { started.push_back(2); });
    // Destroyed while its work is still queued, so 2 must not appear in started after GameStarted.
    gone.reset();

    for (int i = 0; i < 5; ++i) MyGameEntry::Timer().Update(1.0, 1.0); // the records load, the scene changes
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(started.empty());

    clock.GameStarted();
    EXPECT_EQ(started, std::vector<int>{1});
    MyGameEntry::Timer().Update(0.5, 0.5);
    // The five seconds spent on hold are not credited: two half-second steps after the start make
    // the first tick.
    EXPECT_EQ(ticks, 0); // counts whole seconds from the start
    MyGameEntry::Timer().Update(0.5, 0.5);
    EXPECT_EQ(ticks, 1);
    clock.WhenRunning(owner, [&started] { started.push_back(3); }); // later work runs at once
    EXPECT_EQ(started, (std::vector<int>{1, 3}));
}

} // namespace
} // namespace terminus
