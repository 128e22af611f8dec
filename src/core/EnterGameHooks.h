#pragma once
// Work that subsystems add to the entry of the running game: run after the station is built, in the
// order added.
#include <functional>
#include <vector>

#include "platform/context/Context.h"

namespace terminus {

class EnterGameHooks {
public:
    static EnterGameHooks& Get() { return Context::Current().Get<EnterGameHooks>(); }
    void Add(std::function<void()> hook) { _hooks.push_back(std::move(hook)); }
    void Run() {
        for (auto& hook : _hooks) hook();
    }

private:
    std::vector<std::function<void()>> _hooks;
};

} // namespace terminus
