#pragma once
// A small RGB software canvas for tool pictures: filled rectangles, polygons and discs, lines, a
// 5x7 bitmap font, and PNG output (written without external libraries: stored deflate blocks with
// run-length matches for the long flat runs such pictures are made of).
#include <cstdint>
#include <string>
#include <vector>

namespace terminus::mapview {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// "#RRGGBB" (or "RRGGBB"); `fallback` for anything else.
Rgb ParseColor(const std::string& text, Rgb fallback);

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
    // Text in the built-in font (ASCII 32..126; others draw as '?'), top-left at (x, y).
    void Text(int x, int y, const std::string& text, Rgb c, int scale = 1);
    static int TextWidth(const std::string& text, int scale = 1) { return static_cast<int>(text.size()) * 6 * scale; }
    static int TextHeight(int scale = 1) { return 7 * scale; }
    // Writes the picture as an 8-bit RGB PNG; false with a message when the file cannot be written.
    bool WritePng(const std::string& path, std::string* error) const;
    // The PNG file bytes.
    std::vector<uint8_t> EncodePng() const;

private:
    int _w, _h;
    std::vector<uint8_t> _px; // RGB rows
};

} // namespace terminus::mapview
