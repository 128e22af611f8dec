/*
 * Draws shapes and text into a memory buffer of RGB bytes and saves it as a PNG. The fills, lines,
 * discs and glyphs all end in Canvas::Plot, which clips to the picture and blends, so shapes may
 * run past the edges. Text needs an opened Font, which owns the SDL_ttf face and its share of the
 * library's start count. WritePng lends the buffer to SDL without copying it.
 */
#include "tools_map/Raster.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/assets/FontLookup.h"

namespace terminus::mapview {

namespace {

// Gives -1 for a character that is not a hex digit, which ParseColor takes as the signal to fall
// back.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

struct Font::Face {
    TTF_Font* font = nullptr;
    // The font must be closed before TTF_Quit, which may shut down the library it belongs to.
    ~Face() {
        if (font) TTF_CloseFont(font);
        TTF_Quit();
    }
};

Rgb ParseColor(const std::string& text, Rgb fallback) {
    std::string s = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (s.size() != 6) return fallback;
    int v[6];
    for (int i = 0; i < 6; ++i)
        if ((v[i] = Hex(s[static_cast<size_t>(i)])) < 0) return fallback;
    // Each pair of digits makes one channel: "#1A2B3C" gives 1*16+10 = 26, 2*16+11 = 43 and
    // 3*16+12 = 60.
    return {static_cast<uint8_t>(v[0] * 16 + v[1]), static_cast<uint8_t>(v[2] * 16 + v[3]), static_cast<uint8_t>(v[4] * 16 + v[5])};
}

// Sizes below 1 become 1, so the buffer holds at least one pixel. Rows follow each other without
// padding, which the offsets in Get and Plot and the row length in WritePng rely on.
Canvas::Canvas(int width, int height, Rgb bg) : _w(std::max(1, width)), _h(std::max(1, height)) {
    _px.resize(static_cast<size_t>(_w) * static_cast<size_t>(_h) * 3);
    for (size_t i = 0; i < _px.size(); i += 3) {
        _px[i] = bg.r;
        _px[i + 1] = bg.g;
        _px[i + 2] = bg.b;
    }
}

Rgb Canvas::Get(int x, int y) const {
    // Outside the picture the answer is the default colour, black.
    if (x < 0 || y < 0 || x >= _w || y >= _h) return {};
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(_w) + static_cast<size_t>(x)) * 3;
    return {_px[i], _px[i + 1], _px[i + 2]};
}

void Canvas::Plot(int x, int y, Rgb c, float alpha) {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(_w) + static_cast<size_t>(x)) * 3;
    if (alpha >= 1.0f) {
        _px[i] = c.r;
        _px[i + 1] = c.g;
        _px[i + 2] = c.b;
        return;
    }
    // Weighted average per channel: 100 under 200 at alpha 0.25 gives 75 + 50 = 125.
    auto mix = [alpha](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(a * (1.0f - alpha) + b * alpha)); };
    _px[i] = mix(_px[i], c.r);
    _px[i + 1] = mix(_px[i + 1], c.g);
    _px[i + 2] = mix(_px[i + 2], c.b);
}

void Canvas::FillRect(float x0, float y0, float x1, float y1, Rgb c, float alpha) {
    // The corners may come in any order. Rounding outwards covers each pixel the rectangle
    // touches: x from 1.2 to 3.1 gives the range 1 to 4, end excluded, so columns 1, 2 and 3 are
    // filled.
    int ax = static_cast<int>(std::floor(std::min(x0, x1))), bx = static_cast<int>(std::ceil(std::max(x0, x1)));
    int ay = static_cast<int>(std::floor(std::min(y0, y1))), by = static_cast<int>(std::ceil(std::max(y0, y1)));
    // Cutting the range to the picture here keeps the loops short for rectangles that reach far
    // outside.
    ax = std::max(ax, 0);
    ay = std::max(ay, 0);
    bx = std::min(bx, _w);
    by = std::min(by, _h);
    for (int y = ay; y < by; ++y)
        for (int x = ax; x < bx; ++x) Plot(x, y, c, alpha);
}

// Scanline fill: for each pixel row it collects where the edges cross the row, sorts the crossings
// and fills between them in pairs. Fewer than three points draw nothing.
void Canvas::FillPolygon(const std::vector<float>& xy, Rgb c, float alpha) {
    size_t n = xy.size() / 2;
    if (n < 3) return;
    float minY = xy[1], maxY = xy[1];
    for (size_t i = 0; i < n; ++i) {
        minY = std::min(minY, xy[2 * i + 1]);
        maxY = std::max(maxY, xy[2 * i + 1]);
    }
    int y0 = std::max(0, static_cast<int>(std::floor(minY))), y1 = std::min(_h - 1, static_cast<int>(std::ceil(maxY)));
    std::vector<float> xs;
    for (int y = y0; y <= y1; ++y) {
        // Rows are sampled at the middle of the pixel.
        float sy = static_cast<float>(y) + 0.5f;
        xs.clear();
        for (size_t i = 0; i < n; ++i) {
            float ax = xy[2 * i], ay = xy[2 * i + 1];
            float bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
            // One end of the edge counts as inside and the other does not, so a corner lying
            // exactly on the sample line is not counted twice where the outline passes through.
            // Level edges fail both tests, which also keeps the division from meeting zero.
            if ((ay <= sy && by > sy) || (by <= sy && ay > sy)) xs.push_back(ax + (sy - ay) / (by - ay) * (bx - ax));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            // A span from 2.3 to 5.6 rounds to 2 and 6 and fills columns 2 to 5.
            int xa = std::max(0, static_cast<int>(std::lround(xs[k]))), xb = std::min(_w, static_cast<int>(std::lround(xs[k + 1])));
            for (int x = xa; x < xb; ++x) Plot(x, y, c, alpha);
        }
    }
}

void Canvas::Line(float x0, float y0, float x1, float y1, Rgb c, int thickness) {
    float dx = x1 - x0, dy = y1 - y0;
    // One step per pixel along the longer axis leaves no gaps; the minimum of 1 lets a single
    // point be drawn without dividing by zero.
    int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))));
    // Bounds the work when an end point lies very far away.
    steps = std::min(steps, 100000);
    int r = thickness / 2;
    for (int s = 0; s <= steps; ++s) {
        float t = static_cast<float>(s) / static_cast<float>(steps);
        int x = static_cast<int>(std::lround(x0 + dx * t)), y = static_cast<int>(std::lround(y0 + dy * t));
        // The square brush is centred for odd thickness and leans up and left for even: 3 covers
        // offsets -1 to 1, 2 covers -1 and 0.
        for (int oy = -r; oy <= r - (thickness % 2 == 0 ? 1 : 0); ++oy)
            for (int ox = -r; ox <= r - (thickness % 2 == 0 ? 1 : 0); ++ox) Plot(x + ox, y + oy, c);
    }
}

void Canvas::PolygonOutline(const std::vector<float>& xy, Rgb c, int thickness) {
    size_t n = xy.size() / 2;
    // The modulo joins the last point back to the first.
    for (size_t i = 0; i < n; ++i) Line(xy[2 * i], xy[2 * i + 1], xy[2 * ((i + 1) % n)], xy[2 * ((i + 1) % n) + 1], c, thickness);
}

void Canvas::Disc(float cx, float cy, float radius, Rgb c) {
    int r = static_cast<int>(std::ceil(radius));
    // Tests the offsets from the rounded centre against the squared radius: radius 1 gives a plus
    // of 5 pixels, radius 1.5 a block of 9.
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (static_cast<float>(x * x + y * y) <= radius * radius)
                Plot(static_cast<int>(std::lround(cx)) + x, static_cast<int>(std::lround(cy)) + y, c);
}

void Canvas::Text(int x, int y, const std::string& text, Rgb c, const Font& font) {
    if (text.empty()) return;
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font._face->font, text.c_str(), SDL_Color{c.r, c.g, c.b, 255});
    if (!glyphs) return;
    // A known 32-bit layout lets the loop take alpha from the top byte of each pixel value,
    // whatever the byte order of the machine.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(glyphs);
    if (!argb) return;
    if (SDL_LockSurface(argb) == 0) {
        const auto* bytes = static_cast<const uint8_t*>(argb->pixels);
        for (int row = 0; row < argb->h; ++row) {
            // Steps by pitch, since a surface row may be longer than its visible pixels.
            const uint8_t* line = bytes + static_cast<std::ptrdiff_t>(row) * argb->pitch;
            for (int col = 0; col < argb->w; ++col) {
                uint32_t px = 0;
                std::memcpy(&px, line + static_cast<std::ptrdiff_t>(col) * 4, 4);
                uint32_t alpha = px >> 24;
                // Only the glyph's coverage is used; the colour comes from the caller.
                if (alpha) Plot(x + col, y + row, c, static_cast<float>(alpha) / 255.0f);
            }
        }
        SDL_UnlockSurface(argb);
    }
    SDL_FreeSurface(argb);
}

bool Canvas::WritePng(const std::string& path, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot write '" + path + "': " + why;
        return false;
    };
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) return fail(IMG_GetError());
    // The surface only borrows the rows; saving does not change them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(_px.data()), _w, _h, 24, _w * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface) return fail(SDL_GetError());
    int saved = IMG_SavePNG(surface, path.c_str());
    // Freed before the result is checked, so both ways out release it. The pixels stay with the
    // canvas.
    SDL_FreeSurface(surface);
    if (saved != 0) return fail(IMG_GetError());
    return true;
}

// ---- Font

std::string Font::DefaultPath(const std::string& assetsDir) {
    const FontLookup lookup = FindFont(assetsDir, "text");
    if (!lookup.path.empty()) return lookup.path;
    // With no font found, the first place tried is returned so that the error from Open can name
    // it.
    return lookup.tried.empty() ? std::string() : lookup.tried.front();
}

Font::Font(std::unique_ptr<Face> face) : _face(std::move(face)) {}

// Defined here because destroying the pointer needs the full Face type, which the header only
// declares.
Font::~Font() = default;

std::unique_ptr<Font> Font::Open(const std::string& path, int pixelSize, std::string* error) {
    if (TTF_Init() != 0) {
        if (error) *error = std::string("the font library does not start: ") + TTF_GetError();
        return nullptr;
    }
    auto face = std::make_unique<Face>(); // from here its end balances the TTF_Init
    face->font = TTF_OpenFont(path.c_str(), std::max(1, pixelSize));
    // On failure the message is read before face is destroyed, whose end then only calls TTF_Quit.
    if (!face->font) {
        if (error) *error = "cannot open the font '" + path + "': " + TTF_GetError();
        return nullptr;
    }
    TTF_SetFontHinting(face->font, TTF_HINTING_LIGHT);
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<Font>(new Font(std::move(face)));
}

int Font::Width(const std::string& text) const {
    int w = 0, h = 0;
    if (text.empty() || TTF_SizeUTF8(_face->font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

int Font::Height() const { return TTF_FontHeight(_face->font); }

bool Font::HasGlyph(char32_t codePoint) const { return TTF_GlyphIsProvided32(_face->font, static_cast<Uint32>(codePoint)) != 0; }

} // namespace terminus::mapview
