#pragma once
// Per-frame work that subsystems add to the frame loop. The loop (game/Game.cpp) runs the phases in a
// fixed order: Input, Procedure, Entity, UIForms, then the event pool, the save store and the timers,
// then Tweens, Draw and FrameEnd. Hooks of one phase run in the order they were added.
#include <deque>
#include <functional>
#include <vector>

#include "platform/context/Context.h"

namespace terminus {

enum class FramePhase { Input, Procedure, Entity, UIForms, Tweens, Draw, FrameEnd };

class FrameHooks {
public:
    using Hook = std::function<void(float dt, float realDt)>;
    static FrameHooks& Get() { return Context::Current().Get<FrameHooks>(); }

    // `key` identifies the owner (usually `this`) for Remove.
    void Add(FramePhase phase, const void* key, Hook hook) { _hooks.push_back({phase, key, std::move(hook), false}); }
    void Remove(const void* key) {
        for (auto& h : _hooks)
            if (h.key == key) h.removed = true;
    }
    void Run(FramePhase phase, float dt, float realDt) {
        // Hooks added during the pass run from the next frame; removed ones are skipped at once. The
        // deque keeps a running hook in place while others are added; removed ones leave when the
        // outermost pass ends.
        ++_depth;
        const size_t count = _hooks.size();
        for (size_t i = 0; i < count; ++i) {
            Entry& e = _hooks[i];
            if (e.phase != phase || e.removed) continue;
            e.hook(dt, realDt);
        }
        if (--_depth == 0) std::erase_if(_hooks, [](const Entry& e) { return e.removed; });
    }
    size_t Count() const { return _hooks.size(); }
    // The owners of a phase's hooks, in the order they run.
    std::vector<const void*> Keys(FramePhase phase) const {
        std::vector<const void*> keys;
        for (const Entry& e : _hooks)
            if (e.phase == phase && !e.removed) keys.push_back(e.key);
        return keys;
    }

private:
    struct Entry {
        FramePhase phase;
        const void* key;
        Hook hook;
        bool removed;
    };
    std::deque<Entry> _hooks;
    int _depth = 0;
};

} // namespace terminus
