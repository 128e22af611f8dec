// Text measuring and layout work without a window, and every shape's mesh is a closed unit shape.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/Fonts.h"
#include "platform/render/ShapeMeshes.h"

namespace terminus::render {
namespace {

struct FontsTest : ::testing::Test {
    FontLibrary fonts;
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fonts.Open(DefaultFontPaths(), error)) << error;
    }
};

TEST_F(FontsTest, MeasuresLatinChineseAndIconsAtTheirPixelSize) {
    Vec2 small = fonts.Measure("Terminus", 16), big = fonts.Measure("Terminus", 32);
    EXPECT_GT(small.x, 30);
    EXPECT_NEAR(big.x / small.x, 2.0f, 0.2f);
    EXPECT_NEAR(big.y / small.y, 2.0f, 0.2f);
    // Simplified and traditional Chinese come from the same font: square glyphs about the size wide.
    Vec2 zh = fonts.Measure("车站", 20), tw = fonts.Measure("車站", 20);
    EXPECT_NEAR(zh.x, 40, 6);
    EXPECT_NEAR(tw.x, zh.x, 2);
    // A pictogram of the icon font has a width of its own (not the fallback box).
    EXPECT_GT(fonts.Advance(0xF0D6, 20), 10);
    Vec2 two = fonts.Measure("a\nbb", 20);
    EXPECT_NEAR(two.y, 2 * fonts.LineHeight(20), 1);
}

TEST_F(FontsTest, LayoutWrapsAtSpacesAndKeepsRunStyles) {
    std::vector<TextRun> runs = ParseRichText("Long <color=#FF0000>distance</color> <size=40>bus</size> terminal");
    TextLayout layout;
    fonts.Layout(runs, 20, 1.0f, Color::White(), 0, layout);
    ASSERT_EQ(layout.lines.size(), 1u);
    float oneLine = layout.width;
    fonts.Layout(runs, 20, 1.0f, Color::White(), oneLine * 0.6f, layout);
    EXPECT_GE(layout.lines.size(), 2u);
    EXPECT_LE(layout.width, oneLine * 0.6f + 0.5f);
    for (const LayoutLine& line : layout.lines) {
        ASSERT_LT(line.first, line.end);
        EXPECT_NE(layout.glyphs[line.first].codepoint, U' ') << "a wrapped line starts with its word";
        EXPECT_FLOAT_EQ(layout.glyphs[line.first].x, 0);
    }
    int red = 0, big = 0;
    for (const LaidGlyph& g : layout.glyphs) {
        red += g.color == Color(1, 0, 0, 1);
        big += g.pixelSize == 40;
    }
    EXPECT_EQ(red, 8);
    EXPECT_EQ(big, 3);
    // Scale multiplies every size (canvas scale); a word longer than the line breaks inside.
    fonts.Layout(ParseRichText("Supercalifragilistic"), 20, 2.0f, Color::White(), 60, layout);
    EXPECT_GE(layout.lines.size(), 3u);
    EXPECT_EQ(layout.glyphs[0].pixelSize, 40);
}

TEST(Utf8Test, DecodesAndReplacesMalformedBytes) {
    std::vector<char32_t> out;
    DecodeUtf8("a\xC3\xA9\xE8\xBD\xA6\xF0\x9F\x9A\x8C", out);
    EXPECT_EQ(out, (std::vector<char32_t>{U'a', 0xE9, 0x8F66, 0x1F68C}));
    DecodeUtf8("x\xE8\xBD", out); // cut short
    EXPECT_EQ(out, (std::vector<char32_t>{U'x', 0xFFFD, 0xFFFD}));
    DecodeUtf8("\xFF", out);
    EXPECT_EQ(out, (std::vector<char32_t>{0xFFFD}));
}

TEST(ShapeMeshTest, EveryShapeFitsTheUnitBoxWithOutwardUnitNormals) {
    for (int s = 0; s <= static_cast<int>(PrimitiveShape::Quad); ++s) {
        auto shape = static_cast<PrimitiveShape>(s);
        std::vector<ShapeVertex> mesh = BuildShapeMesh(shape);
        ASSERT_FALSE(mesh.empty());
        ASSERT_EQ(mesh.size() % 3, 0u) << PrimitiveShapeName(shape);
        for (const ShapeVertex& v : mesh) {
            EXPECT_LE(std::max({std::fabs(v.px), std::fabs(v.py), std::fabs(v.pz)}), 0.5001f) << PrimitiveShapeName(shape);
            EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0f, 1e-4f);
            EXPECT_EQ(v.stretch != 0, shape == PrimitiveShape::Capsule);
        }
        // Facing away from the centre (the quad faces up).
        for (size_t i = 0; i < mesh.size(); i += 3) {
            float cx = (mesh[i].px + mesh[i + 1].px + mesh[i + 2].px) / 3, cy = (mesh[i].py + mesh[i + 1].py + mesh[i + 2].py) / 3,
                  cz = (mesh[i].pz + mesh[i + 1].pz + mesh[i + 2].pz) / 3;
            if (shape == PrimitiveShape::Quad) cy = 1;
            EXPECT_GE(cx * mesh[i].nx + cy * mesh[i].ny + cz * mesh[i].nz, -1e-4f) << PrimitiveShapeName(shape) << " face " << i / 3;
        }
        // The shared-corner form draws the same triangles from fewer corners.
        IndexedShapeMesh indexed = BuildIndexedShapeMesh(shape);
        ASSERT_EQ(indexed.indices.size(), mesh.size());
        EXPECT_LT(indexed.vertices.size(), mesh.size());
        for (size_t i = 0; i < mesh.size(); ++i) {
            ASSERT_LT(indexed.indices[i], indexed.vertices.size());
            const ShapeVertex& v = indexed.vertices[indexed.indices[i]];
            EXPECT_EQ(v.px, mesh[i].px);
            EXPECT_EQ(v.py, mesh[i].py);
            EXPECT_EQ(v.pz, mesh[i].pz);
            EXPECT_EQ(v.stretch, mesh[i].stretch);
        }
    }
}

} // namespace
} // namespace terminus::render
