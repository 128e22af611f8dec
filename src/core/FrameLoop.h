#pragma once
// Per-frame work that subsystems add to the frame loop. The loop (game/Game.cpp) runs the phases in a
// fixed order: Input, Procedure, Entity, UIForms, then the event pool, the save store and the timers,
// then Tweens, Draw and FrameEnd. Hooks of one phase run in the order they were added.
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
        // Hooks added during the pass run from the next frame; removed ones are skipped at once.
        size_t count = _hooks.size();
        for (size_t i = 0; i < count; ++i) {
            if (_hooks[i].phase != phase || _hooks[i].removed) continue;
            Hook hook = _hooks[i].hook; // the vector may grow while it runs
            hook(dt, realDt);
        }
        std::erase_if(_hooks, [](const Entry& e) { return e.removed; });
    }
    size_t Count() const { return _hooks.size(); }

private:
    struct Entry {
        FramePhase phase;
        const void* key;
        Hook hook;
        bool removed;
    };
    std::vector<Entry> _hooks;
};

} // namespace terminus
