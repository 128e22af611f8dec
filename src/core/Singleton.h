#pragma once
// Single-instance managers, held by the current context (a fresh context has none).
#include <memory>

#include "platform/context/Context.h"

namespace terminus {

// Plain objects built at start-up by their layer's builder (BuildInstance: default constructor,
// stored, then Init() once). T befriends SingletonBase<T> when its constructor is private.
template <class T> class SingletonBase {
public:
    virtual ~SingletonBase() = default;
    // The instance built at start-up; throws (naming T) when it was not built.
    static T& instance() { return Context::Current().Get<T>(); }
    // True when an instance exists; creates nothing.
    static bool instanceExists() {
        Context* ctx = Context::TryCurrent();
        return ctx && ctx->Find<T>() != nullptr;
    }
    // Builds the instance in `ctx` and runs its Init(); a second one throws.
    static T& BuildInstance(Context& ctx) {
        ContextScope scope(ctx);
        T& made = ctx.Set<T>(std::unique_ptr<T>(new T()));
        static_cast<SingletonBase<T>&>(made).Init();
        return made;
    }
    virtual void Init() {}
    virtual void Reset() {}
};

} // namespace terminus
