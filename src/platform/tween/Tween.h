#pragma once
// Tweens: values driven from their current value to an end value over a duration with an easing
// curve, and sequences that place tweens, intervals and callbacks on one timeline. The tween service
// (TweenService.h) owns the running tweens and advances them once per frame; callers keep the shared
// pointer only to configure or kill a tween.
//
// A tween with a target (SetTarget; the shortcuts set it) stops without a word once the target has
// died, and is found by TweenService::Kill(target). Start values are read when the tween first runs
// (after its delay; inside a sequence, when the sequence reaches it).
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/pool/Recycler.h"
#include "platform/scene/Math.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/Ease.h"

namespace terminus {

enum class LoopType { Restart, Yoyo };

class Sequence;
class TweenService;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    Tween& SetEase(Ease ease) {
        _ease = ease;
        return *this;
    }
    // `loops` plays (-1: endless; 0 counts as 1). Yoyo plays every second loop backwards.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetDelay(float seconds) {
        _delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
        _delayLeft = _delay;
        return *this;
    }
    // Counts real (unscaled) time instead of game time.
    Tween& SetUnscaledTime(bool unscaled = true) {
        _unscaled = unscaled;
        return *this;
    }
    Tween& SetTarget(const Tracked& target);
    Tween& OnComplete(std::function<void()> callback) {
        _onComplete = std::move(callback);
        return *this;
    }
    Tween& OnUpdate(std::function<void()> callback) {
        _onUpdate = std::move(callback);
        return *this;
    }

    // Stops the tween; with `complete` it first jumps to its end and runs its completion callback.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause() { _paused = true; }
    void Play() { _paused = false; }

    // Neither killed nor completed.
    bool IsActive() const { return !_killed && !_completed; }
    bool IsPlaying() const { return IsActive() && !_paused; }
    bool IsComplete() const { return _completed; }
    bool IsNested() const { return _nested; }
    bool IsUnscaled() const { return _unscaled; }
    Ease GetEase() const { return _ease; }
    int Loops() const { return _loops; }
    LoopType GetLoopType() const { return _loopType; }
    float Delay() const { return _delay; }
    // One loop; all loops (infinite when endless).
    float Duration() const { return _duration; }
    float FullDuration() const;
    // Seconds played since the delay ended.
    float Elapsed() const { return _elapsed; }
    const Tracked* Target() const { return _target; }
    // True when this tween or (for a sequence) one of its parts drives `target`.
    virtual bool UsesTarget(const Tracked* target) const { return target && _target == target; }

protected:
    explicit Tween(float duration, Ease ease);
    // Shows the state at `progress` of one loop (eased; may leave [0, 1] with overshooting curves).
    virtual void Render(float progress, bool forward) = 0;
    // A restart loop begins again from its start.
    virtual void OnLoopRestart() {}
    // False once a target has died.
    virtual bool TargetsAlive() const;
    void SetDuration(float d) { _duration = d > 0 && std::isfinite(d) ? d : 0; }
    static void Invoke(const std::function<void()>& fn);
    // Back to the start of a fresh play of `duration` seconds (settings kept; a finished tween has
    // dropped its callbacks).
    void Rewind(float duration) {
        SetDuration(duration);
        _delayLeft = _delay;
        _elapsed = 0;
        _loop = 0;
        _paused = _killed = _completed = _atEnd = false;
    }

private:
    friend class TweenService;
    friend class Sequence;
    // Top level: advances by dt seconds. Nested: not used.
    void Advance(float dt);
    // Shows the tween `elapsed` seconds after its delay; returns true when it reached its end.
    bool Goto(float elapsed);
    void RenderLoop(int loop, float local);
    void Finish(bool runCallback);

    float _duration = 0;
    Ease _ease;
    int _loops = 1;
    LoopType _loopType = LoopType::Restart;
    float _delay = 0, _delayLeft = 0;
    bool _unscaled = false;
    const Tracked* _target = nullptr;
    std::shared_ptr<const Tracked* const> _targetToken;
    std::function<void()> _onComplete, _onUpdate;

    float _elapsed = 0;
    int _loop = 0;
    bool _paused = false, _killed = false, _completed = false, _nested = false;
    bool _atEnd = false; // nested: showing its end (its completion callback ran)
    bool _listed = false; // in its service's list
};

// Linear interpolation of tweenable values, unclamped (overshooting curves go past the end).
template <class V> V TweenLerp(const V& a, const V& b, float t);

template <> inline Quat TweenLerp<Quat>(const Quat& a, const Quat& b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    Quat c = b;
    if (dot < 0) {
        dot = -dot;
        c = Quat{-b.x, -b.y, -b.z, -b.w};
    }
    if (dot > 0.9995f) return Quat{a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t, a.z + (c.z - a.z) * t, a.w + (c.w - a.w) * t}.Normalized();
    float theta = std::acos(dot), s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + c.x * wb, a.y * wa + c.y * wb, a.z * wa + c.z * wb, a.w * wa + c.w * wb}.Normalized();
}

template <class V> V TweenLerp(const V& a, const V& b, float t) {
    auto mix = [t](auto x, auto y) { return static_cast<decltype(x)>(x + (y - x) * t); };
    if constexpr (std::is_arithmetic_v<V>) {
        return mix(a, b);
    } else if constexpr (requires(V v) {
                             v.r;
                             v.g;
                             v.b;
                             v.a;
                         }) {
        V out = a;
        out.r = mix(a.r, b.r);
        out.g = mix(a.g, b.g);
        out.b = mix(a.b, b.b);
        out.a = mix(a.a, b.a);
        return out;
    } else if constexpr (requires(V v) {
                             v.x;
                             v.y;
                             v.z;
                         }) {
        V out = a;
        out.x = mix(a.x, b.x);
        out.y = mix(a.y, b.y);
        out.z = mix(a.z, b.z);
        return out;
    } else if constexpr (requires(V v) {
                             v.x;
                             v.y;
                         }) {
        V out = a;
        out.x = mix(a.x, b.x);
        out.y = mix(a.y, b.y);
        return out;
    } else {
        return a + (b - a) * t;
    }
}

// A tween of one value of type V, read and written through the getter and setter.
template <class V> class Tweener : public Tween {
public:
    Tweener(std::function<V()> getter, std::function<void(const V&)> setter, V end, float duration)
        : Tween(duration, kDefaultEase), _get(std::move(getter)), _set(std::move(setter)), _end(end) {}

    // Starts from this value instead of the current one.
    Tweener& From(V start) {
        _start = start;
        _hasStart = true;
        return *this;
    }
    // Plays again towards `end` from the value at its next step (a finished or killed tweener is
    // reused this way; TweenService::Add puts it back in the list). Callbacks are set anew.
    Tweener& Restart(V end, float duration) {
        Rewind(duration);
        _end = end;
        _hasStart = _started = false;
        return *this;
    }
    const V& EndValue() const { return _end; }
    const V& StartValue() const { return _start; }
    bool Started() const { return _started; }

protected:
    void Render(float progress, bool) override {
        if (!_started) {
            if (!_hasStart && _get) _start = _get();
            _started = true;
        }
        if (_set) _set(TweenLerp(_start, _end, progress));
    }

private:
    std::function<V()> _get;
    std::function<void(const V&)> _set;
    V _start{}, _end;
    bool _hasStart = false, _started = false;
};

template <class V> using TweenerPtr = std::shared_ptr<Tweener<V>>;

// A new tween whose memory comes from the thread's free lists: the tweens that play start and finish
// all the time, and a finished one's memory serves the next.
template <class T, class... Args> std::shared_ptr<T> MakeTween(Args&&... args) {
    return std::allocate_shared<T>(pool::RecyclingAllocator<T>(), std::forward<Args>(args)...);
}
using TweenPtr = std::shared_ptr<Tween>;

// Tweens, intervals and callbacks on one timeline. Its ease (linear by default) bends the whole
// timeline; parts keep their own eases. A part's own delay shifts its place on the timeline.
class Sequence : public Tween {
public:
    Sequence() : Tween(0, Ease::Linear) {}

    // At the current end of the timeline.
    Sequence& Append(const TweenPtr& tween);
    // At the start of the part appended last (or at 0).
    Sequence& Join(const TweenPtr& tween);
    // At `time` seconds from the start of the timeline.
    Sequence& Insert(float time, const TweenPtr& tween);
    Sequence& AppendInterval(float seconds);
    // Shifts everything placed so far later by `seconds`.
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float time, std::function<void()> callback);

    bool UsesTarget(const Tracked* target) const override;
    size_t PartCount() const { return _parts.size(); }

protected:
    void Render(float progress, bool forward) override;
    void OnLoopRestart() override {
        _last = -1;
        _reached.assign(_parts.size(), false);
    }
    bool TargetsAlive() const override;

private:
    struct Part {
        float start;
        float length;
        TweenPtr tween; // or
        std::function<void()> callback; // or an interval
        uint64_t order;
    };
    bool Adopt(const TweenPtr& tween);
    void Place(float start, float length, TweenPtr tween, std::function<void()> callback);

    std::vector<Part> _parts; // sorted by start, then by placing order
    std::vector<bool> _reached; // per part: the timeline reached its start in this loop
    float _lastAppendStart = 0;
    float _last = -1; // timeline position last shown in this loop
    uint64_t _order = 0;
};

using SequencePtr = std::shared_ptr<Sequence>;

} // namespace terminus
