#pragma once
// The one holder of process-wide state. Every service, manager and registry that would otherwise be a
// mutable static lives here; the app makes one at start and every test makes a fresh one. The only
// static is the pointer to the current context. Services are built explicitly, in one written order
// (the layers' Build...Services functions, called by BuildServices in game/); a lookup never makes one.
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace terminus {

// The demangled name of a type ("terminus::SceneWorld").
std::string DemangledTypeName(const std::type_info& type);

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
        if (Find<T>()) ThrowBuiltTwice(typeid(T));
        T* raw = value.get();
        _index.emplace(TypeKey<T>(), _entries.size());
        _entries.push_back(Entry{TypeKey<T>(), raw, [p = value.release()]() { delete p; }});
        return *raw;
    }

    // Builds the service of type T from the arguments and stores it; a second Make (or Set) of the
    // same type throws std::logic_error.
    template <class T, class... Args> T& Make(Args&&... args) {
        if (Find<T>()) ThrowBuiltTwice(typeid(T));
        return Set<T>(std::make_unique<T>(std::forward<Args>(args)...));
    }

    // The service of type T. One that was not built at start-up is a programming error: it is logged
    // and std::logic_error is thrown, naming the type. Never makes one.
    template <class T> T& Get() const {
        if (T* p = Find<T>()) return *p;
        ThrowNotBuilt(typeid(T));
    }

    // Number of objects held.
    size_t Count() const { return _index.size(); }

    // Removes and destroys the object of type T, if any.
    template <class T> void Remove() {
        auto it = _index.find(TypeKey<T>());
        if (it == _index.end()) return;
        const size_t i = it->second;
        _index.erase(it);
        auto del = std::move(_entries[i].destroy);
        _entries[i] = Entry{nullptr, nullptr, nullptr};
        if (del) del();
    }

private:
    [[noreturn]] static void ThrowNotBuilt(const std::type_info& type);
    [[noreturn]] static void ThrowBuiltTwice(const std::type_info& type);
    struct Entry {
        const void* key;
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
