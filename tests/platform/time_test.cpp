/*
 * Checks the frame clock, the conversion between calendar dates and ticks, the packed date format
 * and the wall clocks with their time zones. Ticks are 100-nanosecond steps counted from midnight
 * on the first day of year 1, and an instant before that is negative. Most expected values are
 * built with CivilToTicks, which is itself tied to literal tick counts in CivilKnownInstants. The
 * zone tests change the process's TZ variable, which their fixture puts back. A ManualWallClock
 * follows that zone until it is given a fixed offset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/time/Time.h"

using namespace terminus;

namespace {

struct TimeTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
};

// Pins TZ for the test and restores the previous value afterwards.
struct TzTest : TimeTest {
    // No value means that TZ was not set at all, which differs from set but empty: TearDown then
    // removes the variable instead of setting it.
    std::optional<std::string> saved;
    void SetUp() override {
        // Copied into a string, since a later setenv may invalidate the pointer getenv returned.
        if (const char* tz = std::getenv("TZ")) saved = tz;
    }
    // Runs even when an ASSERT ends the test early, so a changed zone does not reach the next
    // test. tzset makes the C library read the restored value.
    void TearDown() override {
        if (saved) ::setenv("TZ", saved->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    static void SetTz(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
};

TEST_F(TimeTest, FrameClockScalesGameTimeOnly) {
    FrameClock clock;
    clock.Advance(0.5f);
    ASSERT_TRUE(clock.SetTimeScale(2.0f));
    clock.Advance(0.25f);
    // DeltaTime covers the last step only: 0.25 at scale 2 is 0.5. Time adds up scaled steps, 0.5
    // + 0.5, and UnscaledTime the raw ones, 0.5 + 0.25.
    EXPECT_FLOAT_EQ(clock.DeltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(clock.UnscaledDeltaTime(), 0.25f);
    EXPECT_DOUBLE_EQ(clock.Time(), 1.0);
    EXPECT_DOUBLE_EQ(clock.UnscaledTime(), 0.75);
    EXPECT_EQ(clock.FrameCount(), 2u);

    // Zero is a valid scale: game time stands still while unscaled time goes on from 0.75 to 1.75.
    ASSERT_TRUE(clock.SetTimeScale(0.0f)); // paused
    clock.Advance(1.0f);
    EXPECT_DOUBLE_EQ(clock.Time(), 1.0);
    EXPECT_DOUBLE_EQ(clock.UnscaledTime(), 1.75);
}

TEST_F(TimeTest, APausedFrameClockKeepsTheScaleSetWhilePaused) {
    FrameClock clock;
    ASSERT_TRUE(clock.SetTimeScale(2.0f));
    // Pausing is kept apart from the scale. Were it done by setting the scale to 0, the change
    // made during the pause would either end it or be lost.
    clock.SetPaused(true);
    clock.Advance(1.0f);
    EXPECT_FLOAT_EQ(clock.DeltaTime(), 0);
    EXPECT_DOUBLE_EQ(clock.Time(), 0);
    EXPECT_DOUBLE_EQ(clock.UnscaledTime(), 1.0);
    ASSERT_TRUE(clock.SetTimeScale(3.0f)); // the speed option changed while paused
    clock.SetPaused(false);
    clock.Advance(1.0f);
    EXPECT_FLOAT_EQ(clock.DeltaTime(), 3.0f);
}

TEST_F(TimeTest, FrameClockRefusesBadScalesAndSteps) {
    FrameClock clock;
    ASSERT_TRUE(clock.SetTimeScale(3.0f));
    // NaN is listed because each ordered comparison with it is false, so a plain test for "below
    // zero" would let it through.
    for (float bad : {std::nanf(""), -1.0f, std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(clock.SetTimeScale(bad));
        EXPECT_FLOAT_EQ(clock.TimeScale(), 3.0f);
    }
    // A bad step still counts as a frame but adds no time, so one faulty reading can't turn the
    // running totals into NaN or move them back.
    clock.Advance(-1.0f);
    clock.Advance(std::nanf(""));
    EXPECT_DOUBLE_EQ(clock.Time(), 0.0);
    EXPECT_DOUBLE_EQ(clock.UnscaledTime(), 0.0);
    EXPECT_EQ(clock.FrameCount(), 2u);
}

// One instant in both forms. ticks and dayOfYear are the expected results, and dayOfYear starts at
// 1.
struct CivilCase {
    int year, month, day, hour, minute, second;
    int64_t ticks;
    int dayOfYear;
};

TEST_F(TimeTest, CivilKnownInstants) {
    // On 29 February 2000 at noon, 31 + 28 = 59 whole days and 43,200 seconds have passed, and it
    // is day 60. 1 March 1900 is day 60 as well, because that February has no 29th, while the last
    // day of 2024 is day 366.
    const CivilCase cases[] = {
        {1, 1, 1, 0, 0, 0, 0, 1},
        {1970, 1, 1, 0, 0, 0, kUnixEpochTicks, 1},
        {2000, 1, 1, 0, 0, 0, 630'822'816'000'000'000, 1},
        {2000, 2, 29, 12, 0, 0, 630'822'816'000'000'000 + (59 * 86'400LL + 43'200) * kTicksPerSecond, 60},
        {2024, 12, 31, 23, 59, 59, CivilToTicks(2025, 1, 1) - kTicksPerSecond, 366},
        {1900, 3, 1, 0, 0, 0, CivilToTicks(1900, 2, 28) + kTicksPerDay, 60}, // 1900 is not a leap year
        {9999, 12, 31, 23, 59, 59, 3'155'378'975'990'000'000, 365},
    };
    for (const CivilCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(CivilToTicks(c.year, c.month, c.day, c.hour, c.minute, c.second), c.ticks);
        const CivilTime t = TicksToCivil(c.ticks);
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);
        EXPECT_EQ(t.dayOfYear, c.dayOfYear);
    }
}

TEST_F(TimeTest, CivilEveryDayFollowsTheLast) {
    // Walks every day from year 1 to 3000: each is the next calendar day and converts back.
    CivilTime prev = TicksToCivil(0);
    for (int64_t day = 1; day < 1'095'000; ++day) {
        // Three seconds past midnight, so that the time of day has to survive the round trip along
        // with the date.
        const int64_t ticks = day * kTicksPerDay + 3 * kTicksPerSecond;
        const CivilTime c = TicksToCivil(ticks);
        // ASSERT stops at the first wrong day; with EXPECT one error could print a message for
        // each of the days that follow.
        ASSERT_EQ(CivilToTicks(c.year, c.month, c.day, c.hour, c.minute, c.second), ticks);
        const bool sameMonth = c.year == prev.year && c.month == prev.month && c.day == prev.day + 1;
        const bool nextMonth = c.day == 1 &&
            ((c.year == prev.year && c.month == prev.month + 1) || (c.year == prev.year + 1 && c.month == 1 && prev.month == 12));
        ASSERT_TRUE(sameMonth || nextMonth) << c.year << "-" << c.month << "-" << c.day;
        // Counts up by one within a year and starts again at 1 when the year changes.
        ASSERT_EQ(c.dayOfYear, c.year == prev.year ? prev.dayOfYear + 1 : 1);
        prev = c;
    }
}

TEST_F(TimeTest, CivilToTicksRollsOverflowingFields) {
    // A field outside its range carries into the next larger one: month 13 is January of the
    // following year, month 0 is December of the year before, and second -1 steps back over
    // midnight and New Year.
    EXPECT_EQ(CivilToTicks(2023, 13, 1), CivilToTicks(2024, 1, 1));
    EXPECT_EQ(CivilToTicks(2024, 0, 1), CivilToTicks(2023, 12, 1));
    EXPECT_EQ(CivilToTicks(2024, 1, 32), CivilToTicks(2024, 2, 1));
    EXPECT_EQ(CivilToTicks(2024, 1, 1, 24), CivilToTicks(2024, 1, 2));
    EXPECT_EQ(CivilToTicks(2024, 1, 1, 0, 0, -1), CivilToTicks(2023, 12, 31, 23, 59, 59));
}

TEST_F(TimeTest, DayStartFloorsTowardsThePast) {
    const int64_t noon = CivilToTicks(2024, 5, 6, 12);
    EXPECT_EQ(DayStart(noon), CivilToTicks(2024, 5, 6));
    EXPECT_EQ(DayStart(CivilToTicks(2024, 5, 6)), CivilToTicks(2024, 5, 6));
    // C++ division rounds towards zero, so -1 / kTicksPerDay is 0 and would give the start of the
    // following day. The tick before zero belongs to the day that starts at -kTicksPerDay.
    EXPECT_EQ(DayStart(-1), -kTicksPerDay);
}

TEST_F(TimeTest, PackedLocalDate) {
    const int64_t utc = CivilToTicks(2024, 3, 1, 8, 30);
    const int64_t packed = PackLocalDate(utc);
    EXPECT_LT(packed, 0); // bit 63 set
    // The top two bits are binary 10, and the 62 bits below them hold the UTC ticks. The cast to
    // unsigned makes the shift bring in zeros instead of copies of the sign bit.
    EXPECT_EQ(static_cast<uint64_t>(packed) >> 62, 2u);
    EXPECT_EQ(UnpackUtcTicks(packed), utc);
    // Instants just before year 1 (a zone east of UTC at 0001-01-01) survive the 62-bit field.
    EXPECT_EQ(UnpackUtcTicks(PackLocalDate(-3600 * kTicksPerSecond)), -3600 * kTicksPerSecond);
    EXPECT_EQ(UnpackUtcTicks(PackLocalDate(0)), 0);
    // The last tick of year 9999 is about 3.16e18, below 2^62 at about 4.61e18, so the field still
    // has room above it for negative instants wrapped into 62 bits.
    EXPECT_EQ(UnpackUtcTicks(PackLocalDate(3'155'378'975'999'999'999)), 3'155'378'975'999'999'999);

    ManualWallClock clock;
    clock.SetFixedOffsetSeconds(8 * 3600);
    // The packed value holds UTC, and the local time is worked out with the offset of the clock
    // passed in: 08:30 becomes 16:30.
    EXPECT_EQ(PackedToLocalTicks(clock, packed), utc + 8 * 3600 * kTicksPerSecond);
}

TEST_F(TimeTest, ManualClockStandsStillUntilMoved) {
    ManualWallClock clock(CivilToTicks(2024, 1, 1));
    EXPECT_EQ(clock.UtcNowTicks(), CivilToTicks(2024, 1, 1));
    // 90.5 seconds are one minute, 30 seconds and half of kTicksPerSecond, so the fraction is
    // kept.
    clock.AddSeconds(90.5);
    EXPECT_EQ(clock.UtcNowTicks(), CivilToTicks(2024, 1, 1, 0, 1, 30) + kTicksPerSecond / 2);
    clock.SetFixedOffsetSeconds(-5 * 3600);
    // Five hours back from 00:01:30 crosses midnight and the turn of the year.
    EXPECT_EQ(clock.LocalNowTicks(), CivilToTicks(2023, 12, 31, 19, 1, 30) + kTicksPerSecond / 2);
    EXPECT_EQ(clock.LocalToUtcTicks(clock.LocalNowTicks()), clock.UtcNowTicks());
}

TEST_F(TzTest, SystemClockFollowsTz) {
    SystemWallClock clock;
    const int64_t now = clock.UtcNowTicks();
    const int64_t expected = kUnixEpochTicks + static_cast<int64_t>(std::time(nullptr)) * kTicksPerSecond;
    // std::time gives whole seconds and is read after the clock, so the two may differ a little.
    EXPECT_LE(std::llabs(now - expected), 2 * kTicksPerSecond);

    const int64_t utc = CivilToTicks(2024, 6, 1, 12, 0, 0) + 1234567; // keeps sub-second ticks
    SetTz("UTC0");
    EXPECT_EQ(clock.UtcToLocalTicks(utc), utc);
    // In a TZ string the number is what must be added to local time to get UTC, so CST-8 lies
    // eight hours east of it.
    SetTz("CST-8");
    EXPECT_EQ(clock.UtcToLocalTicks(utc), utc + 8 * 3600 * kTicksPerSecond);
    EXPECT_EQ(clock.LocalToUtcTicks(utc + 8 * 3600 * kTicksPerSecond), utc);
}

// The wall clock's reading stays exact past 2262, where a 64-bit count of nanoseconds since 1970 ends,
// up to the last tick of year 9999; beyond the range it holds at its ends.
TEST_F(TzTest, WallClockInstantsPast2262) {
    struct Case {
        int64_t seconds, nanos, ticks;
    };
    // The second case is 2^63 nanoseconds, one more than a signed 64-bit count can hold; its
    // 854,775,808 ns become 8,547,758 ticks, with the rest below 100 ns dropped. Second
    // 253,402,300,800 would begin year 10000, so four times that is held at the last tick of 9999,
    // and the lowest 64-bit value is held at tick 0.
    const Case cases[] = {
        {0, 0, kUnixEpochTicks},
        {9'223'372'036, 854'775'808, CivilToTicks(2262, 4, 11, 23, 47, 16) + 8'547'758}, // one past the nanosecond clock
        {10'413'792'000, 0, CivilToTicks(2300, 1, 1)},
        {253'402'300'799, 999'999'999, CivilToTicks(10000, 1, 1) - 1},
        {253'402'300'800 * 4, 0, CivilToTicks(10000, 1, 1) - 1},
        {-62'135'596'800, 0, 0},
        {std::numeric_limits<int64_t>::min(), 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(UnixToTicks(c.seconds, c.nanos), c.ticks) << c.seconds;
    EXPECT_EQ(TicksToCivil(CivilToTicks(10000, 1, 1) - 1).year, 9999);
    // The zone's rules still apply then.
    SetTz("EST5EDT,M3.2.0,M11.1.0");
    ManualWallClock clock(CivilToTicks(2300, 7, 1, 12));
    // July has daylight time, four hours behind UTC; the December instant below has standard time,
    // five hours behind.
    EXPECT_EQ(clock.LocalNowTicks(), CivilToTicks(2300, 7, 1, 8));
    EXPECT_EQ(clock.LocalToUtcTicks(CivilToTicks(9999, 12, 31, 12)), CivilToTicks(9999, 12, 31, 17));
}

TEST_F(TzTest, DaylightSavingRulesAtTheInstant) {
    // Standard time is five hours behind UTC. Daylight time is four behind and runs from the
    // second Sunday in March to the first Sunday in November, changing at 02:00 local time.
    SetTz("EST5EDT,M3.2.0,M11.1.0");
    ManualWallClock clock; // machine rules, no fixed offset
    const int64_t summer = CivilToTicks(2024, 7, 1, 12);
    const int64_t winter = CivilToTicks(2024, 1, 15, 12);
    EXPECT_EQ(clock.UtcToLocalTicks(summer), summer - 4 * 3600 * kTicksPerSecond);
    EXPECT_EQ(clock.UtcToLocalTicks(winter), winter - 5 * 3600 * kTicksPerSecond);
    // Local to UTC and back gives the same time for hours that exist once. The 1950 value lies
    // before the Unix epoch, where the count of seconds is negative.
    for (int64_t local : {CivilToTicks(2024, 7, 1, 8), CivilToTicks(2024, 1, 15, 7), CivilToTicks(1950, 1, 1)})
        EXPECT_EQ(clock.UtcToLocalTicks(clock.LocalToUtcTicks(local)), local);
    // 02:30 on the spring-forward day does not exist: it still maps to an instant in the hour around it.
    const int64_t gap = CivilToTicks(2024, 3, 10, 2, 30);
    const int64_t mapped = clock.LocalToUtcTicks(gap);
    // With the standard offset of five hours 02:30 is 07:30 UTC, with the daylight offset of four
    // it is 06:30. These bounds allow both readings, and the exact check after them settles on the
    // first.
    EXPECT_GE(mapped, CivilToTicks(2024, 3, 10, 6, 30));
    EXPECT_LE(mapped, CivilToTicks(2024, 3, 10, 7, 30));
    EXPECT_EQ(mapped, CivilToTicks(2024, 3, 10, 7, 30)) << "read with the offset before the change";
    // 01:30 on the fall-back day happens twice: the second one (standard time again) is taken.
    EXPECT_EQ(clock.LocalToUtcTicks(CivilToTicks(2024, 11, 3, 1, 30)), CivilToTicks(2024, 11, 3, 6, 30));
    // Hours next to a change keep their own side's offset.
    EXPECT_EQ(clock.LocalToUtcTicks(CivilToTicks(2024, 3, 9, 23)), CivilToTicks(2024, 3, 10, 4));
    // Daylight time already holds at 03:30, so four hours are added. The result is the same
    // instant that the missing 02:30 maps to.
    EXPECT_EQ(clock.LocalToUtcTicks(CivilToTicks(2024, 3, 10, 3, 30)), CivilToTicks(2024, 3, 10, 7, 30));
    // The clocks went back at 02:00, so 02:30 happens once, in standard time, and five hours are
    // added.
    EXPECT_EQ(clock.LocalToUtcTicks(CivilToTicks(2024, 11, 3, 2, 30)), CivilToTicks(2024, 11, 3, 7, 30));
}

TEST_F(TzTest, ConversionsFollowAChangedTzWithoutTheCallerReadingIt) {
    SystemWallClock clock;
    const int64_t utc = CivilToTicks(2024, 6, 1, 12);
    ::setenv("TZ", "UTC0", 1);
    // TZ was changed by setenv alone here, without tzset. localtime_r need not read the variable
    // again by itself, so the conversion has to see to that.
    EXPECT_EQ(clock.UtcToLocalTicks(utc), utc);
    ::setenv("TZ", "JST-9", 1);
    EXPECT_EQ(clock.UtcToLocalTicks(utc), utc + 9 * 3600 * kTicksPerSecond);
    EXPECT_EQ(clock.LocalToUtcTicks(utc + 9 * 3600 * kTicksPerSecond), utc);
    ::unsetenv("TZ");
    ::setenv("TZ", "UTC0", 1);
    // The first conversion after this change goes from local to UTC, so that direction has to
    // notice a new TZ without help from the other one.
    EXPECT_EQ(clock.LocalToUtcTicks(utc), utc);
}

} // namespace
