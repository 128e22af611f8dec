#pragma once
// The one holder of process-wide state. Every service, manager and registry that would otherwise be a
// mutable static lives here; the app makes one at start and every test makes a fresh one. The only
// static is the pointer to the current context.
#include <cassert>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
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
        auto it = _index.find(TypeKey<T>());
        return it == _index.end() ? nullptr : static_cast<T*>(_entries[it->second].ptr);
    }

    // Stores an object (replacing none: a second Set of the same type throws). Returns it.
    template <class T> T& Set(std::unique_ptr<T> value) {
        if (Find<T>()) throw std::logic_error("Context already holds this type");
        T* raw = value.get();
        _index.emplace(TypeKey<T>(), _entries.size());
        _entries.push_back(Entry{raw, [p = value.release()]() { delete p; }});
        return *raw;
    }

    // The object of type T, made with its default constructor on first use.
    template <class T> T& Get() {
        if (T* p = Find<T>()) return *p;
        return Set<T>(std::make_unique<T>());
    }

    // Removes and destroys the object of type T, if any.
    template <class T> void Remove() {
        auto it = _index.find(TypeKey<T>());
        if (it == _index.end()) return;
        const size_t i = it->second;
        _index.erase(it);
        auto del = std::move(_entries[i].destroy);
        _entries[i] = Entry{nullptr, nullptr};
        if (del) del();
    }

private:
    struct Entry {
        void* ptr;
        std::function<void()> destroy;
    };
    // A key per stored type: the address of a constant made once per type, so a lookup hashes a
    // pointer, not the type's name.
    template <class T> static const void* TypeKey() {
        static const char key = 0;
        return &key;
    }
    std::unordered_map<const void*, size_t> _index;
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
