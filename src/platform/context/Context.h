#pragma once
// The one holder of process-wide state. Every service, manager and registry that would otherwise be a
// mutable static lives here; the app makes one at start and every test makes a fresh one. The only
// static is the pointer to the current context.
#include <cassert>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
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
        auto it = _index.find(std::type_index(typeid(T)));
        return it == _index.end() ? nullptr : static_cast<T*>(_entries[it->second].ptr);
    }

    // Stores an object (replacing none: a second Set of the same type throws). Returns it.
    template <class T> T& Set(std::unique_ptr<T> value) {
        if (Find<T>()) throw std::logic_error("Context already holds this type");
        T* raw = value.get();
        _index.emplace(std::type_index(typeid(T)), _entries.size());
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
        auto it = _index.find(std::type_index(typeid(T)));
        if (it == _index.end()) return;
        size_t i = it->second;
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
    std::unordered_map<std::type_index, size_t> _index;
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
