// The automatic player on the real headless game: first milestones, determinism, sessions with time
// away, and the report files.
#include <gtest/gtest.h>

#include "TestTempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/AutoPlayer.h"
#include "game/PacingReport.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// Play fills the options, runs RunAutoPlay and hands back the record, which the tests then read or
// pass to WritePacingReport, reading the written files back with Slurp. Days are calendar time, so
// time away counts inside them. HasMilestone compares only the start of a milestone's text, so a
// check such as "Built " does not depend on what was built.
bool HasMilestone(const AutoPlayRecord& r, const std::string& prefix) {
    for (const Milestone& m : r.milestones)
        if (m.what.rfind(prefix, 0) == 0) return true;
    return false;
}

// A failed run marks the test as failed but does not stop it, so the caller still gets the record,
// perhaps empty. With both break arguments left at 0 the whole span is one session.
AutoPlayRecord Play(const std::string& dir, double days, double playMinutes = 0, double awayHours = 0, uint64_t seed = 7) {
    AutoPlayOptions o;
    o.reportDir = dir;
    o.days = days;
    o.playMinutes = playMinutes;
    o.awayHours = awayHours;
    o.seed = seed;
    AutoPlayRecord r;
    std::string error;
    EXPECT_TRUE(RunAutoPlay(o, r, error)) << error;
    return r;
}

// Reads in binary so that the PNG bytes and line ends arrive unchanged. A file that cannot be
// opened gives an empty string, which the checks on the content then catch.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(AutoPlayTest, ReachesTheFirstMilestonesAndRepeatsForASeed) {
    terminus::testing::TempDir dir("terminus_autoplay");
    const double days = 30.0 / 1440; // half an hour without breaks
    AutoPlayRecord a = Play(dir.str(), days);
    EXPECT_TRUE(HasMilestone(a, "First upgrade")) << a.milestones.size();
    EXPECT_TRUE(HasMilestone(a, "Built ")) << a.milestones.size();
    for (const Milestone& m : a.milestones) {
        EXPECT_LE(m.playSeconds, 30 * 60 + 1) << m.what;
        EXPECT_DOUBLE_EQ(m.playSeconds, m.calendarSeconds) << m.what; // no time away
    }
    EXPECT_GT(a.coinsBySource["tickets"], 0);
    // Must stop here when empty, because front() and back() below need at least one sample.
    ASSERT_FALSE(a.income.empty());
    EXPECT_GT(a.income.back().incomePerSecond, a.income.front().incomePerSecond);
    EXPECT_EQ(a.sessions, 1);

    // The second run gets the same folder and the same default seed, so the comparisons also fail
    // if anything the first run left behind changes the play.
    AutoPlayRecord b = Play(dir.str(), days);
    // The loop indexes b with a's count, so unequal counts have to end the test first.
    ASSERT_EQ(a.milestones.size(), b.milestones.size());
    for (size_t i = 0; i < a.milestones.size(); ++i) {
        EXPECT_EQ(a.milestones[i].what, b.milestones[i].what);
        EXPECT_DOUBLE_EQ(a.milestones[i].playSeconds, b.milestones[i].playSeconds) << a.milestones[i].what;
    }
    EXPECT_EQ(a.actions, b.actions);
    EXPECT_EQ(a.coinsBySource, b.coinsBySource);
}

TEST(AutoPlayTest, SessionsCollectOfflineCoinsAndCountCalendarTime) {
    terminus::testing::TempDir dir("terminus_autoplay");
    // 5 minutes, 2 hours away, 5 minutes.
    AutoPlayRecord r = Play(dir.str(), (2 * 60.0 + 10) / 1440, 5, 2);
    // The span is 130 minutes: 5 played, 120 away, 5 played. That makes 600 s of play and 600 +
    // 7200 = 7800 s of calendar.
    EXPECT_EQ(r.sessions, 2);
    EXPECT_NEAR(r.playSeconds, 600, 1);
    EXPECT_NEAR(r.calendarSeconds, 600 + 7200, 1);
    EXPECT_GT(r.coinsBySource["offline"], 0);
    // The two clocks differ by nothing in the first session and by exactly the break in the
    // second: a milestone at 400 s of play lies at 7600 s of calendar. The extra second allows the
    // first session to overrun 300 s slightly.
    for (const Milestone& m : r.milestones)
        EXPECT_DOUBLE_EQ(m.calendarSeconds - m.playSeconds, m.playSeconds > 300 + 1 ? 7200.0 : 0.0) << m.what;

    // The lambda lets the error text be checked before a false result ends the test.
    ASSERT_TRUE([&] {
        std::string error;
        bool ok = WritePacingReport(r, (dir.path / "report").string(), error);
        EXPECT_EQ(error, "");
        return ok;
    }());
    const fs::path report = dir.path / "report";
    for (const char* f : {"pacing.md", "milestones.csv", "income.csv", "coins_by_source.csv", "passengers_per_hour.csv"})
        EXPECT_TRUE(fs::exists(report / f)) << f;
    for (const char* png : {"income.png", "passengers.png", "milestones.png"}) {
        std::string bytes = Slurp(report / png);
        // A PNG file opens with an eight-byte signature whose bytes 1 to 3 spell the name; the
        // size check also keeps substr from throwing on an empty file.
        ASSERT_GT(bytes.size(), 8u) << png;
        EXPECT_EQ(bytes.substr(1, 3), "PNG") << png;
    }
    std::string csv = Slurp(report / "milestones.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "milestone,play_seconds,calendar_seconds,play_time,calendar_time");
    // One line for the header and one per milestone, each closed by a newline; a line break inside
    // a milestone's text would upset the count.
    EXPECT_EQ(static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n')), r.milestones.size() + 1);
    EXPECT_NE(Slurp(report / "coins_by_source.csv").find("offline,"), std::string::npos);

    // Nothing is bought while away, so the longest stretch without a purchase spans the two hours
    // away in calendar time, and the report names it.
    const AutoPlayRecord::Wall& wall = r.longestWall;
    EXPECT_GE(wall.seconds, 7200.0);
    // Both ends are on the calendar clock; on the play clock the same stretch would lack the 7200
    // s of the break.
    EXPECT_DOUBLE_EQ(wall.toCalendar - wall.fromCalendar, wall.seconds);
    EXPECT_LE(wall.fromPlay, 300.0 + 1);
    EXPECT_LE(wall.toCalendar, r.calendarSeconds + 1e-6);
    EXPECT_FALSE(wall.after.empty());
    EXPECT_FALSE(wall.before.empty());
    EXPECT_NE(Slurp(report / "pacing.md").find("Longest stretch without a purchase: " + FormatDuration(wall.seconds)), std::string::npos);
}

TEST(AutoPlayTest, RefusesBadOptions) {
    AutoPlayOptions o;
    AutoPlayRecord r;
    std::string error;
    EXPECT_FALSE(RunAutoPlay(o, r, error));
    EXPECT_NE(error.find("report"), std::string::npos);
    // With a report folder given, the refusal can only be about the days.
    o.reportDir = "/tmp/unused-autoplay";
    o.days = 0;
    EXPECT_FALSE(RunAutoPlay(o, r, error));
    EXPECT_NE(error.find("days"), std::string::npos);
}

TEST(PacingReportTest, FormatsDurations) {
    EXPECT_EQ(FormatDuration(0), "00:00:00");
    EXPECT_EQ(FormatDuration(3661), "01:01:01");
    // 86459.6 s is rounded to 86460 before it is split, giving one day and 60 s. Rounding the
    // seconds alone after the split would show 60 in the last place.
    EXPECT_EQ(FormatDuration(86400 + 59.6), "1 d 00:01:00");
    EXPECT_EQ(FormatDuration(-5), "00:00:00");
}

} // namespace
} // namespace terminus
