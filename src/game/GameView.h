#pragma once
// The game in a window: the window and its OpenGL renderer for one Game, what the window's events
// mean for the game (pause on minimise, save and quit on close, the keyboard shortcuts, the house-ad
// card's close button), the overlays the front end draws itself (the house-ad card, "Paused") and the
// real-time frame loop.
//
// Drawing runs on a render thread of the view's own, which holds the GL context: the game thread
// collects a frame, hands it over and goes on with the next simulation frame while the render thread
// prepares, submits and swaps it. Two frames take turns, so a hand-off copies only what the frame
// points at in live widgets (into the handed frame's kept storage); the game thread waits only when
// the frame before is still being drawn. Window events, the camera fit and everything that asks what
// is on screen stay on the game thread: pixel reads and screenshots wait for the frame handed before
// them, and WorldToPixel answers from the camera of the last frame handed over.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/Camera.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderThread.h"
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
    // Draw on a render thread (the environment's TERMINUS_RENDER_THREAD=0 turns it off); off, the game
    // thread draws each frame itself when it hands it over.
    bool renderThread = true;
};

// What the render thread has drawn since it was last asked (summed over those frames).
struct DrawTotals {
    uint64_t frames = 0;
    double prepareSeconds = 0; // the renderer's instance lists, text layout and UI quads
    double submitSeconds = 0; // its GL calls
    double cpuSeconds = 0; // the drawing thread's CPU time for the frames: prepare, submit, resolve, swap
    render::RenderStats last; // of the last frame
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
    // handed over to be drawn and shown (on the render thread, or at once without one).
    void CollectFrame();
    void DrawFrame();
    // Waits until the frame handed over has been drawn and shown.
    void WaitForFrame();
    bool RenderThreaded() const { return _thread.Running(); }

    // What was shown last (they wait for the frame in flight): pixels as GlRenderer's, the PNG.
    bool SaveScreenshot(const std::string& path, std::string& error);
    bool ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba);
    Color PixelAt(int x, int y);
    render::RenderStats LastStats();
    DrawTotals TakeDrawTotals();
    // Wall seconds the game thread waited for the render thread since the last call (pacing, no CPU).
    double TakeWaitSeconds() { return _thread.TakeWaitSeconds(); }
    int Samples();
    // Where a world point lands on the drawable as the camera of the last frame handed over sees it.
    Vec3 WorldToPixel(const Vec3& world) const;
    // The drawable's size in pixels, as the game thread knows it (the next frame is drawn at it).
    int Width() const { return _width; }
    int Height() const { return _height; }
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
    // The frame collected last (it owns its texts and sprite names once handed over).
    const render::RenderFrame& LastFrame() const { return _frames[_collected].frame; }

    // The close button of the house-ad card on screen (screen pixels), if one shows.
    std::optional<UiRect> AdCloseButton() const;

    // The mouse wheel, in steps (positive: closer). The camera's zoom hooks in here.
    std::function<void(float steps)> onZoom;
    // A screenshot was written by the shortcut (the UI shows a toast).
    std::function<void(const std::string& path)> onScreenshotSaved;
    // Called on the drawing thread as each frame handed over starts to be drawn (tests hold the
    // drawing there). Set it while no frame is in flight.
    std::function<void()> onDrawStart;

private:
    // A frame as handed to the drawing side: the collected frame, the drawable size it is drawn at,
    // and the kept storage of what its UI elements pointed at in widgets.
    struct HandedFrame {
        render::RenderFrame frame;
        int width = 0, height = 0;
        // Copies of what the UI elements pointed at in widgets, by element: the texts' runs with the
        // stamp they were copied under (Text::RunsStamp) and the sprites' names. A copy is taken again
        // only when that element's stamp or name differs from what this frame held last time.
        std::vector<uint64_t> stamps; // of this collection, by element
        std::vector<std::vector<TextRun>> runs;
        std::vector<uint64_t> runsStamps;
        std::vector<std::string> sprites;
    };
    // Makes the frame's UI elements point into its own storage instead of the widgets.
    static void OwnWidgetData(HandedFrame& f);
    // On the drawing thread.
    void DrawHanded(int index);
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
    render::GlRenderer _renderer; // used on the drawing thread only once open (but for its fonts)
    HandedFrame _frames[2];
    int _collecting = 0; // the frame CollectFrame fills (not the one in flight)
    int _collected = 0;
    bool _fresh = false; // collected and not handed over yet
    render::CameraView _handedCamera; // of the last frame handed over, and its drawable size
    int _handedW = 0, _handedH = 0;
    int _width = 0, _height = 0; // the drawable
    render::RenderThread::Job _drawJobs[2];
    DrawTotals _totals; // written by the drawing thread; read after a wait
    ViewOptions _options;
    bool _open = false;
    bool _quit = false;
    bool _closePressed = false;
    bool _backgrounded = false;
    ObjectHandle<Camera> _fitted; // the camera FitCameraToWindow last sized, its size then and its own
    float _fittedSize = 0, _authoredSize = 0;
    render::RenderThread _thread; // last: stopped before the rest goes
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
