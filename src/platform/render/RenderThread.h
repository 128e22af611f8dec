#pragma once
// A thread that does the drawing: it runs one job at a time, handed to it by the thread that owns it
// (the game thread), which goes on with its own work meanwhile. At most one job is in flight: handing
// over the next waits for the last to finish. Jobs are passed by reference and must stay alive until
// they are done (a kept member per kind of job, so handing one over allocates nothing).
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace terminus::render {

class RenderThread {
public:
    using Job = std::function<void()>;

    RenderThread() = default;
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // Starts the thread and runs `start` on it first (making a GL context current there); when that
    // fails the thread ends again and the message is in `error`.
    bool Start(const std::function<bool(std::string& error)>& start, std::string& error);
    // Waits for the job in flight, runs `stop` on the thread and joins it.
    void Stop(const Job& stop);
    bool Running() const { return _thread.joinable(); }
    bool OnThread() const { return std::this_thread::get_id() == _thread.get_id(); }

    // Waits for the job in flight to finish, then hands `job` over and returns at once.
    void Post(const Job& job);
    void Post(Job&&) = delete; // a temporary would be gone while its job runs
    // Waits until no job is in flight.
    void Wait();
    // Runs `job` on the thread after the one in flight and waits for it.
    void Run(const Job& job);

    // Wall seconds the owner spent waiting in Post, Wait and Run since the last call (its pacing).
    double TakeWaitSeconds();

private:
    void Loop();
    void WaitIdle(std::unique_lock<std::mutex>& lock);

    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _changed;
    const Job* _job = nullptr; // in flight (null: idle)
    bool _stopping = false;
    double _waited = 0;
};

} // namespace terminus::render
