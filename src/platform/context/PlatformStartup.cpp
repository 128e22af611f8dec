/*
 * Fills a context with the engine's services in one fixed order; the context destroys them in the
 * reverse of it.
 */
#include "platform/context/PlatformStartup.h"

#include "platform/assets/AssetDatabase.h"
#include "platform/audio/Audio.h"
#include "platform/context/Context.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/path/Path.h"
#include "platform/pool/ReferencePool.h"
#include "platform/random/Random.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "platform/storage/KvStore.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"
#include "platform/tween/TweenService.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiHooks.h"
#include "platform/ui/UiSystem.h"

namespace terminus {

void BuildPlatformServices(Context& ctx) {
    // Makes ctx current while the constructors run, so one that calls Context::Current() gets this
    // context. The previous one is restored on return or on a throw.
    ContextScope scope(ctx);
    // A second run on the same context throws std::logic_error here, since Make refuses a type
    // already held.
    ctx.Make<Random>();
    ctx.Make<FrameClock>();
    ctx.Make<AssetDatabase>();
    ctx.Make<KvStore>();
    ctx.Make<ComponentRegistry>();
    ctx.Make<UiLayoutVersion>();
    ctx.Make<UiHooks>();
    ctx.Make<InputSystem>();
    ctx.Make<UiSystem>();
    ctx.Make<TweenService>();
    ctx.Make<TimerService>();
    ctx.Make<SceneWorld>();
    ctx.Make<Screen>();
    ctx.Make<ReferencePool>();
    ctx.Make<PathRegistry>();
    ctx.Make<AudioSystem>();
}

} // namespace terminus
