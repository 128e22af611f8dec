/*
 * Makes the world's hooks, then the building registry and vehicle counts, inside a ContextScope on
 * the context being filled.
 */
#include "world/WorldStartup.h"

#include "platform/context/Context.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"
#include "world/WorldSupport.h"

namespace terminus {

void BuildWorldServices(Context& ctx) {
    ContextScope scope(ctx);
    WorldHooks::Build(ctx);
    ctx.Make<BuildingRegistry>();
    ctx.Make<VehicleFlowStats>();
}

} // namespace terminus
