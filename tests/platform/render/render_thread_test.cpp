// The drawing thread's hand-off: jobs run on the thread one at a time, a hand-off returns while its job
// runs and the next waits for it, and a thread that cannot start leaves its jobs to the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/RenderThread.h"

namespace terminus::render {
namespace {

TEST(RenderThreadTest, AHandOffReturnsWhileItsJobRunsAndTheNextWaitsForIt) {
    RenderThread thread;
    std::thread::id started;
    std::string error;
    ASSERT_TRUE(thread.Start(
        [&](std::string&) {
            started = std::this_thread::get_id();
            return true;
        },
        error));
    ASSERT_TRUE(thread.Running());
    EXPECT_NE(started, std::this_thread::get_id());

    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    std::vector<int> order; // written by the jobs only, read after a wait
    std::atomic<bool> firstDone{false};
    std::thread::id ranOn;
    const RenderThread::Job first = [&] {
        held.wait();
        ranOn = std::this_thread::get_id();
        order.push_back(1);
        firstDone = true;
    };
    const RenderThread::Job second = [&] { order.push_back(2); };
    thread.Post(first); // returns with the job held on the thread
    EXPECT_FALSE(firstDone);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.set_value();
    });
    thread.Post(second); // waits until the first is done
    EXPECT_TRUE(firstDone);
    bool third = false;
    thread.Run([&] { third = true; });
    EXPECT_TRUE(third) << "Run waits for its job";
    releaser.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, started);
    EXPECT_GT(thread.TakeWaitSeconds(), 0.0) << "the second hand-off waited";

    std::thread::id stoppedOn;
    thread.Stop([&] { stoppedOn = std::this_thread::get_id(); });
    EXPECT_EQ(stoppedOn, started);
    EXPECT_FALSE(thread.Running());
}

TEST(RenderThreadTest, AThreadThatCannotStartReportsWhyAndLeavesItsJobsToTheCaller) {
    RenderThread thread;
    std::string error;
    EXPECT_FALSE(thread.Start(
        [](std::string& e) {
            e = "no context";
            return false;
        },
        error));
    EXPECT_EQ(error, "no context");
    EXPECT_FALSE(thread.Running());
    std::thread::id ranOn;
    const RenderThread::Job job = [&] { ranOn = std::this_thread::get_id(); };
    thread.Post(job);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

} // namespace
} // namespace terminus::render
