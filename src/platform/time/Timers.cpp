#include "platform/time/Timers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace terminus {

TimerOwner::TimerOwner() : _alive(std::make_shared<uint64_t>(0)) {}
TimerOwner::~TimerOwner() {
    // Tickets may outlive the owner: a new generation leaves them dead.
    ++*_alive;
}

void TimerOwner::CancelAll() {
    // Timers hold tickets of the old generation: a new one leaves them dead.
    ++*_alive;
}

void TimerHandle::Cancel() {
    if (_cancelled) *_cancelled = true;
}

bool TimerHandle::Active() const { return _cancelled && !*_cancelled && _owner.Alive(); }

namespace {
double NonNegative(double v) { return (v > 0 && std::isfinite(v)) ? v : 0.0; }
} // namespace

TimerHandle TimerService::Schedule(const TimerOwner& owner, double seconds, double interval, bool repeating, std::function<void()> callback,
                                   bool unscaled, std::function<void(int64_t)> counted) {
    Timer t;
    t.due = (unscaled ? _unscaledTime : _time) + NonNegative(seconds);
    t.interval = NonNegative(interval);
    t.repeating = repeating;
    t.unscaled = unscaled;
    t.order = _nextOrder++;
    t.owner = owner.Token();
    // A flag no handle holds any more is used again.
    const bool empty = !callback && !counted;
    if (!_spareFlags.empty()) {
        t.cancelled = std::move(_spareFlags.back());
        _spareFlags.pop_back();
        *t.cancelled = empty;
    } else {
        t.cancelled = std::make_shared<bool>(empty);
    }
    t.callback = std::move(callback);
    t.counted = std::move(counted);
    TimerHandle handle;
    handle._cancelled = t.cancelled;
    handle._owner = t.owner;
    (_updating ? _added : _timers).push_back(std::move(t));
    return handle;
}

void TimerService::Reserve(size_t count) {
    _timers.reserve(count);
    _added.reserve(count);
    _due.reserve(count);
    const size_t flags = std::min(count, kMaxSpareFlags);
    _spareFlags.reserve(kMaxSpareFlags);
    _heldFlags.reserve(kMaxSpareFlags);
    while (_spareFlags.size() < flags) _spareFlags.push_back(std::make_shared<bool>(false));
}

TimerHandle TimerService::After(const TimerOwner& owner, double seconds, std::function<void()> callback, bool unscaled) {
    return Schedule(owner, seconds, 0, false, std::move(callback), unscaled);
}

TimerHandle TimerService::Every(const TimerOwner& owner, double interval, std::function<void()> callback, bool unscaled) {
    return Schedule(owner, interval, interval, true, std::move(callback), unscaled);
}

TimerHandle TimerService::EveryCounted(const TimerOwner& owner, double interval, std::function<void(int64_t)> callback, bool unscaled) {
    return Schedule(owner, interval, interval, true, {}, unscaled, std::move(callback));
}

void TimerService::Update(double dt, double unscaledDt) {
    if (_updating) return; // a callback calling Update would fire timers out of order
    _time += NonNegative(dt);
    _unscaledTime += NonNegative(unscaledDt);
    _updating = true;

    // Fire the most overdue timer first (how far its due time lies behind its own timeline's now), ties in
    // scheduling order. The vector does not change while a callback runs: new timers go to _added and
    // cancellation only sets flags, so indices stay valid. The due timers wait in a heap; a repeating one
    // that is still behind after firing goes back in with its next due time.
    auto later = [](const DueTimer& a, const DueTimer& b) { return a.lag < b.lag || (a.lag == b.lag && a.order > b.order); };
    _due.clear();
    for (size_t i = 0; i < _timers.size(); ++i) {
        const Timer& t = _timers[i];
        if (!Live(t)) continue;
        const double now = t.unscaled ? _unscaledTime : _time;
        if (t.due <= now) _due.push_back({now - t.due, t.order, i});
    }
    std::make_heap(_due.begin(), _due.end(), later);
    while (!_due.empty()) {
        std::pop_heap(_due.begin(), _due.end(), later);
        Timer& t = _timers[_due.back().index];
        _due.pop_back();
        if (!Live(t)) continue; // cancelled by an earlier callback
        const double now = t.unscaled ? _unscaledTime : _time;
        if (t.counted) {
            // All the intervals due at once; without a positive interval, one per Update.
            int64_t count = 1;
            if (t.interval > 0) {
                const double behind = std::floor((now - t.due) / t.interval);
                count = behind >= 9e18 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(behind) + 1;
                t.due += static_cast<double>(count) * t.interval;
            } else {
                t.due = now;
            }
            t.counted(count);
        } else if (t.repeating) {
            // Without a positive interval it fires once per Update.
            t.due = t.interval > 0 ? t.due + t.interval : now;
            t.callback(); // may cancel its own timer: that only sets the flag
            if (t.interval > 0 && t.due <= now && Live(t)) {
                _due.push_back({now - t.due, t.order, static_cast<size_t>(&t - _timers.data())});
                std::push_heap(_due.begin(), _due.end(), later);
            }
        } else {
            *t.cancelled = true; // fired: no longer active
            std::function<void()> callback = std::move(t.callback);
            callback();
        }
    }

    // Flags that handles still held when their timers went are used again once the handles let go.
    for (size_t i = 0; i < _heldFlags.size() && _spareFlags.size() < kMaxSpareFlags;) {
        if (_heldFlags[i].use_count() == 1) {
            _spareFlags.push_back(std::move(_heldFlags[i]));
            _heldFlags[i] = std::move(_heldFlags.back());
            _heldFlags.pop_back();
        } else {
            ++i;
        }
    }
    // One pass drops what is done and keeps the flags of the dropped timers.
    size_t kept = 0;
    for (size_t i = 0; i < _timers.size(); ++i) {
        Timer& t = _timers[i];
        if (!Live(t)) {
            if (t.cancelled.use_count() == 1) {
                if (_spareFlags.size() < kMaxSpareFlags) _spareFlags.push_back(std::move(t.cancelled));
            } else if (_heldFlags.size() < kMaxSpareFlags) {
                _heldFlags.push_back(std::move(t.cancelled));
            }
            continue;
        }
        if (kept != i) _timers[kept] = std::move(t);
        ++kept;
    }
    _timers.erase(_timers.begin() + static_cast<std::ptrdiff_t>(kept), _timers.end());
    for (Timer& t : _added)
        if (Live(t)) _timers.push_back(std::move(t));
    _added.clear();
    _updating = false;
}

size_t TimerService::PendingCount() const {
    size_t n = 0;
    for (const Timer& t : _timers) n += Live(t) ? 1u : 0u;
    for (const Timer& t : _added) n += Live(t) ? 1u : 0u;
    return n;
}

} // namespace terminus
