#pragma once
// The game's window on SDL2 with an OpenGL 3.3 core context (entry points through libepoxy). It owns
// the event pump: mouse and touch go to the input system as pointers (screen pixels from the bottom-
// left of the drawable, the mouse as pointer 0, each touch finger its own id from 1 up), the wheel to
// the zoom callback, window events and keyboard shortcuts to their callbacks.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/physics/Geometry.h"
#include "platform/window/Shortcuts.h"

struct SDL_Window;
union SDL_Event;

namespace terminus {

class InputSystem;

namespace window {

struct WindowSettings {
    std::string title = "Terminus";
    int width = 1280; // window size in screen points (the drawable may be larger on HiDPI screens)
    int height = 720;
    bool resizable = true;
    bool hidden = false; // never shown: offscreen drawing (benchmarks)
    bool fullscreen = false;
    bool vsync = true;
};

// Pointer phases as the window reports them to a pointer filter.
enum class PointerPhase { Down, Move, Up };

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and makes its context current; false with a message (no display, no GL 3.3).
    bool Open(const WindowSettings& settings, std::string& error);
    void Close();
    bool IsOpen() const { return _window != nullptr; }

    // Handles every pending event. Pointer events go to the filter first; those it does not take go
    // to `input` (nothing when null).
    void PumpEvents(InputSystem* input);
    // Handles one event (PumpEvents' step; tests feed synthetic events through it).
    void HandleEvent(const SDL_Event& event, InputSystem* input);
    void SwapBuffers();
    // Makes the window's GL context current on the calling thread (the thread that draws), or lets go
    // of it there so that another thread can take it; false with a message when it cannot be taken.
    bool MakeContextCurrent(std::string& error);
    void ReleaseContext();

    int DrawableWidth() const { return _drawableW; }
    int DrawableHeight() const { return _drawableH; }
    int WindowWidth() const { return _windowW; }
    int WindowHeight() const { return _windowH; }
    // Drawable pixels per window point (2 on a typical HiDPI screen).
    float PixelScale() const { return _windowW > 0 ? static_cast<float>(_drawableW) / static_cast<float>(_windowW) : 1.0f; }
    // Dots per inch of the window's display (160 when the system does not say).
    float Dpi() const;
    bool IsMinimized() const { return _minimized; }
    bool HasFocus() const { return _focused; }
    bool IsFullscreen() const { return _fullscreen; }
    void SetFullscreen(bool on);
    // True when the swap waits for the display's refresh.
    bool VsyncOn() const { return _vsync; }
    SDL_Window* Handle() const { return _window; }

    // Converts a position in window points (y down) to screen pixels (y up).
    Vec2 WindowToScreen(float x, float y) const;

    // Callbacks (each may be empty).
    std::function<void(float steps)> onZoom; // wheel: positive zooms in
    std::function<void()> onBackground; // minimised
    std::function<void()> onForeground; // restored after a minimise
    std::function<void(bool focused)> onFocusChanged;
    std::function<void()> onClose; // the close button or the system's quit
    std::function<void(int drawableW, int drawableH)> onResize;
    std::function<void(Shortcut)> onShortcut;
    // Sees every pointer event first; returns true to take it away from the input system.
    std::function<bool(int pointerId, PointerPhase phase, const Vec2& screen)> pointerFilter;

private:
    void RefreshSizes();
    void Pointer(InputSystem* input, int id, PointerPhase phase, const Vec2& screen);
    int FingerPointer(int64_t fingerId, bool allocate);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _ownsVideo = false;
    int _drawableW = 0, _drawableH = 0, _windowW = 0, _windowH = 0;
    bool _minimized = false;
    bool _focused = true;
    bool _fullscreen = false;
    bool _vsync = false;
    bool _mouseDown = false;
    std::map<int64_t, int> _fingers; // SDL finger id -> pointer id
};

} // namespace window
} // namespace terminus
