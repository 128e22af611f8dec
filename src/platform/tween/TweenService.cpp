/*
 * Keeps one list of running tweens and walks it to advance, kill or count them. Add puts a tween
 * in the list, Update moves the top-level ones forward, and Sweep takes out those that ended or
 * became nested. Callbacks may call back into the service in the middle of a walk, so the walks
 * that can trigger them raise _passDepth, and Sweep erases only when it is back at zero. Until
 * then the list can grow at its end but not shrink, which keeps the indices valid.
 */
#include "platform/tween/TweenService.h"

#include "platform/context/Context.h"

namespace terminus {

TweenService& TweenService::Current() { return Context::Current().Get<TweenService>(); }

void TweenService::Add(TweenPtr tween) {
    if (!tween || tween->_listed) return; // a restarted tween still in the list stays there once
    tween->_listed = true;
    _tweens.push_back(std::move(tween));
}

void TweenService::Update(float elapseSeconds, float realElapseSeconds) {
    // Tweens made by callbacks wait for the next update (they join behind `count`), and killed ones
    // stay in the list until the outermost pass ends.
    ++_passDepth;
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        // The copied pointer also keeps the tween alive while its callbacks run, even if a
        // push_back moves the vector's storage.
        TweenPtr t = _tweens[i]; // callbacks may grow the list
        if (!t->IsNested()) t->Advance(t->IsUnscaled() ? realElapseSeconds : elapseSeconds);
    }
    --_passDepth;
    Sweep();
}

void TweenService::Sweep() {
    if (_passDepth == 0)
        std::erase_if(_tweens, [](const TweenPtr& t) {
            const bool drop = t->IsNested() || !t->IsActive();
            // Clearing the flag lets Add accept the same tween again if it is restarted later.
            if (drop) t->_listed = false;
            return drop;
        });
}

TweenerPtr<float> TweenService::Value(float from, float to, float duration, std::function<void(float)> setter) {
    // No getter is passed, as the From call below supplies the start value.
    auto t = MakeTween<Tweener<float>>(
        nullptr,
        [setter = std::move(setter)](const float& v) {
            if (setter) setter(v);
        },
        to, duration);
    t->From(from);
    Add(t);
    return t;
}

SequencePtr TweenService::NewSequence() {
    auto s = MakeTween<Sequence>();
    Add(s);
    return s;
}

SequencePtr TweenService::DelayedCall(float seconds, std::function<void()> callback, bool unscaled) {
    auto s = NewSequence();
    s->AppendInterval(seconds).AppendCallback(std::move(callback));
    s->SetUnscaledTime(unscaled);
    return s;
}

int TweenService::Kill(const Tracked* target, bool complete) {
    if (!target) return 0;
    int n = 0;
    ++_passDepth;
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        TweenPtr t = _tweens[i];
        // Activity is tested at each step, so a tween already ended by an earlier callback is not
        // counted twice.
        if (!t->IsNested() && t->IsActive() && t->UsesTarget(target)) {
            t->Kill(complete);
            ++n;
        }
    }
    --_passDepth;
    Sweep();
    return n;
}

int TweenService::KillAll(bool complete) {
    int n = 0;
    ++_passDepth;
    // Tweens that completion callbacks add lie beyond this count and survive the call.
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        TweenPtr t = _tweens[i];
        if (!t->IsNested() && t->IsActive()) {
            t->Kill(complete);
            ++n;
        }
    }
    --_passDepth;
    Sweep();
    return n;
}

size_t TweenService::ActiveCount() const {
    size_t n = 0;
    // The filter matters during a pass, when ended tweens are still in the list.
    for (auto& t : _tweens)
        if (!t->IsNested() && t->IsActive()) ++n;
    return n;
}

bool TweenService::IsTweening(const Tracked* target) const {
    for (auto& t : _tweens)
        if (!t->IsNested() && t->IsActive() && t->UsesTarget(target)) return true;
    return false;
}

} // namespace terminus
