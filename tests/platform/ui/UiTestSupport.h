#pragma once
// A headless UI on an 800x600 screen, driven through the real input path: pointer events go to the
// input system, and a frame runs input, the scene's updates, tweens and the layout pass in the game's
// order. Helpers build canvases and boxes anchored at their parent's bottom-left corner.
#include <gtest/gtest.h>

#include "TestServices.h"

#include <string>
#include <vector>

#include "platform/context/Context.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "platform/tween/TweenService.h"
#include "platform/ui/UiSystem.h"

namespace terminus::uitest {

struct UiFixture : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();
    UiSystem& ui = UiSystem::Current();
    InputSystem& input = InputSystem::Current();
    static constexpr float kDt = 0.05f;
    int frames = 0; // frames run so far

    UiFixture() {
        Screen::Current().SetSize(800, 600);
        input.SetDragThreshold(10);
        RegisterUiComponents(ComponentRegistry::Current());
    }

    // One frame of `dt` seconds (game time = real time).
    void Frame(float dt = kDt) {
        ++frames;
        input.Update(dt);
        world.Update(dt, dt);
        TweenService::Current().Update(dt, dt);
        ui.UpdateLayout(world);
        world.FlushDestroyed();
    }
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    void Run(float seconds, float dt = kDt) { Frames(static_cast<int>(seconds / dt + 0.5f), dt); }

    SceneObject& MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        SceneObject& c = world.CreateObject(name);
        c.AddComponent<Canvas>().SetSortingOrder(sortingOrder);
        c.AddComponent<RectTransform>();
        ui.UpdateLayout(world);
        return c;
    }
    // A rectangle whose bottom-left corner sits `pos` from its parent's bottom-left corner.
    SceneObject& Box(SceneObject& parent, const std::string& name, const Vec2& pos, const Vec2& size, bool image = true) {
        SceneObject& o = world.CreateObject(name, &parent);
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetAnchors({0, 0}, {0, 0});
        rt.SetPivot({0, 0});
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(pos);
        if (image) o.AddComponent<Image>();
        return o;
    }
    static Vec2 Center(const SceneObject& o) { return UiSystem::ScreenCenter(*o.GetComponent<RectTransform>()); }
    static UiRect ScreenRect(const SceneObject& o) { return UiSystem::ScreenRect(*o.GetComponent<RectTransform>()); }

    // Press and release at a point, one frame each.
    void Tap(const Vec2& p) {
        input.PointerDown(0, p);
        Frame();
        input.PointerUp(0, p);
        Frame();
    }
    // Press at `from`, move to `to` in `steps` frames, release there (or hold on with `release` off).
    void Drag(const Vec2& from, const Vec2& to, int steps = 5, bool release = true) {
        input.PointerDown(0, from);
        Frame();
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            input.PointerMove(0, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            Frame();
        }
        if (!release) return;
        input.PointerUp(0, to);
        Frame();
    }
};

} // namespace terminus::uitest
