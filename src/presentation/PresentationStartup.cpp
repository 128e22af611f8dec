/*
 * Runs the presentation's start-up steps, each inside a ContextScope for the given context: one
 * call builds the hook state, the other places the audio, camera and effect managers in that
 * context's scene world.
 */
#include "presentation/PresentationStartup.h"

#include "platform/context/Context.h"
#include "platform/scene/SceneWorld.h"
#include "presentation/AudioManager.h"
#include "presentation/CameraManager.h"
#include "presentation/EffectManager.h"
#include "presentation/PresentationComponents.h"

namespace terminus {

void BuildPresentationServices(Context& ctx) {
    ContextScope scope(ctx);
    BuildPresentationHookState(ctx);
}

void BuildBootObjServices(Context& ctx) {
    ContextScope scope(ctx);
    SceneWorld& world = ctx.Get<SceneWorld>();
    AudioManager::BuildUnderBootObj(world);
    CameraManager::BuildUnderBootObj(world);
    EffectManager::BuildUnderBootObj(world);
}

} // namespace terminus
