/*
 * Pins the exact text that the GameTools helpers produce for clock times, short durations and
 * joined values. The clock cases are rows of a table run through one call, so a new case needs
 * just a new row. The fixture makes a context current and builds the services in it before each
 * test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "util/GameTools.h"

using namespace terminus;

namespace {

// Member order matters: the context exists first, the scope makes it current, and the services are
// built in it. Destruction runs the other way round.
struct GameToolsTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, terminus::testing::BuildThroughCore};
};

struct TimeCase {
    int time;
    TimeStrType type;
    bool useUnit;
    bool isShort;
    const char* text;
};

TEST_F(GameToolsTest, ClockTextTable) {
    using T = TimeStrType;
    // 3725 s is 1 h, 2 min and 5 s. Mmss folds hours into minutes (62:05), Hhmm drops the seconds,
    // and the unit form of Hhmm keeps its trailing space. Hours grow past two digits: INT_MAX is
    // 596523 h with 847 s left, or 14:07.
    const TimeCase cases[] = {
        {3725, T::Hhmmss, false, false, "01:02:05"},
        {3725, T::Hhmmss, true, false, "01h 02m 05s"},
        {3725, T::Hhmm, true, false, "01h 02m "},
        {3725, T::Hhmm, false, false, "01:02"},
        {7200, T::Hhmm, false, true, "02:00"},
        {3725, T::Mmss, false, false, "62:05"},
        {65, T::Mmss, true, false, "01m 05s"},
        {0, T::Hhmmss, false, false, "00:00:00"},
        {0, T::Mmss, true, false, "00m 00s"},
        {59, T::Mmss, false, false, "00:59"},
        {3600, T::Hhmmss, false, false, "01:00:00"},
        {360000, T::Hhmmss, false, false, "100:00:00"},
        {INT_MAX, T::Hhmmss, false, false, "596523:14:07"},
        // Short form drops a zero hour part, then a zero minute part (seconds then unpadded).
        {125, T::Hhmmss, false, true, "02:05"},
        {5, T::Hhmmss, true, true, "5s"},
        {0, T::Hhmmss, false, true, "0"},
        {3605, T::Hhmmss, false, true, "01:00:05"},
        {3725, T::Hhmmss, true, true, "01h 02m 05s"},
        {125, T::Hhmm, true, true, "02m "},
        {30, T::Hhmm, true, true, ""},
        {7, T::Mmss, false, true, "7"},
        {67, T::Mmss, false, true, "01:07"},
        // A countdown that ran past zero shows zero.
        {-5, T::Hhmmss, false, false, "00:00:00"},
        {-5, T::Mmss, true, true, "0s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameTools::GetTimeStr(c.time, c.type, c.useUnit, c.isShort), c.text)
            << c.time << " type " << static_cast<int>(c.type) << " units " << c.useUnit << " short " << c.isShort;
}

// From 60 s on the seconds are cut off, not rounded, so 119 gives 1m. Minutes are not turned into
// hours: 7200 gives 120m.
TEST_F(GameToolsTest, FormatTimeStrSwitchesToWholeMinutes) {
    EXPECT_EQ(GameTools::GetFormatTimeStr(0), "0s");
    EXPECT_EQ(GameTools::GetFormatTimeStr(59), "59s");
    EXPECT_EQ(GameTools::GetFormatTimeStr(60), "1m");
    EXPECT_EQ(GameTools::GetFormatTimeStr(119), "1m");
    EXPECT_EQ(GameTools::GetFormatTimeStr(7200), "120m");
}

// Covers each kind of argument: text, integers, a char, float and double in their shortest form,
// and a bool as a capitalised word. No separator is added, hence "True-7".
TEST_F(GameToolsTest, StringBuilderUsesDefaultTextForms) {
    std::string name = "Bus";
    EXPECT_EQ(GameTools::StringBuilder("Lv.", 3, " ", name, ' ', 2.5f, " ", 0.1, " ", true, -7L), "Lv.3 Bus 2.5 0.1 True-7");
    EXPECT_EQ(GameTools::StringBuilder(1.0f / 3.0f), "0.33333334");
    EXPECT_EQ(GameTools::StringBuilder(), "");
}

} // namespace
