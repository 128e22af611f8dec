/*
 * Makes the observer hooks and then the empty runtime state; no service is built here.
 */
#include "tasks/TaskStartup.h"

#include "platform/context/Context.h"
#include "tasks/TaskServices.h"
#include "tasks/TaskUtils.h"

namespace terminus {

void BuildTaskServices(Context& ctx) {
    ContextScope scope(ctx);
    ctx.Make<TaskHooks>();
    ctx.Make<TaskRuntime>();
}

} // namespace terminus
