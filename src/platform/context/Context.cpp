#include "platform/context/Context.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/log/Log.h"

namespace terminus {

std::string DemangledTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

void Context::ThrowNotBuilt(const std::type_info& type) {
    std::string message = "The service " + DemangledTypeName(type) + " was not built at start-up";
    log::Error(message);
    throw std::logic_error(message);
}

void Context::ThrowBuiltTwice(const std::type_info& type) {
    std::string message = "The service " + DemangledTypeName(type) + " is built twice";
    log::Error(message);
    throw std::logic_error(message);
}

namespace {
Context* g_current = nullptr;
}

Context::~Context() {
    // Services may reach the context while they are destroyed; keep it current until the end. One
    // that is gone is forgotten, so a later destructor finds nothing rather than a dead object.
    Context* previous = g_current;
    g_current = this;
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        if (it->destroy) {
            auto del = std::move(it->destroy);
            it->destroy = nullptr;
            del();
            _index.erase(it->key);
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
