#pragma once
// A list of handlers keyed by their owner. Removing by owner drops every handler it added; handlers
// removed while the signal is being raised are not called any more in that pass, and handlers added
// during it are called from the next raise. Raising allocates nothing; the handlers' entries come from
// the object arena (so the handlers a form binds as it is made share its block).
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/scene/ObjectArena.h"

namespace terminus {

template <class... Args> class Signal {
public:
    using Handler = std::function<void(Args...)>;

    void Add(const void* owner, Handler handler) {
        if (handler) _entries.push_back(std::allocate_shared<Entry>(arena::Allocator<Entry>(), Entry{owner, std::move(handler), false}));
    }
    void Remove(const void* owner) {
        for (auto& e : _entries)
            if (e->owner == owner) e->removed = true;
        Sweep();
    }
    void Clear() {
        for (auto& e : _entries) e->removed = true;
        Sweep();
    }
    size_t Count() const {
        size_t n = 0;
        for (auto& e : _entries)
            if (!e->removed) ++n;
        return n;
    }

    void Invoke(Args... args) const {
        // Walks the entries present at the start by index: one added meanwhile lies behind the end, and
        // one removed is only marked until the outermost raise is over. The entry is held while it runs,
        // and a handler that destroys the signal ends the walk.
        Raise raise{_raise, false};
        _raise = &raise;
        struct Done {
            const Signal& signal;
            Raise& raise;
            ~Done() {
                if (raise.dead) return;
                signal._raise = raise.outer;
                if (!raise.outer) signal.Sweep();
            }
        } done{*this, raise};
        const size_t count = _entries.size();
        for (size_t i = 0; i < count; ++i) {
            if (_entries[i]->removed) continue;
            std::shared_ptr<Entry> entry = _entries[i];
            entry->handler(args...);
            if (raise.dead) return;
        }
    }

    Signal() = default;
    Signal(const Signal& other) : _entries(other._entries) {}
    Signal& operator=(const Signal& other) {
        if (this != &other) _entries = other._entries;
        return *this;
    }
    ~Signal() {
        for (Raise* r = _raise; r; r = r->outer) r->dead = true;
    }

private:
    struct Entry {
        const void* owner;
        Handler handler;
        bool removed;
    };
    // A raise under way (innermost first), told when the signal is destroyed.
    struct Raise {
        Raise* outer;
        bool dead;
    };
    void Sweep() const {
        if (!_raise) std::erase_if(_entries, [](const std::shared_ptr<Entry>& e) { return e->removed; });
    }
    mutable std::vector<std::shared_ptr<Entry>, arena::Allocator<std::shared_ptr<Entry>>> _entries;
    mutable Raise* _raise = nullptr;
};

} // namespace terminus
