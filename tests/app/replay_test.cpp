// A session recorded in a window replays headless to the same summary, byte for byte; a replay refuses
// a start save that is not the recorded one and a recording that never ended.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "TestTempDir.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

using terminus::testing::ReadFile;
using Result = terminus::testing::CommandRun;
std::string Quote(const std::string& s) { return terminus::testing::ShellQuote(s); }

Result RunGame(const std::string& args) {
    // Stderr is merged in because the refusal messages are looked for in `out`. The log level is
    // held at error so that ordinary log lines stay out of the text that `LastLine` searches.
    return terminus::testing::RunCommand(Quote(std::string(TERMINUS_TEST_BINARY_DIR) + "/terminus") + " --assets " +
                                         Quote(TERMINUS_SOURCE_ASSETS) + " --log-level error " + args + " 2>&1");
}

std::string LineAfter(const std::string& text, const std::string& prefix) {
    // Returns the rest of the line after the first occurrence of `prefix`. In "# summary X\n" the
    // 10-character prefix is found at 0, so the result starts at 10, ends before the newline at 11
    // and is "X". A missing prefix and an empty rest both give an empty string, and a last line
    // without a newline is taken to its end.
    const size_t at = text.find(prefix);
    if (at == std::string::npos) return {};
    const size_t start = at + prefix.size(), end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string LastLine(std::string t) {
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const size_t pos = t.rfind('\n');
    return pos == std::string::npos ? t : t.substr(pos + 1);
}

} // namespace

TEST(Replay, AWindowSessionReplaysHeadlessToTheSameSummary) {
    // The starting station is built by a Python script, so the test is skipped where Python cannot
    // run.
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    terminus::testing::TempDir dir("terminus_replay");
    const fs::path played = dir.path / "played", replayed = dir.path / "replayed";
    const std::string tool = (fs::path(TERMINUS_SOURCE_ASSETS).parent_path() / "tools/screenshots/full_station.py").string();
    ASSERT_EQ(std::system(("python3 " + Quote(tool) + " " + Quote(played.string()) + " > /dev/null").c_str()), 0);
    fs::create_directories(replayed);
    // The copy has to be made before the window session, which moves the save in `played` on. The
    // replay needs the state that the recording started from.
    fs::copy_file(played / "save.db", replayed / "save.db");

    // Clicks through the pointer, a hold, economy operations and a tap on a room, over a living station.
    std::ofstream(dir.path / "session.txt") << "at 1 open UIPopup_OfflineTime\n"
                                               "at 2 click UIPopup_OfflineTime/Content/Body/BtnCollect\n"
                                               "at 3 UpgradeLevel 2\n"
                                               "at 4 tap Station/Buildings/Room_13_Security\n"
                                               "at 4.5 close UIPopup_Security\n"
                                               "at 5 open UIPopup_OfflineTime\n"
                                               "at 6 hold UIPopup_OfflineTime/Content/Body/BtnCollect 0.5\n"
                                               "at 8 UpgradeParking 1\n";
    const fs::path recording = dir.path / "session.rec";
    Result window = RunGame("--seconds 12 --size 720x1280 --data-dir " + Quote(played.string()) + " --script " +
                            Quote((dir.path / "session.txt").string()) + " --record " + Quote(recording.string()));
    ASSERT_EQ(window.exitCode, 0) << window.out;
    const std::string rec = ReadFile(recording);
    // The searched texts begin with the space that follows the recorded time, so the time itself
    // is not fixed. The hold text has no newline at its end, which leaves open how many digits
    // follow 0.5.
    EXPECT_NE(rec.find(" click UIPopup_OfflineTime/Content/Body/BtnCollect\n"), std::string::npos) << rec;
    EXPECT_NE(rec.find(" hold UIPopup_OfflineTime/Content/Body/BtnCollect 0.5"), std::string::npos) << rec;
    EXPECT_NE(rec.find(" UpgradeLevel 2\n"), std::string::npos) << rec;
    const std::string recordedSummary = LineAfter(rec, "# summary ");
    // Without this stop, an empty recorded summary could match an empty last line of the replay
    // and prove nothing.
    ASSERT_FALSE(recordedSummary.empty()) << rec;

    // The command names no seed, length, speed or window size, so the replay has to get what it
    // needs from the recording.
    Result replay = RunGame("--replay " + Quote(recording.string()) + " --data-dir " + Quote(replayed.string()));
    EXPECT_EQ(replay.exitCode, 0) << replay.out;
    EXPECT_EQ(LastLine(replay.out), recordedSummary);

    // The replayed folder has moved on: its save is no longer the recorded start.
    Result again = RunGame("--replay " + Quote(recording.string()) + " --data-dir " + Quote(replayed.string()));
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.out.find("starts from another save"), std::string::npos) << again.out;
}

TEST(Replay, ARecordingWithoutItsEndIsRefused) {
    terminus::testing::TempDir dir("terminus_replay");
    // This file has the recording header and one operation but no end, so it is recognised and
    // refused for its missing end. `junk.rec` below lacks even the header and gets the other
    // message. Both give status 2, while the wrong starting save in the test above gives 1.
    std::ofstream(dir.path / "cut.rec") << "# terminus recording 1\n# seed 3\n# speed 1\n# step 0.016666668\n# clock 0 0\n# save none\n"
                                           "at 1 Build 2\n";
    Result r = RunGame("--replay " + Quote((dir.path / "cut.rec").string()) + " --data-dir " + Quote((dir.path / "d").string()));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("has no end"), std::string::npos) << r.out;
    std::ofstream(dir.path / "junk.rec") << "at 1 Build 2\n";
    r = RunGame("--replay " + Quote((dir.path / "junk.rec").string()) + " --data-dir " + Quote((dir.path / "d").string()));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("is not a terminus recording"), std::string::npos) << r.out;
}
