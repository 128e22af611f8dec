/*
 * Opens an SDL window with an OpenGL context and turns SDL events into pointer calls, callbacks
 * and shortcut actions. PumpEvents drains the queue into HandleEvent, which converts positions to
 * screen pixels and sends presses through one gate, where the filter may take them before the
 * input system sees them. The conversions use cached window and drawable sizes, which are
 * therefore refreshed on opening, on size events and on a full screen switch. Flags for focus,
 * minimising and the held mouse button keep repeated or stray events from being reported.
 */
#include "platform/window/Window.h"

#include <algorithm>

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/input/InputSystem.h"
#include "platform/log/Log.h"

namespace terminus::window {

Window::~Window() { Close(); }

bool Window::Open(const WindowSettings& settings, std::string& error) {
    // A window that is already open stays as it is; the new settings are not applied.
    if (_window) return true;
    // Video is marked as owned only when it was started here, so Close does not shut it down under
    // other code that uses it.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("no display for a window: ") + SDL_GetError();
            return false;
        }
        _ownsVideo = true;
    }
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The renderer draws into its own multisampled target and copies it here: the window's own
    // framebuffer needs neither depth nor samples.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int w = settings.width > 0 ? settings.width : 1280;
    int h = settings.height > 0 ? settings.height : 720;
    _window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!_window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        Close();
        return false;
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
    // libepoxy gives the version as major times ten plus minor, 33 for 3.3, and needs a current
    // context to ask.
    if (epoxy_gl_version() < 33) {
        error = "the OpenGL context is older than 3.3";
        Close();
        return false;
    }
    _vsync = false;
    if (settings.vsync) {
        // Adaptive sync where the driver has it, else plain.
        _vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    _fullscreen = settings.fullscreen;
    _minimized = false;
    // A hidden window starts without focus, so a focus loss reported for it is ignored.
    _focused = !settings.hidden;
    RefreshSizes();
    log::Info(std::string("Window open: ") + std::to_string(_windowW) + "x" + std::to_string(_windowH) + " points, " +
              std::to_string(_drawableW) + "x" + std::to_string(_drawableH) + " pixels, " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + (_vsync ? ", vsync" : ", no vsync"));
    return true;
}

// Also cleans up after an Open that failed halfway, and may be called twice, since each handle is
// cleared once released. The order matters: the context, then its window, then the video system
// beneath them.
void Window::Close() {
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    _context = nullptr;
    if (_window) SDL_DestroyWindow(_window);
    _window = nullptr;
    if (_ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    _ownsVideo = false;
    _fingers.clear();
    _mouseDown = false;
}

void Window::RefreshSizes() {
    if (!_window) return;
    SDL_GetWindowSize(_window, &_windowW, &_windowH);
    SDL_GL_GetDrawableSize(_window, &_drawableW, &_drawableH);
    if (_drawableW <= 0) _drawableW = _windowW;
    if (_drawableH <= 0) _drawableH = _windowH;
}

// The display's value is multiplied by the pixel scale: at scale 2 a reported 110 gives 220, and
// without a report the result is 320.
float Window::Dpi() const {
    float ddpi = 0;
    if (_window && SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(_window), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
        return ddpi * PixelScale();
    return 160.0f * PixelScale();
}

void Window::SetFullscreen(bool on) {
    if (!_window || on == _fullscreen) return;
    if (SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log::Warning(std::string("Full screen could not be switched: ") + SDL_GetError());
        return;
    }
    _fullscreen = on;
    // The listener is told right away. Size events arriving later compare with the sizes stored
    // here and stay silent unless the drawable has changed again.
    RefreshSizes();
    if (onResize) onResize(_drawableW, _drawableH);
}

void Window::SwapBuffers() {
    if (_window) SDL_GL_SwapWindow(_window);
}

// A context can be current on one thread at a time, so the thread that holds it must call
// ReleaseContext before another one can succeed here.
bool Window::MakeContextCurrent(std::string& error) {
    if (!_window || !_context) {
        error = "no window is open";
        return false;
    }
    if (SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context)) != 0) {
        error = std::string("the OpenGL context cannot be made current: ") + SDL_GetError();
        return false;
    }
    return true;
}

void Window::ReleaseContext() {
    if (_window) SDL_GL_MakeCurrent(_window, nullptr);
}

// Each axis has its own scale, and y is flipped. With a 1280x720 window and a 2560x1440 drawable,
// (100, 50) becomes (200, 1340).
Vec2 Window::WindowToScreen(float x, float y) const {
    float sx = _windowW > 0 ? static_cast<float>(_drawableW) / static_cast<float>(_windowW) : 1.0f;
    float sy = _windowH > 0 ? static_cast<float>(_drawableH) / static_cast<float>(_windowH) : 1.0f;
    return {x * sx, static_cast<float>(_drawableH) - y * sy};
}

// Freed ids are reused: with 1 and 3 held, a new finger gets 2. Without allocate an unknown finger
// gives -1, and the caller drops its event.
int Window::FingerPointer(int64_t fingerId, bool allocate) {
    auto it = _fingers.find(fingerId);
    if (it != _fingers.end()) return it->second;
    if (!allocate) return -1;
    // The lowest id from 1 up that no finger holds.
    int id = 1;
    while (std::any_of(_fingers.begin(), _fingers.end(), [id](const auto& f) { return f.second == id; })) ++id;
    _fingers[fingerId] = id;
    return id;
}

void Window::Pointer(InputSystem* input, int id, PointerPhase phase, const Vec2& screen) {
    // The filter is asked anew for each phase, even when input is null. If it takes a Down, it
    // should also take that pointer's later phases, or the input system gets a Move or Up without
    // a press.
    if (pointerFilter && pointerFilter(id, phase, screen)) return;
    if (!input) return;
    switch (phase) {
    case PointerPhase::Down: input->PointerDown(id, screen); break;
    case PointerPhase::Move: input->PointerMove(id, screen); break;
    case PointerPhase::Up: input->PointerUp(id, screen); break;
    }
}

void Window::PumpEvents(InputSystem* input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e, input);
}

void Window::HandleEvent(const SDL_Event& e, InputSystem* input) {
    switch (e.type) {
    case SDL_QUIT:
        if (onClose) onClose();
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        // The flag lets one trip to the background be reported once, even if both a minimise and a
        // hide event arrive. It changes after the callback, so IsMinimized still gives false
        // inside onBackground.
        if (!_minimized && onBackground) onBackground();
        _minimized = true;
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        if (_minimized && onForeground) onForeground();
        _minimized = false;
        break;
    case SDL_WINDOWEVENT:
        if (_window && e.window.windowID != SDL_GetWindowID(_window)) break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (onClose) onClose();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            if (!_minimized && onBackground) onBackground();
            _minimized = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (_minimized && onForeground) onForeground();
            _minimized = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!_focused) break;
            _focused = false;
            // A press held while the focus goes would never see its release.
            if (input) input->CancelAll();
            _mouseDown = false;
            // Later moves and releases of these fingers find no id and are dropped.
            _fingers.clear();
            if (onFocusChanged) onFocusChanged(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (_focused) break;
            _focused = true;
            if (onFocusChanged) onFocusChanged(true);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: {
            // SDL can send both events for one resize; the second then finds the sizes unchanged
            // and is not reported.
            int oldW = _drawableW, oldH = _drawableH;
            RefreshSizes();
            if ((oldW != _drawableW || oldH != _drawableH) && onResize) onResize(_drawableW, _drawableH);
            break;
        }
        default: break;
        }
        break;
    case SDL_KEYDOWN:
        if (e.key.repeat == 0) {
            Shortcut s = ShortcutForKey(e.key.keysym.sym, (e.key.keysym.mod & KMOD_SHIFT) != 0);
            if (s != Shortcut::None && onShortcut) onShortcut(s);
        }
        break;
    case SDL_MOUSEWHEEL: {
        float steps = e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
        if (steps != 0 && onZoom) onZoom(steps);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        // SDL can also turn touches into mouse events. These are skipped, or one touch would press
        // as pointer 0 and again as a finger.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        _mouseDown = true;
        Pointer(input, 0, PointerPhase::Down, WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_MOUSEMOTION:
        // Moves count only during a press, so hovering is not reported from here.
        if (e.motion.which == SDL_TOUCH_MOUSEID || !_mouseDown) break;
        Pointer(input, 0, PointerPhase::Move, WindowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !_mouseDown) break;
        _mouseDown = false;
        Pointer(input, 0, PointerPhase::Up, WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Touch positions are fractions of the window.
        Vec2 screen{e.tfinger.x * static_cast<float>(_drawableW), (1.0f - e.tfinger.y) * static_cast<float>(_drawableH)};
        int id = FingerPointer(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) break;
        PointerPhase phase = e.type == SDL_FINGERDOWN ? PointerPhase::Down : e.type == SDL_FINGERUP ? PointerPhase::Up : PointerPhase::Move;
        if (phase == PointerPhase::Up) _fingers.erase(e.tfinger.fingerId);
        Pointer(input, id, phase, screen);
        break;
    }
    default: break;
    }
}

} // namespace terminus::window
