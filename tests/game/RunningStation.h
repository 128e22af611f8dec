#pragma once
// The headless game on a fresh save, run into the station, with a landscape screen and helpers that
// act as a person would: press and release at screen points through the input system, where the
// scene's main camera projects a world point.
#include <gtest/gtest.h>

#include "TestTempDir.h"

#include <memory>
#include <string>
#include <vector>

#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "platform/scene/SceneWorld.h"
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
        o.tutorialAutoStart = tutorialAutoStart;
        game = std::make_unique<Game>(o);
        std::string error;
        ASSERT_TRUE(game->RunSeconds(1, error)) << error;
        scope = std::make_unique<ContextScope>(game->Ctx());
        Screen::Current().SetSize(1280, 720);
        if (dismissStartScreens) DismissStartScreens();
    }
    // Whether the new station starts the tutorial's first guide by itself; off, tests that want a
    // guide trigger it.
    bool tutorialAutoStart = false;
    // A player's first moments: the popups of the start are closed and the touch block of the main
    // view has run out, so that taps reach the station. Fixtures that look at the start keep them.
    bool dismissStartScreens = true;
    void DismissStartScreens() {
        for (int i = 0; i < 240; ++i) {
            MyGameEntry::UI().CloseAllPopups();
            const bool waiting = MyGameEntry::UI().WaitQueueCount() > 0;
            SceneObject* block = SceneWorld::Current().Find("TouchBlock");
            const bool blocked = block && block->ActiveInHierarchy();
            bool popup = false;
            if (UIGroup* g = MyGameEntry::UI().Manager().GetUIGroup("UIPopup")) popup = g->UIFormCount() > 0;
            if (!waiting && !blocked && !popup && i > 20) return;
            game->Frame();
        }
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
    // The screens showing besides the ones always there (main view, currency bar, toasts, tips), after
    // the frames a form's template needs to load.
    std::vector<std::string> ScreensShowing() {
        Frames(3);
        std::vector<std::string> out;
        for (const std::string& path : MyGameEntry::UI().GetUINamesShow()) {
            const std::string name = UIManager::ShortName(path);
            if (name != "UIView_Main" && name != "UITop_TopCurrency" && name != "UITop_Toast" && name != "UITop_TaskTip" &&
                name != "UITop_PassengerCard")
                out.push_back(name);
        }
        return out;
    }
    // Closes every popup and view but the main view, and waits for their hide animations.
    void CloseScreens() {
        MyGameEntry::UI().CloseAllPopups();
        MyGameEntry::UI().CloseAllViewsBesides({"UIView_Main"});
        Seconds(0.5f);
    }
    // Info lines that name a form the game would open.
    int FormLines() const { return capture.Count(log::Level::Info, "Form "); }
};

} // namespace terminus::testing
