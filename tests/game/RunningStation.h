#pragma once
// The headless game on a fresh save, run into the station, with a landscape screen and helpers that
// act as a person would: press and release at screen points through the input system, where the
// scene's main camera projects a world point.
#include <gtest/gtest.h>

#include "TestTempDir.h"

#include <memory>
#include <string>

#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "game/Game.h"
#include "platform/input/Camera.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/time/Time.h"
#include "presentation/CameraManager.h"

namespace terminus::testing {

struct RunningStation : ::testing::Test {
    static constexpr float kStep = 1.0f / 60;

    TempDir dir{"terminus_station"};
    log::Capture capture;
    std::unique_ptr<Game> game;
    std::unique_ptr<ContextScope> scope;

    void SetUp() override { Start(); }

    void Start(float speed = 1) {
        GameOptions o;
        o.dataDir = dir.str();
        o.seed = 11;
        o.speed = speed;
        game = std::make_unique<Game>(o);
        std::string error;
        ASSERT_TRUE(game->RunSeconds(1, error)) << error;
        scope = std::make_unique<ContextScope>(game->Ctx());
        Screen::Current().SetSize(1280, 720);
    }
    void TearDown() override {
        scope.reset();
        game.reset();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) game->Frame();
    }
    void Seconds(float realSeconds) { Frames(static_cast<int>(realSeconds / kStep + 0.5f)); }
    // Runs frames until `done` holds, for at most `realSeconds`; whether it held.
    template <class F> bool Until(F done, float realSeconds) {
        for (int i = 0; i < static_cast<int>(realSeconds / kStep); ++i) {
            if (done()) return true;
            game->Frame();
        }
        return done();
    }

    static Vec2 ScreenOf(const Vec3& world) {
        Vec3 s = Camera::Main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // The centre of an object's tap area, in the world.
    static Vec3 TapCentre(const SceneObject& o) {
        const BoxCollider* box = o.GetComponentInChildren<BoxCollider>(true);
        return box ? box->Object().TransformPoint(box->Center()) : o.Position();
    }
    // Brings a world point to the middle of the view and waits for the glide.
    void Look(const Vec3& at) {
        CameraManager::GetInstance()->OnCameraFocus(at, false, {});
        Seconds(0.6f);
    }
    void Tap(const Vec2& at) {
        InputSystem& input = InputSystem::Current();
        input.PointerDown(1, at);
        game->Frame();
        input.PointerUp(1, at);
        game->Frame();
    }
    void TapOn(const SceneObject& o) {
        Look(TapCentre(o));
        Tap(ScreenOf(TapCentre(o)));
    }
    // Forms a tap opened: info lines that name a form still to be made, and the screens showing over
    // the usual ones (main view, currency bar, tips, toasts).
    int FormLines() const {
        int shown = 0;
        for (const std::string& name : MyGameEntry::UI().GetUINamesShow())
            if (name.find("UIView_Main") == std::string::npos && name.find("UITop_") == std::string::npos) ++shown;
        return capture.Count(log::Level::Info, "Form ") + shown;
    }
};

} // namespace terminus::testing
