#pragma once
// The composition root: makes the context and its services, walks the start-up procedures, runs the
// frame loop at a fixed step and writes the station summary. The app and the integration tests drive
// the game through this class.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/DataFolder.h"
#include "platform/context/Context.h"
#include "platform/json/Json.h"

namespace terminus {

class AgentStation;

struct GameOptions {
    std::string assetsDir; // empty: <prefix>/share/terminus, or the sources' assets/ in the build tree
    std::string dataDir; // empty: $XDG_DATA_HOME/terminus
    uint64_t seed = 1;
    float speed = 1; // time scale
    float step = 1.0f / 60; // real seconds per frame
    std::string telemetryUrl; // https:// base address of the telemetry server; empty: none
    // Recorded sessions and replays: the wall clock starts at this instant (UTC ticks) in this fixed
    // time-zone offset and runs with the frames (SteppedWallClock). Unset: the machine's clock.
    std::optional<int64_t> steppedClockUtc;
    // The main view starts the guides by itself (the first on a new station, the repair and manager
    // guides at their moments). The app turns it on; tests that want it say so.
    bool tutorialAutoStart = false;
    // Every guide counts as completed from the start (the settings' skip, on the command line).
    bool skipTutorial = false;
    int64_t steppedClockOffsetSeconds = 0;
};

class Game {
public:
    explicit Game(GameOptions options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Checks the folders, opens the save file and starts the procedures. False with a message.
    bool Start(std::string& error);
    // One frame of the fixed step.
    void Frame();
    // One frame of `realDeltaSeconds` of real time (a window follows the clock on the wall). The
    // delta is clamped to [0, kMaxRealDelta]: after a stall the game drops time instead of racing.
    static constexpr float kMaxRealDelta = 0.1f;
    void Frame(float realDeltaSeconds);
    // A step of the running game never spans more than kMaxGameStep of game time: a frame at a higher
    // speed runs several steps (input once, drawing once). kMaxSpeed bounds the steps of the longest
    // frame to kMaxSubSteps; a faster speed is clamped to it.
    static constexpr float kMaxGameStep = 1.0f;
    static constexpr float kMaxSpeed = 1000;
    static constexpr int kMaxSubSteps = 100;
    static_assert(kMaxRealDelta * kMaxSpeed / kMaxGameStep <= kMaxSubSteps);
    // Runs frames until `gameSeconds` of game time have passed in the running game (the start-up
    // frames before it do not count). Stops early when `stop` answers true. False with a message when
    // the start fails (a table that does not load, ...).
    bool RunSeconds(double gameSeconds, std::string& error, const std::function<bool()>& stop = {});
    // Runs frames until the running game is reached (or the start fails).
    bool RunUntilGame(std::string& error, int maxFrames = 100000);
    // Runs `step` with this game's context installed (between frames).
    void RunScriptStep(const std::function<void()>& step);
    // Going to the background and back (window minimised / shown): every changed record is written and
    // the offline time stamped; on return the offline earnings are offered. The game clock stands
    // still in the background (the time away is paid as offline earnings, not played), and presses
    // held when the window went away are dropped.
    void Pause();
    void Resume();
    // The player's pause: the game clock stops (agents, vehicles, timers and tweens of the world stand
    // still) while input, the camera and the screens keep working, and a "Paused" banner shows.
    // Unpausing goes on at the speed the game had. Runs of RunSeconds stop while paused.
    void SetPaused(bool paused);
    bool IsPaused() const { return _playerPaused; }
    void TogglePause() { SetPaused(!_playerPaused); }
    // Esc: closes the popup on top, or opens the settings when no popup shows.
    void Back();
    // Keyboard play of the screens: the focus to the next or previous control a tap could reach, and
    // a press of the focused one.
    void FocusNext();
    void FocusPrevious();
    void ActivateFocus();
    // Keyboard shortcuts by key name ("Space" pauses and unpauses, "Escape" goes back, "Tab" and
    // "ShiftTab" move the focus, "Return" presses it); false for a key with no action.
    bool HandleKey(std::string_view keyName);
    // Saves everything and shuts the services down; safe to call twice.
    void Quit();
    // After Quit: why the final state could not be stored (empty when it was).
    const std::string& FinalSaveFailure() const { return _finalSaveFailure; }

    // The station summary as JSON, and as its one-line text.
    json::Value Summary();
    std::string SummaryLine() { return json::Dump(Summary()); }
    // The names of the forms showing, top first.
    json::Value FormsOpen();

    Context& Ctx() { return *_ctx; }
    // The living station the running game spawns into.
    AgentStation* Station() const { return _station; }
    const GameOptions& Options() const { return _options; }
    double GameSeconds() const { return _gameSeconds; }
    std::string ProcedureName();
    // The start-up's failure (a table or the scene that does not load), empty while all is well.
    std::string StartupFailure();

private:
    void Step(float realDt);
    bool StartFailed(std::string& error);
    // Connects the subsystems: economy into the save records, the station into the running game.
    void InstallGameHooks();
    // The frame clock stands still while the game is in the background or paused by the player.
    void ApplyClockPause();
    GameOptions _options;
    DataFolderLock _dataLock; // held from the start until the game is destroyed
    std::unique_ptr<Context> _ctx;
    std::unique_ptr<ContextScope> _scope;
    double _gameSeconds = 0;
    bool _started = false;
    bool _quit = false;
    bool _inBackground = false;
    bool _playerPaused = false;
    int _recordsSaved = 0;
    AgentStation* _station = nullptr;
    json::Value _summary; // taken at Quit, before the records are released
    std::string _finalSaveFailure;
};

// Default folders.
std::string DefaultDataDir();
std::string DefaultLogDir();

} // namespace terminus
