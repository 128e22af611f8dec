// The window's event pump: pointers in screen pixels from the bottom-left, one id per touch finger,
// the wheel, window state changes and the keyboard table.
#include <gtest/gtest.h>

#include "TestServices.h"

#include <SDL.h>

#include "../render/GlTestSupport.h"
#include "platform/context/Context.h"
#include "platform/input/InputSystem.h"
#include "platform/window/Shortcuts.h"
#include "platform/window/Window.h"

namespace terminus::window {
namespace {

// Members are built in declaration order, and the order matters: the context is scoped first, then
// the platform services are built, and only then does `input` ask InputSystem::Current() for its
// instance. Destruction runs backwards, so the window goes before the services and the context.
struct WindowTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    Window win;
    InputSystem& input = InputSystem::Current();

    void SetUp() override { TERMINUS_OPEN_TEST_WINDOW(win, 400, 300); }
    // Hands the event straight to the window, bypassing SDL's own queue. Pointer tests call
    // input.Update afterwards and read the fingers only then.
    void Send(SDL_Event e) { win.HandleEvent(e, &input); }
    // SDL_Event is a union, so the coordinates must go into the member that matches the type:
    // motion for moves, button for presses and releases.
    SDL_Event Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x, e.button.y = y;
        }
        return e;
    }
    // SDL reports touch positions as fractions of the window measured from the top left, so 0.25
    // is a quarter of the way across.
    SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x, e.tfinger.y = y;
        return e;
    }
    SDL_Event WindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(win.Handle());
        e.window.event = what;
        return e;
    }
};

TEST_F(WindowTest, TheMouseIsPointerZeroInScreenPixelsFromTheBottom) {
    Send(Mouse(SDL_MOUSEMOTION, 5, 5)); // no button: nothing
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 50));
    Send(Mouse(SDL_MOUSEMOTION, 140, 60));
    input.Update(0.016f);
    const terminus::Finger* f = input.FindFinger(0);
    ASSERT_NE(f, nullptr);
    // Mouse events use window units while fingers use drawable pixels. If the drawable were 600
    // high for this 300 high window, sy would be 2 and a press at y 50 would land at 600 - 100 =
    // 500 from the bottom.
    float sy = static_cast<float>(win.DrawableHeight()) / static_cast<float>(win.WindowHeight());
    EXPECT_FLOAT_EQ(f->startScreenPosition.x, 100 * win.PixelScale());
    EXPECT_FLOAT_EQ(f->startScreenPosition.y, static_cast<float>(win.DrawableHeight()) - 50 * sy);
    EXPECT_FLOAT_EQ(f->screenPosition.y, static_cast<float>(win.DrawableHeight()) - 60 * sy);
    EXPECT_TRUE(f->isDown);
    Send(Mouse(SDL_MOUSEBUTTONUP, 140, 60));
    input.Update(0.016f);
    // A released mouse pointer can still be looked up, with isDown cleared, and it remains the
    // single entry in AllFingers.
    EXPECT_FALSE(input.FindFinger(0)->isDown);
    EXPECT_EQ(input.AllFingers().size(), 1u);
}

TEST_F(WindowTest, EachTouchFingerHasItsOwnPointer) {
    Send(Finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f));
    Send(Finger(SDL_FINGERDOWN, 91, 0.75f, 0.5f));
    input.Update(0.016f);
    ASSERT_EQ(input.GetFingers().size(), 2u);
    // Touch indices start at 1 because 0 belongs to the mouse; SDL's own ids, here 77 and 91, are
    // not used as indices.
    EXPECT_EQ(input.GetFingers()[0]->index, 1);
    EXPECT_EQ(input.GetFingers()[1]->index, 2);
    EXPECT_FLOAT_EQ(input.GetFingers()[1]->screenPosition.x, 0.75f * static_cast<float>(win.DrawableWidth()));
    Send(Finger(SDL_FINGERUP, 77, 0.25f, 0.5f));
    Send(Finger(SDL_FINGERDOWN, 12, 0.5f, 0.1f)); // takes the freed id
    input.Update(0.016f);
    auto down = input.GetFingers();
    ASSERT_EQ(down.size(), 2u);
    // The list is not sorted by index: the finger that stayed down, index 2, comes before the new
    // one that took index 1.
    EXPECT_EQ(down[1]->index, 1);
    EXPECT_FLOAT_EQ(down[1]->screenPosition.y, 0.9f * static_cast<float>(win.DrawableHeight()));
    // Neither finger has moved since landing, so the pinch is neutral.
    EXPECT_NEAR(InputSystem::PinchScale(down), 1.0f, 1e-6f);
}

TEST_F(WindowTest, WheelWindowStateAndKeysReachTheirCallbacks) {
    float zoom = 0;
    int background = 0, foreground = 0, closed = 0;
    std::vector<Shortcut> shortcuts;
    std::vector<bool> focus;
    win.onZoom = [&](float s) { zoom += s; };
    win.onBackground = [&] { ++background; };
    win.onForeground = [&] { ++foreground; };
    win.onClose = [&] { ++closed; };
    win.onShortcut = [&](Shortcut s) { shortcuts.push_back(s); };
    win.onFocusChanged = [&](bool f) { focus.push_back(f); };

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    wheel.wheel.preciseY = 2;
    Send(wheel);
    // The flipped direction reverses the sign of the same step, so the two zoom amounts cancel in
    // the sum.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Send(wheel);
    EXPECT_FLOAT_EQ(zoom, 0);

    Send(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    Send(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(win.IsMinimized());
    Send(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    Send(WindowEvent(SDL_WINDOWEVENT_RESTORED)); // a restore without a minimise is no return
    EXPECT_EQ(background, 1);
    EXPECT_EQ(foreground, 1);

    // Losing the focus drops a held press: no release and no tap follow.
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)); // a hidden window starts without it
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
    // The update turns the press into a held finger before the focus goes, so there is something
    // to drop.
    input.Update(0.016f);
    ASSERT_EQ(input.GetFingers().size(), 1u);
    int taps = 0;
    input.OnFingerTap.Add(this, [&](const terminus::Finger&) { ++taps; });
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Send(Mouse(SDL_MOUSEBUTTONUP, 10, 10));
    input.Update(0.016f);
    EXPECT_TRUE(input.GetFingers().empty());
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(win.HasFocus());
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(focus, (std::vector<bool>{true, false, true}));

    const std::pair<SDL_Keycode, Uint16> keys[] = {{SDLK_ESCAPE, 0}, {SDLK_F11, 0},    {SDLK_F12, 0},
                                                   {SDLK_SPACE, 0},  {SDLK_TAB, 0},    {SDLK_TAB, KMOD_LSHIFT},
                                                   {SDLK_DOWN, 0},   {SDLK_LEFT, 0},   {SDLK_RETURN, 0},
                                                   {SDLK_a, 0}};
    // Ten keys give nine shortcuts, because the letter A is bound to nothing. Shift turns Tab from
    // FocusNext into FocusPrevious.
    for (auto [k, mod] : keys) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = k;
        key.key.keysym.mod = mod;
        Send(key);
        key.key.repeat = 1; // held keys do not repeat the action
        Send(key);
    }
    EXPECT_EQ(shortcuts, (std::vector<Shortcut>{Shortcut::Back, Shortcut::ToggleFullscreen, Shortcut::Screenshot, Shortcut::TogglePause,
                                                Shortcut::FocusNext, Shortcut::FocusPrevious, Shortcut::FocusNext,
                                                Shortcut::FocusPrevious, Shortcut::Activate}));
    EXPECT_EQ(ShortcutTable().size(), 11u);

    Send(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // A window close and an application quit both end in onClose, and each one counts.
    Send(quit);
    EXPECT_EQ(closed, 2);
}

TEST_F(WindowTest, APointerFilterCanTakeEventsAwayFromTheGame) {
    int seen = 0;
    win.pointerFilter = [&](int id, PointerPhase, const Vec2&) {
        // Returning true takes the event away from the input system. The mouse, id 0, is swallowed
        // and the touch, id 1, passes, yet the filter is asked about both.
        ++seen;
        return id == 0;
    };
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
    Send(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    input.Update(0.016f);
    EXPECT_EQ(seen, 2);
    ASSERT_EQ(input.GetFingers().size(), 1u);
    EXPECT_EQ(input.GetFingers()[0]->index, 1);
}

} // namespace
} // namespace terminus::window
