/*
 * Plays tweens along their own clocks and lets a sequence play others as parts of its timeline. A
 * step enters through Advance, which spends the delay and adds to _elapsed; Goto turns that into a
 * loop and a position, RenderLoop applies direction and ease, and the virtual Render shows the
 * result. Sequence::Render drives its parts through their Goto, without Advance or Finish.
 * Callbacks may kill a tween in mid-step, hence the repeated checks of its state.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "platform/log/Log.h"

namespace terminus {

// ---- Tween ----

Tween::Tween(float duration, Ease ease) : _ease(ease) { SetDuration(duration); }

Tween& Tween::SetLoops(int loops, LoopType type) {
    _loops = loops < 0 ? -1 : std::max(1, loops);
    _loopType = type;
    return *this;
}

Tween& Tween::SetTarget(const Tracked& target) {
    _target = &target;
    _targetToken = target.AliveToken();
    return *this;
}

float Tween::FullDuration() const {
    if (_loops < 0) return _duration > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    return _duration * static_cast<float>(_loops);
}

// Judged by the token alone: _target may dangle by now and must not be dereferenced.
bool Tween::TargetsAlive() const {
    if (!_target) return true;
    return _targetToken && *_targetToken;
}

void Tween::Invoke(const std::function<void()>& fn) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        log::Error(fmt::format("Tween callback failed: {}", e.what()));
    }
}

void Tween::RenderLoop(int loop, float local) {
    // Yoyo plays odd loops from the end: with a duration of 2, loop 1 at local 0.5 shows position
    // 1.5, a linear progress of 0.75.
    bool backward = _loopType == LoopType::Yoyo && loop % 2 == 1;
    float pos = backward ? _duration - local : local;
    float linear = _duration > 0 ? pos / _duration : 1.0f;
    Render(EaseValue(_ease, linear), !backward);
}

bool Tween::Goto(float elapsed) {
    elapsed = std::max(0.0f, elapsed);
    bool done = false;
    if (_duration <= 0) {
        // A zero-length tween shows its end at once.
        done = _loops >= 0;
        Render(1.0f, true);
    } else {
        double loops = std::floor(static_cast<double>(elapsed) / _duration);
        // Capped because a larger count could overflow the cast to int. With a duration of 2 and 4
        // loops, 5 s gives loop 2 at 1 s; 8 s gives loop 4, past the last, so loop 3 is shown at
        // its full 2 s and the tween is done.
        int loop = loops > 1e9 ? 1'000'000'000 : static_cast<int>(loops);
        float local = elapsed - static_cast<float>(loop) * _duration;
        if (_loops >= 0 && loop >= _loops) {
            loop = _loops - 1;
            local = _duration;
            done = true;
        }
        if (loop > _loop) {
            // Close the loop that was playing, then begin the new one.
            RenderLoop(_loop, _duration);
            if (_killed) return false;
            _loop = loop;
            if (_loopType == LoopType::Restart) OnLoopRestart();
        } else if (loop < _loop) {
            _loop = loop;
        }
        RenderLoop(_loop, local);
    }
    if (_killed) return false;
    Invoke(_onUpdate);
    return done;
}

void Tween::Advance(float dt) {
    if (!IsPlaying()) return;
    if (!TargetsAlive()) {
        Finish(false);
        return;
    }
    if (!(dt >= 0)) dt = 0;
    if (_delayLeft > 0) {
        _delayLeft -= dt;
        if (_delayLeft > 0) return;
        // The step's time beyond the delay is played: 0.1 s of delay and a step of 0.25 s leave
        // 0.15 s.
        dt = -_delayLeft;
        _delayLeft = 0;
    }
    _elapsed += dt;
    if (Goto(_elapsed) && !_killed) Finish(true);
    // Endless tweens drop whole pairs of loops so that their clock keeps its precision (pairs keep
    // the direction of a yoyo).
    if (_loops < 0 && _duration > 0 && _loop >= 2) {
        // With a duration of 1 at 3.25 s, _loop goes from 3 to 1 and _elapsed to 1.25. Both must
        // move together, or the next Goto would see a change of loop.
        int pairs = _loop / 2;
        _loop -= 2 * pairs;
        _elapsed -= 2.0f * _duration * static_cast<float>(pairs);
    }
}

void Tween::Finish(bool runCallback) {
    if (!IsActive()) return;
    // The state changes before the callback runs, so a Kill from inside it does nothing.
    if (runCallback) _completed = true;
    else _killed = true;
    auto onComplete = std::move(_onComplete);
    // Callbacks may hold this tween; dropping them breaks such cycles.
    _onComplete = nullptr;
    _onUpdate = nullptr;
    if (runCallback) Invoke(onComplete);
}

void Tween::Kill(bool complete) {
    if (!IsActive()) return;
    if (complete && !_nested && TargetsAlive()) {
        // An endless tween ends with its current loop. RenderLoop draws that end directly, since
        // Goto at this time would already show the start of the next loop.
        float end = _loops < 0 ? (static_cast<float>(_loop) + 1) * _duration : FullDuration();
        _delayLeft = 0;
        _elapsed = end;
        if (_loops < 0) {
            RenderLoop(_loop, _duration);
            if (!IsActive()) return;
        } else {
            Goto(end);
            if (!IsActive()) return;
        }
        Finish(true);
        return;
    }
    Finish(false);
}

// ---- Sequence ----

bool Sequence::Adopt(const TweenPtr& tween) {
    if (!tween || tween.get() == this) return false;
    if (tween->_nested || !tween->IsActive() || tween->_elapsed > 0) {
        log::Error("A tween that is nested, finished or already running cannot join a sequence");
        return false;
    }
    // The mark bars the tween from a second sequence and makes Kill(true) stop it without
    // completing.
    tween->_nested = true;
    return true;
}

void Sequence::Place(float start, float length, TweenPtr tween, std::function<void()> callback) {
    start = std::isfinite(start) ? std::max(0.0f, start) : 0.0f;
    length = std::isfinite(length) ? std::max(0.0f, length) : 0.0f;
    Part part{start, length, std::move(tween), std::move(callback), _order++};
    // A part goes after those with the same start, which keeps placing order. Its flag is inserted
    // first, at the same index, because inserting into _parts invalidates `at`.
    auto at = std::upper_bound(_parts.begin(), _parts.end(), part.start, [](float s, const Part& p) { return s < p.start; });
    _reached.insert(_reached.begin() + (at - _parts.begin()), false);
    _parts.insert(at, std::move(part));
    float end = 0;
    for (auto& p : _parts) end = std::max(end, p.start + p.length);
    SetDuration(end);
}

Sequence& Sequence::Insert(float time, const TweenPtr& tween) {
    if (!Adopt(tween)) return *this;
    // Inside a sequence a part plays once through all its loops; an endless part plays one loop.
    float length = tween->_loops < 0 ? tween->_duration : tween->FullDuration();
    Place(time + tween->_delay, length, tween, nullptr);
    return *this;
}

Sequence& Sequence::Append(const TweenPtr& tween) {
    _lastAppendStart = Duration();
    return Insert(_lastAppendStart, tween);
}

Sequence& Sequence::Join(const TweenPtr& tween) { return Insert(_lastAppendStart, tween); }

Sequence& Sequence::AppendInterval(float seconds) {
    _lastAppendStart = Duration();
    Place(_lastAppendStart, seconds, nullptr, nullptr);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return *this;
    for (auto& p : _parts) p.start += seconds;
    _lastAppendStart += seconds;
    Place(0, seconds, nullptr, nullptr);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    Place(Duration(), 0, nullptr, std::move(callback));
    return *this;
}

Sequence& Sequence::InsertCallback(float time, std::function<void()> callback) {
    Place(time, 0, nullptr, std::move(callback));
    return *this;
}

bool Sequence::UsesTarget(const Tracked* target) const {
    if (Tween::UsesTarget(target)) return true;
    for (auto& p : _parts)
        if (p.tween && p.tween->UsesTarget(target)) return true;
    return false;
}

// One dead target among the active parts stops the whole sequence, since Advance asks here before
// it plays a step.
bool Sequence::TargetsAlive() const {
    if (!Tween::TargetsAlive()) return false;
    for (auto& p : _parts)
        if (p.tween && p.tween->IsActive() && !p.tween->TargetsAlive()) return false;
    return true;
}

void Sequence::Render(float progress, bool forward) {
    float d = Duration();
    float t = std::clamp(progress * d, 0.0f, d);
    float last = _last;
    // Moved before callbacks run: one that completes this sequence re-enters Render from t and is
    // not fired again.
    _last = t;
    // Copy: a callback may kill this sequence or add parts (its parts stay alive through the copy).
    std::vector<Part> parts = _parts;
    const size_t n = parts.size();
    if (_reached.size() < n) _reached.resize(n, false);
    for (size_t k = 0; k < n; ++k) {
        if (!IsActive()) return;
        // Backward, later parts are shown first, so where parts drive the same value the earlier
        // one has the last word.
        size_t i = forward ? k : n - 1 - k;
        Part& p = parts[i];
        if (p.callback) {
            // The position left is excluded and the one reached included, so a callback at the
            // turn of a yoyo fires once there. _last starts at -1, which lets a callback at time 0
            // fire on the first forward render.
            bool crossed = forward ? (last < p.start && p.start <= t) : (t <= p.start && p.start < last);
            if (crossed) Invoke(p.callback);
            continue;
        }
        if (!p.tween || !p.tween->IsActive()) continue;
        // A part shows nothing before the timeline first reaches its start in this loop.
        if (t >= p.start) _reached[i] = true;
        // Rendering it earlier would make a Tweener read its start value too soon.
        if (!_reached[i]) continue;
        Tween& child = *p.tween;
        if (!child.TargetsAlive()) continue;
        float local = std::clamp(t - p.start, 0.0f, p.length);
        child._elapsed = local;
        child.Goto(local);
        bool atEnd = local >= p.length;
        // One completion per arrival at the end; showing the part short of its end re-arms it. The
        // child is not finished here, so it keeps its callback for later loops.
        if (atEnd && !child._atEnd) {
            child._atEnd = true;
            Invoke(child._onComplete);
        } else if (!atEnd) {
            child._atEnd = false;
        }
    }
}

} // namespace terminus
