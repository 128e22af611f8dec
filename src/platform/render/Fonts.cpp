/*
 * Turns UTF-8 text into placed glyphs and glyph bitmaps through SDL2_ttf. Open has to succeed
 * first; without a text font there are no faces, and sizes are estimated from the pixel size. The
 * public calls take the library's own lock and pass to their Locked counterparts, which count on
 * it being held. The process-wide face lock comes second and covers only the start of SDL2_ttf and
 * the opening and closing of faces. Layout decodes each run, breaks lines using cached advances,
 * then sets the heights in a second pass.
 */
#include "platform/render/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/log/Log.h"

namespace terminus::render {
namespace {

constexpr const char* kTextFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char* kIconFont = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";

// A font file that can be opened and is not empty (faces read it on demand, size by size).
bool Readable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in && in.peek() != std::ifstream::traits_type::eof();
}

// Every library's faces come from SDL2_ttf's one FreeType instance, on which faces must not be opened
// or closed from two threads at once; using them is safe, as each thread's library has faces of its own.
std::mutex& FaceMutex() {
    static std::mutex m;
    return m;
}

// A variable that is set but empty counts as unset, so the built-in path applies.
const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

} // namespace

FontPaths DefaultFontPaths() {
    FontPaths p;
    p.text = Env("TERMINUS_FONT") ? Env("TERMINUS_FONT") : kTextFont;
    p.icons = Env("TERMINUS_ICON_FONT") ? Env("TERMINUS_ICON_FONT") : kIconFont;
    return p;
}

// Replaces the content of `out` with the decoded code points. The lead byte gives the number of
// continuation bytes, and each of those adds six bits: E4 B8 AD starts at 4, becomes 0x138, then
// 0x4E2D.
void DecodeUtf8(std::string_view s, std::vector<char32_t>& out) {
    out.clear();
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        size_t extra = 0;
        char32_t cp = 0;
        if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07;
        bool ok = extra > 0 && i + extra < n;
        for (size_t k = 1; ok && k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // A bad or cut-off sequence costs one replacement character and one byte, so decoding
        // picks up again at the next byte and a valid character right after it is kept.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
}

// The Unicode private use area, where icon fonts place their pictograms.
bool IsIconCodepoint(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

FontLibrary::FontLibrary() = default;

FontLibrary::~FontLibrary() {
    // Faces have to be closed before TTF_Quit, which may shut down the FreeType instance they
    // belong to.
    std::lock_guard lock(FaceMutex());
    for (auto& [key, face] : _faces)
        if (face) TTF_CloseFont(face);
    _faces.clear();
    if (_ttfInit) TTF_Quit();
}

bool FontLibrary::Open(const FontPaths& paths, std::string& error) {
    std::lock_guard own(_mutex);
    std::unique_lock lock(FaceMutex());
    // SDL2_ttf counts its initialisations, so a library starts it once however often Open is
    // called, and the destructor's single TTF_Quit balances that.
    if (!_ttfInit) {
        if (TTF_Init() != 0) {
            error = std::string("the font library cannot start: ") + TTF_GetError();
            return false;
        }
        _ttfInit = true;
    }
    _paths = paths;
    _hasText = Readable(paths.text);
    if (!_hasText) {
        error = "the font '" + paths.text + "' cannot be read (install fonts-wqy-microhei or set TERMINUS_FONT)";
        return false;
    }
    _hasIcons = !paths.icons.empty() && Readable(paths.icons);
    if (!paths.icons.empty() && !_hasIcons)
        log::Warning("The icon font '" + paths.icons + "' cannot be read; pictograms fall back to the text font");
    // Faces and advances are cached by size and icon flag, not by path, so entries from earlier
    // fonts would be mistaken for the new ones.
    for (auto& [key, face] : _faces)
        if (face) TTF_CloseFont(face);
    _faces.clear();
    _advances.clear();
    // FaceLocked takes the face lock itself, and a std::mutex must not be locked twice by one
    // thread.
    lock.unlock();
    // Readable only proves that the file has bytes; opening a face at a trial size proves that it
    // is a font.
    if (!FaceLocked(16, false)) {
        error = "the font '" + paths.text + "' is not a font SDL2_ttf can read: " + TTF_GetError();
        _hasText = false;
        return false;
    }
    return true;
}

// Gives the cached face or opens it. The icon fallback and the clamp to 1..512 come before the key
// is built, so requests for 600 and 512 share one face. A failed open is cached as null too and is
// not tried again until Open clears the cache.
TTF_Font* FontLibrary::FaceLocked(int pixelSize, bool icon) {
    if (!_hasText) return nullptr;
    if (icon && !_hasIcons) icon = false;
    pixelSize = pixelSize < 1 ? 1 : (pixelSize > 512 ? 512 : pixelSize);
    int key = SizeKey(pixelSize, icon);
    auto it = _faces.find(key);
    if (it != _faces.end()) return it->second;
    // A .ttc collection is read at its first face.
    TTF_Font* face = nullptr;
    {
        std::lock_guard lock(FaceMutex());
        face = TTF_OpenFontIndex((icon ? _paths.icons : _paths.text).c_str(), pixelSize, 0);
    }
    if (face) TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
    _faces[key] = face;
    return face;
}

int FontLibrary::LineHeightLocked(int pixelSize) {
    TTF_Font* f = FaceLocked(pixelSize, false);
    return f ? TTF_FontHeight(f) : pixelSize;
}

int FontLibrary::AscentLocked(int pixelSize) {
    TTF_Font* f = FaceLocked(pixelSize, false);
    return f ? TTF_FontAscent(f) : pixelSize;
}

float FontLibrary::AdvanceLocked(char32_t c, int pixelSize) {
    bool icon = IsIconCodepoint(c) && _hasIcons;
    // The code point sits above bit 20, the size in bits 1 to 19 and the icon flag in bit 0, so
    // the parts cannot overlap: 'A' (65) at size 16 gives (65 << 20) + 32.
    uint64_t key = (static_cast<uint64_t>(c) << 20) | (static_cast<uint64_t>(pixelSize & 0x7FFFF) << 1) | (icon ? 1u : 0u);
    auto it = _advances.find(key);
    if (it != _advances.end()) return it->second;
    // Half the pixel size stands in when there is no face or the glyph has no metrics, so text
    // still takes up room.
    float adv = static_cast<float>(pixelSize) * 0.5f;
    if (TTF_Font* f = FaceLocked(pixelSize, icon)) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(f, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &advance) == 0) adv = static_cast<float>(advance);
    }
    _advances[key] = adv;
    return adv;
}

// The library keeps ownership: the caller must not close the face, nor use it after a later Open
// or the library's end, as both may close it.
TTF_Font* FontLibrary::Face(int pixelSize, bool icon) {
    std::lock_guard lock(_mutex);
    return FaceLocked(pixelSize, icon);
}

int FontLibrary::LineHeight(int pixelSize) {
    std::lock_guard lock(_mutex);
    return LineHeightLocked(pixelSize);
}

int FontLibrary::Ascent(int pixelSize) {
    std::lock_guard lock(_mutex);
    return AscentLocked(pixelSize);
}

float FontLibrary::Advance(char32_t c, int pixelSize) {
    std::lock_guard lock(_mutex);
    return AdvanceLocked(c, pixelSize);
}

void FontLibrary::Layout(const std::vector<TextRun>& runs, int defaultSize, float scale, const Color& defaultColor, float wrapWidth,
                         TextLayout& out) {
    std::lock_guard lock(_mutex);
    LayoutLocked(runs, defaultSize, scale, defaultColor, wrapWidth, out);
}

// A wrap width of 0 turns wrapping off, so only newlines in the text start new lines.
Vec2 FontLibrary::Measure(std::string_view utf8, int pixelSize) {
    TextLayout layout;
    std::vector<TextRun> runs(1);
    runs[0].text.assign(utf8);
    Layout(runs, pixelSize, 1.0f, Color::White(), 0, layout);
    return {layout.width, layout.height};
}

// The measurer holds `fonts` by reference, so the library must outlive it. The captured run and
// layout are overwritten by each call, which lets their storage be reused.
std::shared_ptr<const TextMeasurer> MakeTextMeasurer(FontLibrary& fonts) {
    return std::make_shared<CallbackTextMeasurer>(
        [&fonts, runs = std::vector<TextRun>(1), layout = TextLayout{}](std::string_view text, int fontSize, float maxWidth) mutable {
            runs[0].text.assign(text);
            fonts.Layout(runs, fontSize, 1.0f, Color::White(), maxWidth > 0 ? maxWidth : 0, layout);
            const float lineHeight = static_cast<float>(fonts.LineHeight(fontSize));
            return Vec2{layout.width, std::max(layout.height, lineHeight)};
        });
}

// The first pass places glyphs along x and splits lines; the second sets y, once each line's
// tallest size is known. With advances of 10 and a wrap width of 45, "ab cde" overflows at 'd' (40
// + 10), so 'c' moves to x = 0 on a new line and 'd' follows at 10.
void FontLibrary::LayoutLocked(const std::vector<TextRun>& runs, int defaultSize, float scale, const Color& defaultColor, float wrapWidth,
                               TextLayout& out) {
    out.glyphs.clear();
    out.lines.clear();
    out.width = out.height = 0;
    using Metrics = LineMetrics;
    std::vector<Metrics>& metrics = _lineMetrics; // kept storage
    metrics.assign(1, Metrics{});
    out.lines.push_back(LayoutLine{0, 0, 0});
    float penX = 0;
    size_t wordStart = 0; // first glyph after the last space of the current line (0: none)
    bool lineHasSpace = false;
    auto breakAt = [&](size_t from) {
        // Glyphs from `from` on move to a new line.
        out.lines.back().end = from;
        out.lines.push_back(LayoutLine{from, from, 0});
        metrics.push_back(Metrics{});
        // The first moved glyph lands at x = 0 and the pen shifts by the same amount. When nothing
        // moves, the shift is the pen itself, which brings it back to 0.
        float shift = from < out.glyphs.size() ? out.glyphs[from].x : penX;
        for (size_t g = from; g < out.glyphs.size(); ++g) {
            out.glyphs[g].x -= shift;
            Metrics& m = metrics.back();
            m.height = std::max(m.height, LineHeightLocked(out.glyphs[g].pixelSize));
            m.ascent = std::max(m.ascent, AscentLocked(out.glyphs[g].pixelSize));
        }
        penX -= shift;
        lineHasSpace = false;
    };
    for (const TextRun& run : runs) {
        int px = static_cast<int>(std::lround(static_cast<float>(run.size.value_or(defaultSize)) * scale));
        if (px < 1) px = 1;
        Color color = run.color.value_or(defaultColor);
        DecodeUtf8(run.text, _scratch);
        for (char32_t c : _scratch) {
            if (c == '\r') continue;
            if (c == '\n') {
                // A newline counts towards the height of the line it ends, so a blank line is as
                // tall as its run's font.
                Metrics& m = metrics.back();
                m.height = std::max(m.height, LineHeightLocked(px));
                m.ascent = std::max(m.ascent, AscentLocked(px));
                breakAt(out.glyphs.size());
                penX = 0;
                continue;
            }
            float adv = AdvanceLocked(c, px);
            // A space may hang over the edge instead of starting a line. The check for penX > 0
            // keeps a glyph wider than the wrap width from leaving an empty line before it.
            if (wrapWidth > 0 && c != ' ' && penX + adv > wrapWidth && penX > 0) {
                // Breaks after the last space if the current line has one past its start;
                // otherwise the word itself is split before this glyph.
                if (lineHasSpace && wordStart < out.glyphs.size() + 1 && wordStart > out.lines.back().first) breakAt(wordStart);
                else breakAt(out.glyphs.size());
            }
            // Fetched only after a possible break, because breakAt adds an entry and the glyph
            // belongs to the newest line.
            Metrics& m = metrics.back();
            m.height = std::max(m.height, LineHeightLocked(px));
            m.ascent = std::max(m.ascent, AscentLocked(px));
            LaidGlyph g;
            g.codepoint = c;
            g.pixelSize = px;
            // Same test as in AdvanceLocked, so the glyph is marked for the font it was measured
            // with.
            g.icon = IsIconCodepoint(c) && _hasIcons;
            g.x = penX;
            g.color = color;
            out.glyphs.push_back(g);
            penX += adv;
            if (c == ' ') {
                lineHasSpace = true;
                wordStart = out.glyphs.size();
            }
        }
    }
    out.lines.back().end = out.glyphs.size();
    const int defaultPx = std::max(1, static_cast<int>(std::lround(static_cast<float>(defaultSize) * scale)));
    float y = 0;
    for (size_t l = 0; l < out.lines.size(); ++l) {
        LayoutLine& line = out.lines[l];
        Metrics m = metrics[l];
        // Height 0 means that the line got neither a glyph nor a newline, as with empty text or
        // after a final newline; it takes the default size.
        if (m.height == 0) m = {LineHeightLocked(defaultPx), AscentLocked(defaultPx)};
        float w = 0; // trailing spaces do not count
        for (size_t g = line.first; g < line.end; ++g) {
            LaidGlyph& lg = out.glyphs[g];
            if (lg.codepoint != ' ') w = std::max(w, lg.x + AdvanceLocked(lg.codepoint, lg.pixelSize));
            // With a line ascent of 30, a glyph whose ascent is 18 is lowered by 12.
            lg.y = y + static_cast<float>(m.ascent - AscentLocked(lg.pixelSize)); // one baseline per line
        }
        line.width = w;
        y += static_cast<float>(m.height);
        out.width = std::max(out.width, w);
    }
    out.height = y;
}

// Draws one glyph in white, leaving its shape in the alpha channel, as RGBA32. The caller owns the
// returned surface and must free it; null means that there is no face or that drawing or
// converting failed.
SDL_Surface* FontLibrary::RenderGlyph(char32_t c, int pixelSize, bool icon) {
    std::lock_guard lock(_mutex);
    TTF_Font* f = FaceLocked(pixelSize, icon);
    if (!f) return nullptr;
    SDL_Surface* s = TTF_RenderGlyph32_Blended(f, static_cast<Uint32>(c), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return rgba;
}

} // namespace terminus::render
