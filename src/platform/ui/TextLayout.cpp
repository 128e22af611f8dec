/*
 * Breaks runs of UTF-8 text into lines and places them in a box. The layout splits the runs into
 * measured pieces, fills lines with them while holding spaces back until a glyph follows, and
 * aligns the finished lines once their total height is known. Spans refer to byte ranges in the
 * caller's runs, while character indices count code points across all runs. The headless measurer
 * does its own simpler wrapping from fixed advances, and the layout calls its measurer with no
 * width limit, so line breaks there are the builder's alone.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace terminus {

// Needs i to be inside the text, since the first byte is read unchecked. It moves i forward by at
// least one byte on every path, which is what lets the loops built on it end. Malformed input
// yields U+FFFD.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    const size_t len = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // The shift leaves just the lead byte's payload: 5 bits for two bytes, 4 for three, 3 for
    // four. E4 BD A0 gives 4, then 0x13D, then 0x4F60.
    char32_t cp = lead & (0x7Fu >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Steps over the lead byte alone, so a valid character right after a cut-off sequence
            // is still read.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    i += len;
    return cp;
}

size_t CodePointCount(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) NextCodePoint(text, i);
    return n;
}

// The result falls on a boundary between decoded characters, so cutting there does not split one.
// A count beyond the text gives its full size.
size_t CodePointPrefixBytes(std::string_view text, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < text.size(); ++n) NextCodePoint(text, i);
    return i;
}

// Decides more than width: a wide glyph is also a piece of its own that may start a line, so
// changing a range changes both measuring and wrapping.
bool IsWideGlyph(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
        (c >= 0x20000 && c <= 0x3FFFD);
}

namespace {

// Wide marks that close a phrase: they stay on the line of the glyph before them.
bool IsClosingMark(char32_t c) {
    switch (c) {
    case U'，':
    case U'。':
    case U'、':
    case U'！':
    case U'？':
    case U'；':
    case U'：':
    case U'）':
    case U'》':
    case U'」':
    case U'』':
    case U'】':
    case U'〉':
    case U'”':
    case U'’':
    case U'…': return true;
    default: return false;
    }
}

// Wide marks that open a phrase: the glyph after them stays on their line.
bool IsOpeningMark(char32_t c) {
    switch (c) {
    case U'（':
    case U'《':
    case U'「':
    case U'『':
    case U'【':
    case U'〈':
    case U'“':
    case U'‘': return true;
    default: return false;
    }
}

bool IsSpace(char32_t c) { return c == ' ' || c == '\t'; }

} // namespace

float HeadlessTextMeasurer::Advance(char32_t c, int fontSize) {
    return static_cast<float>(fontSize) * (IsWideGlyph(c) ? kWideAdvance : kNarrowAdvance);
}

// A maxWidth of zero or less turns wrapping off. Empty text still measures one line high.
Vec2 HeadlessTextMeasurer::Measure(std::string_view text, int fontSize, float maxWidth) const {
    // `line` runs to the pen (spaces included); `content` to the end of the last glyph. A line that
    // wraps is as wide as its content, any other as its pen.
    int lines = 1;
    float widest = 0, line = 0, content = 0, word = 0;
    bool inWord = false;
    auto endWord = [&] {
        if (!inWord) return;
        // The first word stays on its line even when it is too wide, since moving it down would
        // gain nothing. With a limit of 60, a word of 30, a space of 5 and another word of 30
        // reach 65, so the second starts a new line and the first line counts as 30.
        if (maxWidth > 0 && content > 0 && line + word > maxWidth) {
            widest = std::max(widest, content);
            ++lines;
            line = 0;
        }
        line += word;
        content = line;
        word = 0;
        inWord = false;
    };
    for (size_t i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
        if (c == '\n') {
            endWord();
            widest = std::max(widest, line);
            ++lines;
            line = content = 0;
        } else if (IsSpace(c)) {
            endWord();
            line += Advance(c, fontSize);
        } else if (IsWideGlyph(c)) {
            // Ends the word before it and then stands as a word of its own, so a line can wrap on
            // either side of it.
            endWord();
            word = Advance(c, fontSize);
            inWord = true;
            endWord();
        } else {
            word += Advance(c, fontSize);
            inWord = true;
        }
    }
    // Text that does not end in a space, line break or wide glyph still has its last word waiting.
    endWord();
    widest = std::max(widest, line);
    return {widest, static_cast<float>(lines) * kLineHeight * static_cast<float>(fontSize)};
}

namespace {

// A stretch of one run that is measured as a whole. `begin` and `end` are bytes within that run;
// `firstChar` counts characters from the start of the whole text.
struct Piece {
    enum Kind { Word, Space, Wide, Newline } kind = Word;
    size_t run = 0, begin = 0, end = 0, firstChar = 0, chars = 0;
    int size = 0;
    float width = 0, height = 0;
    bool breakBefore = false; // a line may start with this piece
};

// Run clears the output but not the line state, and the inputs are held by reference, so a builder
// serves one call and must not outlive its arguments.
class LineBuilder {
public:
    LineBuilder(const std::vector<TextRun>& runs, const TextLayoutSettings& s, const TextMeasurer& m, TextLayout& out)
        : _runs(runs), _settings(s), _measurer(m), _out(out) {}

    void Run() {
        _out.lines.clear();
        _out.spans.clear();
        _out.size = Vec2::Zero();
        _out.charCount = 0;
        Split();
        // Without any text the result has no lines and zero size.
        if (_pieces.empty()) return;
        const int baseSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(_settings.fontSize) * _settings.sizeScale)));
        _baseHeight = _measurer.Measure(" ", baseSize, 0).y;
        // Zero stands for no limit, both with wrapping off and with a box that has no width.
        const float maxWidth = _settings.wrap && _settings.box.x > 0 ? _settings.box.x : 0;
        bool breaking = false; // the current cluster did not fit a line and is broken between characters
        for (size_t i = 0; i < _pieces.size(); ++i) {
            const Piece& p = _pieces[i];
            if (p.kind == Piece::Newline) {
                EndLine(Break::Newline, p.height);
                breaking = false;
                continue;
            }
            if (p.kind == Piece::Space) {
                _pendingSpaces.push_back(i);
                breaking = false;
                continue;
            }
            if (maxWidth > 0) {
                if (p.breakBefore) {
                    breaking = false;
                    // The choice is made once, for everything glued together, because the later
                    // pieces have no break of their own. With a limit of 100, a line at 60, a
                    // pending space of 10 and a cluster of 40 reach 110, so the line ends before
                    // the cluster and the space is dropped.
                    const float cluster = ClusterWidth(i);
                    if (_lineHasContent && _lineWidth + PendingSpaceWidth() + cluster > maxWidth) EndLine(Break::Wrap, 0);
                    // Too wide even for a line of its own. The flag stays up for the glued pieces
                    // that follow, so they are broken between characters too.
                    if (!_lineHasContent && cluster > maxWidth) breaking = true;
                }
                if (breaking) {
                    FlushSpaces();
                    PlaceBroken(p, maxWidth);
                    continue;
                }
            }
            FlushSpaces();
            Place(p, p.begin, p.end, p.firstChar, p.chars, p.width);
        }
        EndLine(Break::End, 0);
        Align();
    }

private:
    enum class Break { Wrap, Newline, End };

    void Split() {
        _pieces.clear();
        size_t charIndex = 0;
        char32_t lastChar = 0;
        for (size_t r = 0; r < _runs.size(); ++r) {
            const std::string& text = _runs[r].text;
            const int base = _runs[r].size.value_or(_settings.fontSize);
            // Scaled sizes are rounded and held to at least 1, so a tiny scale cannot produce a
            // zero font size.
            const int size = std::max(1, static_cast<int>(std::lround(static_cast<float>(base) * _settings.sizeScale)));
            for (size_t i = 0; i < text.size();) {
                const size_t start = i;
                const char32_t c = NextCodePoint(text, i);
                const Piece::Kind kind = c == '\n' ? Piece::Newline
                    : IsSpace(c)                   ? Piece::Space
                    : IsWideGlyph(c)               ? Piece::Wide
                                                   : Piece::Word;
                Piece* last = _pieces.empty() ? nullptr : &_pieces.back();
                // Words and spaces grow within one run; wide glyphs and line breaks stay single. A
                // new run starts a new piece because its size may differ.
                const bool extends =
                    last && last->run == r && last->end == start && last->kind == kind && (kind == Piece::Word || kind == Piece::Space);
                if (extends) {
                    last->end = i;
                    ++last->chars;
                } else {
                    Piece p;
                    p.kind = kind;
                    p.run = r;
                    p.begin = start;
                    p.end = i;
                    p.firstChar = charIndex;
                    p.chars = 1;
                    p.size = size;
                    const bool afterOpening = last && last->kind == Piece::Wide && IsOpeningMark(lastChar);
                    // A word split across runs stays whole: "he" and "llo" in two runs make two
                    // pieces, but the second follows a Word and may not start a line. A glyph
                    // after a wide opening mark, or a closing mark itself, is likewise tied to
                    // what precedes it.
                    if (kind == Piece::Word) p.breakBefore = !afterOpening && (!last || last->kind != Piece::Word);
                    else if (kind == Piece::Wide) p.breakBefore = !afterOpening && !IsClosingMark(c);
                    _pieces.push_back(p);
                }
                lastChar = c;
                ++charIndex;
            }
        }
        _out.charCount = charIndex;
        // Measured after splitting, so a word's width is that of its whole text and not a sum of
        // single characters.
        for (Piece& p : _pieces) {
            if (p.kind == Piece::Newline) {
                // A space stands in for the line break because just the height is wanted; the
                // headless measurer would count the break itself as two lines.
                p.height = _measurer.Measure(" ", p.size, 0).y;
                continue;
            }
            const Vec2 m = _measurer.Measure(std::string_view(_runs[p.run].text).substr(p.begin, p.end - p.begin), p.size, 0);
            p.width = m.x;
            p.height = m.y;
        }
    }

    // Width of the piece and of the pieces glued to it (up to the next place a line may break).
    float ClusterWidth(size_t i) const {
        float w = _pieces[i].width;
        for (size_t k = i + 1; k < _pieces.size(); ++k) {
            const Piece& p = _pieces[k];
            if (p.breakBefore || p.kind == Piece::Space || p.kind == Piece::Newline) break;
            w += p.width;
        }
        return w;
    }

    // Spaces not yet placed still count when testing whether the next cluster fits.
    float PendingSpaceWidth() const {
        float w = 0;
        for (size_t k : _pendingSpaces) w += _pieces[k].width;
        return w;
    }

    // Spaces are placed once a glyph follows them on the same line; a line that starts at a wrap drops
    // its leading spaces (those at the start of the text or after a line break stay).
    void FlushSpaces() {
        if (_lineHasContent || !_wrapped)
            for (size_t k : _pendingSpaces) {
                const Piece& s = _pieces[k];
                Place(s, s.begin, s.end, s.firstChar, s.chars, s.width);
            }
        // Emptied in both cases, so spaces dropped after a wrap cannot turn up later in the line.
        _pendingSpaces.clear();
    }

    // A piece of a cluster too wide for a line: as many characters per line as fit (one at least).
    void PlaceBroken(const Piece& p, float maxWidth) {
        std::string_view text(_runs[p.run].text);
        size_t begin = p.begin, first = p.firstChar, chars = 0;
        float width = 0;
        for (size_t i = p.begin; i < p.end;) {
            const size_t at = i;
            NextCodePoint(text, i);
            const float w = _measurer.Measure(text.substr(at, i - at), p.size, 0).x;
            // The second half guarantees progress: a character wider than the limit is placed
            // alone on an empty line instead of wrapping forever. With a limit of 50 and
            // characters of 20, five of them fall into lines of 2, 2 and 1.
            if (_lineWidth + width + w > maxWidth && (chars > 0 || _lineHasContent)) {
                // What has been gathered must be placed before EndLine, which resets the line's
                // width and span count.
                if (chars > 0) Place(p, begin, at, first, chars, width);
                EndLine(Break::Wrap, 0);
                begin = at;
                first += chars;
                chars = 0;
                width = 0;
            }
            width += w;
            ++chars;
        }
        if (chars > 0) Place(p, begin, p.end, first, chars, width);
    }

    void Place(const Piece& p, size_t begin, size_t end, size_t firstChar, size_t chars, float width) {
        if (_lineSpans == 0) _lineFirstSpan = _out.spans.size();
        TextSpan* last = _lineSpans > 0 ? &_out.spans.back() : nullptr;
        // Adjoining pieces of the same run and size grow the last span, so plain text on one line
        // becomes a single span. The first piece fixes its x.
        if (last && last->run == p.run && last->end == begin && last->fontSize == p.size) {
            last->end = end;
            last->charCount += chars;
            last->width += width;
        } else {
            TextSpan s;
            s.run = p.run;
            s.begin = begin;
            s.end = end;
            s.firstChar = firstChar;
            s.charCount = chars;
            s.fontSize = p.size;
            s.x = _lineWidth;
            s.width = width;
            _out.spans.push_back(s);
            ++_lineSpans;
        }
        _lineWidth += width;
        // Leading spaces leave this flag down, so a line holding nothing else is not wrapped
        // before its first glyph.
        if (p.kind != Piece::Space) _lineHasContent = true;
        _lineHeight = std::max(_lineHeight, p.height);
    }

    // Closes the current line. Spaces left pending at its end are not drawn. An empty line takes the
    // height of its line break (or of the line before).
    void EndLine(Break why, float breakHeight) {
        _pendingSpaces.clear();
        const bool empty = _lineSpans == 0;
        // After a line break the empty last line is kept, so "a\n" gives two lines. Text made of
        // spaces alone also gets one empty line, as no line exists yet.
        if (why == Break::End && empty && !_afterNewline && !_out.lines.empty()) return;
        float h = !empty ? _lineHeight : why == Break::Newline ? breakHeight : _lastHeight;
        if (h <= 0) h = _baseHeight;
        TextLine line;
        line.width = _lineWidth;
        line.height = h * _settings.lineSpacing;
        // An empty line points just past the spans so far with a count of zero, which keeps its
        // range valid.
        line.firstSpan = empty ? _out.spans.size() : _lineFirstSpan;
        line.spanCount = _lineSpans;
        _out.lines.push_back(line);
        // Kept without the line spacing, so an empty line that borrows it has the spacing applied
        // once.
        _lastHeight = h;
        _afterNewline = why == Break::Newline;
        // Tells FlushSpaces whether the next line began at a wrap; it must be set here, before
        // that line's first piece arrives.
        _wrapped = why == Break::Wrap;
        _lineWidth = _lineHeight = 0;
        _lineSpans = 0;
        _lineHasContent = false;
    }

    void Align() {
        float total = 0, widest = 0;
        for (const TextLine& l : _out.lines) {
            total += l.height;
            widest = std::max(widest, l.width);
        }
        // Factors for start, middle and end. A line of 60 in a box of 100 starts at 0, 20 or 40.
        // Text larger than the box gives negative offsets for middle and end, so it spills over
        // evenly on both sides or at the start.
        static constexpr float kFactor[3] = {0, 0.5f, 1};
        const float h = kFactor[std::clamp(_settings.horizontal, 0, 2)];
        const float v = kFactor[std::clamp(_settings.vertical, 0, 2)];
        // Needs the total height of the finished lines, so alignment runs after the last EndLine.
        float top = (_settings.box.y - total) * v;
        for (TextLine& l : _out.lines) {
            l.x = (_settings.box.x - l.width) * h;
            l.top = top;
            top += l.height;
        }
        _out.size = {widest, total};
    }

    const std::vector<TextRun>& _runs;
    const TextLayoutSettings& _settings;
    const TextMeasurer& _measurer;
    TextLayout& _out;
    std::vector<Piece> _pieces;
    std::vector<size_t> _pendingSpaces;
    float _lineWidth = 0, _lineHeight = 0, _lastHeight = 0, _baseHeight = 0;
    size_t _lineFirstSpan = 0, _lineSpans = 0;
    bool _lineHasContent = false;
    bool _afterNewline = false;
    bool _wrapped = false;
};

} // namespace

// Replaces whatever `out` held before. The builder is a temporary, so no layout state carries over
// between calls.
void LayOutText(const std::vector<TextRun>& runs, const TextLayoutSettings& settings, const TextMeasurer& measurer, TextLayout& out) {
    LineBuilder(runs, settings, measurer, out).Run();
}

} // namespace terminus
