#pragma once
// The running tweens of the current context. Update advances each once per frame, in the order they
// were made, by game time or (SetUnscaledTime) by real time; the frame loop calls it in its tween
// phase. Tweens made during Update first run in the next Update.
//
// Shortcuts for scene objects and any component live in TweenShortcuts.h.
#include <functional>
#include <memory>
#include <vector>

#include "platform/tween/Tween.h"

namespace terminus {

class TweenService {
public:
    static TweenService& Current();

    void Update(float elapseSeconds, float realElapseSeconds);

    // A tween of any value through a getter and a setter (no target: set one to bind its lifetime).
    template <class V> TweenerPtr<V> To(std::function<V()> getter, std::function<void(const V&)> setter, V end, float duration) {
        auto t = MakeTween<Tweener<V>>(std::move(getter), std::move(setter), end, duration);
        Add(t);
        return t;
    }
    // A plain number from `from` to `to`, handed to `setter` at each step.
    TweenerPtr<float> Value(float from, float to, float duration, std::function<void(float)> setter);
    SequencePtr NewSequence();
    // Runs `callback` after `seconds` (a sequence holding one callback).
    SequencePtr DelayedCall(float seconds, std::function<void()> callback, bool unscaled = false);

    // Kills the running tweens that drive `target` (sequences holding such a tween included); with
    // `complete` they jump to their end first. Returns how many were killed.
    int Kill(const Tracked* target, bool complete = false);
    int KillAll(bool complete = false);
    // Top-level tweens that are still running (paused ones included).
    size_t ActiveCount() const;
    bool IsTweening(const Tracked* target) const;

    void Add(TweenPtr tween);

private:
    // Drops finished and killed tweens unless a pass over the list is under way.
    void Sweep();
    std::vector<TweenPtr> _tweens;
    int _passDepth = 0;
};

} // namespace terminus
