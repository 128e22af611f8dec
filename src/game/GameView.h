#pragma once
// The game in a window: the window and its OpenGL renderer for one Game, what the window's events
// mean for the game (pause on minimise, save and quit on close, the keyboard shortcuts, the house-ad
// card's close button), the overlays the front end draws itself (the house-ad card, "Paused") and the
// real-time frame loop.
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "platform/input/Camera.h"
#include "platform/render/GlRenderer.h"
#include "platform/window/Window.h"

namespace terminus {

class Game;
class ScriptPlayer;
class SessionRecorder;

namespace ads {
class DesktopAdNetwork;
}

struct ViewOptions {
    int width = 0; // window size in points; 0: the size remembered from the last run, else 1280x720
    int height = 0;
    bool hidden = false; // offscreen (benchmarks, tests)
    bool rememberSize = true; // store the window's size in the preferences when it closes
    bool fullscreen = false;
    bool vsync = true;
    int samples = 4;
    render::FontPaths fonts = render::DefaultFontPaths();
};

class GameView {
public:
    // Preference keys of the remembered window size.
    static constexpr const char* kWidthKey = "WindowWidth";
    static constexpr const char* kHeightKey = "WindowHeight";

    explicit GameView(Game& game);
    ~GameView();
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;

    // Opens the window over a started game; false with a message.
    bool Open(const ViewOptions& options, std::string& error);
    void Close();

    // Hands the window's events to the game (pointers to its input system).
    void PumpEvents();
    // Per-frame work of the front end after the game's frame: the house-ad card closes itself once
    // watched to its end.
    void Update();
    // Collects the station as the main camera sees it with the UI over it, draws it and shows it.
    void Render();
    // Render's two halves: the frame collected from the scene (with the front end's overlays), then
    // drawn and shown.
    void CollectFrame();
    void DrawFrame();

    bool SaveScreenshot(const std::string& path, std::string& error);
    // F12: a PNG named after the time into the data folder; the path, or empty (logged) on failure.
    std::string SaveScreenshotToDataFolder();

    bool QuitRequested() const { return _quit; }
    // Minimised: the game is paused as an app in the background (its time away is paid as offline
    // earnings when it comes back), so no frames run meanwhile.
    bool IsBackgrounded() const { return _backgrounded; }
    void RequestQuit() { _quit = true; }
    // Remembers the window's size in the preference store (when allowed by the options).
    void RememberSize();

    window::Window& GetWindow() { return _window; }
    render::GlRenderer& GetRenderer() { return _renderer; }
    const render::RenderFrame& LastFrame() const { return _frame; }

    // The close button of the house-ad card on screen (screen pixels), if one shows.
    std::optional<UiRect> AdCloseButton() const;

    // The mouse wheel, in steps (positive: closer). The camera's zoom hooks in here.
    std::function<void(float steps)> onZoom;
    // A screenshot was written by the shortcut (the UI shows a toast).
    std::function<void(const std::string& path)> onScreenshotSaved;

private:
    void HandleShortcut(window::Shortcut shortcut);
    bool FilterPointer(int pointerId, window::PointerPhase phase, const Vec2& screen);
    void AddOverlays(render::RenderFrame& frame);
    ads::DesktopAdNetwork* AdNetwork() const;
    float UiScale() const;
    // A portrait window shows as much of the world across as a landscape one shows down: the main
    // camera's size (half the height it sees) is its authored size divided by the aspect.
    void FitCameraToWindow();

    Game& _game;
    window::Window _window;
    render::GlRenderer _renderer;
    render::RenderFrame _frame;
    ViewOptions _options;
    bool _open = false;
    bool _quit = false;
    bool _closePressed = false;
    bool _backgrounded = false;
    ObjectHandle<Camera> _fitted; // the camera FitCameraToWindow last sized, its size then and its own
    float _fittedSize = 0, _authoredSize = 0;
};

struct WindowRunOptions {
    ViewOptions view;
    std::string screenshotPath; // when set: write what the window shows after `seconds`, then quit
    double seconds = 0; // seconds of play in the running game; 0: until the window closes
    SessionRecorder* recorder = nullptr; // when set: the session is written to it
};

// Plays the started game in a window in real time, in fixed steps of the game's step (as many as the
// time that passed holds, at most 0.1 s of them a frame: after a stall the game drops time instead of
// racing), with the script's actions at their times, until the window closes, `stop` answers true or
// the screenshot is written. Saves and quits the game. Returns the exit code (0 on success) and writes
// errors to `err`.
int RunInWindow(Game& game, const WindowRunOptions& options, ScriptPlayer* script, std::ostream& out, std::ostream& err,
                const std::function<bool()>& stop = {});

} // namespace terminus
