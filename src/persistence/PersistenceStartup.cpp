/*
 * Builds the save hooks and then the save component inside a scope for the given context.
 */
#include "persistence/PersistenceStartup.h"

#include "persistence/SaveComponent.h"
#include "persistence/SaveHooks.h"
#include "platform/context/Context.h"

namespace terminus {

void BuildPersistenceServices(Context& ctx) {
    ContextScope scope(ctx);
    ctx.Make<SaveHooks>();
    ctx.Make<SaveComponent>();
}

} // namespace terminus
