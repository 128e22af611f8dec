#pragma once
// The one texture the UI pass samples: glyphs rasterised at their pixel size and sprites rasterised
// from their sources (SVG at the size they are drawn, PNG as they are), packed in rows into a square
// RGBA picture with premultiplied alpha. The CPU side lives here; the renderer uploads what changed.
// When the picture is full it starts over on the next frame and everything visible is packed again.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Surface;

namespace terminus::render {

class FontLibrary;

// Finds the file of a sprite by its name (an asset path); nullopt when there is none.
using SpriteResolver = std::function<std::optional<std::string>(const std::string& name)>;

struct AtlasRegion {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // texture coordinates, v0 at the top row
    int width = 0, height = 0; // pixels
};

class UiAtlas {
public:
    UiAtlas(FontLibrary& fonts, SpriteResolver resolver, int size = 2048);

    int Size() const { return _size; }
    const uint8_t* Pixels() const { return _pixels.data(); }

    // Starts a frame: a picture that overflowed during the last one is cleared.
    void BeginFrame();
    // The glyph cell of a code point at a pixel size; null when it cannot be drawn (or for a space).
    const AtlasRegion* Glyph(char32_t c, int pixelSize, bool icon);
    // The sprite rasterised for this size in pixels; null when the sprite cannot be loaded.
    const AtlasRegion* Sprite(std::string_view name, int width, int height);
    // A region of plain white (for untextured quads that share the texture).
    const AtlasRegion& White() const { return _white; }

    // The rows changed since the last MarkUploaded (none when y0 >= y1); the whole picture after a clear.
    int DirtyY0() const { return _dirtyY0; }
    int DirtyY1() const { return _dirtyY1; }
    void MarkUploaded() { _dirtyY0 = _size, _dirtyY1 = 0; }
    // Counts clears (a renderer re-uploads the whole picture when it changes).
    uint64_t Generation() const { return _generation; }
    size_t GlyphCount() const { return _glyphs.size(); }
    size_t SpriteCount() const { return _sprites.size(); }

private:
    void Clear();
    bool Reserve(int w, int h, int& x, int& y);
    // Copies a straight-alpha RGBA32 surface, premultiplying, into the cell at (x, y).
    void Write(int x, int y, SDL_Surface* rgba);
    AtlasRegion RegionAt(int x, int y, int w, int h) const;
    SDL_Surface* LoadSprite(const std::string& file, int width, int height);

    FontLibrary& _fonts;
    SpriteResolver _resolver;
    int _size;
    std::vector<uint8_t> _pixels;
    int _shelfX = 0, _shelfY = 0, _shelfH = 0;
    bool _overflowed = false;
    int _dirtyY0 = 0, _dirtyY1 = 0;
    uint64_t _generation = 0;
    AtlasRegion _white;
    std::unordered_map<uint64_t, std::optional<AtlasRegion>> _glyphs;
    std::unordered_map<std::string, std::optional<AtlasRegion>> _sprites;
    std::unordered_map<std::string, bool> _reportedMissing;
    std::string _key; // the lookup key, built in kept storage
};

} // namespace terminus::render
