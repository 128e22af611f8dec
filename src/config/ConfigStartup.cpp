/*
 * Makes the configuration services within the given context, the store before the component
 * because the component's constructor fetches it from the current context.
 */
#include "config/ConfigStartup.h"

#include "config/ConfigManager.h"
#include "config/Constant.h"
#include "config/TextManager.h"
#include "platform/context/Context.h"

namespace terminus {

void BuildConfigServices(Context& ctx) {
    ContextScope scope(ctx);
    ctx.Make<ConfigManager>();
    ctx.Make<ConfigDataComponent>();
    ctx.Make<ConstantOnlineValues>();
    ctx.Make<SystemLanguage>();
    ctx.Make<TextHooks>();
    TextManager::BuildInstance(ctx);
}

} // namespace terminus
