#include "platform/context/Context.h"

namespace terminus {

namespace {
Context* g_current = nullptr;
}

Context::~Context() {
    // Services may reach the context while they are destroyed; keep it current until the end.
    Context* previous = g_current;
    g_current = this;
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        if (it->destroy) {
            auto del = std::move(it->destroy);
            it->destroy = nullptr;
            del();
        }
    }
    _entries.clear();
    _index.clear();
    g_current = previous == this ? nullptr : previous;
}

Context& Context::Current() {
    if (!g_current) throw std::logic_error("No context is installed");
    return *g_current;
}

Context* Context::TryCurrent() { return g_current; }

ContextScope::ContextScope(Context& ctx) : _previous(g_current) { g_current = &ctx; }
ContextScope::~ContextScope() { g_current = _previous; }

} // namespace terminus
