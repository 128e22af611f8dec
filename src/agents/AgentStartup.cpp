/*
 * Holds a ContextScope on the given context while the services are made in a fixed order, the
 * spawn table before the registry.
 */
#include "agents/AgentStartup.h"

#include "agents/AgentHooks.h"
#include "agents/EntityGroups.h"
#include "agents/EntityUtils.h"
#include "agents/LookPool.h"
#include "platform/context/Context.h"

namespace terminus {

void BuildAgentServices(Context& ctx) {
    ContextScope scope(ctx);
    ctx.Make<AgentHooks>();
    ctx.Make<EntityGroupService>();
    EntityUtils::BuildGenTable(ctx);
    ctx.Make<EntityRegistry>();
    ctx.Make<LookPool>();
}

} // namespace terminus
