// The command line as a person uses it: help, bad options, a headless run and its summary line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

using Result = terminus::testing::CommandRun;
// Commands in these tests are single strings handed to a shell, so the temporary paths go through
// this quoting before they are joined in.
std::string Quote(const std::string& s) { return terminus::testing::ShellQuote(s); }

// Runs the game binary with the arguments; stdout (and stderr when asked) captured.
Result RunGame(const std::string& args, bool withStderr = false) {
    // `args` is joined in unquoted, so one string can carry several options and the caller quotes
    // any path itself. The redirection comes last: with `withStderr` both streams arrive in `out`,
    // otherwise stderr is dropped and cannot follow the last line of stdout.
    return terminus::testing::RunCommand(Quote(std::string(TERMINUS_TEST_BINARY_DIR) + "/terminus") + " " + args +
                                         (withStderr ? " 2>&1" : " 2>/dev/null"));
}

std::string LastLine(const std::string& text) {
    // Trailing newlines go first, since otherwise the search from the back would stop at the final
    // one and give an empty line. For "a\nb\n" the copy becomes "a\nb", the newline is found at 1
    // and "b" is returned. Text without a newline comes back whole.
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    size_t pos = t.rfind('\n');
    return pos == std::string::npos ? t : t.substr(pos + 1);
}

fs::path TempDir() {
    std::random_device rd;
    // `create_directories` accepts a folder that already exists, so a fresh folder depends on the
    // two random numbers in the name. The caller owns the folder and removes it as the last step
    // of its test.
    fs::path p = fs::temp_directory_path() / ("terminus-cli-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(p);
    return p;
}

TEST(CliTest, SecondInstanceOnOneDataFolderExitsNamingTheFirst) {
    const fs::path dir = TempDir();
    // The shell starts the first instance in the background and polls up to 100 times, 0.05 s
    // apart, so about 5 s, for a lock file that is not empty. Without that wait the second
    // instance could take the folder first. `$?` is echoed directly after the second instance, so
    // it holds that one's status, and the final `wait` lets the killed first instance end before
    // the folder is deleted.
    const std::string bin = Quote(std::string(TERMINUS_TEST_BINARY_DIR) + "/terminus");
    // The first instance runs long; the second starts once the first holds the folder.
    const std::string cmd = bin + " --headless --seconds 100000 --speed 50 --data-dir " + Quote(dir.string()) +
        " >/dev/null 2>&1 & pid=$!; for i in $(seq 100); do [ -s " + Quote((dir / "terminus.lock").string()) +
        " ] && break; sleep 0.05; done; " + bin + " --headless --seconds 1 --data-dir " + Quote(dir.string()) +
        " 2>&1; echo \"exit=$?\"; echo \"first=$pid\"; kill $pid; wait $pid 2>/dev/null; true";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 4096> buf{};
    // `fread` returns 0 at the end of the stream. A read may fill just part of the buffer, so `n`
    // bytes are appended rather than the whole array.
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    pclose(p);
    EXPECT_NE(out.find("exit=1"), std::string::npos) << out;
    const size_t first = out.find("first=");
    ASSERT_NE(first, std::string::npos) << out;
    // "first=" is 6 characters long and is the last thing echoed, so the rest of the output is the
    // process number and a newline: "first=4242\n" gives "4242". The message of the second
    // instance has to name exactly that process.
    std::string pid = out.substr(first + 6);
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    EXPECT_NE(out.find("in use by another Terminus (process " + pid + ")"), std::string::npos) << out;
    fs::remove_all(dir);
}

TEST(CliTest, HelpNamesEveryOption) {
    // Stderr is discarded in this call, so the option names have to be on standard output.
    Result r = RunGame("--help");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* opt : {"--headless", "--seconds", "--speed", "--seed", "--data-dir", "--assets", "--log-level", "--export-save",
                            "--import-save", "--version"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

TEST(CliTest, BadInputEndsWithOneMessageAndNonZeroExit) {
    fs::path dir = TempDir();
    // `args` goes to the shell as written, and `fragment` must appear somewhere in the combined
    // output. Several rows sit on a limit: 1e39 is above the largest 32-bit float, about 3.4e38,
    // and 18446744073709551616 is one more than the largest unsigned 64-bit number. "nan" and
    // "inf" are spellings that common number parsers accept, so they need a range check of their
    // own.
    struct Case {
        std::string args;
        std::string fragment;
    } cases[] = {
        {"--no-such-option", "no-such-option"},
        {"--headless --seconds abc", "seconds"},
        {"--headless --speed -2", "speed"},
        {"--headless --seconds nan", "--seconds: 'nan' is outside"},
        {"--headless --seconds inf", "--seconds: 'inf' is outside"},
        {"--headless --speed nan", "--speed: 'nan' is outside"},
        {"--headless --speed 1e39", "--speed: '1e39' is outside"},
        {"--headless --seed -1", "--seed: '-1' is not a whole number"},
        {"--headless --seed 18446744073709551616", "is larger than 18446744073709551615"},
        {"--headless --telemetry-url http://example.invalid", "is not an https:// address"},
        {"--headless --log-level loud", "log level"},
        {"--headless --assets " + Quote((dir / "missing").string()) + " --data-dir " + Quote(dir.string()), "asset folder"},
    };
    for (const Case& c : cases) {
        Result r = RunGame(c.args, true);
        EXPECT_NE(r.exitCode, 0) << c.args;
        EXPECT_NE(r.out.find(c.fragment), std::string::npos) << c.args << " -> " << r.out;
    }
    fs::remove_all(dir);
}

TEST(CliTest, SaveExportAndImportRunWithoutAWindowAndExitWithOneLine) {
    const fs::path dir = TempDir();
    const std::string data = " --data-dir " + Quote((dir / "data").string());
    // This short run creates the save that the export below reads. It is an ASSERT because the
    // later steps have nothing to work on without it.
    ASSERT_EQ(RunGame("--headless --seconds 1" + data).exitCode, 0);
    const fs::path file = dir / "save.json";
    Result exported = RunGame("--export-save " + Quote(file.string()) + data, true);
    EXPECT_EQ(exported.exitCode, 0) << exported.out;
    EXPECT_TRUE(fs::is_regular_file(file));
    // The import goes to a folder that nothing has written to yet, so a `save.db` found there
    // comes from the import and not from the first run.
    Result imported = RunGame("--import-save " + Quote(file.string()) + " --data-dir " + Quote((dir / "copy").string()), true);
    EXPECT_EQ(imported.exitCode, 0) << imported.out;
    EXPECT_TRUE(fs::is_regular_file(dir / "copy" / "save.db"));

    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the game opens it.
    std::ofstream(dir / "bad.json") << "{\"format\":\"terminus-save\",\"version\":9}";
    Result refused = RunGame("--import-save " + Quote((dir / "bad.json").string()) + data, true);
    EXPECT_EQ(refused.exitCode, 1);
    // One newline in stdout and stderr together means that the refusal is a single line with no
    // log lines around it.
    EXPECT_EQ(std::count(refused.out.begin(), refused.out.end(), '\n'), 1) << refused.out;
    EXPECT_NE(refused.out.find("terminus: '"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("format version is 9"), std::string::npos) << refused.out;
    Result both = RunGame("--import-save a --export-save b" + data, true);
    EXPECT_NE(both.exitCode, 0);
    EXPECT_NE(both.out.find("excludes"), std::string::npos) << both.out;
    fs::remove_all(dir);
}

TEST(CliTest, HeadlessRunPrintsTheSummaryAsItsLastLine) {
    fs::path dir = TempDir();
    Result r = RunGame("--headless --seconds 3 --speed 2 --seed 7 --data-dir " + Quote(dir.string()));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // `parse` throws when the last line is not JSON, and the test framework reports that as a
    // failure of this test.
    auto summary = nlohmann::json::parse(LastLine(r.out));
    // `summary` is not const, so asking for a missing key inserts a null, and the comparison then
    // fails in the ordinary way.
    EXPECT_EQ(summary["procedure"], "ProcedureGame");
    // The run asks for 3 seconds at speed 2 and still expects about 3 here, not 6: `--seconds`
    // counts game time, and the speed does not multiply it. Values from 2.95 to 3.05 pass.
    EXPECT_NEAR(summary["game_seconds"].get<double>(), 3.0, 0.05);
    EXPECT_TRUE(summary["currencies"].is_object());
    EXPECT_TRUE(fs::exists(dir / "save.db"));
    fs::remove_all(dir);
}

// Below a file-size limit (ulimit -f) the run is not ended by SIGXFSZ: its saves fail, and it exits 1
// naming the limit.
TEST(CliTest, AFileSizeLimitIsAFailedSaveNotACrash) {
    fs::path dir = TempDir();
    // `ulimit -f` counts blocks of 1024 bytes in bash, so 100 gives the 102400 bytes named in the
    // expected message. Other shells may use another block size, which is why the command has to
    // run under `bash -c`. The game inherits the limit from that shell.
    const std::string cmd = "ulimit -f 100; " + Quote(std::string(TERMINUS_TEST_BINARY_DIR) + "/terminus") +
        " --headless --seconds 20 --speed 20 --data-dir " + Quote(dir.string());
    Result r{-1, {}};
    FILE* p = popen(("bash -c " + Quote(cmd) + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 4096> buf{};
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) r.out.append(buf.data(), n);
    // `pclose` returns a wait status, not an exit code, so `WIFEXITED` has to hold before
    // `WEXITSTATUS` means anything. A shell reports a child killed by a signal as a status above
    // 128, which the check for exactly 1 also rejects.
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << r.out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << r.out;
    EXPECT_NE(LastLine(r.out).find("the final state could not be saved: the file size limit of 102400 bytes (ulimit -f) is reached"),
              std::string::npos)
        << r.out;
    fs::remove_all(dir);
}

} // namespace

namespace {

// A run killed at any moment leaves a save that the next run reads without a damaged record.
TEST(CliTest, KilledRunsLeaveReadableSaves) {
    fs::path dir = TempDir();
    const std::string bin = Quote(std::string(TERMINUS_TEST_BINARY_DIR) + "/terminus");
    const std::string data = Quote(dir.string());
    // A fixed seed repeats the same four delays from run to run with a given standard library. The
    // folder is kept between rounds, so each round starts from the save that the previous one
    // left.
    std::mt19937 rng(12345);
    for (int round = 0; round < 4; ++round) {
        int delayMs = std::uniform_int_distribution<int>(20, 250)(rng);
        // A long run at high speed writes records continuously; SIGKILL leaves no chance to flush.
        std::string cmd = bin + " --headless --seconds 100000 --speed 50 --data-dir " + data + " >/dev/null 2>&1 & pid=$!; sleep " +
            std::to_string(delayMs / 1000.0) + "; kill -9 $pid; wait $pid 2>/dev/null; true";
        // The closing `true` makes the shell return 0 whatever `wait` reports for the killed
        // process, so this checks that the shell ran and says nothing about the game.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // This run opens the folder of a process that had no chance to release it, so a lock left
        // by a dead instance must not keep it from starting.
        Result r = RunGame("--headless --seconds 1 --data-dir " + data, true);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.find(".corrupt."), std::string::npos) << "round " << round << ": " << r.out;
        // No record may be damaged: an error line about a record names its class.
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            // Both spellings count as record names. An error line with neither of them does not
            // fail the round.
            bool aboutRecord = line.find("SaveData") != std::string::npos || line.find("SaveDate") != std::string::npos;
            EXPECT_FALSE(line.find("[error]") != std::string::npos && aboutRecord) << "round " << round << ": " << line;
        }
    }
    fs::remove_all(dir);
}

} // namespace

#include <SDL_image.h>

#include "game/Game.h"

namespace {

// A window run writes exactly its size as a PNG and exits 0; the size is checked before anything runs.
TEST(CliTest, ScreenshotRunWritesThePictureOfTheWindow) {
    const char* display = std::getenv("DISPLAY");
    const char* ci = std::getenv("CI");
    // An empty variable counts as unset. With `CI` set a missing display is a failure, because a
    // skip there would pass unnoticed; on other machines the test is skipped.
    if (!display || !*display) {
        if (ci && *ci) FAIL() << "a display is needed (scripts/test.sh runs the tests under Xvfb)";
        GTEST_SKIP() << "no display";
    }
    fs::path dir = TempDir();
    fs::path shot = dir / "shot.png", script = dir / "play.txt";
    // The operation is due at 0.5 s of a 1 s run, so it has to be played, and echoed with "done",
    // before the picture ends the run.
    std::ofstream(script) << "at 0.5 Build 2\n";
    Result r = RunGame("--screenshot " + Quote(shot.string()) + " --seconds 1 --size 480x320 --script " + Quote(script.string()) +
                       " --data-dir " + Quote(dir.string()));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("at 0.5 Build 2: done"), std::string::npos) << "the script plays in a window too: " << r.out;
    // Decoding the file takes the size from the picture itself, so a file that merely exists, or
    // is cut short, does not pass.
    SDL_Surface* picture = IMG_Load(shot.c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    EXPECT_EQ(picture->w, 480);
    EXPECT_EQ(picture->h, 320);
    SDL_FreeSurface(picture);
    // The rows are a size without a height, a zero width, a size without numbers, and a screenshot
    // asked of a run without a window. Each must give exactly 2, while the refused import above
    // gives 1.
    for (const char* bad : {"--size 480", "--size 0x100", "--size axb", "--headless --screenshot x.png"}) {
        Result b = RunGame(std::string(bad) + " --data-dir " + Quote(dir.string()), true);
        EXPECT_EQ(b.exitCode, 2) << bad << ": " << b.out;
    }
    fs::remove_all(dir);
}

// The headless command prints the summary of the same game run in-process: no window code takes part.
TEST(CliTest, HeadlessSummaryIsTheGamesOwn) {
    // Each run gets its own empty folder, so neither starts from the save of the other.
    fs::path a = TempDir(), b = TempDir();
    Result r = RunGame("--headless --seconds 20 --seed 11 --data-dir " + Quote(a.string()));
    ASSERT_EQ(r.exitCode, 0);
    // Seed, length and tutorial start have to match what the command line run uses, or the two
    // summaries differ for reasons unrelated to the window code.
    terminus::GameOptions o;
    o.dataDir = b.string();
    o.seed = 11;
    o.tutorialAutoStart = true; // as the app plays
    std::string expected;
    {
        // The inner scope destroys the game before its folder is removed, while `expected`
        // outlives it. The summary is read after `Quit`, so it includes whatever quitting changes.
        terminus::Game game(o);
        std::string error;
        ASSERT_TRUE(game.RunSeconds(20, error)) << error;
        game.Quit();
        expected = game.SummaryLine();
    }
    EXPECT_EQ(LastLine(r.out), expected);
    fs::remove_all(a);
    fs::remove_all(b);
}

} // namespace
