#include "tools_map/Raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace terminus::mapview {

namespace {

constexpr uint8_t kFont[95][7] = {
#include "tools_map/Font5x7.inc"
};

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

uint32_t Crc(const uint8_t* data, size_t n, uint32_t crc = 0xFFFFFFFFu) {
    for (size_t i = 0; i < n; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Deflate with the fixed Huffman code: literals, and matches at distance 1 (runs of one byte value).
class BitWriter {
public:
    std::vector<uint8_t> bytes;
    void Bits(uint32_t value, int count) { // LSB first
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1u);
    }
    void Code(uint32_t code, int length) { // Huffman codes go MSB first
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1u);
    }
    void Flush() {
        if (_n) bytes.push_back(_acc);
        _acc = 0;
        _n = 0;
    }

private:
    void Bit(uint32_t b) {
        _acc = static_cast<uint8_t>(_acc | (b << _n));
        if (++_n == 8) Flush();
    }
    uint8_t _acc = 0;
    int _n = 0;
};

void Symbol(BitWriter& w, int sym) {
    if (sym < 144) w.Code(0x30 + static_cast<uint32_t>(sym), 8);
    else if (sym < 256) w.Code(0x190 + static_cast<uint32_t>(sym - 144), 9);
    else if (sym < 280) w.Code(static_cast<uint32_t>(sym - 256), 7);
    else w.Code(0xC0 + static_cast<uint32_t>(sym - 280), 8);
}

void Match(BitWriter& w, int length) {
    static constexpr int kBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35,
                                      43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int i = 28;
    while (kBase[i] > length) --i;
    Symbol(w, 257 + i);
    w.Bits(static_cast<uint32_t>(length - kBase[i]), kExtra[i]);
    w.Code(0, 5); // distance code 0: distance 1
}

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& data) {
    BitWriter w;
    w.bytes = {0x78, 0x01};
    w.Bits(1, 1); // final block
    w.Bits(1, 2); // fixed Huffman
    size_t i = 0;
    while (i < data.size()) {
        if (i > 0) {
            size_t run = 0;
            while (i + run < data.size() && run < 258 && data[i + run] == data[i - 1]) ++run;
            if (run >= 3) {
                Match(w, static_cast<int>(run));
                i += run;
                continue;
            }
        }
        Symbol(w, data[i++]);
    }
    Symbol(w, 256);
    w.Flush();
    uint32_t a = 1, b = 0;
    for (uint8_t v : data) {
        a = (a + v) % 65521u;
        b = (b + a) % 65521u;
    }
    uint32_t adler = (b << 16) | a;
    for (int s = 24; s >= 0; s -= 8) w.bytes.push_back(static_cast<uint8_t>(adler >> s));
    return w.bytes;
}

void Be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    Be32(out, static_cast<uint32_t>(body.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    Be32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Rgb ParseColor(const std::string& text, Rgb fallback) {
    std::string s = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (s.size() != 6) return fallback;
    int v[6];
    for (int i = 0; i < 6; ++i)
        if ((v[i] = Hex(s[static_cast<size_t>(i)])) < 0) return fallback;
    return {static_cast<uint8_t>(v[0] * 16 + v[1]), static_cast<uint8_t>(v[2] * 16 + v[3]), static_cast<uint8_t>(v[4] * 16 + v[5])};
}

Canvas::Canvas(int width, int height, Rgb bg) : _w(std::max(1, width)), _h(std::max(1, height)) {
    _px.resize(static_cast<size_t>(_w) * static_cast<size_t>(_h) * 3);
    for (size_t i = 0; i < _px.size(); i += 3) {
        _px[i] = bg.r;
        _px[i + 1] = bg.g;
        _px[i + 2] = bg.b;
    }
}

Rgb Canvas::Get(int x, int y) const {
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
    auto mix = [alpha](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(a * (1.0f - alpha) + b * alpha)); };
    _px[i] = mix(_px[i], c.r);
    _px[i + 1] = mix(_px[i + 1], c.g);
    _px[i + 2] = mix(_px[i + 2], c.b);
}

void Canvas::FillRect(float x0, float y0, float x1, float y1, Rgb c, float alpha) {
    int ax = static_cast<int>(std::floor(std::min(x0, x1))), bx = static_cast<int>(std::ceil(std::max(x0, x1)));
    int ay = static_cast<int>(std::floor(std::min(y0, y1))), by = static_cast<int>(std::ceil(std::max(y0, y1)));
    ax = std::max(ax, 0);
    ay = std::max(ay, 0);
    bx = std::min(bx, _w);
    by = std::min(by, _h);
    for (int y = ay; y < by; ++y)
        for (int x = ax; x < bx; ++x) Plot(x, y, c, alpha);
}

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
        float sy = static_cast<float>(y) + 0.5f;
        xs.clear();
        for (size_t i = 0; i < n; ++i) {
            float ax = xy[2 * i], ay = xy[2 * i + 1];
            float bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
            if ((ay <= sy && by > sy) || (by <= sy && ay > sy)) xs.push_back(ax + (sy - ay) / (by - ay) * (bx - ax));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            int xa = std::max(0, static_cast<int>(std::lround(xs[k]))), xb = std::min(_w, static_cast<int>(std::lround(xs[k + 1])));
            for (int x = xa; x < xb; ++x) Plot(x, y, c, alpha);
        }
    }
}

void Canvas::Line(float x0, float y0, float x1, float y1, Rgb c, int thickness) {
    float dx = x1 - x0, dy = y1 - y0;
    int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))));
    steps = std::min(steps, 100000);
    int r = thickness / 2;
    for (int s = 0; s <= steps; ++s) {
        float t = static_cast<float>(s) / static_cast<float>(steps);
        int x = static_cast<int>(std::lround(x0 + dx * t)), y = static_cast<int>(std::lround(y0 + dy * t));
        for (int oy = -r; oy <= r - (thickness % 2 == 0 ? 1 : 0); ++oy)
            for (int ox = -r; ox <= r - (thickness % 2 == 0 ? 1 : 0); ++ox) Plot(x + ox, y + oy, c);
    }
}

void Canvas::PolygonOutline(const std::vector<float>& xy, Rgb c, int thickness) {
    size_t n = xy.size() / 2;
    for (size_t i = 0; i < n; ++i)
        Line(xy[2 * i], xy[2 * i + 1], xy[2 * ((i + 1) % n)], xy[2 * ((i + 1) % n) + 1], c, thickness);
}

void Canvas::Disc(float cx, float cy, float radius, Rgb c) {
    int r = static_cast<int>(std::ceil(radius));
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (static_cast<float>(x * x + y * y) <= radius * radius)
                Plot(static_cast<int>(std::lround(cx)) + x, static_cast<int>(std::lround(cy)) + y, c);
}

void Canvas::Text(int x, int y, const std::string& text, Rgb c, int scale) {
    scale = std::max(1, scale);
    int cx = x;
    for (char letter : text) {
        const auto ch = static_cast<unsigned char>(letter);
        int g = ch >= 32 && ch <= 126 ? ch - 32 : '?' - 32;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (kFont[g][row] & (0x10 >> col))
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx) Plot(cx + col * scale + sx, y + row * scale + sy, c);
        cx += 6 * scale;
    }
}

std::vector<uint8_t> Canvas::EncodePng() const {
    size_t stride = static_cast<size_t>(_w) * 3;
    std::vector<uint8_t> raw;
    raw.reserve((stride + 1) * static_cast<size_t>(_h));
    for (int y = 0; y < _h; ++y) {
        raw.push_back(1); // "Sub" filter: flat colour runs become zeros
        const uint8_t* row = _px.data() + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < stride; ++i) raw.push_back(static_cast<uint8_t>(row[i] - (i >= 3 ? row[i - 3] : 0)));
    }
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Be32(ihdr, static_cast<uint32_t>(_w));
    Be32(ihdr, static_cast<uint32_t>(_h));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, adaptive filtering, no interlace
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", Zlib(raw));
    Chunk(out, "IEND", {});
    return out;
}

bool Canvas::WritePng(const std::string& path, std::string* error) const {
    std::vector<uint8_t> bytes = EncodePng();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error) *error = "cannot open '" + path + "' for writing";
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        if (error) *error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

} // namespace terminus::mapview
