/*
 * Connects the engine's facilities to the game in three independent steps: component types go into
 * a registry, per-frame updates into the frame hooks, and the sound clip catalog into the audio
 * system. The hooks run later, from the frame loop, each in its own phase.
 */
#include "game/PlatformSetup.h"

#include <string>

#include "config/Constant.h"
#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "platform/anim/Animator.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/audio/Audio.h"
#include "platform/input/InputSystem.h"
#include "platform/log/Log.h"
#include "platform/nav/NavComponents.h"
#include "platform/path/Path.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/tween/TweenService.h"
#include "platform/ui/UiSystem.h"

namespace terminus {

void RegisterPlatformComponents(ComponentRegistry& registry) {
    RegisterPathComponents(registry);
    RegisterAnimComponents(registry);
    RegisterAudioComponents(registry);
    RegisterPhysicsComponents(registry);
    RegisterInputComponents(registry);
    RegisterUiComponents(registry);
    RegisterRenderComponents(registry);
    RegisterNavComponents(registry);
}

void InstallPlatformFrameHooks() {
    FrameHooks& hooks = FrameHooks::Get();
    InputSystem& input = InputSystem::Current();
    // The hook holds a reference, so this input system must outlive it; the same goes for the two
    // below. Input runs on real time only, while tweens get both clocks.
    hooks.Add(FramePhase::Input, &input, [&input](float, float realDt) { input.Update(realDt); });
    UiSystem& ui = UiSystem::Current();
    hooks.Add(FramePhase::Draw, &ui, [&ui](float, float) { ui.UpdateLayout(); });
    TweenService& tweens = TweenService::Current();
    hooks.Add(FramePhase::Tweens, &tweens, [&tweens](float dt, float realDt) { tweens.Update(dt, realDt); });
}

void LoadSoundClips() {
    std::string path(Constant::Config::SoundClipCatalog), error;
    auto asset = MyGameEntry::Assets().LoadNow(path, AssetKind::Text, &error);
    // The text was read but did not parse, a case that needs its own message.
    if (asset && !asset->Json()) error = "not JSON";
    // The order matters: a missing asset ends the test before anything is dereferenced.
    if (!asset || !asset->Json() || !AudioSystem::Current().LoadClipCatalog(*asset->Json(), &error))
        log::Warning("The sound clips of '" + path + "' are not loaded: " + error);
}

} // namespace terminus
