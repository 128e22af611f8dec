/*
 * Runs one game from its folders to its final save. Start checks the folders, takes the data lock,
 * builds the services in a context, opens the save and starts the procedures; it must succeed
 * before frames do anything. Step then drives each frame in a fixed order of phases, splitting it
 * into smaller steps at high speed. Public calls that need the services install the context for
 * their own duration, so they can come from outside a frame. Quit collects the summary, saves and
 * shuts down, after which frames and inputs are ignored and Summary returns the stored result.
 */
#include "game/Game.h"

#include "game/DataFolder.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "agents/AgentStation.h"
#include "core/EnterGameHooks.h"
#include "core/Events.h"
#include "core/FrameLoop.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "core/PlayerPrefs.h"
#include "core/UIComponent.h"
#include "economy/EconomyHooks.h"
#include "economy/EconomyStartup.h"
#include "economy/IncomeLedger.h"
#include "game/GameStartup.h"
#include "game/PlatformSetup.h"
#include "game/Procedures.h"
#include "game/SaveBackupSchedule.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/SaveHooks.h"
#include "persistence/TaskSaveData.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/AssetLocation.h"
#include "platform/input/InputSystem.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "platform/storage/KvStore.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"
#include "platform/ui/UiSystem.h"
#include "presentation/AudioManager.h"
#include "presentation/HUDManager.h"
#include "presentation/PausedLabel.h"
#include "presentation/PresentationComponents.h"
#include "services/AdManager.h"
#include "services/ServicesStartup.h"
#include "tasks/TaskUtils.h"
#include "tutorial/GuideManager.h"
#include "tutorial/TutorialStartup.h"
#include "ui/UiStartup.h"
#include "ui/main/MainForms.h"
#include "ui/stats/PlayStatistics.h"
#include "world/ItemTransportation.h"
#include "world/WorldComponents.h"
#include "world/WorldSupport.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// The variable counts only when it holds an absolute path: /srv/data gives /srv/data/terminus,
// while a relative value is ignored as if unset. With HOME=/home/player the data fallback is
// /home/player/.local/share/terminus; without HOME the temporary folder takes its place.
std::string XdgDir(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    if (value && *value && fs::path(value).is_absolute()) return (fs::path(value) / "terminus").string();
    const char* home = std::getenv("HOME");
    fs::path base = (home && *home) ? fs::path(home) : fs::temp_directory_path();
    return (base / fallbackUnderHome / "terminus").string();
}

// Makes the folder and proves it writable; false with a message.
bool EnsureWritableDir(const std::string& dir, const char* what, std::string& error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        error = std::string("cannot use the ") + what + " folder '" + dir + "': " + (ec ? ec.message() : "not a folder");
        return false;
    }
    // create_directories also succeeds on a folder that already exists but is read-only, so a real
    // file is created to find that out.
    fs::path probe = fs::path(dir) / ".terminus-write-test";
    FILE* f = std::fopen(probe.c_str(), "w");
    if (!f) {
        error = std::string("the ") + what + " folder '" + dir + "' is not writable";
        return false;
    }
    std::fclose(f);
    fs::remove(probe, ec);
    return true;
}

// Counts the records the store has written during the run.
class CountingSaveHelper : public ISaveHelper {
public:
    // The counter is held by reference and must outlive this helper; Start passes a member of
    // Game.
    CountingSaveHelper(std::unique_ptr<ISaveHelper> inner, int& counter) : _inner(std::move(inner)), _counter(counter) {}
    void Load(SaveManager& saveManager, const SaveRecordType& type) override { _inner->Load(saveManager, type); }
    bool Save(SaveData& saveData) override {
        bool ok = _inner->Save(saveData);
        // The count follows the inner helper's answer to Save. Outcomes reported afterwards
        // through TakeWriteOutcome do not change it.
        if (ok) ++_counter;
        return ok;
    }
    void ClearSave(SaveData& saveData) override { _inner->ClearSave(saveData); }
    std::string LastError() const override { return _inner->LastError(); }
    bool WritesLater() const override { return _inner->WritesLater(); }
    void TakeWriteOutcome(bool& anyWritten, std::vector<std::string>& failedRecords) override {
        _inner->TakeWriteOutcome(anyWritten, failedRecords);
    }
    void Flush() override { _inner->Flush(); }

private:
    std::unique_ptr<ISaveHelper> _inner;
    int& _counter;
};

} // namespace

std::string DefaultDataDir() { return XdgDir("XDG_DATA_HOME", ".local/share"); }
std::string DefaultLogDir() { return XdgDir("XDG_STATE_HOME", ".local/state"); }

Game::Game(GameOptions options) : _options(std::move(options)) {
    // Written as !(x > 0) so that NaN is caught too, since every comparison with NaN is false.
    // Infinity passes that test and needs isfinite.
    if (!(_options.step > 0) || !std::isfinite(_options.step)) _options.step = 1.0f / 60;
    if (!(_options.speed > 0) || !std::isfinite(_options.speed)) _options.speed = 1;
    _options.speed = std::min(_options.speed, kMaxSpeed);
}

// Quit comes first because the final save needs the services. _dataLock is a member, so it goes
// after this body has torn down the context, and another process cannot take the folder before
// that.
Game::~Game() {
    Quit();
    _scope.reset();
    if (_ctx) {
        // The scope from Start is gone by now; this one keeps a context current for whatever the
        // services' destructors call.
        ContextScope scope(*_ctx);
        _ctx.reset();
    }
}

// Returns true at once when already started. On failure _started stays false, so frames, inputs
// and Quit do nothing.
bool Game::Start(std::string& error) {
    if (_started) return true;
    if (_options.assetsDir.empty()) {
        const AssetSearch search = FindDefaultAssetFolder();
        if (search.found.empty()) {
            error = search.Failure();
            return false;
        }
        _options.assetsDir = search.found;
    }
    std::error_code ec;
    if (!fs::is_directory(_options.assetsDir, ec)) {
        error = "the asset folder '" + _options.assetsDir + "' does not exist or is not a folder";
        return false;
    }
    std::string dataDir = _options.dataDir.empty() ? DefaultDataDir() : _options.dataDir;
    // A chosen data folder holds the log too; the two folders differ only with the defaults, which
    // is why the second writability check is conditional.
    std::string logDir = _options.dataDir.empty() ? DefaultLogDir() : _options.dataDir;
    if (!EnsureWritableDir(dataDir, "data", error)) return false;
    if (logDir != dataDir && !EnsureWritableDir(logDir, "log", error)) return false;
    // Taken before the log and the save are opened: a second game on the same folder stops here
    // without touching the files of the first.
    if (!_dataLock.Acquire(dataDir, error)) return false;
    if (!log::SetFile((fs::path(logDir) / "terminus.log").string()))
        log::Warning("The log file in '" + logDir + "' cannot be opened; logging to the console only");

    _ctx = std::make_unique<Context>();
    _scope = std::make_unique<ContextScope>(*_ctx);
    BuildServices(*_ctx);
    MyGameEntry::Rand().Seed(_options.seed);
    MyGameEntry::Time().SetTimeScale(_options.speed);
    if (GuideManager* guides = GuideManager::Find()) {
        guides->SetAutoStart(_options.tutorialAutoStart);
        if (_options.skipTutorial) EnterGameHooks::Get().Add([] { GuideManager::Get().SkipTutorial(); });
    }
    // The clock is replaced before OpenSaveFile asks for the time, so the name of a damaged file
    // set aside carries the stepped time as well.
    if (_options.steppedClockUtc)
        _ctx->Get<WallClockService>().SetClock(
            std::make_unique<SteppedWallClock>(*_options.steppedClockUtc, _options.steppedClockOffsetSeconds, MyGameEntry::Time()));
    MyGameEntry::Assets().SetRoot(_options.assetsDir);
    if (!MyGameEntry::Assets().RootIsReadable()) {
        error = "the asset folder '" + _options.assetsDir + "' cannot be read";
        return false;
    }
    std::string savePath = (fs::path(dataDir) / "save.db").string();
    std::string saveError;
    // Checking and replacing the file comes before the backup schedule, the writing thread and the
    // preferences are attached to it, so none of them works on a file that is about to be renamed.
    if (!OpenSaveFile(MyGameEntry::Storage(), savePath, MyGameEntry::Wall().UtcNowTicks(), saveError)) {
        error = "cannot open the save file '" + savePath + "': " + saveError;
        return false;
    }
    SaveBackupSchedule::Install(savePath);
    // Records are committed on the store's own thread: a frame never waits for the disk.
    if (!MyGameEntry::Storage().StartWriteBehind()) log::Warning("Saving runs on the game's thread: " + MyGameEntry::Storage().LastError());
    PlayerPrefs::Get().Attach(&MyGameEntry::Storage());
    SaveComponent& save = SaveComponent::Get();
    save.SetSaveHelper(std::make_unique<CountingSaveHelper>(std::make_unique<DefaultSaveHelper>(), _recordsSaved));

    InstallGameHooks();
    LoadSoundClips();
    ServicesSettings services;
    services.Telemetry.BaseUrl = _options.telemetryUrl;
    ServicesStartup::Configure(services);
    // What the loading view starts: telemetry start record, heartbeat, online settings, the ad network.
    ServicesStartup::StartAtLoading();
    ProcedureManager::Get().Start();
    // Set last, after every step that can fail. Until then Step and Quit return at once.
    _started = true;
    log::Info("Terminus " + Global::Get().Version + " started; data in '" + dataDir + "'");
    return true;
}

// Called from Start before the procedures start, so the components, forms and hooks are registered
// by the time loading asks for them. The EnterGameHooks entries are stored here and run later,
// when the game is entered.
void Game::InstallGameHooks() {
    RegisterPlatformComponents(ComponentRegistry::Current());
    InstallFrameHooks();
    // World taps reach rooms and marks, vehicles and manager characters (other colliders are no
    // targets); people and vehicles stand inside the rooms' tap areas and take their own taps.
    InputSystem::Current().SetWorldLayerMask(LayerMask::Of({kBuildingsLayer, kVehiclesLayer, kRolesLayer}));
    InputSystem::Current().SetWorldLayerPriority({kRolesLayer, kVehiclesLayer, kBuildingsLayer});
    RegisterWorldComponents(ComponentRegistry::Current());
    RegisterPresentationComponents(ComponentRegistry::Current());
    RegisterUiForms(ComponentRegistry::Current());
    RegisterTutorialForms(ComponentRegistry::Current());
    InstallPresentationHooks();
    // The stored sound switches reach the mixer shortly after the running game starts.
    EnterGameHooks::Get().Add([] {
        if (AudioManager* audio = AudioManager::GetInstance()) audio->ApplySavedSettingsSoon();
    });
    // The overlays need their manager in the loaded station.
    EnterGameHooks::Get().Add([] {
        HUDManager::EnsureInScene(SceneWorld::Current());
        InstallEconomyPresentation();
    });
    EconomyStartup::InstallSaveHooks();
    SaveComponent::InstallLanguageHooks();
    // Store items paid with an ad go through the one rewarded-ad entry point.
    EconomyHooks::Get().ShowStoreRewardAd = [](std::function<void(bool)> done) {
        // Any outcome other than Successful reaches the store as false, so an ad that was closed
        // early or failed pays nothing.
        AdManager::GetInstance().ShowRewardAdOrUsePrivilege(
            EnumAdType::Default, [done = std::move(done)](WatchAdState state) { done(state == WatchAdState::Successful); });
    };
    SaveHooks::Get().OpenOfflinePopup = [] { MyGameEntry::UI().OpenUIFormWaitForNoPopup("UIPopup_OfflineTime"); };
    // Tasks complete at launch raise their badge as soon as the station runs.
    EnterGameHooks::Get().Add([] { TaskUtils::EnsureStarted(); });
    // The living station: passengers, taxis and manager characters over the world.
    _station = &AgentStation::Install();
}

// Advances by the configured step, however much real time has passed, so a run does not depend on
// the speed of the machine.
void Game::Frame() { Step(_options.step); }

void Game::Frame(float realDeltaSeconds) {
    // Negative and NaN times become 0; the frame still runs, with no time passing. The cap below
    // keeps a long stall, such as a suspended machine, from arriving as one huge jump.
    if (!(realDeltaSeconds > 0)) realDeltaSeconds = 0;
    Step(realDeltaSeconds > kMaxRealDelta ? kMaxRealDelta : realDeltaSeconds);
}

void Game::Step(float realDt) {
    if (!_started || _quit) return;
    FrameClock& clock = MyGameEntry::Time();
    FrameHooks& hooks = FrameHooks::Get();
    ProcedureManager& procedures = ProcedureManager::Get();
    // The running game takes as many steps as keep each within kMaxGameStep; loading keeps one step a
    // frame, so its frames stay as they are at any speed.
    int steps = 1;
    if (procedures.CurrentName() == "ProcedureGame" && !clock.IsPaused()) {
        // Example: game time of 2.5 times kMaxGameStep gives ceil(2.4999) = 3 steps, and 3.00005
        // times gives ceil(2.99995) = 3, not 4. A frame without time still gets one step. At
        // kMaxSubSteps the count stops growing and each step becomes longer instead.
        const double gameDt = static_cast<double>(realDt) * clock.TimeScale();
        // A hair over a whole number of steps (float rounding of the frame's time) is no extra step.
        steps = static_cast<int>(std::clamp(std::ceil(gameDt / kMaxGameStep - 1e-4), 1.0, static_cast<double>(kMaxSubSteps)));
    }
    // Real time is divided here, not game time, because the clock applies the time scale itself;
    // dividing gameDt would scale it twice.
    const float stepRealDt = realDt / static_cast<float>(steps);

    MyGameEntry::Assets().Update();
    // _quit is tested again before each step because a hook or procedure may quit the game in the
    // middle of a frame.
    for (int i = 0; i < steps && !_quit; ++i) {
        clock.Advance(stepRealDt);
        const float dt = clock.DeltaTime(), stepDt = clock.UnscaledDeltaTime();
        // Input runs in the first step alone, so one tap is not handled again by each step of a
        // fast frame. Draw likewise waits for the last step, since the states between are not
        // shown.
        if (i == 0) hooks.Run(FramePhase::Input, dt, stepDt);
        // Read before the procedures update, so the step that enters the game is not yet counted
        // in _gameSeconds.
        const bool inGame = procedures.CurrentName() == "ProcedureGame";
        procedures.Update(dt, stepDt);
        hooks.Run(FramePhase::Procedure, dt, stepDt);
        hooks.Run(FramePhase::Entity, dt, stepDt);
        hooks.Run(FramePhase::UIForms, dt, stepDt);
        // Events, saving and timers follow the procedure, entity and form phases, so they work on
        // the state this step has just produced.
        MyGameEntry::Event().Update();
        SaveComponent::Get().Update();
        MyGameEntry::Timer().Update(dt, stepDt);
        hooks.Run(FramePhase::Tweens, dt, stepDt);
        if (i + 1 == steps) hooks.Run(FramePhase::Draw, dt, stepDt);
        hooks.Run(FramePhase::FrameEnd, dt, stepDt);
        if (inGame) _gameSeconds += dt;
    }
}

// Installs the context itself, so it can be called from outside a frame. Before Start has built
// the context it returns an empty name.
std::string Game::ProcedureName() {
    if (!_ctx) return {};
    ContextScope scope(*_ctx);
    return ProcedureManager::Get().CurrentName();
}

std::string Game::StartupFailure() {
    if (!_ctx) return {};
    ContextScope scope(*_ctx);
    return ProcedureManager::Get().Failure();
}

// The message is written only when there is a failure; otherwise the caller's error stays as it
// was.
bool Game::StartFailed(std::string& error) {
    std::string failure = StartupFailure();
    if (failure.empty()) return false;
    error = failure;
    return true;
}

// Starts the game if needed, then runs fixed frames until the procedure is the running game. It
// returns at once when the game is already there, so RunSeconds can call it every time.
bool Game::RunUntilGame(std::string& error, int maxFrames) {
    if (!_started && !Start(error)) return false;
    ContextScope scope(*_ctx);
    for (int i = 0; i < maxFrames; ++i) {
        if (ProcedureManager::Get().CurrentName() == "ProcedureGame") return true;
        if (StartFailed(error)) return false;
        Frame();
    }
    // The loop looks before each frame, so arrival in the very last frame has to be checked once
    // more here.
    if (ProcedureManager::Get().CurrentName() == "ProcedureGame") return true;
    error = "the game did not reach the running station within " + std::to_string(maxFrames) + " frames (stuck in " +
        ProcedureManager::Get().CurrentName() + ")";
    return false;
}

// The seconds count from the present _gameSeconds, so repeated calls add up. A stop request or a
// pause ends the run early and still returns true; false means that the game was not reached.
bool Game::RunSeconds(double gameSeconds, std::string& error, const std::function<bool()>& stop) {
    if (!RunUntilGame(error)) return false;
    ContextScope scope(*_ctx);
    double target = _gameSeconds + gameSeconds;
    // Half a step of slack so that N seconds at a step that does not divide N do not run one frame more.
    double slack = 0.5 * _options.step * MyGameEntry::Time().TimeScale();
    // Example: 1 s at a step of 0.3 and speed 1 has a slack of 0.15. After 0.6 s, 0.75 is below 1
    // and a third frame runs; at 0.9 s, 1.05 ends the loop instead of running on to 1.2 s.
    while (_gameSeconds + slack < target) {
        if (stop && stop()) break;
        // No game time passes while paused: the run would never end.
        if (MyGameEntry::Time().IsPaused()) break;
        Frame();
    }
    return true;
}

// Lets a caller work on the game between frames with its context current. Before the start and
// after quitting the step is dropped without a message.
void Game::RunScriptStep(const std::function<void()>& step) {
    if (!_started || _quit || !step) return;
    ContextScope scope(*_ctx);
    step();
}

void Game::Pause() {
    if (!_started || _quit) return;
    ContextScope scope(*_ctx);
    _inBackground = true;
    ApplyClockPause();
    // A press begun before the pause may never see its release, so it is dropped here and cannot
    // complete as a tap after Resume.
    InputSystem::Current().CancelAll();
    SaveComponent::Get().OnApplicationPause(true);
}

void Game::Resume() {
    if (!_started || _quit) return;
    ContextScope scope(*_ctx);
    // Clears the background flag alone: a game the player had paused comes back still paused.
    _inBackground = false;
    ApplyClockPause();
    SaveComponent::Get().OnApplicationPause(false);
}

void Game::SetPaused(bool paused) {
    // An unchanged value returns early, so the label and the log line come once for each change.
    if (!_started || _quit || paused == _playerPaused) return;
    ContextScope scope(*_ctx);
    _playerPaused = paused;
    ApplyClockPause();
    PausedLabel::Show(paused);
    log::Info(paused ? "Game paused" : "Game resumed");
}

// Both reasons for a pause meet here. With _playerPaused set, going to the background and back
// changes _inBackground to true and to false, while the clock stays stopped throughout.
void Game::ApplyClockPause() { MyGameEntry::Time().SetPaused(_inBackground || _playerPaused); }

void Game::Back() {
    if (!_started || _quit) return;
    ContextScope scope(*_ctx);
    HandleBackKey();
}

// True means the key is a shortcut, even if its action did nothing because the game is not
// running. False leaves the key to the caller.
bool Game::HandleKey(std::string_view keyName) {
    struct Shortcut {
        std::string_view key;
        void (Game::*action)();
    };
    // Names must match exactly, including case: "Escape" goes back, "escape" is not found. A new
    // shortcut needs a row here and a member function without arguments.
    static constexpr Shortcut kShortcuts[] = {{"Space", &Game::TogglePause},
                                              {"Escape", &Game::Back},
                                              {"Tab", &Game::FocusNext},
                                              {"ShiftTab", &Game::FocusPrevious},
                                              {"Return", &Game::ActivateFocus}};
    for (const Shortcut& s : kShortcuts)
        if (s.key == keyName) {
            (this->*s.action)();
            return true;
        }
    return false;
}

void Game::FocusNext() {
    if (!_started || _quit) return;
    ContextScope scope(*_ctx);
    UiSystem::Current().MoveFocus(1);
}

void Game::FocusPrevious() {
    if (!_started || _quit) return;
    ContextScope scope(*_ctx);
    UiSystem::Current().MoveFocus(-1);
}

void Game::ActivateFocus() {
    if (!_started || _quit) return;
    ContextScope scope(*_ctx);
    UiSystem::Current().ActivateFocus();
}

void Game::Quit() {
    if (!_started || _quit) return;
    ContextScope scope(*_ctx);
    // Taken while the services are alive and before _quit is set, because from then on Summary
    // returns this stored value.
    _summary = Summary();
    // The statistics are stored before the final save, so that save can include them. Find is used
    // because a run may have no statistics object.
    if (PlayStatistics* stats = _ctx->Find<PlayStatistics>()) stats->Save();
    SaveComponent::Get().OnApplicationQuit();
    // Kept in a member, so the result of the final save can still be asked for after the shutdown.
    _finalSaveFailure = SaveComponent::Get().FinalSaveFailure();
    ProcedureManager::Get().Shutdown();
    _quit = true;
    // The records written by the final save belong to the summary too.
    _summary["records_saved"] = _recordsSaved;
    log::Info(fmt::format("Terminus stopped after {:.1f} s of game time", _gameSeconds));
    log::SetFile("");
}

// Can be called at any time: before the context exists it holds just the game seconds and an empty
// procedure name, while after Quit it is the stored copy.
json::Value Game::Summary() {
    if (_quit) return _summary;
    json::Value s = json::Value::object();
    // Rounded to milliseconds: 12.34567 becomes 12.346.
    s["game_seconds"] = std::round(_gameSeconds * 1000.0) / 1000.0;
    s["procedure"] = ProcedureName();
    if (!_ctx) return s;
    ContextScope scope(*_ctx);
    json::Value currencies = json::Value::object();
    // Save data may not be loaded yet, so each lookup can be null; the wallet, the rooms and the
    // task group then report 0 instead of failing, and the keys stay the same for a reader.
    const FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    for (int id : {1, 2, 3, 4, 5, 10}) currencies[std::to_string(id)] = wallet ? static_cast<double>(wallet->GetCurrency(id)) : 0.0;
    s["currencies"] = currencies;
    const BuildingSaveData* buildings = SaveComponent::Get().FindSaveData<BuildingSaveData>();
    s["station_level"] = buildings ? buildings->GetRoomLevel(static_cast<int>(EnumRoomID::TransportStation)) : 0;
    json::Value levels = json::Value::object();
    // Room ids 2 to 12; the station's own level is reported separately above.
    for (int id = 2; id <= 12; ++id) levels[std::to_string(id)] = buildings ? buildings->GetRoomLevel(id) : 0;
    s["buildings"] = levels;
    const TaskSaveData* tasks = SaveComponent::Get().FindSaveData<TaskSaveData>();
    s["task_group"] = tasks ? tasks->TaskGroupId : 0;
    const AgentFlow& agents = AgentStation::Flow();
    const VehicleFlowStats& vehicles = VehicleFlowStats::Get();
    s["flow"] = json::Value{{"passengers_spawned", agents.PassengersSpawned},
                            {"passengers_boarded", agents.PassengersBoarded},
                            {"passengers_angry", agents.PassengersAngry},
                            {"passengers_now", AgentStation::PassengersNow()},
                            {"oldest_passenger_s", std::round(AgentStation::OldestPassengerSeconds())},
                            {"taxis_spawned", agents.TaxisSpawned},
                            {"departures", vehicles.departures},
                            {"breakdowns", vehicles.breakdowns},
                            {"repairs", vehicles.repairs}};
    const IncomeLedger& ledger = IncomeLedger::Get();
    // Rounded to two decimals: 12.3456 coins become 12.35.
    auto coins = [&](IncomeSource source) { return std::round(ledger.Coins(source) * 100) / 100; };
    s["coins_earned"] = json::Value{{"security", coins(IncomeSource::Security)},
                                    {"supermarket", coins(IncomeSource::Supermarket)},
                                    {"tickets", coins(IncomeSource::Tickets)},
                                    {"shops", coins(IncomeSource::Shops)},
                                    {"repairs", coins(IncomeSource::Repairs)}};
    // During a run this is the count so far; Quit overwrites it after the final save.
    s["records_saved"] = _recordsSaved;
    s["forms_open"] = FormsOpen();
    return s;
}

// Returns an empty list, not null, when there is no context or no UI component yet.
json::Value Game::FormsOpen() {
    json::Value names = json::Value::array();
    if (!_ctx) return names;
    ContextScope scope(*_ctx);
    if (!_ctx->Find<UIComponent>()) return names;
    // Top first: groups by drawing depth, the most recent form of a group first.
    std::vector<UIGroup*> groups = MyGameEntry::UI().Manager().GetAllUIGroups();
    // Greater depth comes first: groups at depths 1 and 3 are listed as 3, then 1. The stable sort
    // keeps groups of equal depth in the manager's order, so the list does not vary between calls.
    std::stable_sort(groups.begin(), groups.end(), [](const UIGroup* a, const UIGroup* b) { return a->Depth() > b->Depth(); });
    // Forms that are loaded but inactive, themselves or through a parent, are left out.
    for (UIGroup* g : groups)
        for (UIForm* f : g->GetAllUIForms())
            if (f->Object().ActiveInHierarchy()) names.push_back(UIManager::ShortName(f->UIFormAssetName()));
    return names;
}

} // namespace terminus
