// The station picture: the PNG is valid and holds the drawn pixels, and the map command draws the
// committed station for both graphs and refuses what it cannot draw.
#include <gtest/gtest.h>

#include "TestTempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/json/Json.h"
#include "tools_map/Raster.h"
#include "tools_map/StationMap.h"

namespace fs = std::filesystem;
using namespace terminus;
using namespace terminus::mapview;

namespace {

struct TempDir : terminus::testing::TempDir {
    TempDir() : terminus::testing::TempDir("terminus_map") {}
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Be32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
           uint32_t(uint8_t(s[at + 3]));
}

// Decodes a PNG with an independent inflater (python's zlib) into "w h" and hex RGB rows.
bool DecodeWithPython(const fs::path& png, const fs::path& out) {
    std::string script =
        "import sys,zlib,struct\n"
        "d=open(sys.argv[1],'rb').read();p=8;idat=b''\n"
        "while p<len(d):\n"
        " n,=struct.unpack('>I',d[p:p+4]);t=d[p+4:p+8];b=d[p+8:p+8+n]\n"
        " assert zlib.crc32(t+b)&0xffffffff==struct.unpack('>I',d[p+8+n:p+12+n])[0]\n"
        " if t==b'IHDR': w,h=struct.unpack('>II',b[:8])\n"
        " if t==b'IDAT': idat+=b\n"
        " p+=12+n\n"
        "r=zlib.decompress(idat);s=w*3;o=[]\n"
        "for y in range(h):\n"
        " f=r[y*(s+1)];row=bytearray(r[y*(s+1)+1:(y+1)*(s+1)])\n"
        " assert f==1\n"
        " for i in range(3,s): row[i]=(row[i]+row[i-3])&255\n"
        " o.append(row.hex())\n"
        "open(sys.argv[2],'w').write('%d %d\\n'%(w,h)+'\\n'.join(o))\n";
    fs::path py = out.parent_path() / "decode.py";
    std::ofstream(py) << script;
    std::string cmd = "python3 '" + py.string() + "' '" + png.string() + "' '" + out.string() + "'";
    return std::system(cmd.c_str()) == 0;
}

} // namespace

TEST(StationMapPng, AnIndependentDecoderReadsBackEveryPixel) {
    if (std::system("python3 -c 'import zlib' > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // Long flat runs (run-length matches), a gradient (literals), text and a polygon edge.
    Canvas c(300, 40, Rgb{250, 250, 250});
    for (int x = 0; x < 300; ++x) c.Plot(x, 3, Rgb{uint8_t(x), uint8_t(255 - x % 256), uint8_t(x * 7)});
    c.FillRect(10, 10, 290, 20, Rgb{40, 170, 90});
    c.FillPolygon({5, 38, 60, 22, 120, 38}, Rgb{200, 30, 160}, 0.5f);
    c.Text(130, 25, "Room 13 Security", Rgb{0, 0, 0});
    fs::path png = dir.path / "t.png";
    std::string error;
    ASSERT_TRUE(c.WritePng(png.string(), &error)) << error;
    fs::path decoded = dir.path / "t.txt";
    ASSERT_TRUE(DecodeWithPython(png, decoded)) << "the PNG does not decode";
    std::istringstream in(ReadFile(decoded));
    int w = 0, h = 0;
    in >> w >> h;
    ASSERT_EQ(w, 300);
    ASSERT_EQ(h, 40);
    for (int y = 0; y < h; ++y) {
        std::string row;
        in >> row;
        ASSERT_EQ(row.size(), size_t(w) * 6);
        for (int x = 0; x < w; ++x) {
            Rgb p = c.Get(x, y);
            char hex[7];
            std::snprintf(hex, sizeof hex, "%02x%02x%02x", p.r, p.g, p.b);
            ASSERT_EQ(row.substr(size_t(x) * 6, 6), hex) << "pixel " << x << "," << y;
        }
    }
    // The text and the flat rectangle really changed pixels.
    EXPECT_EQ(c.Get(150, 15).g, 170);
    bool inked = false;
    for (int x = 130; x < 230; ++x)
        for (int y = 25; y < 32; ++y) inked |= c.Get(x, y).r == 0;
    EXPECT_TRUE(inked);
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
        EXPECT_EQ(bytes.substr(1, 3), "PNG");
        EXPECT_GT(Be32(bytes, 16), 800u) << "the whole station is wider than this";
        EXPECT_GT(Be32(bytes, 20), 800u);
    }
}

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
    EXPECT_FALSE(WriteStationMap(TERMINUS_SOURCE_ASSETS, options, (dir.path / "missing" / "c.png").string(), error));
    EXPECT_NE(error.find("cannot"), std::string::npos) << error;
    EXPECT_FALSE(WriteStationMap((dir.path / "nowhere").string(), options, (dir.path / "d.png").string(), error));
}
