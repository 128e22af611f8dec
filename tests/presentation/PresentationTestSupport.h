#pragma once
// A fresh context with the game's services (the audio, camera and effect managers only when a test
// builds them on BootObj or places its own), the component types of the overlays, camera, audio and
// effects registered, a main camera over the station, and a frame step in the loop's order (scene
// updates, timers, tweens and the camera step, then layout and overlay placement).
#include <gtest/gtest.h>

#include "TestServices.h"
#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "game/PlatformSetup.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/context/Context.h"
#include "platform/input/Camera.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"
#include "platform/tween/TweenService.h"
#include "platform/ui/UiSystem.h"
#include "presentation/PresentationComponents.h"

namespace terminus::testing {

struct PresentationTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};

    PresentationTest() {
        BuildThroughGame(ctx);
        ComponentRegistry& r = ComponentRegistry::Current();
        RegisterAnimComponents(r);
        RegisterAudioComponents(r);
        RegisterInputComponents(r);
        RegisterUiComponents(r);
        RegisterPresentationComponents(r);
        InstallPlatformFrameHooks();
        Screen::Current().SetSize(1080, 1920);
    }

    SceneWorld& World() { return SceneWorld::Current(); }

    // The station's main camera: high above the plaza, tilted 45 degrees down.
    SceneObject& MakeCamera(const Vec3& pos = {0, 60, -70}) {
        SceneObject& cam = World().CreateObject("MainCamera");
        cam.SetPosition(pos);
        cam.SetRotation(Quat::Euler(45, 0, 0));
        auto& c = cam.AddComponent<Camera>();
        c.SetOrthographicSize(40);
        return cam;
    }

    void Frame(float dt = 1.0f / 60) {
        FrameClock& clock = MyGameEntry::Time();
        clock.Advance(dt);
        float d = clock.DeltaTime(), real = clock.UnscaledDeltaTime();
        FrameHooks& hooks = FrameHooks::Get();
        hooks.Run(FramePhase::Input, d, real);
        World().Update(d, real);
        hooks.Run(FramePhase::Entity, d, real);
        MyGameEntry::Timer().Update(d, real);
        hooks.Run(FramePhase::Tweens, d, real);
        hooks.Run(FramePhase::Draw, d, real);
        hooks.Run(FramePhase::FrameEnd, d, real);
        World().FlushDestroyed();
    }
    void RunSeconds(float seconds, float dt = 1.0f / 60) {
        int n = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < n; ++i) Frame(dt);
    }
};

} // namespace terminus::testing
