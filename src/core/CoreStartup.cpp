/*
 * Fills a context with the core services, one Make call for each, in a fixed order. The
 * ContextScope is opened before the first Make and closes when the function returns, so it covers
 * the construction of every service built here, including Global and EventPool.
 */
#include "core/CoreStartup.h"

#include "core/EnterGameHooks.h"
#include "core/Events.h"
#include "core/FrameLoop.h"
#include "core/Global.h"
#include "core/LoadResourceAgent.h"
#include "core/MonoSingleton.h"
#include "core/MyGameEntry.h"
#include "core/PlayerPrefs.h"
#include "core/ResourceComponent.h"
#include "core/SceneComponent.h"
#include "core/StationRuntime.h"
#include "core/UIComponent.h"
#include "platform/context/Context.h"

namespace terminus {

void BuildCoreServices(Context& ctx) {
    ContextScope scope(ctx);
    ctx.Make<WallClockService>();
    ctx.Make<PlayerPrefs>();
    ctx.Make<Global>();
    ctx.Make<FrameHooks>();
    ctx.Make<EventPool>();
    ctx.Make<EventManager>();
    ctx.Make<EnterGameHooks>();
    ctx.Make<StationRuntimeSlot>();
    ctx.Make<LoadingAssetNames>();
    ctx.Make<ResourceComponent>();
    ctx.Make<SceneComponent>();
    ctx.Make<UIComponent>();
    ctx.Make<MonoSingletonSlots>();
}

} // namespace terminus
