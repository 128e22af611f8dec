#include "game/GameView.h"

#include "game/Recorder.h"

#include <SDL.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <thread>

#include <fmt/format.h>

#include "core/MyGameEntry.h"
#include "core/PlayerPrefs.h"
#include "game/Game.h"
#include "game/Script.h"
#include "platform/ads/DesktopAdNetwork.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/audio/Audio.h"
#include "platform/audio/MixerAudio.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/log/Log.h"
#include "platform/render/UiCollect.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/UiHooks.h"
#include "presentation/CameraManager.h"
#include "services/AdManager.h"
#include "ui/main/MainForms.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;

// Geometry of the house-ad card for a drawable size.
struct CardLayout {
    UiRect card, close, ring, title, line;
    float scale = 1;
};

CardLayout LayoutCard(float w, float h, float s) {
    CardLayout l;
    l.scale = s;
    float cw = std::min(w * 0.86f, 560 * s), ch = std::min(h * 0.7f, 330 * s);
    l.card = {(w - cw) * 0.5f, (h - ch) * 0.5f, cw, ch};
    float b = 44 * s;
    l.close = {l.card.x + cw - b - 14 * s, l.card.y + ch - b - 14 * s, b, b};
    l.title = {l.card.x + 28 * s, l.card.y + ch - 96 * s, cw - 56 * s - b, 70 * s};
    float r = 110 * s;
    l.ring = {l.card.x + (cw - r) * 0.5f, l.card.y + 60 * s, r, r};
    l.line = {l.card.x + 20 * s, l.card.y + 18 * s, cw - 40 * s, 36 * s};
    return l;
}

render::DrawUi Rect(const UiRect& r, const Color& c, float radius, float softness = 0) {
    render::DrawUi e;
    e.kind = render::DrawUi::Kind::Rect;
    e.rect = r;
    e.color = c;
    e.cornerRadius = radius;
    e.softness = softness;
    return e;
}

render::DrawUi Label(const UiRect& r, std::string text, float px, const Color& c,
                     render::DrawUi::HAlign h = render::DrawUi::HAlign::Center) {
    render::DrawUi e;
    e.kind = render::DrawUi::Kind::Text;
    e.rect = r;
    e.runs = ParseRichText(text);
    e.fontSize = px;
    e.color = c;
    e.hAlign = h;
    e.vAlign = render::DrawUi::VAlign::Middle;
    e.wrap = true;
    return e;
}

bool Inside(const UiRect& r, const Vec2& p) { return r.Contains(p); }

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool RenderThreadAllowed() {
    const char* v = std::getenv("TERMINUS_RENDER_THREAD");
    return !v || std::string_view(v) != "0";
}

} // namespace

GameView::GameView(Game& game) : _game(game) {
    for (int i = 0; i < 2; ++i) _drawJobs[i] = [this, i] { DrawHanded(i); };
}

GameView::~GameView() { Close(); }

bool GameView::Open(const ViewOptions& options, std::string& error) {
    if (_open) return true;
    _options = options;
    ContextScope scope(_game.Ctx());
    window::WindowSettings ws;
    ws.hidden = options.hidden;
    ws.fullscreen = options.fullscreen;
    ws.vsync = options.vsync;
    ws.width = options.width;
    ws.height = options.height;
    if (ws.width <= 0 || ws.height <= 0) {
        PlayerPrefs& prefs = PlayerPrefs::Get();
        ws.width = static_cast<int>(std::clamp<int64_t>(prefs.GetInt(kWidthKey, kDefaultWidth), 320, 8192));
        ws.height = static_cast<int>(std::clamp<int64_t>(prefs.GetInt(kHeightKey, kDefaultHeight), 240, 8192));
    }
    if (!_window.Open(ws, error)) return false;
    render::GlRendererSettings rs;
    rs.samples = options.samples;
    rs.fonts = options.fonts;
    // The atlas finds sprites on the drawing thread: through the asset folder itself (its lookups
    // read only its root and the files), not through the context, which is the game thread's.
    const AssetDatabase* assets = &MyGameEntry::Assets();
    rs.resolveSprite = [assets](const std::string& name) { return assets->Resolve(name, AssetKind::Sprite); };
    _width = _window.DrawableWidth();
    _height = _window.DrawableHeight();
    _renderer.SetViewport(_width, _height);
    if (!_renderer.Init(rs, error)) {
        _window.Close();
        return false;
    }
    _handedW = _width, _handedH = _height;
    _handedCamera = {};
    // From here the context is the drawing thread's (or stays here without one).
    if (options.renderThread && RenderThreadAllowed()) {
        _window.ReleaseContext();
        std::string threadError;
        if (!_thread.Start([this](std::string& e) { return _window.MakeContextCurrent(e); }, threadError)) {
            log::Warning("Drawing on the game thread: " + threadError);
            if (!_window.MakeContextCurrent(error)) {
                _renderer.Shutdown();
                _window.Close();
                return false;
            }
        }
    }
    // Widgets measure their texts with the fonts the renderer draws them with (on the game thread
    // while the render thread draws: the library takes one caller at a time, and its faces are shared).
    UiHooks::Current().SetTextMeasurer(render::MakeTextMeasurer(_renderer.Fonts()));
    FullscreenHook& fullscreen = FullscreenHook::Current();
    fullscreen.isFullscreen = [this] { return _window.IsFullscreen(); };
    fullscreen.setFullscreen = [this](bool on) { _window.SetFullscreen(on); };
    Screen& screen = Screen::Current();
    screen.SetSize(_width, _height);
    screen.SetDpi(_window.Dpi());

    // The next frame handed over is drawn at the new size.
    _window.onResize = [this](int w, int h) {
        _width = std::max(1, w);
        _height = std::max(1, h);
        ContextScope s(_game.Ctx());
        Screen::Current().SetSize(_width, _height);
    };
    _window.onBackground = [this] {
        _backgrounded = true;
        _game.Pause();
    };
    _window.onForeground = [this] {
        _backgrounded = false;
        _game.Resume();
    };
    _window.onClose = [this] { _quit = true; };
    _window.onShortcut = [this](window::Shortcut s) { HandleShortcut(s); };
    _window.onZoom = [this](float steps) {
        if (onZoom) onZoom(steps);
    };
    _window.pointerFilter = [this](int id, window::PointerPhase phase, const Vec2& p) { return FilterPointer(id, phase, p); };
    _open = true;
    return true;
}

void GameView::Close() {
    if (!_open && !_thread.Running()) return;
    _open = false;
    {
        ContextScope scope(_game.Ctx());
        UiHooks::Current().SetTextMeasurer(nullptr);
        FullscreenHook::Current() = {};
    }
    // The GL objects go with their context current, on the thread that holds it.
    if (_thread.Running()) {
        const render::RenderThread::Job stop = [this] {
            _renderer.Shutdown();
            _window.ReleaseContext();
        };
        _thread.Stop(stop);
    } else {
        _renderer.Shutdown();
    }
    _window.Close();
}

void GameView::RememberSize() {
    if (!_open || !_options.rememberSize || _window.IsFullscreen()) return;
    ContextScope scope(_game.Ctx());
    PlayerPrefs& prefs = PlayerPrefs::Get();
    prefs.SetInt(kWidthKey, _window.WindowWidth());
    prefs.SetInt(kHeightKey, _window.WindowHeight());
}

ads::DesktopAdNetwork* GameView::AdNetwork() const {
    ContextScope scope(_game.Ctx());
    return dynamic_cast<ads::DesktopAdNetwork*>(AdManager::GetInstance().Network());
}

float GameView::UiScale() const {
    float shorter = static_cast<float>(std::min(_width, _height));
    return std::max(0.5f, shorter / 720.0f);
}

void GameView::PumpEvents() {
    if (!_open) return;
    ContextScope scope(_game.Ctx());
    _window.PumpEvents(&InputSystem::Current());
}

void GameView::HandleShortcut(window::Shortcut shortcut) {
    switch (shortcut) {
    case window::Shortcut::Back:
        if (ads::DesktopAdNetwork* ads = AdNetwork(); ads && ads->CurrentCard()) {
            ContextScope scope(_game.Ctx());
            ads->Close();
        } else {
            _game.Back();
        }
        break;
    case window::Shortcut::ToggleFullscreen: _window.SetFullscreen(!_window.IsFullscreen()); break;
    case window::Shortcut::Screenshot: SaveScreenshotToDataFolder(); break;
    case window::Shortcut::TogglePause: _game.SetPaused(!_game.IsPaused()); break;
    case window::Shortcut::FocusNext: _game.HandleKey("Tab"); break;
    case window::Shortcut::FocusPrevious: _game.HandleKey("ShiftTab"); break;
    case window::Shortcut::Activate: _game.HandleKey("Return"); break;
    case window::Shortcut::None: break;
    }
}

std::optional<UiRect> GameView::AdCloseButton() const {
    ads::DesktopAdNetwork* ads = AdNetwork();
    if (!ads || !ads->CurrentCard()) return std::nullopt;
    return LayoutCard(static_cast<float>(_width), static_cast<float>(_height), UiScale()).close;
}

bool GameView::FilterPointer(int, window::PointerPhase phase, const Vec2& screen) {
    ads::DesktopAdNetwork* ads = AdNetwork();
    if (!ads || !ads->CurrentCard()) {
        _closePressed = false;
        return false;
    }
    // The card covers the game: every pointer is the card's.
    CardLayout l = LayoutCard(static_cast<float>(_width), static_cast<float>(_height), UiScale());
    ContextScope scope(_game.Ctx());
    if (phase == window::PointerPhase::Down) {
        _closePressed = Inside(l.close, screen);
        if (!_closePressed && Inside(l.card, screen)) ads->Click();
    } else if (phase == window::PointerPhase::Up) {
        if (_closePressed && Inside(l.close, screen)) ads->Close();
        _closePressed = false;
    }
    return true;
}

void GameView::Update() {
    ads::DesktopAdNetwork* ads = AdNetwork();
    const ads::HouseAdCard* card = ads ? ads->CurrentCard() : nullptr;
    // Watched to the end: the card goes by itself and the ad is complete (its reward already earned).
    if (card && card->CountdownDone() && (card->Kind != ads::AdKind::Rewarded || card->RewardEarned)) {
        ContextScope scope(_game.Ctx());
        ads->Close();
    }
}

void GameView::AddOverlays(render::RenderFrame& frame) {
    const float w = static_cast<float>(_width), h = static_cast<float>(_height);
    const float s = UiScale();
    // The "Paused" banner is the game's own (localized) UI; only the house-ad card is drawn here.
    ads::DesktopAdNetwork* ads = AdNetwork();
    const ads::HouseAdCard* card = ads ? ads->CurrentCard() : nullptr;
    if (!card) return;
    CardLayout l = LayoutCard(w, h, s);
    frame.ui.push_back(Rect({0, 0, w, h}, Color(0.08f, 0.06f, 0.12f, 0.55f), 0));
    frame.ui.push_back(Rect({l.card.x, l.card.y - 8 * s, l.card.width, l.card.height}, Color(0, 0, 0, 0.35f), 24 * s, 18 * s));
    frame.ui.push_back(Rect(l.card, Color::White(), 24 * s));
    frame.ui.push_back(
        Label(l.title, card->Title.empty() ? "Terminus" : card->Title, 40 * s, Color(0.2f, 0.18f, 0.28f, 1), render::DrawUi::HAlign::Left));
    // Countdown ring with the seconds left.
    const Color gold(0.96f, 0.72f, 0.20f, 1);
    render::DrawUi track;
    track.kind = render::DrawUi::Kind::Ring;
    track.rect = l.ring;
    track.thickness = 10 * s;
    track.color = Color(0.92f, 0.90f, 0.88f, 1);
    frame.ui.push_back(track);
    render::DrawUi ring = track;
    ring.color = gold;
    ring.fill = card->Duration > 0 ? static_cast<float>(card->Remaining / card->Duration) : 0;
    if (ring.fill > 0) frame.ui.push_back(ring);
    frame.ui.push_back(Label(l.ring, std::to_string(card->SecondsLeft()), 44 * s, Color(0.2f, 0.18f, 0.28f, 1)));
    std::string line =
        card->Kind == ads::AdKind::Rewarded ? (card->RewardEarned ? "Reward earned" : "Watch to the end for your reward") : "Advertisement";
    frame.ui.push_back(Label(l.line, line, 24 * s, Color(0.45f, 0.43f, 0.50f, 1)));
    // Close button: a grey circle with a cross.
    frame.ui.push_back(Rect(l.close, Color(0.90f, 0.89f, 0.90f, 1), l.close.width * 0.5f));
    frame.ui.push_back(Label(l.close, "\xEF\x80\x8D", 26 * s, Color(0.35f, 0.33f, 0.40f, 1)));
}

void GameView::Render() {
    CollectFrame();
    DrawFrame();
}

void GameView::FitCameraToWindow() {
    // The camera of the last frame while it is still the main one (a search walks the whole scene).
    Camera* camera = _fitted.Get();
    if (!camera || !camera->IsMain() || !camera->IsActiveAndEnabled()) camera = Camera::Main();
    if (!camera) return;
    if (camera != _fitted.Get()) {
        _fitted.Reset(camera);
        _authoredSize = camera->OrthographicSize();
    } else if (camera->OrthographicSize() != _fittedSize) {
        // Someone else changed the size (a zoom): that is the new size for a landscape window.
        _authoredSize = camera->OrthographicSize() * std::min(1.0f, Screen::Current().Aspect());
    }
    float aspect = Screen::Current().Aspect();
    _fittedSize = aspect < 1 ? _authoredSize / aspect : _authoredSize;
    camera->SetOrthographicSize(_fittedSize);
}

void GameView::CollectFrame() {
    if (!_open) return;
    HandedFrame& f = _frames[_collecting];
    {
        ContextScope scope(_game.Ctx());
        Screen::Current().SetSize(_width, _height);
        FitCameraToWindow();
        SceneWorld& world = SceneWorld::Current();
        render::CollectRenderFrame(world, nullptr, f.frame);
        render::CollectUi(world, f.frame, f.stamps);
    }
    AddOverlays(f.frame);
    f.width = _width;
    f.height = _height;
    _collected = _collecting;
    _fresh = true;
}

void GameView::OwnWidgetData(HandedFrame& f) {
    const size_t n = f.frame.ui.size();
    // Sized before any element points into them: the lists and names do not move afterwards.
    if (f.runs.size() < n) {
        f.runs.resize(n);
        f.runsStamps.resize(n, 0);
        f.sprites.resize(n);
    }
    f.stamps.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        render::DrawUi& e = f.frame.ui[i];
        if (e.textRuns) {
            // Unchanged since this frame last copied it: the copy is still the runs.
            if (f.stamps[i] == 0 || f.runsStamps[i] != f.stamps[i]) {
                f.runs[i] = *e.textRuns; // run by run into kept strings
                f.runsStamps[i] = f.stamps[i];
            }
            e.textRuns = &f.runs[i];
        }
        if (!e.sprite.empty()) {
            std::string& name = f.sprites[i];
            if (name != e.sprite) name.assign(e.sprite.data(), e.sprite.size());
            e.sprite = name;
        }
    }
}

void GameView::DrawFrame() {
    if (!_open) return;
    const int index = _collected;
    HandedFrame& f = _frames[index];
    _handedCamera = f.frame.camera;
    _handedW = f.width, _handedH = f.height;
    if (!_thread.Running()) {
        DrawHanded(index);
        return;
    }
    // The widgets may change or go in the next simulation frame, while this one is drawn. (A frame
    // handed again without a new collection owns its data already and may still be in flight.)
    if (_fresh) OwnWidgetData(f);
    _fresh = false;
    _thread.Post(_drawJobs[index]);
    // The next frame is collected into the other one; this one is not touched until it is drawn.
    _collecting = 1 - index;
}

void GameView::DrawHanded(int index) {
    if (onDrawStart) onDrawStart();
    const double cpu0 = ThreadCpuSeconds();
    const HandedFrame& f = _frames[index];
    _renderer.SetViewport(f.width, f.height);
    _renderer.Draw(f.frame);
    _window.SwapBuffers();
    const render::RenderStats& st = _renderer.LastStats();
    ++_totals.frames;
    _totals.prepareSeconds += st.prepareSeconds;
    _totals.submitSeconds += st.submitSeconds;
    _totals.cpuSeconds += ThreadCpuSeconds() - cpu0;
    _totals.last = st;
}

void GameView::WaitForFrame() { _thread.Wait(); }

Vec3 GameView::WorldToPixel(const Vec3& world) const { return render::ProjectToPixel(_handedCamera, _handedW, _handedH, world); }

bool GameView::ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba) {
    if (!_open) return false;
    bool ok = false;
    _thread.Run([&] { ok = _renderer.ReadPixels(x, y, width, height, rgba); });
    return ok;
}

Color GameView::PixelAt(int x, int y) {
    std::vector<uint8_t> p;
    if (!ReadPixels(x, y, 1, 1, p)) return Color::Clear();
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

render::RenderStats GameView::LastStats() {
    _thread.Wait();
    return _totals.last;
}

DrawTotals GameView::TakeDrawTotals() {
    _thread.Wait();
    DrawTotals t = _totals;
    _totals = DrawTotals{};
    _totals.last = t.last;
    return t;
}

int GameView::Samples() {
    _thread.Wait();
    return _renderer.Samples();
}

bool GameView::SaveScreenshot(const std::string& path, std::string& error) {
    if (!_open) {
        error = "no window is open";
        return false;
    }
    bool ok = false;
    _thread.Run([&] { ok = _renderer.SaveScreenshot(path, error); });
    return ok;
}

std::string GameView::SaveScreenshotToDataFolder() {
    std::string dir = _game.Options().dataDir.empty() ? DefaultDataDir() : _game.Options().dataDir;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string path = (fs::path(dir) / fmt::format("terminus-{}.png", stamp)).string();
    for (int n = 2; fs::exists(path); ++n) path = (fs::path(dir) / fmt::format("terminus-{}-{}.png", stamp, n)).string();
    std::string error;
    if (!SaveScreenshot(path, error)) {
        log::Error("The screenshot was not saved: " + error);
        return {};
    }
    log::Info("Screenshot saved to '" + path + "'");
    if (onScreenshotSaved) onScreenshotSaved(path);
    return path;
}

int RunInWindow(Game& game, const WindowRunOptions& options, ScriptPlayer* script, std::ostream& out, std::ostream& err,
                const std::function<bool()>& stop) {
    GameView view(game);
    std::string error;
    ViewOptions viewOptions = options.view;
    if (!options.screenshotPath.empty()) viewOptions.rememberSize = false;
    if (!view.Open(viewOptions, error)) {
        err << "terminus: " << error << "\n";
        game.Quit();
        return 1;
    }
    // A window plays sound on the machine's device (the silent backend stays when none opens) and
    // zooms the camera with the wheel.
    game.RunScriptStep([] { AudioSystem::Current().SetBackend(audio::MakeMixerBackend()); });
    view.onZoom = [&game](float steps) {
        game.RunScriptStep([steps] {
            if (CameraManager* camera = CameraManager::GetInstance()) camera->Zoom(steps);
        });
    };
    // A scripted screenshot is taken after the next frame is drawn.
    std::string pendingShot;
    if (script)
        script->SetScreenshotHook([&pendingShot](const std::string& path) {
            pendingShot = path;
            return std::string("done");
        });
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    const double step = game.Options().step;
    double owed = 0; // real seconds not yet stepped
    double played = 0; // real seconds stepped in the running game
    int exitCode = 0;
    bool done = false;
    while (!done && !view.QuitRequested() && !(stop && stop())) {
        auto now = Clock::now();
        float realDt = std::chrono::duration<float>(now - last).count();
        last = now;
        view.PumpEvents();
        if (view.QuitRequested()) break;
        if (view.IsBackgrounded()) {
            // In the background nothing runs: the time away comes back as offline earnings.
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
            last = Clock::now();
            continue;
        }
        owed = std::min(owed + std::max(0.0, static_cast<double>(realDt)), static_cast<double>(Game::kMaxRealDelta));
        while (!done && owed >= step) {
            owed -= step;
            game.Frame();
            if (game.ProcedureName() == "ProcedureGame") {
                played += step;
                if (script) game.RunScriptStep([&] { script->Update(game.GameSeconds(), out); });
                if (options.seconds > 0 && played + step / 2 >= options.seconds) done = true;
            } else if (std::string failure = game.StartupFailure(); !failure.empty()) {
                err << "terminus: " << failure << "\n";
                exitCode = 1;
                break;
            }
        }
        if (exitCode != 0) break;
        view.Update();
        view.Render();
        if (!pendingShot.empty()) {
            if (!view.SaveScreenshot(pendingShot, error)) err << "terminus: " << error << "\n";
            pendingShot.clear();
        }
        if (done && !options.screenshotPath.empty() && !view.SaveScreenshot(options.screenshotPath, error)) {
            err << "terminus: " << error << "\n";
            exitCode = 1;
        }
        if (done) break;
        // Frames are paced here too: 30 a second while the window has no focus (or is minimised), 60
        // without vsync, and at most 240 with it (a driver may claim vsync and not wait).
        bool idle = !view.GetWindow().HasFocus() || view.GetWindow().IsMinimized();
        auto frameTime = std::chrono::microseconds(idle ? 33333 : view.GetWindow().VsyncOn() ? 4167 : 16667);
        if (now + frameTime > Clock::now()) std::this_thread::sleep_until(now + frameTime);
    }
    view.RememberSize();
    view.Close();
    game.Quit();
    if (options.recorder) options.recorder->Close(game.GameSeconds(), game.SummaryLine());
    if (script) script->SetScreenshotHook({}); // it points at this function's pending shot
    // A progress that could not be kept is a failed run, as it is headless.
    if (!game.FinalSaveFailure().empty()) {
        err << "terminus: the final state could not be saved: " << game.FinalSaveFailure() << "\n";
        exitCode = 1;
    }
    return exitCode;
}

} // namespace terminus
