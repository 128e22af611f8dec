/*
 * Checks how tagged strings become runs, how tags are stripped and how colours convert to and from
 * hex. A table feeds strings to ParseRichText and compares the whole list of runs, each with its
 * text and an optional colour and size. Text outside a well-formed tag pair has to come back
 * literally, brackets included. Single calls then cover StripRichText and the Color conversions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/RichText.h"

using namespace terminus;

namespace {

const Color kRed{1, 0, 0, 1};
// The bytes of #3BCC33, the colour tag in the arrival board case, each scaled from 0-255 to 0-1.
const Color kGreen{0x3B / 255.0f, 0xCC / 255.0f, 0x33 / 255.0f, 1};

// nullopt says that no enclosing tag set a colour or size, which is not the same as a run carrying
// a default value.
TextRun Plain(std::string t) { return {std::move(t), std::nullopt, std::nullopt}; }
TextRun Colored(std::string t, Color c, std::optional<int> size = std::nullopt) { return {std::move(t), c, size}; }
TextRun Sized(std::string t, int size) { return {std::move(t), std::nullopt, size}; }

struct Case {
    const char* name;
    std::string input;
    std::vector<TextRun> runs;
};

TEST(RichTextTest, ParsesTagsIntoRuns) {
    const std::vector<Case> cases = {
        {"plain", "Hello", {Plain("Hello")}},
        {"empty", "", {}},
        {"colour", "a <color=#FF0000>b</color> c", {Plain("a "), Colored("b", kRed), Plain(" c")}},
        {"lower-case hex and alpha", "<color=#ff000080>x</color>", {Colored("x", Color(1, 0, 0, 128 / 255.0f))}},
        {"quoted value", "<color=\"#FF0000\">x</color>", {Colored("x", kRed)}},
        {"arrival board", "<size=95>Next</size> <color=#3BCC33>12s</color>", {Sized("Next", 95), Plain(" "), Colored("12s", kGreen)}},
        {"nested",
         "<size=20>a<color=#FF0000>b<size=30>c</size>d</color>e</size>",
         {Sized("a", 20), Colored("b", kRed, 20), Colored("c", kRed, 30), Colored("d", kRed, 20), Sized("e", 20)}},
        {"same colour nested merges", "<color=#FF0000>a<color=#FF0000>b</color></color>", {Colored("ab", kRed)}},
        {"empty tag pair vanishes", "a<color=#FF0000></color>b", {Plain("ab")}},
        {"bad colour value stays text", "<color=red>x</color>", {Plain("<color=red>x</color>")}},
        {"short hex stays text", "<color=#F00>x</color>", {Plain("<color=#F00>x</color>")}},
        {"bad size stays text", "<size=0>a</size><size=1x>b</size>", {Plain("<size=0>a</size><size=1x>b</size>")}},
        {"unclosed open tag stays text", "a<color=#FF0000>b", {Plain("a<color=#FF0000>b")}},
        {"stray close tag stays text", "a</color>b", {Plain("a</color>b")}},
        {"crossed tags: only the pair that nests",
         "<color=#FF0000><size=9>x</color></size>",
         {Plain("<color=#FF0000>"), Sized("x</color>", 9)}},
        {"unknown tags stay text", "<b>bold</b>", {Plain("<b>bold</b>")}},
        {"lone brackets", "1 < 2 > 0 <", {Plain("1 < 2 > 0 <")}},
        {"bracket before a tag", "<<size=5>x</size>", {Plain("<"), Sized("x", 5)}},
    };
    // EXPECT lets the loop carry on after a mismatch, and the name in the message tells which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(ParseRichText(c.input), c.runs) << c.name;
}

TEST(RichTextTest, StripAndHexForms) {
    EXPECT_EQ(StripRichText("{0} {1} <color=#FBEB4E>LV.3</color> required!"), "{0} {1} LV.3 required!");
    EXPECT_EQ(StripRichText("<color=#FF0000>open"), "<color=#FF0000>open");
    // Six digits leave alpha at 1, hence the FF at the end.
    EXPECT_EQ(Color::FromHex("#3BCC33")->ToHex(), "#3BCC33FF");
    // 2 becomes FF, -1 becomes 00, and 0.5 * 255 = 127.5 rounds up to 128, hex 80.
    EXPECT_EQ(Color(2, -1, 0.5f, 1).ToHex(), "#FF0080FF") << "channels clamp";
    EXPECT_FALSE(Color::FromHex("3BCC33"));
    EXPECT_FALSE(Color::FromHex("#3BCC3G"));
}

} // namespace
