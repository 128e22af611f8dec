/*
 * Packs glyphs and sprites into one CPU-side picture and remembers where each one went. A lookup
 * first tries its cache; on a miss it rasterises, reserves a cell, copies the pixels in and stores
 * the region. Running out of room only sets a flag, and BeginFrame does the clearing, so regions
 * handed out during a frame stay valid until the next one begins. The rows touched are tracked for
 * the upload.
 */
#include "platform/render/UiAtlas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "platform/log/Log.h"
#include "platform/render/Fonts.h"

namespace terminus::render {
namespace {

// Empty pixels kept to the right of and below each cell, so that filtered sampling does not pick
// up a neighbour.
constexpr int kGutter = 1;

// Only `s` is lowered, so the suffix must be given in lower case.
bool EndsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && std::equal(s.end() - static_cast<std::ptrdiff_t>(n), s.end(), suffix, [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

} // namespace

UiAtlas::UiAtlas(FontLibrary& fonts, SpriteResolver resolver, int size)
    : _fonts(fonts), _resolver(std::move(resolver)), _size(size < 64 ? 64 : size) {
    // Four bytes per pixel: the default size of 2048 takes 16 MiB. The buffer must exist before
    // Clear, which writes the white block into it.
    _pixels.assign(static_cast<size_t>(_size) * static_cast<size_t>(_size) * 4, 0);
    Clear();
}

// Invalidates every region pointer given out before. The record of reported sprites is kept, so
// their warnings are not repeated.
void UiAtlas::Clear() {
    std::fill(_pixels.begin(), _pixels.end(), uint8_t{0});
    _glyphs.clear();
    _sprites.clear();
    _shelfX = _shelfY = _shelfH = 0;
    _overflowed = false;
    ++_generation;
    // A 4x4 white block for quads that need no picture (its centre is sampled).
    int x = 0, y = 0;
    // Cannot fail: the shelves are empty and the size is at least 64.
    Reserve(4, 4, x, y);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            std::memset(&_pixels[(static_cast<size_t>(y + j) * static_cast<size_t>(_size) + static_cast<size_t>(x + i)) * 4], 255, 4);
    // Only the inner 2x2 pixels are used, so filtering at the region's edge still reads white.
    _white = RegionAt(x + 1, y + 1, 2, 2);
    _dirtyY0 = 0;
    _dirtyY1 = _size;
}

void UiAtlas::BeginFrame() {
    if (_overflowed) {
        log::Debug("The UI atlas was full; it starts over");
        Clear();
    }
}

// Fills shelves from left to right, each as tall as its tallest cell; x and y are set only on
// success. At size 64, after the white block, a 30x20 cell lands at x = 5, and a second one would
// need 36 + 31 > 64, so it opens a new shelf at y = 21.
bool UiAtlas::Reserve(int w, int h, int& x, int& y) {
    int cw = w + kGutter, ch = h + kGutter;
    // Larger than the whole picture: the overflow flag stays unset because a clear would not make
    // it fit.
    if (cw > _size || ch > _size) return false;
    if (_shelfX + cw > _size) {
        _shelfY += _shelfH;
        _shelfX = 0;
        _shelfH = 0;
    }
    if (_shelfY + ch > _size) {
        _overflowed = true;
        return false;
    }
    x = _shelfX;
    y = _shelfY;
    _shelfX += cw;
    _shelfH = std::max(_shelfH, ch);
    return true;
}

AtlasRegion UiAtlas::RegionAt(int x, int y, int w, int h) const {
    float s = static_cast<float>(_size);
    return {static_cast<float>(x) / s, static_cast<float>(y) / s, static_cast<float>(x + w) / s, static_cast<float>(y + h) / s, w, h};
}

void UiAtlas::Write(int x, int y, SDL_Surface* rgba) {
    SDL_LockSurface(rgba);
    for (int j = 0; j < rgba->h; ++j) {
        // Rows are stepped by pitch, since a surface may pad them beyond its width.
        const uint8_t* src = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(j) * rgba->pitch;
        uint8_t* dst = &_pixels[(static_cast<size_t>(y + j) * static_cast<size_t>(_size) + static_cast<size_t>(x)) * 4];
        for (int i = 0; i < rgba->w; ++i) {
            unsigned a = src[i * 4 + 3];
            // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
            dst[i * 4 + 0] = static_cast<uint8_t>((src[i * 4 + 0] * a + 127) / 255);
            dst[i * 4 + 1] = static_cast<uint8_t>((src[i * 4 + 1] * a + 127) / 255);
            dst[i * 4 + 2] = static_cast<uint8_t>((src[i * 4 + 2] * a + 127) / 255);
            dst[i * 4 + 3] = static_cast<uint8_t>(a);
        }
    }
    SDL_UnlockSurface(rgba);
    // Widens the half-open row range; after MarkUploaded the first write sets both ends.
    _dirtyY0 = std::min(_dirtyY0, y);
    _dirtyY1 = std::max(_dirtyY1, y + rgba->h);
}

const AtlasRegion* UiAtlas::Glyph(char32_t c, int pixelSize, bool icon) {
    if (c == ' ' || c == '\t') return nullptr;
    // The code point sits above bit 24, the size in bits 1 to 23 and the icon flag in bit 0, so
    // the three cannot collide.
    uint64_t key = (static_cast<uint64_t>(c) << 24) | (static_cast<uint64_t>(pixelSize & 0x7FFFFF) << 1) | (icon ? 1u : 0u);
    auto it = _glyphs.find(key);
    // An empty entry records a glyph that could not be rendered, which saves trying again until
    // the next clear.
    if (it != _glyphs.end()) return it->second ? &*it->second : nullptr;
    std::optional<AtlasRegion> region;
    if (SDL_Surface* s = _fonts.RenderGlyph(c, pixelSize, icon)) {
        int x = 0, y = 0;
        if (Reserve(s->w, s->h, x, y)) {
            Write(x, y, s);
            region = RegionAt(x, y, s->w, s->h);
        } else {
            SDL_FreeSurface(s);
            return nullptr; // no room this frame: tried again after the clear
        }
        SDL_FreeSurface(s);
    }
    auto& slot = _glyphs[key] = region;
    // Map elements keep their address when the table grows, so the pointer holds until Clear.
    return slot ? &*slot : nullptr;
}

// The caller frees the returned surface. The requested size applies to SVG only; other pictures
// keep their own.
SDL_Surface* UiAtlas::LoadSprite(const std::string& file, int width, int height) {
    SDL_Surface* loaded = nullptr;
    if (EndsWith(file, ".svg")) {
        std::ifstream in(file, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (data.empty()) return nullptr;
        // Reads straight from `data` without a copy, so the string has to outlive the stream.
        SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
        if (rw) {
            loaded = IMG_LoadSizedSVG_RW(rw, width, height);
            SDL_RWclose(rw);
        }
    } else {
        loaded = IMG_Load(file.c_str());
    }
    if (!loaded) return nullptr;
    // Write expects the bytes in R, G, B, A order.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return rgba;
}

const AtlasRegion* UiAtlas::Sprite(std::string_view spriteName, int width, int height) {
    if (spriteName.empty() || width <= 0 || height <= 0) return nullptr;
    // Sizes round up to 4 pixels so that a sprite growing by a pixel does not fill the picture.
    int w = std::min(_size / 2, (width + 3) / 4 * 4), h = std::min(_size / 2, (height + 3) / 4 * 4);
    _key.assign(spriteName);
    fmt::format_to(std::back_inserter(_key), "#{}x{}", w, h);
    auto it = _sprites.find(_key);
    if (it != _sprites.end()) return it->second ? &*it->second : nullptr;
    // Reached only on a miss; a hit builds no new strings beyond the reused _key.
    const std::string key = _key, name(spriteName);
    std::optional<std::string> file = _resolver ? _resolver(name) : std::nullopt;
    SDL_Surface* s = file ? LoadSprite(*file, w, h) : nullptr;
    std::optional<AtlasRegion> region;
    if (s) {
        int x = 0, y = 0;
        bool fits = Reserve(s->w, s->h, x, y);
        if (fits) {
            Write(x, y, s);
            region = RegionAt(x, y, s->w, s->h);
        }
        SDL_FreeSurface(s);
        // Not cached, so the sprite can be tried again once there is room.
        if (!fits) return nullptr;
    } else if (!_reportedMissing[name]) {
        // Recorded by name without the size, so a missing sprite asked for at many sizes warns
        // once.
        _reportedMissing[name] = true;
        log::Warning("Sprite '" + name +
                     "' cannot be drawn: " + (file ? "'" + *file + "' is not a picture SDL2_image reads" : "no such file"));
    }
    auto& slot = _sprites[key] = region;
    return slot ? &*slot : nullptr;
}

} // namespace terminus::render
