#pragma once
// The one holder of process-wide state. Every service, manager and registry that would otherwise be a
// mutable static lives here; the app makes one at start and every test makes a fresh one. The only
// static is the pointer to the current context.
#include <atomic>
#include <cassert>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace terminus {

class Context {
public:
    Context() = default;
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The installed context; throws when none is installed (a programming error).
    static Context& Current();
    static Context* TryCurrent();

    // The object of type T, or nullptr.
    template <class T> T* Find() const {
        const size_t slot = TypeSlot<T>();
        if (slot >= _slots.size() || _slots[slot] == 0) return nullptr;
        return static_cast<T*>(_entries[_slots[slot] - 1].ptr);
    }

    // Stores an object (replacing none: a second Set of the same type throws). Returns it.
    template <class T> T& Set(std::unique_ptr<T> value) {
        if (Find<T>()) throw std::logic_error("Context already holds this type");
        T* raw = value.get();
        const size_t slot = TypeSlot<T>();
        if (slot >= _slots.size()) _slots.resize(slot + 1, 0);
        _entries.push_back(Entry{raw, [p = value.release()]() { delete p; }});
        _slots[slot] = _entries.size();
        return *raw;
    }

    // The object of type T, made with its default constructor on first use.
    template <class T> T& Get() {
        if (T* p = Find<T>()) return *p;
        return Set<T>(std::make_unique<T>());
    }

    // Removes and destroys the object of type T, if any.
    template <class T> void Remove() {
        const size_t slot = TypeSlot<T>();
        if (slot >= _slots.size() || _slots[slot] == 0) return;
        const size_t i = _slots[slot] - 1;
        _slots[slot] = 0;
        auto del = std::move(_entries[i].destroy);
        _entries[i] = Entry{nullptr, nullptr};
        if (del) del();
    }

private:
    struct Entry {
        void* ptr;
        std::function<void()> destroy;
    };
    // A dense number per stored type, given on first use: the lookup of every service is an index,
    // not a hash of the type's name. The numbers identify types only and hold no state of a game.
    static size_t NextTypeSlot() {
        static std::atomic<size_t> next{0};
        return next++;
    }
    template <class T> static size_t TypeSlot() {
        static const size_t slot = NextTypeSlot();
        return slot;
    }
    std::vector<size_t> _slots;  // type slot -> entry index + 1, 0 when absent
    std::vector<Entry> _entries; // creation order; destroyed in reverse
    friend class ContextScope;
};

// Installs a context as current for the lifetime of the scope (nests: restores the previous one).
class ContextScope {
public:
    explicit ContextScope(Context& ctx);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    Context* _previous;
};

} // namespace terminus
