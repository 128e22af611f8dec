// The station picture: the PNG reads back with the drawn pixels, texts (CJK too) come out in the
// TrueType font, and the map command draws the committed station for both graphs and refuses what it
// cannot draw.
#include <gtest/gtest.h>

#include "TestTempDir.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/json/Json.h"
#include "tools_map/Raster.h"
#include "tools_map/StationMap.h"

namespace fs = std::filesystem;
using namespace terminus;
using namespace terminus::mapview;

namespace {

// Binds the folder name once, so a test declares a plain TempDir and gets the shared helper's
// behaviour.
struct TempDir : terminus::testing::TempDir {
    TempDir() : terminus::testing::TempDir("terminus_map") {}
};

// Binary mode keeps the PNG's bytes unchanged on platforms that translate line ends. A file that
// cannot be opened gives an empty string, which the caller's size check catches.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// PNG stores its integers most significant byte first: 00 00 03 20 gives 800. Each char passes
// through uint8_t first, because a signed char of 0x80 or more would otherwise extend its sign
// into the higher bytes. The caller must make sure that four bytes exist from the given offset.
uint32_t Be32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
        uint32_t(uint8_t(s[at + 3]));
}

// A surface has to go back through SDL_FreeSurface, not delete; unique_ptr skips the call for
// null.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The picture read back through SDL2_image, as 8-bit RGB rows.
Surface LoadRgb(const fs::path& png) {
    IMG_Init(IMG_INIT_PNG);
    Surface loaded(IMG_Load(png.c_str()));
    if (!loaded) return nullptr;
    // The conversion makes a surface of its own with three bytes per pixel in R, G, B order,
    // whatever the PNG was decoded to; Pixel depends on that layout.
    return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGB24, 0));
}

// Works only on the RGB24 surfaces of LoadRgb. Rows are stepped by pitch and not by 3 * w, since
// SDL may pad them. The coordinates must lie inside the surface.
Rgb Pixel(const SDL_Surface& s, int x, int y) {
    const auto* p = static_cast<const uint8_t*>(s.pixels) + y * s.pitch + x * 3;
    return {p[0], p[1], p[2]};
}

// ASSERT cannot be used in a function that returns a value, so this records the failure and
// returns null; each caller asserts again before it uses the font.
std::unique_ptr<Font> OpenFont(int size) {
    std::string error;
    auto font = Font::Open(Font::DefaultPath(), size, &error);
    EXPECT_NE(font, nullptr) << error;
    return font;
}

} // namespace

TEST(StationMapPng, ThePngReadsBackWithEveryPixel) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    auto font = OpenFont(14);
    ASSERT_NE(font, nullptr);
    // Flat runs, a gradient, a blended polygon edge and antialiased text.
    Canvas c(300, 60, Rgb{250, 250, 250});
    // The casts wrap at 256, so neighbours keep differing along the row: x = 299 gives red 43,
    // green 212 and blue 45 (2093 modulo 256).
    for (int x = 0; x < 300; ++x) c.Plot(x, 3, Rgb{uint8_t(x), uint8_t(255 - x % 256), uint8_t(x * 7)});
    c.FillRect(10, 10, 290, 20, Rgb{40, 170, 90});
    c.FillPolygon({5, 58, 60, 22, 120, 58}, Rgb{200, 30, 160}, 0.5f);
    c.Text(130, 30, "Room 13 Security", Rgb{0, 0, 0}, *font);
    fs::path png = dir.path / "t.png";
    std::string error;
    ASSERT_TRUE(c.WritePng(png.string(), &error)) << error;
    Surface back = LoadRgb(png);
    ASSERT_NE(back, nullptr) << IMG_GetError();
    ASSERT_EQ(back->w, 300);
    ASSERT_EQ(back->h, 60);
    // The canvas itself is the reference, so the check does not depend on how the font or the
    // blending rounds. ASSERT stops at the first wrong pixel instead of reporting up to 18000.
    for (int y = 0; y < back->h; ++y)
        for (int x = 0; x < back->w; ++x) {
            Rgb want = c.Get(x, y), got = Pixel(*back, x, y);
            ASSERT_TRUE(want.r == got.r && want.g == got.g && want.b == got.b) << "pixel " << x << "," << y;
        }
    // Without this, a canvas on which nothing was drawn would still match its own file. The point
    // lies in the filled rectangle, whose green is 170 against the background's 250.
    EXPECT_EQ(c.Get(150, 15).g, 170);
}

TEST(StationMapPng, TextsComeOutInTheFontWithTheirMeasuredSize) {
    auto font = OpenFont(14);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->HasGlyph(U'A'));
    EXPECT_TRUE(font->HasGlyph(U'\u5B89')) << "the CJK face has the Chinese glyphs";
    EXPECT_GT(font->Height(), 10);
    EXPECT_LT(font->Height(), 30);
    for (const std::string text : {"Security 13", "\u5B89\u68C0 13"}) {
        SCOPED_TRACE(text);
        const int w = font->Width(text), h = font->Height();
        ASSERT_GT(w, 20);
        // The 20 pixel margin on every side gives stray ink room to land, so that it is counted as
        // outside instead of being cut off at the canvas edge.
        Canvas c(w + 40, h + 40, Rgb{255, 255, 255});
        c.Text(20, 20, text, Rgb{0, 0, 0}, *font);
        // Ink lies inside the measured box (a glyph may overhang it by a pixel or two), and enough of it
        // to be letters.
        int inked = 0, outside = 0;
        for (int y = 0; y < c.Height(); ++y)
            for (int x = 0; x < c.Width(); ++x) {
                // Black on white has equal channels, so red alone tells ink from paper; faint
                // antialiased edges above 128 count as paper.
                if (c.Get(x, y).r > 128) continue;
                bool in = x >= 18 && x < 22 + w && y >= 18 && y < 22 + h;
                ++(in ? inked : outside);
            }
        // The bound grows with the text: on average more than one dark pixel for each column of
        // its width.
        EXPECT_GT(inked, w) << "the text drew";
        EXPECT_EQ(outside, 0);
    }
    std::string error;
    EXPECT_EQ(Font::Open("/nonexistent/font.ttf", 12, &error), nullptr);
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
}

TEST(StationMapPng, DrawsTheCommittedStationForBothGraphs) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    for (int graph : {0, 1}) {
        fs::path png = dir.path / ("map" + std::to_string(graph) + ".png");
        std::string error;
        MapOptions options;
        options.graph = graph;
        ASSERT_TRUE(WriteStationMap(TERMINUS_SOURCE_ASSETS, options, png.string(), error)) << error;
        std::string bytes = ReadFile(png);
        ASSERT_GT(bytes.size(), 1000u);
        // The signature's first byte is not a letter, so the name starts at offset 1.
        EXPECT_EQ(bytes.substr(1, 3), "PNG");
        // After the 8-byte signature come the header chunk's length and type, 4 bytes each, which
        // puts the width at offset 16 and the height at 20. The size check above keeps both reads
        // in range.
        EXPECT_GT(Be32(bytes, 16), 800u) << "the whole station is wider than this";
        EXPECT_GT(Be32(bytes, 20), 800u);
    }
}

// One options object serves all the cases, so each bad value is put back before the next case;
// otherwise an earlier fault could be the one reported. Matching a piece of the message shows that
// the refusal came for the intended reason.
TEST(StationMapPng, RefusesWhatItCannotDraw) {
    TempDir dir;
    std::string error;
    MapOptions options;
    json::Value noShapes = json::Value::parse(R"({"name": "S", "objects": [{"name": "A"}]})");
    EXPECT_FALSE(DrawStationMap(noShapes, options, (dir.path / "a.png").string(), error));
    EXPECT_NE(error.find("walkable"), std::string::npos) << error;
    options.graph = 7;
    EXPECT_FALSE(WriteStationMap(TERMINUS_SOURCE_ASSETS, options, (dir.path / "b.png").string(), error));
    EXPECT_NE(error.find("graph 7"), std::string::npos) << error;
    options.graph = 0;
    // The folder "missing" is never created, so here it is the output that fails while the station
    // and the graph are good.
    EXPECT_FALSE(WriteStationMap(TERMINUS_SOURCE_ASSETS, options, (dir.path / "missing" / "c.png").string(), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    options.fontPath = (dir.path / "no-font.ttc").string();
    EXPECT_FALSE(WriteStationMap(TERMINUS_SOURCE_ASSETS, options, (dir.path / "e.png").string(), error));
    EXPECT_NE(error.find("no-font.ttc"), std::string::npos) << error;
    // A refused font must not leave a picture behind.
    EXPECT_FALSE(fs::exists(dir.path / "e.png"));
    options.fontPath.clear();
    EXPECT_FALSE(WriteStationMap((dir.path / "nowhere").string(), options, (dir.path / "d.png").string(), error));
}
