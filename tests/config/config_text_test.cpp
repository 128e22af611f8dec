/*
 * Checks how text split by commas, semicolons and bars is read into lists of integers, floats and
 * pairs. The parsers share one shape: they take the text, a container to fill and an optional
 * error string, and return whether the text was accepted. Refused input is tested as closely as
 * good input, since the container must then come back empty even if it held values before. Where
 * the message matters, only a fragment of it is compared.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "config/ConfigText.h"

namespace terminus {
namespace {

using configtext::ParseFloatList;
using configtext::ParseFloatRows;
using configtext::ParseIntList;
using configtext::ParseIntRows;
using configtext::ParsePairRows;

TEST(ConfigTextTest, IntListsParseOrNameTheFault) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<int> values;
        const char* errorFragment;
    };
    const Case cases[] = {
        {"1,2,3", true, {1, 2, 3}, ""},          {" 4 , -5 ", true, {4, -5}, ""},        {"7", true, {7}, ""},
        {"2147483647", true, {2147483647}, ""},  {"", false, {}, "empty text"},          {"1,,2", false, {}, "empty element"},
        {"1,", false, {}, "empty element"},      {"1.5", false, {}, "bad number '1.5'"}, {"1,x", false, {}, "bad number 'x'"},
        {"2147483648", false, {}, "bad number"}, {"1|2", false, {}, "bad number"},
    };
    for (const Case& c : cases) {
        // The 99 is there to be lost: "7" must give {7} and not {99, 7}, and a refused text must
        // leave nothing behind.
        std::vector<int> out{99};
        std::string error;
        EXPECT_EQ(ParseIntList(c.text, out, &error), c.ok) << c.text;
        EXPECT_EQ(out, c.values) << c.text;
        EXPECT_NE(error.find(c.errorFragment), std::string::npos) << c.text << " → " << error;
    }
}

TEST(ConfigTextTest, FloatListsUseADotWhateverTheLocaleAndRejectNonNumbers) {
    // A locale with a decimal comma must not change the reading (if the machine has one).
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the storage the returned
    // pointer refers to.
    std::string saved = previous ? previous : "C";
    // On a machine without this locale the call returns null and changes nothing, so the parse
    // below then runs under the current locale.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    std::vector<float> out;
    EXPECT_TRUE(ParseFloatList("1.5,-0.25,3,1e2", out));
    EXPECT_EQ(out, (std::vector<float>{1.5f, -0.25f, 3.0f, 100.0f}));
    std::setlocale(LC_NUMERIC, saved.c_str());

    // A semicolon does not separate list elements, so "1,5;2" fails on "5;2", and "1e40" is beyond
    // the largest float, about 3.4e38. On the first turn the list still holds the four numbers
    // parsed above, so the emptiness check shows that a failure clears it.
    for (const char* bad : {"1,5;2", "nan", "inf", "0x10", "1.5.2", "1e40", "", " , "}) {
        std::string error;
        EXPECT_FALSE(ParseFloatList(bad, out, &error)) << bad;
        EXPECT_TRUE(out.empty()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(ConfigTextTest, RowsSplitOnBarAndNameTheBadRow) {
    std::vector<std::vector<int>> ints;
    ASSERT_TRUE(ParseIntRows("1,2|3,4,5|6", ints));
    EXPECT_EQ(ints, (std::vector<std::vector<int>>{{1, 2}, {3, 4, 5}, {6}}));

    std::vector<std::vector<float>> floats;
    ASSERT_TRUE(ParseFloatRows("0.5|1,2.5", floats));
    EXPECT_EQ(floats, (std::vector<std::vector<float>>{{0.5f}, {1.0f, 2.5f}}));

    std::string error;
    EXPECT_FALSE(ParseIntRows("1,2||3", ints, &error));
    EXPECT_TRUE(ints.empty());
    EXPECT_NE(error.find("empty"), std::string::npos) << error;
    EXPECT_FALSE(ParseIntRows("1,2|", ints, &error));
    EXPECT_FALSE(ParseFloatRows("1|a", floats, &error));
    EXPECT_NE(error.find("row 'a'"), std::string::npos) << error;
}

TEST(ConfigTextTest, PairRowsNeedTwoIntegersPerPair) {
    std::vector<std::vector<std::pair<int, int>>> rows;
    ASSERT_TRUE(ParsePairRows("3,10;4,0|5,7", rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::pair<int, int>>{{3, 10}, {4, 0}}));
    EXPECT_EQ(rows[1], (std::vector<std::pair<int, int>>{{5, 7}}));

    // A closing semicolon leaves an empty pair and a closing bar leaves an empty row, and either
    // one refuses the whole text.
    for (const char* bad : {"3", "3,10,1", "3,10;", "3,a", "", "3,10|"}) {
        std::string error;
        EXPECT_FALSE(ParsePairRows(bad, rows, &error)) << bad;
        EXPECT_TRUE(rows.empty()) << bad;
    }
}

} // namespace
} // namespace terminus
