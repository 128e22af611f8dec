/*
 * Pins the text and rounding rules for numbers shown to the player or stored: amounts with unit
 * suffixes, default float and double texts, rounding of halves to even, and strict integer
 * parsing. Most checks are tables of input and expected text. Many inputs sit exactly on a tie or
 * just beside a limit, so a change of rounding mode or of the order of scaling and rounding shows
 * up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "util/GlobalTools.h"
#include "util/NumberFormat.h"

using namespace terminus;

namespace {

// The members build on each other from top to bottom: the context, the scope that makes it
// current, the services in it.
struct NumberTextTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, terminus::testing::BuildThroughCore};
};

struct SerializeCase {
    float num;
    int digit;
    const char* text;
};

// The form is chosen from the unrounded value: 9999.5 is below 10000, so it rounds to a plain
// 10000 and not to 10K. In the same way 999950 stays in thousands and reads 1000K. Negative
// amounts keep the plain form whatever their size.
TEST_F(NumberTextTest, SerializeNumberTable) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Big amounts keep one decimal, ties to even: 12250 is 12.25K and gives 12.2K, 12350 is 12.35K
    // and gives 12.4K. A zero decimal is dropped, so 10000 reads 10K.
    const SerializeCase cases[] = {
        // Plain amounts below 10000, rounded halves to even.
        {0.0f, 0, "0"},
        {-0.0f, 0, "0"},
        {-0.4f, 0, "0"},
        {2.5f, 0, "2"},
        {3.5f, 0, "4"},
        {-3.7f, 0, "-4"},
        {-2.5f, 0, "-2"},
        {9999.4f, 0, "9999"},
        {9999.5f, 0, "10000"},
        {9999.6f, 0, "10000"},
        {-9999999.0f, 0, "-9999999"},
        {-1e20f, 0, "-1.0000000200408773E+20"}, // the float taken as a double
        {2.345f, 2, "2.35"},
        {0.125f, 2, "0.12"},
        {1.5f, 1, "1.5"},
        {7.0f, 3, "7"},
        {2.5f, -3, "2"}, // digits out of range are clamped
        {2.25f, 99, "2.25"},
        // Big-number form.
        {10000.0f, 0, "10K"},
        {12345.67f, 0, "12.3K"},
        {12250.0f, 0, "12.2K"},
        {12350.0f, 0, "12.4K"},
        {100031.25f, 0, "100K"},
        {500000.0f, 0, "500K"},
        {999950.0f, 0, "1000K"},
        {999999.0f, 0, "1000K"},
        {1000000.0f, 0, "1M"},
        {1234567.0f, 0, "1.2M"},
        {9999999.0f, 0, "10M"},
        {1e7f, 0, "10M"},
        {1.05e9f, 0, "1B"}, // exact tie, to even
        {1.15e9f, 0, "1.2B"}, // exact tie, to even
        {1.5e10f, 0, "15B"},
        {999999930368.0f, 0, "1000B"},
        {1e12f, 0, "1T"},
        {1.2345e19f, 0, "12.3Quint"},
        {1.23456789e28f, 0, "12.3Oct"},
        {std::numeric_limits<float>::max(), 0, "340.3Und"},
        {12345.67f, 3, "12.3K"}, // digit only affects the plain form
        // Values that are not amounts must not break the display.
        {kInf, 0, "Infinity"},
        {-kInf, 0, "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), 0, "NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobalTools::serializeNumber(c.num, c.digit), c.text) << "input " << c.num << " digit " << c.digit;
}

TEST_F(NumberTextTest, MoneyUnitSuffixes) {
    EXPECT_EQ(MoneyUnitName(0), "N");
    EXPECT_EQ(MoneyUnitName(static_cast<int>(MoneyUnit::Und)), "Und");
    EXPECT_EQ(MoneyUnitName(static_cast<int>(MoneyUnit::Nov)), "Nov");
    EXPECT_EQ(MoneyUnitName(static_cast<int>(MoneyUnit::ZZ)), "ZZ");
    // An index outside the units gives an empty suffix, not a failure.
    EXPECT_EQ(MoneyUnitName(31), "");
    EXPECT_EQ(MoneyUnitName(-1), "");
}

struct DoubleCase {
    double value;
    const char* text;
};

// Texts use the fewest digits that read back as the same value. Below 0.0001 the exponent form
// takes over, with at least two exponent digits, and negative zero loses its sign.
TEST_F(NumberTextTest, DefaultDoubleAndFloatTexts) {
    const DoubleCase doubles[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-60.0, "-60"},
        {0.1, "0.1"},
        {2.35, "2.35"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-1.5e-7, "-1.5E-07"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1234567890123456"},
        {1e15, "1E+15"},
        {1e100, "1E+100"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : doubles) EXPECT_EQ(util::FormatDouble(c.value), c.text) << c.value;

    EXPECT_EQ(util::FormatFloat(0.1f), "0.1");
    EXPECT_EQ(util::FormatFloat(1.0f / 3.0f), "0.33333334");
    EXPECT_EQ(util::FormatFloat(1234567.0f), "1234567");
    EXPECT_EQ(util::FormatFloat(16777216.0f), "16777216");
    // The exponent form depends on the digits as well as the size: 1e7f would need padding zeros
    // and becomes 1E+07, while the larger 16777216f fills its places and stays plain.
    EXPECT_EQ(util::FormatFloat(1e7f), "1E+07");
    EXPECT_EQ(util::FormatFloat(std::numeric_limits<float>::max()), "3.4028235E+38");
}

// A tie goes to the even neighbour on both sides of zero, so 0.5 gives 0 while 1.5 gives 2 and
// -1.5 gives -2.
TEST_F(NumberTextTest, RoundingHalvesToEven) {
    EXPECT_EQ(util::RoundToEven(0.5), 0.0);
    EXPECT_EQ(util::RoundToEven(1.5), 2.0);
    EXPECT_EQ(util::RoundToEven(-1.5), -2.0);
    // Rounding scales first: 2.675 × 100 is exactly 267.5 in double, and the half goes to even.
    EXPECT_EQ(util::RoundToEven(2.675, 2), 2.68);
    EXPECT_EQ(util::RoundToEven(2.665, 2), 2.66);
    // 0.125 and 0.375 are exact in binary, so they scale to true ties: 12.5 goes down to 12 and
    // 37.5 up to 38.
    EXPECT_EQ(util::RoundToEven(0.125, 2), 0.12);
    EXPECT_EQ(util::RoundToEven(0.375, 2), 0.38);
    // Doubles above 2^53 have no fraction, so the value must come back unchanged.
    EXPECT_EQ(util::RoundToEven(3e16 + 2, 0), 3e16 + 2);
    // NaN is unequal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(util::RoundToEven(std::nan(""), 2)));
    // Float amounts rounded in double and stored back: 1.005f lies below the half.
    EXPECT_EQ(util::RoundR2(1.005f), 1.0f);
    EXPECT_EQ(util::RoundR2(0.125f), 0.12f);
    EXPECT_EQ(util::RoundR2(12.3456f), 12.35f);
}

// Spaces around the number and a single sign are accepted. 2147483647 is the largest int; one more
// is refused rather than wrapped.
TEST_F(NumberTextTest, ParseIntAcceptsOnlyWholeNumbers) {
    EXPECT_EQ(util::ParseInt("42"), 42);
    EXPECT_EQ(util::ParseInt(" -7 "), -7);
    EXPECT_EQ(util::ParseInt("+7"), 7);
    EXPECT_EQ(util::ParseInt("2147483647"), 2147483647);
    for (const char* bad : {"", " ", "+", "+-1", "1.5", "1e3", "12a", "2147483648", "0x10", "1 2"})
        EXPECT_FALSE(util::ParseInt(bad).has_value()) << '"' << bad << '"';
}

} // namespace
