#pragma once
// One-shot and repeating timers on the main thread, bound to an owner's lifetime: when the owner (a
// TimerOwner member of the object that schedules) dies, its timers never fire. Fired from Update in
// the order they fall due; a callback may schedule or cancel timers. A timer scheduled during Update
// counts from the end of that Update's step and is first considered in the next Update.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace terminus {

class TimerService;

// Lifetime token: timers scheduled with an owner are cancelled when it is destroyed or Reset.
class TimerOwner {
public:
    // What a timer keeps of its owner: alive while the owner lives and has not cancelled since. The
    // ticket shares the owner's generation counter, which the owner moves on when it cancels or dies,
    // so checking a ticket is a plain comparison.
    struct Ticket {
        std::shared_ptr<const uint64_t> life;
        uint64_t generation = 0;
        bool Alive() const { return life && *life == generation; }
    };
    TimerOwner();
    ~TimerOwner();
    TimerOwner(const TimerOwner&) = delete;
    TimerOwner& operator=(const TimerOwner&) = delete;
    void CancelAll(); // cancels this owner's timers; it stays usable
    Ticket Token() const { return {_alive, *_alive}; }

private:
    std::shared_ptr<uint64_t> _alive; // the current generation; moved on at CancelAll and at destruction
};

class TimerHandle {
public:
    TimerHandle() = default;
    void Cancel();
    bool Active() const; // scheduled and not yet fired (one-shot), cancelled or orphaned by its owner

private:
    friend class TimerService;
    std::shared_ptr<bool> _cancelled; // true once cancelled or (one-shot) fired
    TimerOwner::Ticket _owner;
};

class TimerService {
public:
    // `unscaled`: counts real time instead of game time.
    TimerHandle After(const TimerOwner& owner, double seconds, std::function<void()> callback, bool unscaled = false);
    TimerHandle Every(const TimerOwner& owner, double interval, std::function<void()> callback, bool unscaled = false);
    // A repeating timer that fires at most once per Update, told how many intervals fell due since it
    // last fired: catching up a long step costs one call, however many intervals it spans.
    TimerHandle EveryCounted(const TimerOwner& owner, double interval, std::function<void(int64_t)> callback, bool unscaled = false);
    // Advances both timelines and fires what fell due (a repeating timer fires at most once per Update
    // per elapsed interval, catching up interval by interval).
    void Update(double dt, double unscaledDt);
    size_t PendingCount() const; // timers that may still fire
    // Makes room for `count` timers at once (their lists and, up to kMaxSpareFlags, their cancel flags):
    // while no more are pending, scheduling takes nothing from the heap.
    void Reserve(size_t count);

private:
    struct Timer {
        double due;
        double interval; // 0: one-shot
        bool repeating;
        bool unscaled;
        uint64_t order;
        TimerOwner::Ticket owner;
        std::shared_ptr<bool> cancelled;
        std::function<void()> callback;
        std::function<void(int64_t)> counted; // set for EveryCounted
    };
    TimerHandle Schedule(const TimerOwner& owner, double seconds, double interval, bool repeating, std::function<void()> callback,
                         bool unscaled, std::function<void(int64_t)> counted = {});
    static bool Live(const Timer& t) { return !*t.cancelled && t.owner.Alive(); }
    std::vector<Timer> _timers;
    std::vector<Timer> _added; // scheduled during Update
    struct DueTimer {
        double lag;
        uint64_t order;
        size_t index;
    };
    std::vector<DueTimer> _due; // reused by Update
    static constexpr size_t kMaxSpareFlags = 256;
    std::vector<std::shared_ptr<bool>> _spareFlags; // cancel flags of removed timers no handle holds
    std::vector<std::shared_ptr<bool>> _heldFlags; // cancel flags of removed timers a handle still holds
    double _time = 0, _unscaledTime = 0;
    uint64_t _nextOrder = 0;
    bool _updating = false;
};

} // namespace terminus
