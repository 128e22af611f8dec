#pragma once
// A list of handlers keyed by their owner. Removing by owner drops every handler it added; handlers
// removed while the signal is being raised are not called any more in that pass, and handlers added
// during it are called from the next raise.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace terminus {

template <class... Args> class Signal {
public:
    using Handler = std::function<void(Args...)>;

    void Add(const void* owner, Handler handler) {
        if (handler) _entries.push_back(std::make_shared<Entry>(Entry{owner, std::move(handler), false}));
    }
    void Remove(const void* owner) {
        std::erase_if(_entries, [owner](const std::shared_ptr<Entry>& e) {
            if (e->owner != owner) return false;
            e->removed = true;
            return true;
        });
    }
    void Clear() {
        for (auto& e : _entries) e->removed = true;
        _entries.clear();
    }
    size_t Count() const { return _entries.size(); }

    void Invoke(Args... args) const {
        auto snapshot = _entries;
        for (auto& e : snapshot)
            if (!e->removed) e->handler(args...);
    }

private:
    struct Entry {
        const void* owner;
        Handler handler;
        bool removed;
    };
    std::vector<std::shared_ptr<Entry>> _entries;
};

} // namespace terminus
