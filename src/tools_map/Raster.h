#pragma once
// A small RGB software canvas for tool pictures: filled rectangles, polygons and discs, lines, text in
// a TrueType font (SDL2_ttf) and PNG output (SDL2_image).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace terminus::mapview {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// "#RRGGBB" (or "RRGGBB"); `fallback` for anything else.
Rgb ParseColor(const std::string& text, Rgb fallback);

// A TrueType face at one pixel size.
class Font {
public:
    // The CJK-capable face the tools draw with: $TERMINUS_FONT when set, else the text font of the
    // asset folder's font settings (empty: the default asset folder). A path even when none exists,
    // so opening it names the file.
    static std::string DefaultPath(const std::string& assetsDir = {});
    // Null with *error when the file cannot be read as a font.
    static std::unique_ptr<Font> Open(const std::string& path, int pixelSize, std::string* error);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Size of a UTF-8 text on one line, in pixels.
    int Width(const std::string& text) const;
    int Height() const;
    // True when the face has a glyph of its own for the code point.
    bool HasGlyph(char32_t codePoint) const;

private:
    struct Face;
    explicit Font(std::unique_ptr<Face> face);
    std::unique_ptr<Face> _face;
    friend class Canvas;
};

class Canvas {
public:
    Canvas(int width, int height, Rgb background);
    int Width() const { return _w; }
    int Height() const { return _h; }
    Rgb Get(int x, int y) const;
    // alpha in [0, 1] blends over what is there.
    void Plot(int x, int y, Rgb c, float alpha = 1.0f);
    void FillRect(float x0, float y0, float x1, float y1, Rgb c, float alpha = 1.0f);
    // Even-odd fill of a polygon given in pixel coordinates.
    void FillPolygon(const std::vector<float>& xy, Rgb c, float alpha = 1.0f);
    void Line(float x0, float y0, float x1, float y1, Rgb c, int thickness = 1);
    void PolygonOutline(const std::vector<float>& xy, Rgb c, int thickness = 1);
    void Disc(float cx, float cy, float radius, Rgb c);
    // UTF-8 text, antialiased, with the top-left of its line box at (x, y).
    void Text(int x, int y, const std::string& text, Rgb c, const Font& font);
    // Writes the picture as an 8-bit RGB PNG; false with a message when the file cannot be written.
    bool WritePng(const std::string& path, std::string* error) const;

private:
    int _w, _h;
    std::vector<uint8_t> _px; // RGB rows
};

} // namespace terminus::mapview
