#pragma once
// Single-instance managers, held by the current context (a fresh context has none).
#include <memory>

#include "platform/context/Context.h"

namespace terminus {

// Plain objects made on first access with their default constructor, stored, then Init() once.
// T befriends SingletonBase<T> when its constructor is private.
template <class T> class SingletonBase {
public:
    virtual ~SingletonBase() = default;
    static T& instance() {
        Context& ctx = Context::Current();
        if (T* existing = ctx.Find<T>()) return *existing;
        T& made = ctx.Set<T>(std::unique_ptr<T>(new T()));
        static_cast<SingletonBase<T>&>(made).Init();
        return made;
    }
    // True when an instance exists; creates nothing.
    static bool instanceExists() {
        Context* ctx = Context::TryCurrent();
        return ctx && ctx->Find<T>() != nullptr;
    }
    virtual void Init() {}
    virtual void Reset() {}
};

} // namespace terminus
