/*
 * Passes jobs from an owner thread to one worker through a single pointer, _job, guarded by
 * _mutex: Post sets it once it is null, and Loop runs the job and sets it back to null. The one
 * condition variable, _changed, signals both directions, so each wait tests its own condition.
 * Before Start succeeds, Post runs jobs directly on the caller.
 */
#include "platform/render/RenderThread.h"

#include <chrono>
#include <exception>

#include "platform/log/Log.h"

namespace terminus::render {

RenderThread::~RenderThread() {
    // Static, because Stop hands the worker a pointer to the job, not a copy.
    static const Job nothing = [] {};
    Stop(nothing);
}

bool RenderThread::Start(const std::function<bool(std::string& error)>& start, std::string& error) {
    if (Running()) return true;
    std::string message;
    bool done = false, ok = false;
    _stopping = false;
    _thread = std::thread([&, this] {
        // Only the thread's own copy of the outcome is read once the starter has gone on.
        const bool started = start(message);
        {
            std::lock_guard lock(_mutex);
            ok = started;
            done = true;
        }
        _changed.notify_all();
        if (started) Loop();
    });
    {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [&] { return done; });
    }
    // The worker skipped Loop, so the join is short; it also makes Running() false, which lets
    // Start be tried again.
    if (!ok) {
        _thread.join();
        error = message;
    }
    return ok;
}

void RenderThread::Stop(const Job& stop) {
    if (!Running()) return;
    {
        std::unique_lock lock(_mutex);
        WaitIdle(lock);
        _job = &stop;
        _changed.notify_all();
        // The caller's stop job must have finished before Stop returns, as _job points into the
        // caller's storage.
        WaitIdle(lock);
        _stopping = true;
    }
    _changed.notify_all();
    _thread.join();
    _thread = std::thread();
    _waited = 0;
}

void RenderThread::Loop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return _job || _stopping; });
        if (!_job) return;
        const Job* job = _job;
        // Unlocked while the job runs, so the owner can take the mutex; _job stays set and marks
        // it as in flight.
        lock.unlock();
        try {
            (*job)();
        } catch (const std::exception& e) {
            log::Error(std::string("A drawing job failed: ") + e.what());
        }
        lock.lock();
        _job = nullptr;
        _changed.notify_all();
    }
}

void RenderThread::WaitIdle(std::unique_lock<std::mutex>& lock) {
    // Returning before the clock is read keeps _waited at zero for an idle worker.
    if (!_job) return;
    const auto t0 = std::chrono::steady_clock::now();
    _changed.wait(lock, [this] { return !_job; });
    _waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void RenderThread::Post(const Job& job) {
    if (!Running()) {
        job();
        return;
    }
    {
        std::unique_lock lock(_mutex);
        WaitIdle(lock);
        _job = &job;
    }
    _changed.notify_all();
}

void RenderThread::Wait() {
    if (!Running()) return;
    std::unique_lock lock(_mutex);
    WaitIdle(lock);
}

void RenderThread::Run(const Job& job) {
    Post(job);
    Wait();
}

double RenderThread::TakeWaitSeconds() {
    std::lock_guard lock(_mutex);
    double w = _waited;
    _waited = 0;
    return w;
}

} // namespace terminus::render
