// The scripted player: parsing with line numbers, and actions running through the economy operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestTempDir.h"
#include "game/Game.h"
#include "game/Script.h"

namespace terminus {
namespace {

// Feeds script text to a ScriptPlayer and checks the stages a script goes through. Parse turns
// text into timed actions or fails with a message, LoadFile does the same for a path and refuses
// unsuitable ones, and Update runs the actions that are due and writes an outcome line for each.
// The last test ties the player to a live Game, because the actions change that game's economy.
TEST(ScriptTest, MalformedLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"at 1 Build 2\nBuild 2\n", "line 2: expected 'at"},
        {"at -1 Build 2\n", "line 1: '-1' is not a time"},
        {"at 5 Build 2\nat 3 Build 3\n", "line 2: times must not go backwards"},
        {"\n# comment\nat 1 Fly 2\n", "line 3: unknown action 'Fly'"},
        {"at 1 Build\n", "line 1: Build takes 1 number(s)"},
        {"at 1 UpgradeItem 2 x\n", "line 1: 'x' is not a whole number"},
        {"at 1 tap\n", "line 1: tap takes one scene path"},
        {"at 1 repair now\n", "line 1: repair takes no arguments"},
    };
    for (const Case& c : cases) {
        ScriptPlayer player;
        std::string error;
        EXPECT_FALSE(player.Parse(c.text, error)) << c.text;
        // rfind from position 0 can match only at the very start, so the message must begin with
        // the expected text while its tail stays free.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
    ScriptPlayer ok;
    std::string error;
    // Comment and blank lines count as lines but give no action, so these five lines yield three
    // actions. Time 0 and fractional times are both valid.
    EXPECT_TRUE(ok.Parse("# a session\n\nat 0 Build 2\nat 0.5 tap Station/Buildings\nat 2 repair\n", error)) << error;
    EXPECT_EQ(ok.Actions().size(), 3u);
}

TEST(ScriptTest, OnlyARegularFileOfSensibleSizeIsRead) {
    testing::TempDir dir("terminus_script");
    const std::string big = (dir.path / "big.txt").string();
    // resize_file needs an existing file, so an empty one is made and closed first. One byte over
    // the limit is the smallest size that must be refused.
    std::ofstream(big).close();
    std::filesystem::resize_file(big, ScriptPlayer::kMaxScriptBytes + 1); // sparse: no disk used
    const std::string good = (dir.path / "good.txt").string();
    std::ofstream(good) << "at 1 Build 2\n";
    struct Case {
        std::string path;
        const char* error;
    } cases[] = {
        {"/dev/zero", "is not a regular file"},
        {dir.str(), "is not a regular file"},
        {(dir.path / "missing.txt").string(), "no such file"},
        {big, "is larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        ScriptPlayer player;
        std::string error;
        EXPECT_FALSE(player.LoadFile(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.path << " -> " << error;
    }
    ScriptPlayer player;
    std::string error;
    EXPECT_TRUE(player.LoadFile(good, error)) << error;
    EXPECT_EQ(player.Actions().size(), 1u);
}

TEST(ScriptTest, ActionsRunAtTheirTimeAndReportTheirOutcome) {
    testing::TempDir dir("terminus_script");
    GameOptions options;
    options.dataDir = dir.str();
    Game game(options);
    ScriptPlayer player;
    std::string error;
    ASSERT_TRUE(player.Parse("at 0 Build 2\nat 0 Build 2\nat 1 UpgradeStation\nat 2 repair\nat 3 tap No/Such/Object\n", error));
    ASSERT_TRUE(game.RunUntilGame(error)) << error;
    // Read after the start-up but before the first Update, so the price of the build falls between
    // the two readings.
    const double coinsBefore = game.Summary()["currencies"]["1"].get<double>();
    std::ostringstream out;
    ASSERT_TRUE(game.RunSeconds(1.5, error, [&] {
        player.Update(game.GameSeconds(), out);
        return false;
    })) << error;
    // After 1.5 seconds the actions at 0, 0 and 1 have run, and those at 2 and 3 are left.
    EXPECT_EQ(player.Remaining(), 2u);
    // The time is handed in directly, so 10 makes both remaining actions due in one call without
    // playing the seconds between.
    game.RunScriptStep([&] { player.Update(10, out); });
    std::istringstream lines(out.str());
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 5u) << out.str();
    EXPECT_EQ(got[0], "at 0 Build 2: done");
    EXPECT_EQ(got[1].rfind("at 0 Build 2: not_possible_now", 0), 0u) << got[1]; // the second build is refused
    EXPECT_EQ(got[2].rfind("at 1 UpgradeStation: ", 0), 0u) << got[2];
    EXPECT_EQ(got[3], "at 2 repair: not_possible_now (no vehicle waits for repair)");
    EXPECT_EQ(got[4].rfind("at 3 tap No/Such/Object: not_possible_now", 0), 0u) << got[4];
    EXPECT_LT(game.Summary()["currencies"]["1"].get<double>(), coinsBefore); // the build was paid once
}

} // namespace
} // namespace terminus
