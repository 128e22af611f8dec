/*
 * Checks the JSON layer in both directions: the exact text Dump writes, what Parse accepts or
 * refuses, and how parsed values reach C++ variables through the typed reads and map helpers. Most
 * expectations are literal strings, so a change in number format, key order or escaping fails here
 * even if the result is still valid JSON. Several tests feed the output of Dump back into Parse,
 * which ties the two together. Failure cases also look at the output variable or the error text,
 * not just at the returned flag.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <map>
#include <string>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/json/Json.h"

using namespace terminus;
using json::Value;

namespace {

// The member order matters: scope and services both take ctx, so it must be built first, and
// destruction runs in reverse, so ctx goes last.
struct JsonTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
};

struct DumpCase {
    Value value;
    const char* text;
};

// Floats get the fewest digits that still name the same value, and a whole one keeps ".0" so that
// it stays apart from an integer: 100.0 gives "100.0" and 100 gives "100". 16777217 is 2^24 + 1,
// which a float can't hold, so the literal is already 16777216 before Dump sees it. JSON has no
// NaN, hence null.
TEST_F(JsonTest, NumbersInTheStoredForm) {
    const DumpCase cases[] = {
        {Value(150.0f), "150.0"},
        {Value(0.1f), "0.1"},
        {Value(0.0f), "0.0"},
        {Value(-2.5f), "-2.5"},
        {Value(1.0e20f), "1.0e+20"},
        {Value(FLT_MAX), "3.4028235e+38"},
        {Value(1.0e-7f), "1.0e-07"},
        {Value(16777217.0f), "16777216.0"},
        {Value(0.1), "0.1"},
        {Value(1.0 / 3.0), "0.3333333333333333"},
        {Value(100.0), "100.0"},
        {Value(100), "100"},
        {Value(-7), "-7"},
        {Value(int64_t{621'355'968'000'000'000}), "621355968000000000"},
        {Value(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {Value(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {Value(std::nan("")), "null"},
        {Value(true), "true"},
        {Value(nullptr), "null"},
    };
    for (const DumpCase& c : cases) EXPECT_EQ(json::Dump(c.value), c.text);
}

// The loop ends below 0x7F800000, the bit pattern of infinity, so each pattern is a finite float.
// The step gives about 20,400 patterns, each tried with both signs.
TEST_F(JsonTest, FloatsRoundTripThroughTheirText) {
    // A spread of bit patterns over the whole finite range, positive and negative.
    for (uint32_t bits = 0; bits < 0x7F800000u; bits += 104'729u) {
        for (uint32_t sign : {0u, 0x80000000u}) {
            float f;
            const uint32_t b = bits | sign;
            // Copying the bytes is the defined way to read an integer's bits as a float; a pointer
            // cast would break the aliasing rules.
            std::memcpy(&f, &b, sizeof f);
            const std::string text = json::Dump(Value(f));
            // Without the point a whole float such as 150 would come back as an integer.
            ASSERT_NE(text.find('.'), std::string::npos) << text;
            auto back = json::Parse(text);
            ASSERT_TRUE(back.has_value()) << text;
            ASSERT_EQ(back->get<float>(), f) << text;
            // 0.0 and -0.0 compare equal as floats, so the second dump is what would show a sign
            // lost in parsing.
            ASSERT_EQ(json::Dump(*back), text) << "the text is stable";
        }
    }
}

// Integer keys become decimal strings, written in the numeric order of the std::map. Sorted as
// text, "10" would come before "2", so the expected string also proves that the object doesn't
// sort its keys.
TEST_F(JsonTest, WalletRecordText) {
    std::map<int, float> wallet = {{1, 150.0f}, {2, 0.0f},   {3, 0.0f},   {4, 0.0f},   {5, 0.0f},
                                   {10, 0.0f},  {100, 0.0f}, {101, 0.0f}, {201, 0.0f}, {202, 0.0f}};
    Value record = Value::object();
    record["CurrencyDict"] = json::FromIntMap(wallet);
    const std::string text = json::Dump(record);
    EXPECT_EQ(text,
              "{\"CurrencyDict\":{\"1\":150.0,\"2\":0.0,\"3\":0.0,\"4\":0.0,\"5\":0.0,\"10\":0.0,\"100\":0.0,"
              "\"101\":0.0,\"201\":0.0,\"202\":0.0}}");
    auto back = json::Parse(text);
    ASSERT_TRUE(back);
    std::map<int, float> read;
    EXPECT_TRUE(json::ToIntMap((*back)["CurrencyDict"], read));
    EXPECT_EQ(read, wallet);
}

// An object that sorted its keys would put alpha before zeta. The first half checks the order of
// assignment, the second the order in which the parser met the keys, one level down as well.
TEST_F(JsonTest, KeysKeepInsertionOrderThroughParseAndDump) {
    Value v = Value::object();
    v["zeta"] = 1;
    v["alpha"] = Value::array({1, 2.5f, "x"});
    v["mid"] = Value::object();
    EXPECT_EQ(json::Dump(v), "{\"zeta\":1,\"alpha\":[1,2.5,\"x\"],\"mid\":{}}");
    const std::string text = "{\"b\":1,\"a\":{\"y\":[],\"x\":null},\"c\":\"\"}";
    auto parsed = json::Parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(json::Dump(*parsed), text);
}

// Quotes, backslashes and control characters are escaped, while valid UTF-8 passes through as it
// is. Each byte that isn't part of a valid sequence turns into one U+FFFD (EF BF BD): the two
// bytes left of a cut three-byte character give two of them, the encoded surrogate gives three.
TEST_F(JsonTest, StringsAreEscapedAndAlwaysValid) {
    const struct {
        // A std::string because one input holds a NUL byte, where a plain C string would end; its
        // length of 6 is passed for that reason. The literals split before "end" keep the letter
        // e, a hex digit, out of the escape in front of it.
        std::string in;
        const char* out;
    } cases[] = {
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"a\nb\tc\r\b\f", "\"a\\nb\\tc\\r\\b\\f\""},
        {std::string("nul\0x\x01", 6), "\"nul\\u0000x\\u0001\""},
        {"金币 ok", "\"金币 ok\""},
        {"bad\xFF\xC0"
         "end",
         "\"bad\xEF\xBF\xBD\xEF\xBF\xBD"
         "end\""},
        {"cut\xE9\x87", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // a UTF-16 surrogate
    };
    for (const auto& c : cases) {
        const std::string text = json::Dump(Value(c.in));
        EXPECT_EQ(text, c.out);
        EXPECT_TRUE(json::Parse(text).has_value()) << text;
    }
    // Keys go through the same escaping as values.
    Value keyed = Value::object();
    keyed["k\"ey"] = 1;
    EXPECT_EQ(json::Dump(keyed), "{\"k\\\"ey\":1}");
}

// Under this locale a stream would write 1234567 as 1.234.567 and 1234.5 with a decimal comma. The
// grouping string holds the byte value 3, not the digit '3'.
struct CommaLocale : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(JsonTest, TextDoesNotDependOnTheLocale) {
    // The locale object takes ownership of the facet, so it is not deleted here. The global locale
    // belongs to the whole process and has to be put back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaLocale));
    const std::string dumped = json::Dump(Value::array({1234.5f, 1234567, 0.25}));
    double d = 0;
    const bool parsed = json::ParseDouble("1234.5", d);
    // Restored before the checks, so that a failing one can't leave later tests running under the
    // comma locale.
    std::locale::global(previous);
    EXPECT_EQ(dumped, "[1234.5,1234567,0.25]");
    EXPECT_TRUE(parsed);
    EXPECT_EQ(d, 1234.5);
}

// Trailing text after a complete value is an error, and 1e999 is refused rather than read as
// infinity. The error pointer is optional, as the last call shows.
TEST_F(JsonTest, ParseReportsErrors) {
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "{\"a\":1} x", "nul", "{'a':1}", "1e999"}) {
        std::string error;
        EXPECT_FALSE(json::Parse(bad, &error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    EXPECT_FALSE(json::Parse("{"));
}

// The brackets are balanced, so it is the depth that is refused, with a message that says so. A
// parser that recursed without a limit could run out of stack here.
TEST_F(JsonTest, ParseRefusesRunawayNesting) {
    std::string error;
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    EXPECT_FALSE(json::Parse(deep, &error));
    EXPECT_NE(error.find("nesting"), std::string::npos);
    const std::string fine = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(json::Parse(fine));
    // Brackets inside strings are not nesting.
    const std::string inString = "[\"" + std::string(5'000, '[') + "\\\"\"]";
    // The real depth is 1. The escaped quote after the brackets must not be taken for the end of
    // the string.
    EXPECT_TRUE(json::Parse(inString));
}

// Read returns false only when the key holds a value that doesn't fit the target. A missing key or
// a null gives true and leaves the variable alone, so true does not mean that something was
// written.
TEST_F(JsonTest, TypedReadsKeepDefaults) {
    auto parsed = json::Parse(R"({"i":5,"whole":5.0,"half":5.5,"big":3000000000,"neg":-2,"f":0.1,"huge":1e300,)"
                              R"("s":"txt","b":true,"n":null,"l":621355968000000000})");
    ASSERT_TRUE(parsed);
    const Value& o = *parsed;

    int i = -1;
    EXPECT_TRUE(json::Read(o, "i", i));
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(json::Read(o, "whole", i));
    EXPECT_EQ(i, 5);
    // Reset once, so that the single check after the five reads shows that none of them wrote. 5.5
    // has a fraction and 3000000000 is above the int maximum of 2147483647.
    i = -1;
    EXPECT_FALSE(json::Read(o, "half", i));
    EXPECT_FALSE(json::Read(o, "big", i));
    EXPECT_FALSE(json::Read(o, "s", i));
    EXPECT_TRUE(json::Read(o, "missing", i));
    EXPECT_TRUE(json::Read(o, "n", i)); // null counts as absent
    EXPECT_EQ(i, -1);

    int64_t l = 0;
    EXPECT_TRUE(json::Read(o, "l", l));
    EXPECT_EQ(l, 621'355'968'000'000'000);
    EXPECT_TRUE(json::Read(o, "big", l));
    EXPECT_EQ(l, 3'000'000'000);

    float f = 9;
    EXPECT_TRUE(json::Read(o, "f", f));
    EXPECT_EQ(f, 0.1f);
    EXPECT_TRUE(json::Read(o, "neg", f));
    EXPECT_EQ(f, -2.0f);
    // 1e300 is beyond the float range of about 3.4e38, so it is refused instead of becoming
    // infinity, and f keeps its -2.
    EXPECT_FALSE(json::Read(o, "huge", f));
    EXPECT_EQ(f, -2.0f);
    double d = 0;
    EXPECT_TRUE(json::Read(o, "huge", d));
    EXPECT_EQ(d, 1e300);
    EXPECT_FALSE(json::Read(o, "b", d));

    bool b = false;
    EXPECT_TRUE(json::Read(o, "b", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(json::Read(o, "i", b));
    std::string s = "keep";
    EXPECT_FALSE(json::Read(o, "i", s));
    EXPECT_EQ(s, "keep");
    EXPECT_TRUE(json::Read(o, "s", s));
    EXPECT_EQ(s, "txt");
    EXPECT_TRUE(json::Read(Value::array(), "s", s)); // not an object: nothing to read
}

// Bad entries are skipped, not fatal: the good ones still reach the map, and false reports that
// something was left out. Keys are stricter than ParseInt64, which takes "+7" while the key "+5"
// is refused here.
TEST_F(JsonTest, IntMapSkipsBadKeys) {
    auto parsed = json::Parse(R"({"1":true,"x":false,"2":"no","-3":false,"":true,"99999999999":true," 4":true,"+5":true})");
    ASSERT_TRUE(parsed);
    std::map<int, bool> m;
    EXPECT_FALSE(json::ToIntMap(*parsed, m));
    EXPECT_EQ(m, (std::map<int, bool>{{1, true}, {-3, false}}));
    EXPECT_FALSE(json::ToIntMap(Value::array(), m));
}

// FormatFloat gives the bare digits, without the ".0" that Dump adds. Widening 0.1f to double
// first brings out the float's rounding error, so the overload in use matters.
TEST_F(JsonTest, NumberTexts) {
    EXPECT_EQ(json::FormatFloat(150.0f), "150");
    EXPECT_EQ(json::FormatFloat(0.1f), "0.1");
    EXPECT_EQ(json::FormatDouble(0.1), "0.1");
    EXPECT_EQ(json::FormatDouble(static_cast<double>(0.1f)), "0.10000000149011612");

    const struct {
        const char* text;
        bool ok;
        int64_t value;
    } ints[] = {{"0", true, 0},
                {"-42", true, -42},
                {"+7", true, 7},
                {"9223372036854775807", true, INT64_MAX},
                {"9223372036854775808", false, 0},
                {"", false, 0},
                {"-", false, 0},
                {"+", false, 0},
                {"+-1", false, 0},
                {"12a", false, 0},
                {" 1", false, 0},
                {"1.0", false, 0}};
    for (const auto& c : ints) {
        // 99 is not among the expected values, so it shows that a failed parse leaves the output
        // untouched. The whole text must be the number: a space, a second sign or trailing letters
        // make it fail, as does one more than INT64_MAX.
        int64_t v = 99;
        EXPECT_EQ(json::ParseInt64(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 99) << c.text;
    }
    const struct {
        const char* text;
        bool ok;
        double value;
    } doubles[] = {{"1.5", true, 1.5},  {"-0.25", true, -0.25}, {"3", true, 3},    {"1e3", true, 1000}, {"+2", true, 2},
                   {".5", true, 0.5},   {"", false, 0},         {"1,5", false, 0}, {"nan", false, 0},   {"inf", false, 0},
                   {"1e999", false, 0}, {"0x10", false, 0},     {"1.5 ", false, 0}};
    for (const auto& c : doubles) {
        // The same rule for doubles: a refused text leaves 99 in place. Names such as nan and inf,
        // hex and values out of range are refused, while a leading plus or a missing leading zero
        // is fine.
        double v = 99;
        EXPECT_EQ(json::ParseDouble(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 99) << c.text;
    }
}

} // namespace
