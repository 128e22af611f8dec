/*
 * Checks text from measuring to drawing: glyph sizes, line breaks, best fit, rich text cut to a
 * number of characters, typing over time and the stamp on a text's runs, and also image sizes and
 * fills. A label's box and settings go in, and its layout is read back through the spans of each
 * line. Sizes come from a measurer that the hooks can replace, and text keys and sprite sizes come
 * from the same hooks. Most layout checks read the result straight after a change, with no frame
 * between, so a stale layout would fail them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/UiAnimation.h"
#include "platform/ui/UiHooks.h"

using namespace terminus;
using namespace terminus::uitest;

namespace {

struct GraphicsTest : UiFixture {
    SceneObject& canvas = MakeCanvas();

    // Labels share one canvas and one position, so a test that makes several stacks them unless it
    // destroys the earlier ones.
    Text& Label(const Vec2& size, const std::string& text, int fontSize = 20) {
        SceneObject& o = Box(canvas, "Label", {100, 100}, size, false);
        auto& t = o.AddComponent<Text>();
        t.SetFontSize(fontSize);
        t.SetText(text);
        return t;
    }
    // Each line's visible text, spans joined.
    static std::vector<std::string> Lines(const Text& t) {
        std::vector<std::string> out;
        const TextLayout& l = t.Layout();
        for (const TextLine& line : l.lines) {
            std::string s;
            // The spans of all lines sit in one list; a line knows only its first index and its
            // count, so the index must be offset by firstSpan.
            for (size_t i = 0; i < line.spanCount; ++i) s += t.SpanText(l.spans[line.firstSpan + i]);
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(GraphicsTest, HeadlessMeasureSetsWideGlyphsWider) {
    HeadlessTextMeasurer m;
    // A narrow glyph is half the font size wide and a wide one the full size; a line is 1.2 times
    // the size high. Five narrow glyphs at 20 give 50 x 24.
    EXPECT_EQ(m.Measure("Hello", 20, 0), Vec2(50, 24));
    EXPECT_EQ(m.Measure("你好", 20, 0), Vec2(40, 24));
    // The widest line sets the width, here the four glyphs of the second.
    EXPECT_EQ(m.Measure("ab\ncdef", 20, 0), Vec2(40, 48));
    // Empty text still takes the height of one line.
    EXPECT_EQ(m.Measure("", 20, 0), Vec2(0, 24));
    EXPECT_EQ(m.Measure("Hello world", 20, 60), Vec2(50, 48)) << "wraps at the space";
}

TEST_F(GraphicsTest, LinesBreakAtSpacesBetweenWideGlyphsAndInsideLongWords) {
    struct Case {
        const char* name;
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    // At the default size 20 a narrow glyph takes 10 and a wide one 20. "fits" is 11 glyphs in
    // exactly 110, so a line may fill its width. In "closing mark stays behind" five wide glyphs
    // would fill 100, but the mark may not start a line, so the glyph before it moves down too. In
    // "mixed" the first line stops at 50, as one more wide glyph would make 70.
    const std::vector<Case> cases = {
        {"words", "Hello world again", 100, {"Hello", "world", "again"}},
        {"fits", "Hello world", 110, {"Hello world"}},
        {"line breaks kept", "ab\n\ncd", 100, {"ab", "", "cd"}},
        {"wide glyphs break anywhere", "你好世界你好", 100, {"你好世界你", "好"}},
        {"closing mark stays behind", "你好世界你。", 100, {"你好世界", "你。"}},
        {"long word broken", "Supercalifragilistic", 100, {"Supercalif", "ragilistic"}},
        {"tags do not break a word", "<color=#FF0000>Hel</color>lo world", 60, {"Hello", "world"}},
        {"mixed", "Go 出发了", 60, {"Go 出", "发了"}},
    };
    for (const Case& c : cases) {
        Text& t = Label({c.width, 200}, c.text);
        EXPECT_EQ(Lines(t), c.lines) << c.name;
        t.Object().Destroy();
    }

    // Alignment places the lines in the box; without wrapping a line runs past it.
    Text& t = Label({100, 100}, "Hello world again");
    t.SetAlignment(Text::Alignment::MiddleCenter);
    const TextLayout& l = t.Layout();
    ASSERT_EQ(l.lines.size(), 3u);
    // "Hello" is 50 wide in a box of 100, which leaves 25 on each side.
    EXPECT_FLOAT_EQ(l.lines[0].x, 25);
    // Three lines of 24 are 72 high; the free 28 is split above and below, so the block starts at
    // 14.
    EXPECT_FLOAT_EQ(l.lines[0].top, (100 - 72) / 2.0f);
    EXPECT_FLOAT_EQ(l.lines[2].top, (100 - 72) / 2.0f + 48);
    t.SetWrap(false);
    EXPECT_EQ(Lines(t), std::vector<std::string>{"Hello world again"});
    // The 17 glyphs take 170, so the start is -35: a centred line that is too long runs out on
    // both sides.
    EXPECT_FLOAT_EQ(t.Layout().lines[0].x, (100 - 170) / 2.0f);
    EXPECT_EQ(t.PreferredSize(100), Vec2(170, 24)) << "preferred: unbroken width, height at the width given";
    t.SetWrap(true);
    EXPECT_EQ(t.PreferredSize(100), Vec2(170, 72));
}

TEST_F(GraphicsTest, BestFitShrinksToTheLargestSizeThatFits) {
    Text& t = Label({100, 30}, "Hello world again");
    t.SetBestFit(true);
    // A maximum of 0 sets no size of its own; the font size of 20 stays the upper limit.
    t.SetBestFitSizes(8, 0);
    // At 12 the whole text is 17 x 6 = 102 wide, just over 100, so it needs two lines. At 13 those
    // lines would be 31.2 high.
    EXPECT_EQ(t.ResolvedFontSize(), 12); // two lines of 14.4 fit 30; at 13 they would not
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"Hello world", "again"}));
    EXPECT_LE(t.Layout().size.y, 30);

    t.Rect()->SetSizeDelta({400, 100});
    EXPECT_EQ(t.ResolvedFontSize(), 20) << "never above the font size by default";
    t.Rect()->SetSizeDelta({10, 5});
    EXPECT_EQ(t.ResolvedFontSize(), 8) << "the minimum when nothing fits";

    // Size tags scale with the fit.
    t.SetText("<size=40>A</size>b");
    t.Rect()->SetSizeDelta({100, 24});
    EXPECT_EQ(t.ResolvedFontSize(), 10);
    EXPECT_EQ(t.Layout().spans[0].fontSize, 20);
}

TEST_F(GraphicsTest, TheRenderersMeasurerTakesOverAtOnce) {
    Text& t = Label({100, 100}, "abcd efgh");
    // Nine glyphs of 10 fit the width of 100.
    EXPECT_EQ(Lines(t).size(), 1u);
    // Fifteen pixels a byte, lines as high as the font.
    UiHooks::Current().SetTextMeasurer(std::make_shared<CallbackTextMeasurer>(
        [](std::string_view s, int size, float) { return Vec2(15.0f * static_cast<float>(s.size()), static_cast<float>(size)); }));
    // Now the nine bytes need 135, so the line breaks at the space although neither text nor box
    // changed.
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"abcd", "efgh"}));
    EXPECT_FLOAT_EQ(t.Layout().size.y, 40);
    // A null measurer brings the headless one back, and the layout made with the other must not
    // survive.
    UiHooks::Current().SetTextMeasurer(nullptr);
    EXPECT_EQ(Lines(t).size(), 1u);
}

TEST_F(GraphicsTest, RichTextPrefixKeepsTagsWhole) {
    struct Case {
        size_t chars;
        const char* expected;
    };
    const std::string text = "Hi <color=#FF0000>th<size=30>er</size>e</color>!";
    // The count is of visible characters, nine in this text. At 3 the colour tag is left out,
    // since nothing inside it shows yet. At 6 both tags are open at the cut and are closed
    // innermost first.
    for (const Case& c : std::vector<Case>{{0, ""},
                                           {3, "Hi "},
                                           {4, "Hi <color=#FF0000>t</color>"},
                                           {6, "Hi <color=#FF0000>th<size=30>e</size></color>"},
                                           {7, "Hi <color=#FF0000>th<size=30>er</size></color>"},
                                           {9, "Hi <color=#FF0000>th<size=30>er</size>e</color>!"},
                                           {50, "Hi <color=#FF0000>th<size=30>er</size>e</color>!"}})
        EXPECT_EQ(RichTextPrefix(text, c.chars), c.expected) << c.chars;
    // The unknown tag uses up three of the four characters and gets no closing tag. The wide glyph
    // counts as one character, whatever its bytes.
    EXPECT_EQ(RichTextPrefix("<b>你好</b>", 4), "<b>你") << "unknown tags are text";
}

TEST_F(GraphicsTest, TypingRevealsCharactersOverTimeAndATapCompletesIt) {
    Text& t = Label({300, 100}, "");
    auto& typer = t.Object().AddComponent<TextTyper>();
    typer.SetCompleteOnTap(true);
    int completed = 0;
    typer.OnComplete.Add(this, [&] { ++completed; });
    typer.Play("Hi <color=#FF0000>there</color>!", 1.0f);
    // Play hides the text at once, before any time has passed.
    EXPECT_EQ(t.VisibleRichText(), "");
    Run(0.5f);
    // Nine visible characters over one second: half a second gives 4.5, and only the whole four
    // show.
    EXPECT_EQ(t.VisibleRichText(), "Hi <color=#FF0000>t</color>");
    EXPECT_EQ(Lines(t), std::vector<std::string>{"Hi t"}) << "the renderer draws the visible characters";
    EXPECT_TRUE(typer.IsTyping());

    Tap(Center(t.Object()));
    EXPECT_FALSE(typer.IsTyping());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(t.VisibleRichText(), "Hi <color=#FF0000>there</color>!");
    EXPECT_FALSE(typer.HandlesPointer()) << "once typed, taps go to what is behind";

    // Left alone it completes on time, and per-character timing gives the duration.
    typer.PlayPerCharacter("abcd", 0.25f);
    // Four characters at 0.25 take one second, so half of them show now.
    Run(0.5f);
    EXPECT_EQ(t.VisibleRichText(), "ab");
    Run(0.5f);
    EXPECT_EQ(completed, 2);
    // -1 means no limit: a finished typer leaves the label free to show any later text in full.
    EXPECT_EQ(t.MaxVisibleCharacters(), -1);
}

TEST_F(GraphicsTest, TextKeysAndSpriteSizesComeFromTheHooks) {
    std::map<std::string, std::string> table{{"greeting", "Hello"}};
    // The table is held by reference, so the later change of language needs no new lookup. A key
    // without an entry comes back as its own text.
    UiHooks::Current().SetTextLookup([&table](std::string_view key) {
        auto it = table.find(std::string(key));
        return it == table.end() ? std::string(key) : it->second;
    });
    auto tmpl = SceneTemplate::FromJson(json::Value::parse(R"({"name": "Label", "components": [
        {"type": "RectTransform"}, {"type": "Text", "fields": {"textKey": "greeting"}}]})"));
    ASSERT_TRUE(tmpl);
    Text& fixed = *world.Instantiate(*tmpl, &canvas).GetComponent<Text>();
    EXPECT_EQ(fixed.GetText(), "Hello");
    fixed.Object().SetActive(false);
    table["greeting"] = "你好";
    ui.RefreshTextKeys(world);
    EXPECT_EQ(fixed.GetText(), "你好") << "inactive labels follow the language too";

    SceneObject& icon = Box(canvas, "Icon", {0, 0}, {10, 10});
    Image& image = *icon.GetComponent<Image>();
    image.SetSprite("UI/Images/coin");
    EXPECT_FALSE(image.SetNativeSize()) << "unknown size: the rectangle stays";
    EXPECT_EQ(image.Rect()->Size(), Vec2(10, 10));
    // A zero size stands for an unknown sprite.
    UiHooks::Current().SetSpriteSize([](std::string_view s) { return s == "UI/Images/coin" ? Vec2(64, 32) : Vec2::Zero(); });
    EXPECT_TRUE(image.SetNativeSize());
    EXPECT_EQ(image.Rect()->Size(), Vec2(64, 32));

    // A horizontal bar filled from the right shows its right part; a ring starts at the top.
    image.SetType(Image::ImageType::Filled);
    image.SetFillMethod(Image::FillMethod::Horizontal);
    image.SetFillOrigin(1);
    image.SetFillAmount(0.25f);
    // A quarter of 64 is 16, so the right part starts at 48.
    EXPECT_EQ(image.FilledRect(), (UiRect{48, 0, 16, 32}));
    image.SetFillMethod(Image::FillMethod::Radial360);
    image.SetFillOrigin(2);
    // Angles are in degrees counted from the right, so the top is 90 and a clockwise sweep is
    // negative.
    EXPECT_FLOAT_EQ(image.RadialStartAngle(), 90);
    EXPECT_FLOAT_EQ(image.RadialSweep(), -90) << "clockwise a quarter";
}

} // namespace

// A copy of a text's runs taken under its stamp stays valid while the stamp does: the stamp moves
// with every change of the runs (and only then), and two texts never share one.
TEST_F(GraphicsTest, ARunsStampMovesWithTheRunsAndBelongsToOneText) {
    Text& a = Label({200, 40}, "plain");
    Text& b = Label({200, 40}, "plain");
    EXPECT_NE(a.RunsStamp(), b.RunsStamp()) << "the same words in two labels";
    // The cases build on each other in this order. Turning rich text off changes the runs only
    // because the case before left a colour tag in the text, which then becomes plain characters.
    const struct {
        const char* what;
        std::function<void(Text&)> change;
        bool runsChange;
    } cases[] = {
        {"the same text again", [](Text& t) { t.SetText("plain"); }, false},
        {"another size", [](Text& t) { t.SetFontSize(30); }, false},
        {"another text", [](Text& t) { t.SetText("<color=#ff0000>red</color> plain"); }, true},
        {"rich text off", [](Text& t) { t.SetRichText(false); }, true},
        {"rich text on", [](Text& t) { t.SetRichText(true); }, true},
        {"empty", [](Text& t) { t.SetText(""); }, true},
        {"back", [](Text& t) { t.SetText("plain"); }, true},
    };
    for (const auto& c : cases) {
        const uint64_t before = a.RunsStamp();
        // A copy, because the change may rewrite the runs it is compared with.
        const std::vector<TextRun> runs = a.Runs();
        c.change(a);
        EXPECT_EQ(a.RunsStamp() != before, c.runsChange) << c.what;
        if (!c.runsChange) {
            ASSERT_EQ(a.Runs().size(), runs.size()) << c.what;
            for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(a.Runs()[i].text, runs[i].text) << c.what;
        }
        // The other label is never touched, so this also catches a stamp that moves onto one
        // already in use.
        EXPECT_NE(a.RunsStamp(), b.RunsStamp()) << c.what;
    }
}
