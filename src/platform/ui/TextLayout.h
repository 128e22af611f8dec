#pragma once
// Text measurement and line layout. The renderer installs a TextMeasurer built on the real font (see
// UiHooks); without one a headless measurer with fixed advances stands in, so layout runs in tests
// without fonts. Lines are broken here, not by the renderer, so that both agree on where every piece
// of a text goes: the renderer draws the spans of a TextLayout where they are placed.
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/physics/Geometry.h"
#include "platform/ui/RichText.h"

namespace terminus {

// Decodes the UTF-8 code point at text[i] and moves i past it; a malformed byte decodes as U+FFFD and
// moves one byte.
char32_t NextCodePoint(std::string_view text, size_t& i);
size_t CodePointCount(std::string_view text);
// Byte length of the first `count` code points (the whole text when it has fewer).
size_t CodePointPrefixBytes(std::string_view text, size_t count);
// Glyphs set wide: CJK ideographs and punctuation, kana, hangul, full-width forms, emoji.
bool IsWideGlyph(char32_t c);

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Size in pixels of plain text (no tags) in one style at `fontSize`: the width of its widest line
    // and the height of its lines (one line at least, the empty text included). With maxWidth > 0 the
    // text wraps at that width; otherwise lines break only at '\n'.
    virtual Vec2 Measure(std::string_view text, int fontSize, float maxWidth) const = 0;
};

// Without a font: narrow glyphs advance half the font size, wide ones the whole size, a line is 1.2
// font sizes high. Wraps at spaces and between wide glyphs.
class HeadlessTextMeasurer : public TextMeasurer {
public:
    static constexpr float kNarrowAdvance = 0.5f;
    static constexpr float kWideAdvance = 1.0f;
    static constexpr float kLineHeight = 1.2f;
    static float Advance(char32_t c, int fontSize);
    Vec2 Measure(std::string_view text, int fontSize, float maxWidth) const override;
};

// The measurer as a callback (text, font size, max width) → size in pixels.
class CallbackTextMeasurer : public TextMeasurer {
public:
    using Fn = std::function<Vec2(std::string_view text, int fontSize, float maxWidth)>;
    explicit CallbackTextMeasurer(Fn fn) : _fn(std::move(fn)) {}
    Vec2 Measure(std::string_view text, int fontSize, float maxWidth) const override {
        return _fn ? _fn(text, fontSize, maxWidth) : Vec2::Zero();
    }

private:
    Fn _fn;
};

struct TextLayoutSettings {
    Vec2 box; // the text's rectangle
    int fontSize = 14; // the size of runs without a size tag
    float sizeScale = 1; // applied to every run's size (best fit)
    bool wrap = true; // break lines that do not fit the box's width
    float lineSpacing = 1;
    int horizontal = 0; // 0 left, 1 centre, 2 right
    int vertical = 0; // 0 upper, 1 middle, 2 lower
};

// A stretch of one run on one line.
struct TextSpan {
    size_t run = 0; // index in the runs
    size_t begin = 0, end = 0; // bytes of the run's text
    size_t firstChar = 0; // index of its first character among all displayed characters
    size_t charCount = 0;
    int fontSize = 0; // the size it is drawn at
    float x = 0; // left edge, from its line's left edge
    float width = 0;
};

struct TextLine {
    float x = 0; // left edge, from the box's left edge
    float top = 0; // top edge, downwards from the box's top edge
    float width = 0, height = 0;
    size_t firstSpan = 0, spanCount = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    std::vector<TextSpan> spans;
    Vec2 size; // the widest line and the lines' total height
    size_t charCount = 0; // displayed characters (code points), line breaks included
    bool Fits(const Vec2& box) const { return size.x <= box.x + 0.01f && size.y <= box.y + 0.01f; }
};

// Lays the runs out in the box. Spaces at a wrap are not drawn; a word wider than the box is broken
// between characters; a wide closing mark (，。！？ ...) never starts a line. Lines may overflow the
// box; the caller shrinks the size (best fit) when it must not.
void LayOutText(const std::vector<TextRun>& runs, const TextLayoutSettings& settings, const TextMeasurer& measurer, TextLayout& out);

} // namespace terminus
