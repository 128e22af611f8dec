#pragma once
// Fonts for every text the game shows: one CJK font for English, Simplified and Traditional Chinese and
// an icon font for the pictograms (code points of its private-use area). Glyphs are rasterised by
// SDL2_ttf at the real pixel size. Measuring and laying out text work without a window, so UI layout
// can use them headless.
// A library may be used from two threads (the game thread measures what the render thread draws):
// each call holds the library's lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/physics/Geometry.h"
#include "platform/ui/Color.h"
#include "platform/ui/RichText.h"
#include "platform/ui/TextLayout.h"

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace terminus::render {

struct FontPaths {
    std::string text; // the CJK font (a .ttc collection is read at index 0)
    std::string icons; // the icon font; empty: pictograms are drawn with the text font
};

// The Debian font packages' files, unless TERMINUS_FONT / TERMINUS_ICON_FONT name others.
FontPaths DefaultFontPaths();

// Decodes UTF-8; a malformed byte becomes U+FFFD.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out);
// True for the icon font's code points (the private-use area U+E000..U+F8FF).
bool IsIconCodepoint(char32_t c);

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// One glyph placed by a layout: the top-left of its cell, in pixels from the block's top-left (y down).
struct LaidGlyph {
    char32_t codepoint = 0;
    int pixelSize = 0;
    bool icon = false;
    float x = 0, y = 0;
    Color color;
};

struct LayoutLine {
    size_t first = 0, end = 0; // its glyphs
    float width = 0;
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    std::vector<LayoutLine> lines;
    float width = 0, height = 0; // the block
};

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Reads the font files; false with a message when the text font cannot be used. A missing icon
    // font only logs a warning.
    bool Open(const FontPaths& paths, std::string& error);
    bool IsOpen() const { return _hasText; }
    const FontPaths& Paths() const { return _paths; }

    // The face at a pixel size (made on first use); null when not open. Using the face itself is not
    // guarded: only while no other thread uses the library.
    TTF_Font* Face(int pixelSize, bool icon);
    int LineHeight(int pixelSize);
    int Ascent(int pixelSize);
    float Advance(char32_t c, int pixelSize);

    // The size of a plain text block ('\n' breaks lines).
    Vec2 Measure(std::string_view utf8, int pixelSize);
    // Lays out styled runs: sizes are the runs' own or `defaultSize`, times `scale`, in pixels; colours
    // the runs' own or `defaultColor`. With `wrapWidth` > 0, lines break at spaces (or anywhere in a
    // word longer than the line) to stay within it.
    void Layout(const std::vector<TextRun>& runs, int defaultSize, float scale, const Color& defaultColor, float wrapWidth,
                TextLayout& out);

    // A white glyph with coverage in alpha (RGBA32), sized to the face's line height; the caller frees
    // it. Null when the glyph cannot be drawn.
    SDL_Surface* RenderGlyph(char32_t c, int pixelSize, bool icon);

private:
    static int SizeKey(int pixelSize, bool icon) { return pixelSize * 2 + (icon ? 1 : 0); }
    TTF_Font* FaceLocked(int pixelSize, bool icon);
    int LineHeightLocked(int pixelSize);
    int AscentLocked(int pixelSize);
    float AdvanceLocked(char32_t c, int pixelSize);
    void LayoutLocked(const std::vector<TextRun>& runs, int defaultSize, float scale, const Color& defaultColor, float wrapWidth,
                      TextLayout& out);
    struct LineMetrics {
        int height = 0, ascent = 0;
    };
    std::mutex _mutex; // one thread at a time: the faces and the caches below
    FontPaths _paths;
    bool _hasText = false, _hasIcons = false;
    std::unordered_map<int, TTF_Font*> _faces;
    std::unordered_map<uint64_t, float> _advances;
    bool _ttfInit = false;
    std::vector<char32_t> _scratch;
    std::vector<LineMetrics> _lineMetrics;
};

// The toolkit's text measure on these fonts (UiHooks::SetTextMeasurer): widgets then lay out, best fit
// included, as the renderer draws. The library must outlive the measurer.
std::shared_ptr<const TextMeasurer> MakeTextMeasurer(FontLibrary& fonts);

} // namespace terminus::render
