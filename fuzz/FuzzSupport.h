#pragma once
// What every fuzz target shares: the game's services in one context, built once, with the log off
// (a reader's complaint about bad input is the expected answer, not news).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/GameStartup.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"

namespace terminus::fuzz {

struct FuzzContext {
    Context ctx;
    ContextScope scope{ctx};
    FuzzContext() {
        log::SetLevel(log::Level::Off);
        BuildServices(ctx);
    }
};

inline FuzzContext& Services() {
    static FuzzContext services;
    return services;
}

inline std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

} // namespace terminus::fuzz
