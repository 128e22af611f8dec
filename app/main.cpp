// Terminus: command line and choice of the run mode.
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "game/AutoPlayer.h"
#include "game/Game.h"
#include "game/GameView.h"
#include "game/PacingReport.h"
#include "game/Recorder.h"
#include "game/SaveTransfer.h"
#include "game/Script.h"
#include "game/StationNav.h"
#include "platform/assets/AssetLocation.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"
#include "tools_map/StationMap.h"

namespace {
// Parses the command line, then takes one route: transferring a save, drawing the map and writing
// the navigation return early, the automatic player runs its own session, and otherwise one game
// runs headless or in a window. The routes are tested in a fixed order, so the first one asked for
// wins. Replaying overwrites the parsed options and recording copies them into its header, so both
// are settled before the game is built. The flag here is what the signal handler shares with the
// runs, which poll it through their stop callbacks.
volatile std::sig_atomic_t g_quitRequested = 0;

// A finite number within [low, high]; NaN, infinities and values out of range are refused by name.
CLI::Validator FiniteIn(double low, double high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // strtod leaves end at the start when it read nothing, and at the first unread
            // character otherwise: an empty text fails the first test, '5x' the second.
            if (end == text.c_str() || *end != '\0') return "'" + text + "' is not a number";
            // The finiteness test can't be dropped: strtod accepts 'nan', and NaN compares false
            // with both bounds, so the range tests alone would let it through.
            if (!std::isfinite(value) || value < low || value > high)
                return "'" + text + "' is outside " + fmt::format("{:g} to {:g}", low, high);
            // To CLI11 an empty string means the value is accepted; other text is the error
            // message.
            return {};
        },
        fmt::format("NUMBER in [{:g}, {:g}]", low, high));
}

// A whole number from 0 to 2^64 - 1 written in decimal digits (no sign, no wrap-around).
std::string CheckSeed(const std::string& text) {
    // With only digits left after this test, overflow is the one way from_chars can fail, which is
    // what lets the second message speak of size alone: 18446744073709551616 gets that one, '-1'
    // gets this one.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return "'" + text + "' is not a whole number from 0";
    uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return "'" + text + "' is larger than 18446744073709551615";
    return {};
}

std::string CheckTelemetryUrl(const std::string& text) {
    if (text.rfind("https://", 0) != 0 || text.size() <= 8)
        return "'" + text + "' is not an https:// address (telemetry is only sent encrypted)";
    return {};
}
// Does no more than store to a volatile sig_atomic_t, one of the few things a signal handler may
// do; the actual stopping is left to the code that polls the flag.
void OnSignal(int) { g_quitRequested = 1; }
} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Terminus: an idle tycoon game about running a passenger transport station."};
    terminus::GameOptions options;
    bool headless = false;
    double seconds = 60;
    std::string logLevel = "info";
    cli.add_flag("--headless", headless, "Run without a window and print the station summary as one JSON line");
    cli.add_option(
           "--seconds", seconds,
           "Seconds of game time to run headless (default 60); in a window, seconds to play before quitting (default: until closed)")
        ->check(FiniteIn(0, 1e9));
    std::string screenshotPath;
    cli.add_option("--screenshot", screenshotPath, "Play --seconds in a window, write what it shows to this PNG file and quit");
    std::string size;
    cli.add_option("--size", size, "Window size WxH in screen points (default: the last size, else 1280x720)");
    // Filled in before parsing, so that an option left out keeps the value found here.
    terminus::render::FontPaths fonts = terminus::render::DefaultFontPaths();
    cli.add_option("--font", fonts.text, "Font file of the texts (default $TERMINUS_FONT, else the WenQuanYi Micro Hei package's)");
    cli.add_option("--icon-font", fonts.icons,
                   "Font file of the pictograms (default $TERMINUS_ICON_FONT, else the Font Awesome package's)");
    cli.add_option("--speed", options.speed, "Time scale of the game (default 1)")->check(FiniteIn(0.01, terminus::Game::kMaxSpeed));
    // The check sees the raw text, so a sign or an overflow is refused before CLI11 converts it
    // into the field.
    cli.add_option("--seed", options.seed, "Seed of the game's random generator (default 1)")->check(CheckSeed, "UINT64");
    cli.add_option("--data-dir", options.dataDir,
                   "Folder of save.db and the log (default $XDG_DATA_HOME/terminus and $XDG_STATE_HOME/terminus)");
    cli.add_option("--assets", options.assetsDir,
                   "Asset folder (default: share/terminus beside the program's bin/ folder; in the build tree, the sources' assets/)");
    cli.add_option("--telemetry-url", options.telemetryUrl,
                   "https:// base address of the telemetry server (default: none, nothing is sent)")
        ->check(CheckTelemetryUrl, "URL");
    std::string scriptPath;
    cli.add_option("--script", scriptPath,
                   "Play timed actions from FILE, one a line: 'at <game seconds> <action> [args]'; each outcome is printed");
    cli.add_option("--log-level", logLevel, "Log level: debug, info, warning, error, fatal or off (default info)");
    std::string mapPng;
    terminus::mapview::MapOptions mapOptions;
    cli.add_option("--map-png", mapPng, "Draw the station from above into this PNG file and exit");
    cli.add_option("--graph", mapOptions.graph, "Walkable graph drawn by --map-png: 0 or 1 (default 0)")->check(CLI::Range(0, 1));
    cli.add_option("--map-font", mapOptions.fontPath,
                   "Font file of the texts of --map-png (default $TERMINUS_FONT, else the text font of the assets' Fonts/Fonts.json)");
    std::string navOut;
    cli.add_option("--write-nav", navOut,
                   "Build the station's walkable graphs and write them to this file (the shipped one is "
                   "assets/Scenes/GameScene.nav) and exit");
    bool autoplay = false;
    terminus::AutoPlayOptions autoOptions;
    cli.add_flag("--autoplay", autoplay, "Let the automatic player play a new station and write the pacing report");
    cli.add_option("--days", autoOptions.days, "Calendar days the automatic player plays (default 1)")->check(CLI::PositiveNumber);
    cli.add_option("--play-minutes", autoOptions.playMinutes, "Minutes per play session of the automatic player (default: no breaks)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--away-hours", autoOptions.awayHours, "Hours away between play sessions (default 8)")->check(CLI::NonNegativeNumber);
    cli.add_option("--report", autoOptions.reportDir, "Folder of the automatic player's pacing report");
    std::string exportPath, importPath;
    // Kept so that --import-save can exclude it: giving both is a parse error, and the transfer
    // never has to choose a direction.
    auto* exportOption =
        cli.add_option("--export-save", exportPath, "Write the save of the data folder to FILE as one JSON document and exit")
            ->type_name("FILE");
    cli.add_option("--import-save", importPath,
                   "Replace the save of the data folder with FILE (checked first; the replaced save is kept in backups/) and exit")
        ->type_name("FILE")
        ->excludes(exportOption);
    bool skipTutorial = false;
    cli.add_flag("--skip-tutorial", skipTutorial, "Count every guide of the tutorial as completed (as the settings' skip does) and play");
    std::string recordPath, replayPath;
    auto* recordOption = cli.add_option("--record", recordPath,
                                        "Write the session (seed, start save, every player action with its game time) to FILE, "
                                        "in the --script format")
                             ->type_name("FILE");
    cli.add_option("--replay", replayPath,
                   "Play a --record FILE headless from the same start save and print the summary of the recorded run")
        ->type_name("FILE")
        ->excludes(recordOption);
    cli.set_version_flag("--version", "terminus " TERMINUS_VERSION);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Requests for help and version arrive as exceptions derived from ParseError, so they must
        // be caught before it; exit prints their text and returns 0.
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "terminus: " << e.what() << "\n"
                  << "Run 'terminus --help' for the options.\n";
        // Status 2 stands for arguments that can't be used, 1 for work that was begun and failed.
        return 2;
    }
    terminus::log::Level level;
    if (!terminus::log::ParseLevel(logLevel, level)) {
        std::cerr << "terminus: unknown log level '" << logLevel << "' (debug, info, warning, error, fatal, off)\n";
        return 2;
    }
    terminus::log::SetLevel(level);
    if (!exportPath.empty() || !importPath.empty())
        return terminus::RunSaveTransfer(options.dataDir, exportPath, importPath, terminus::SystemWallClock().UtcNowTicks(), std::cout,
                                         std::cerr);
    if (!mapPng.empty()) {
        std::string error;
        const terminus::AssetSearch assets = terminus::FindDefaultAssetFolder();
        if (options.assetsDir.empty() && assets.found.empty()) {
            std::cerr << "terminus: " << assets.Failure() << "\n";
            return 1;
        }
        if (!terminus::mapview::WriteStationMap(options.assetsDir.empty() ? assets.found : options.assetsDir, mapOptions, mapPng, error)) {
            std::cerr << "terminus: " << error << "\n";
            return 1;
        }
        return 0;
    }
    if (!navOut.empty()) {
        std::string error;
        // Without --assets this reads the source asset folder compiled into the program, not the
        // result of the folder search that the map uses.
        if (!terminus::WriteStationNav(options.assetsDir.empty() ? TERMINUS_SOURCE_ASSETS : options.assetsDir, navOut, error)) {
            std::cerr << "terminus: " << error << "\n";
            return 1;
        }
        return 0;
    }
    // Installed after the one-shot modes, which therefore keep the signals' previous handling;
    // only the runs below poll the flag.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (autoplay) {
        if (autoOptions.reportDir.empty()) {
            std::cerr << "terminus: --autoplay needs --report DIR\n";
            return 2;
        }
        // The automatic player has its own options; of the game's options only the asset folder
        // and the seed are carried over.
        autoOptions.assetsDir = options.assetsDir;
        autoOptions.seed = options.seed;
        autoOptions.progress = &std::cerr;
        // Rebuilds the command with the plain program name in place of argv[0], so
        // '/opt/bin/terminus --autoplay --days 2' becomes 'terminus --autoplay --days 2'.
        // Arguments are joined by single spaces without quoting.
        for (int i = 0; i < argc; ++i) autoOptions.command += (i ? " " : "") + std::string(i ? argv[i] : "terminus");
        terminus::AutoPlayRecord record;
        std::string error;
        // The report is written only when the play succeeded; both steps put their reason into the
        // same error text.
        if (!terminus::RunAutoPlay(autoOptions, record, error, [] { return g_quitRequested != 0; }) ||
            !terminus::WritePacingReport(record, autoOptions.reportDir, error)) {
            std::cerr << "terminus: " << error << "\n";
            return 1;
        }
        std::cerr << "terminus: pacing report written to '" << autoOptions.reportDir << "'\n";
        return 0;
    }

    // Zeros stand for no --size given and are handed to the window as they are.
    int windowWidth = 0, windowHeight = 0;
    if (!size.empty()) {
        char x = 0;
        std::istringstream in(size);
        // The three reads must use up the whole text: reading the height of '1280x720' runs into
        // the end and sets eof, while '1280x720p' stops at the 'p' and is refused. A number too
        // large for int fails the read itself.
        if (!(in >> windowWidth >> x >> windowHeight) || (x != 'x' && x != 'X') || !in.eof() || windowWidth < 1 || windowHeight < 1 ||
            windowWidth > 16384 || windowHeight > 16384) {
            std::cerr << "terminus: --size takes WIDTHxHEIGHT, like 1280x720 (got '" << size << "')\n";
            return 2;
        }
    }
    if (headless && !screenshotPath.empty()) {
        std::cerr << "terminus: --screenshot needs a window; it cannot be combined with --headless\n";
        return 2;
    }
    terminus::ScriptPlayer script;
    std::string error;
    if (!replayPath.empty()) {
        if (!scriptPath.empty()) {
            std::cerr << "terminus: --replay plays its own actions; it cannot be combined with --script\n";
            return 2;
        }
        terminus::RecordingHeader header;
        // The file is read twice: once for its header, and once as a script, since a recording
        // keeps its actions in the script format.
        if (!terminus::ReadRecordingHeader(replayPath, header, error) || !script.LoadFile(replayPath, error)) {
            std::cerr << "terminus: " << error << "\n";
            return 2;
        }
        // Taken before the game starts, because playing may change the save. The same actions on
        // another start save would lead to another result, so a mismatch ends the run here.
        const std::string digest = terminus::SaveDigest(options.dataDir.empty() ? terminus::DefaultDataDir() : options.dataDir);
        if (digest != header.saveDigest) {
            std::cerr << "terminus: the recording starts from another save (" << header.saveDigest << "; this data folder holds " << digest
                      << "): replay it on a copy of the save it was recorded from\n";
            return 1;
        }
        // From here the recording decides: its values replace any --seconds, --seed and --speed of
        // the command line, and its step and clock give the game the time inputs of the recorded
        // run.
        headless = true;
        seconds = *header.end;
        options.seed = header.seed;
        options.speed = header.speed;
        options.step = header.step;
        options.steppedClockUtc = header.clockUtc;
        options.steppedClockOffsetSeconds = header.clockOffsetSeconds;
    } else if (!scriptPath.empty() && !script.LoadFile(scriptPath, error)) {
        std::cerr << "terminus: " << error << "\n";
        return 2;
    }
    terminus::SessionRecorder recorder;
    if (!recordPath.empty()) {
        terminus::SystemWallClock wall;
        terminus::RecordingHeader header;
        header.seed = options.seed;
        header.speed = options.speed;
        header.step = options.step;
        // The clock is read once; the offset below and the game's own clock both derive from this
        // instant, so the header describes exactly what the game is given.
        header.clockUtc = wall.UtcNowTicks();
        // Local minus UTC time in whole seconds: two hours ahead of UTC gives 7200, one hour
        // behind gives -3600.
        header.clockOffsetSeconds = (wall.UtcToLocalTicks(header.clockUtc) - header.clockUtc) / terminus::kTicksPerSecond;
        // Must pick the folder the same way as the replay branch does, or the digests would not
        // compare. It is taken before the game starts, so it describes the start save.
        header.saveDigest = terminus::SaveDigest(options.dataDir.empty() ? terminus::DefaultDataDir() : options.dataDir);
        if (!recorder.Open(recordPath, header, error)) {
            std::cerr << "terminus: " << error << "\n";
            return 1;
        }
        options.steppedClockUtc = header.clockUtc;
        options.steppedClockOffsetSeconds = header.clockOffsetSeconds;
        // Scripted actions that do not go through the pointer are written as they run.
        script.SetActionObserver([&recorder](double at, const terminus::ScriptAction& a) {
            if (a.action == "click" || a.action == "hold" || a.action == "screenshot") return;
            std::string line = a.action;
            // Puts the action back into the form of a script line, without its time, which is
            // passed separately: action 'foo' with arguments 'a' and 'b' becomes 'foo a b'.
            for (const std::string& arg : a.args) line += " " + arg;
            recorder.Note(at, line);
        });
    }
    options.skipTutorial = skipTutorial;
    options.tutorialAutoStart = true;
    // The options have to be complete by now, with the seed, step and clock that a replay or a
    // recording put into them above.
    terminus::Game game(options);
    if (!game.Start(error)) {
        std::cerr << "terminus: " << error << "\n";
        return 1;
    }
    if (recorder.IsOpen()) recorder.Attach(game);
    // The hook holds the game by reference, so it can be set only once the game exists and must
    // not be called after it is gone.
    script.SetKeyHook([&game](const std::string& name) { return game.HandleKey(name); });
    if (!headless) {
        terminus::WindowRunOptions run;
        run.view.width = windowWidth;
        run.view.height = windowHeight;
        run.view.fonts = fonts;
        run.screenshotPath = screenshotPath;
        run.recorder = recorder.IsOpen() ? &recorder : nullptr;
        // The default of 60 is meant for headless runs, so count tells a given --seconds from the
        // default. '--seconds 20' plays 20 seconds; with neither option the 0 means to play until
        // the window is closed.
        run.seconds = cli.count("--seconds") || !screenshotPath.empty() ? seconds : 0;
        // A screenshot without --seconds would have taken the default of 60 from the line above;
        // it plays 5 seconds instead.
        if (!screenshotPath.empty() && !cli.count("--seconds")) run.seconds = 5;
        // Testing scriptPath is enough here, since a replay has forced headless and never reaches
        // this branch. The steps after this return serve headless runs only.
        return terminus::RunInWindow(game, run, scriptPath.empty() ? nullptr : &script, std::cout, std::cerr,
                                     [] { return g_quitRequested != 0; });
    }
    // The script's actions run between frames, when the running game reaches their time.
    bool ok = game.RunSeconds(seconds, error, [&] {
        // One callback does two jobs: it runs the actions that are due, and its result, true after
        // a signal, asks the run to stop.
        script.Update(game.GameSeconds(), std::cout);
        return g_quitRequested != 0;
    });
    // One more update at the final game time, so that an action that came due with the last frame,
    // such as 'at 60' in a run of 60 seconds, can still run.
    if (ok) game.RunScriptStep([&] { script.Update(game.GameSeconds(), std::cout); });
    // Comes before the test of ok so that a failed run is shut down as well, and before the final
    // save's outcome is asked for below.
    game.Quit();
    if (!ok) {
        std::cerr << "terminus: " << error << "\n";
        return 1;
    }
    std::cout << game.SummaryLine() << std::endl;
    // Stores the end time and the summary, which a replay takes from the header as its length and
    // as the text to compare with.
    if (recorder.IsOpen()) recorder.Close(game.GameSeconds(), game.SummaryLine());
    if (!replayPath.empty()) {
        terminus::RecordingHeader header;
        // The header is read again because the earlier one was local to its block. Summaries are
        // compared as whole texts, so a difference in a single field counts.
        if (terminus::ReadRecordingHeader(replayPath, header, error) && header.summary != game.SummaryLine()) {
            std::cerr << "terminus: the replay's summary differs from the recorded run's:\n  recorded: " << header.summary << "\n";
            return 1;
        }
    }
    // Tested last, after the summary is printed: the run's result still reaches the output, but
    // the exit status reports the failure.
    if (!game.FinalSaveFailure().empty()) {
        std::cerr << "terminus: the final state could not be saved: " << game.FinalSaveFailure() << "\n";
        return 1;
    }
    return 0;
}
