#pragma once
// The start-up's service builders for test fixtures: a fixture builds its context with the builders of
// its layer and the layers below, in the start-up's order, or with the game's whole BuildServices.
#include "agents/AgentStartup.h"
#include "config/ConfigStartup.h"
#include "core/CoreStartup.h"
#include "economy/EconomyStartup.h"
#include "game/GameStartup.h"
#include "persistence/PersistenceStartup.h"
#include "platform/context/Context.h"
#include "platform/context/PlatformStartup.h"
#include "presentation/PresentationStartup.h"
#include "services/ServicesStartup.h"
#include "tasks/TaskStartup.h"
#include "world/WorldStartup.h"

namespace terminus::testing {

inline void BuildThroughCore(Context& ctx) {
    BuildPlatformServices(ctx);
    BuildCoreServices(ctx);
}
inline void BuildThroughConfig(Context& ctx) {
    BuildThroughCore(ctx);
    BuildConfigServices(ctx);
}
inline void BuildThroughPersistence(Context& ctx) {
    BuildThroughConfig(ctx);
    BuildPersistenceServices(ctx);
}
inline void BuildThroughTasks(Context& ctx) {
    BuildThroughPersistence(ctx);
    BuildTaskServices(ctx);
}
inline void BuildThroughEconomy(Context& ctx) {
    BuildThroughTasks(ctx);
    BuildEconomyServices(ctx);
}
inline void BuildThroughServices(Context& ctx) {
    BuildThroughEconomy(ctx);
    BuildServiceServices(ctx);
}
inline void BuildThroughWorld(Context& ctx) {
    BuildThroughServices(ctx);
    BuildWorldServices(ctx);
}
inline void BuildThroughAgents(Context& ctx) {
    BuildThroughWorld(ctx);
    BuildAgentServices(ctx);
}
// Everything but the scene components made on BootObj (tests that want those call
// BuildBootObjServices, or place their own).
inline void BuildThroughGame(Context& ctx) {
    BuildThroughAgents(ctx);
    BuildPresentationServices(ctx);
    BuildGameServices(ctx);
}

// A fixture member, declared after the context, that builds the context's services as the fixture is
// made: `BuiltServices services{ctx, BuildPlatformServices};`.
struct BuiltServices {
    BuiltServices(Context& ctx, void (*build)(Context&)) { build(ctx); }
};

} // namespace terminus::testing
