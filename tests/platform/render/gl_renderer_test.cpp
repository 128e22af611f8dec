// The OpenGL renderer as a person sees it: draw a small scene in a real window and read the pixels
// where the camera says things are.
#include <gtest/gtest.h>

#include "TestServices.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>

#include "GlTestSupport.h"
#include "TestTempDir.h"
#include "platform/context/Context.h"
#include "platform/input/Camera.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/UiSystem.h"

namespace terminus {
namespace {

constexpr int kW = 320, kH = 240;

// Largest difference in a single channel, with alpha ignored. For (0.2, 0.5, 0.5) and (0.3, 0.5,
// 0.9) it is 0.4, so one channel that is off is not averaged away by the other two.
float Distance(const Color& a, const Color& b) { return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)}); }

// Opens a hidden window, loads a scene from JSON, draws it and reads pixels back. The window is
// declared before the renderer, so it outlives it; TearDown shuts the renderer down while the
// window is still open.
struct GlRendererTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();
    window::Window win;
    render::GlRenderer renderer;
    render::RenderFrame frame;

    void SetUp() override {
        RegisterRenderComponents(ComponentRegistry::Current());
        RegisterInputComponents(ComponentRegistry::Current());
        RegisterUiComponents(ComponentRegistry::Current());
        // The macro returns from SetUp when no window opens, so the renderer below is not
        // initialised without an OpenGL context.
        TERMINUS_OPEN_TEST_WINDOW(win, kW, kH);
        // Screen and renderer get the same drawable size. The test that compares the camera's
        // projection with the renderer's depends on it.
        Screen::Current().SetSize(win.DrawableWidth(), win.DrawableHeight());
        renderer.SetViewport(win.DrawableWidth(), win.DrawableHeight());
        render::GlRendererSettings settings;
        // Maps a sprite name to an SVG file under the source assets and returns nothing when that
        // file does not exist.
        settings.resolveSprite = [](const std::string& name) -> std::optional<std::string> {
            std::string file = std::string(TERMINUS_SOURCE_ASSETS) + "/" + name + ".svg";
            return std::filesystem::exists(file) ? std::optional<std::string>(file) : std::nullopt;
        };
        std::string error;
        ASSERT_TRUE(renderer.Init(settings, error)) << error;
    }
    // GoogleTest runs TearDown after a skipped or failed SetUp as well, so Shutdown must also cope
    // with a renderer that was never initialised.
    void TearDown() override { renderer.Shutdown(); }

    // Wraps a JSON array of objects into a scene named S, the name the tests pass to UnloadScene.
    // A failed assertion here leaves Load alone; the calling test carries on.
    void Load(const std::string& objects) {
        std::string error;
        ASSERT_TRUE(world.LoadScene("S", json::Parse(R"({"name": "S", "objects": )" + objects + "}").value(), &error)) << error;
    }
    // Collects the scene (world and UI) and draws it.
    void Draw() {
        render::CollectRenderFrame(world, nullptr, frame);
        render::CollectUi(world, frame);
        renderer.Draw(frame);
    }
    // Colour of whatever was drawn frontmost at the projected point. A point in the middle of a
    // solid therefore gives the surface facing the camera.
    Color At(const Vec3& point) {
        Vec3 p = renderer.WorldToPixel(point);
        return renderer.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    }
};

// A camera above the origin looking down at 45 degrees, as the station's.
const char* kCamera = R"({"name": "Cam", "transform": {"position": [0, 10, -10], "rotation": [45, 0, 0]},
    "components": [{"type": "Camera", "fields": {"main": true, "orthographicSize": 6}}]})";

// Floor and Ball are in view and Aside is far off to the right, so two instances are expected.
TEST_F(GlRendererTest, APrimitiveShowsItsColourWhereTheCameraProjectsIt) {
    Load(std::string("[") + kCamera + R"(,
      {"name": "Floor", "transform": {"position": [-2, 0, 0]}, "components": [{"type": "PrimitiveMesh", "fields": {"shape": "Box", "size": [2, 0.1, 2], "color": "#E07050"}}]},
      {"name": "Ball", "transform": {"position": [2, 1, 0]}, "components": [{"type": "PrimitiveMesh", "fields": {"shape": "Sphere", "size": [1.5, 1.5, 1.5], "color": "#4060D0"}}]},
      {"name": "Aside", "transform": {"position": [40, 0, 0]}, "components": [{"type": "PrimitiveMesh", "fields": {"size": [2, 2, 2]}}]}])");
    Draw();
    EXPECT_EQ(renderer.LastStats().instances, 2u) << "what lies outside the view is not drawn";
    // A pixel near the corner, away from both shapes, serves as the background for the comparisons
    // below.
    const Color background = renderer.PixelAt(2, 2);
    // An up-facing surface shows its own colour within the lighting's range.
    Color floor = At({-2, 0.05f, 0});
    // The sample lies at y = 0.05, the top face of the 0.1 thick floor.
    EXPECT_LT(Distance(floor, *Color::FromHex("#E07050")), 0.12f) << floor.ToHex();
    EXPECT_GT(Distance(floor, background), 0.2f);
    Color ball = At({2, 1, 0});
    // Blue exceeds red by about 0.56 in #4060D0. Asking for 0.2 leaves room for shading.
    EXPECT_GT(ball.b, ball.r + 0.2f) << ball.ToHex();
    // The renderer's projection is the camera's: the same pixel for the same point.
    Vec3 byCamera = Camera::Main()->WorldToScreenPoint({2, 1, 0});
    Vec3 byRenderer = renderer.WorldToPixel({2, 1, 0});
    EXPECT_NEAR(byCamera.x, byRenderer.x, 0.01f);
    EXPECT_NEAR(byCamera.y, byRenderer.y, 0.01f);
    // The floor ends at x = -1 and the ball begins at x = 1.25, so the origin shows background.
    EXPECT_LT(Distance(At({0, 0, 0}), background), 0.02f) << "nothing between the two";
}

// An opaque closed shape sends only the faces turned to the camera, whatever its turn; a translucent
// one, whose far side shows through, sends all of them.
TEST_F(GlRendererTest, OpaqueShapesSendOnlyTheirFacesTurnedToTheCamera) {
    // The number is the full triangle count where it is fixed: six faces of two triangles for the
    // box. Zero means the count is not checked for that shape.
    const std::pair<const char*, int> shapes[] = {{"Box", 12}, {"Sphere", 0}, {"Capsule", 0}, {"Cylinder", 0}};
    for (const auto& [shape, all] : shapes) {
        for (const char* rotation : {"[0, 0, 0]", "[30, 70, 10]", "[180, 0, 0]"}) {
            SCOPED_TRACE(std::string(shape) + " " + rotation);
            // Replaces the scene with a single shape and returns the triangles sent for it. The
            // first call unloads S before it was ever loaded, so UnloadScene has to accept a name
            // it does not know.
            auto draw = [&](const char* color) {
                world.UnloadScene("S");
                Load(std::string("[") + kCamera + R"(, {"name": "P", "transform": {"position": [0, 1, 0], "rotation": )" + rotation +
                     R"(}, "components": [{"type": "PrimitiveMesh", "fields": {"shape": ")" + shape +
                     R"(", "size": [1.5, 2, 1], "color": ")" + color + R"("}}]}])");
                Draw();
                return renderer.LastStats().triangles;
            };
            // The two are drawn from left to right, so the opaque shape is the one still on screen
            // when the centre pixel is read below.
            const size_t translucent = draw("#4060D080"), opaque = draw("#4060D0");
            if (all) {
                EXPECT_EQ(translucent, static_cast<size_t>(all));
            }
            // The extra 2 allows one triangle over half. A box shows at most three faces, 6 of its
            // 12 triangles, and 12 <= 14 holds.
            EXPECT_LE(opaque * 2, translucent + 2) << "about half the faces look away";
            EXPECT_GT(opaque, 0u);
            const Color centre = At({0, 1, 0});
            EXPECT_GT(centre.b, centre.r + 0.2f) << "the shape still shows: " << centre.ToHex();
        }
    }
}

TEST_F(GlRendererTest, WorldTextsFaceTheCameraOverTheirAnchorWithTheirTags) {
    Load(std::string("[") + kCamera + R"(,
      {"name": "Sign", "transform": {"position": [0, 2, 0]}, "components": [{"type": "TextMesh", "fields": {"text": "<color=#FF2020>Gate</color> <size=50>7</size>", "fontSize": 12}}]},
      {"name": "Tiny", "transform": {"position": [3, 0, 3]}, "components": [{"type": "TextMesh", "fields": {"text": "unreadable", "fontSize": 2}}]}])");
    Draw();
    EXPECT_EQ(renderer.LastStats().worldTexts, 1u) << "a text too small to read at this zoom is left out";
    Vec3 at = renderer.WorldToPixel({0, 2, 0});
    // Size in pixels of the area read around the projected anchor, wide enough to take in glyphs
    // on both sides of it.
    const int w = 120, h = 40;
    struct Seen {
        int red = 0, blue = 0, white = 0;
    };
    // Counts the pixels near each pure colour, four bytes at a time. The tag #FF2020 is (255, 32,
    // 32) and counts as red; blended glyph edges mostly match none of the three. EXPECT is used
    // because ASSERT returns without a value, which a lambda returning Seen does not allow.
    auto look = [&] {
        std::vector<uint8_t> rgba;
        Seen seen;
        EXPECT_TRUE(renderer.ReadPixels(static_cast<int>(at.x) - w / 2, static_cast<int>(at.y) - h / 2, w, h, rgba));
        for (size_t i = 0; i < rgba.size(); i += 4) {
            seen.red += rgba[i] > 200 && rgba[i + 1] < 90 && rgba[i + 2] < 90;
            seen.blue += rgba[i] < 90 && rgba[i + 1] < 120 && rgba[i + 2] > 200;
            seen.white += rgba[i] > 230 && rgba[i + 1] > 230 && rgba[i + 2] > 230;
        }
        return seen;
    };
    Seen first = look();
    EXPECT_GT(first.red, 20) << "the tagged word";
    EXPECT_GT(first.white, 5) << "the rest in the text's colour";
    // A changed text is drawn with its new tags.
    world.Find("Sign")->GetComponent<TextMesh>()->SetText("<color=#2040FF>Gate</color> <size=50>7</size>");
    Draw();
    Seen changed = look();
    EXPECT_GT(changed.blue, 20);
    // Red glyphs left from the first draw would keep this near the earlier count of more than 20.
    EXPECT_LT(changed.red, 3);
}

TEST_F(GlRendererTest, AllInstancesOfAShapeAreOneDrawWhateverTheirCount) {
    // Builds n figures, each a capsule with a contact shadow and a sphere for a head, and returns
    // the statistics of one draw.
    auto crowd = [&](int n) {
        std::string objects = std::string("[") + kCamera;
        // Twenty figures to a row, 0.3 apart. Number 45 is column 5 of row 2, at x = -1.5 and z =
        // -0.4.
        for (int i = 0; i < n; ++i)
            objects += R"(, {"name": "P)" + std::to_string(i) + R"(", "transform": {"position": [)" + std::to_string((i % 20) * 0.3 - 3) +
                ", 0.9, " + std::to_string((i / 20) * 0.3 - 1) +
                R"(]}, "components": [{"type": "PrimitiveMesh", "fields": {"shape": "Capsule", "size": [0.3, 0.9, 0.3], "color": "#D94A4A"}},
                          {"type": "ContactShadow"}], "children": [{"name": "Head", "transform": {"position": [0, 0.6, 0]},
                          "components": [{"type": "PrimitiveMesh", "fields": {"shape": "Sphere", "size": [0.25, 0.25, 0.25], "color": "#F0C8A0"}}]}]})";
        world.UnloadScene("S");
        Load(objects + "]");
        Draw();
        return renderer.LastStats();
    };
    render::RenderStats few = crowd(10), many = crowd(500);
    // Ten figures give ten capsules and ten heads; shadows are counted separately.
    EXPECT_EQ(few.instances, 20u);
    EXPECT_EQ(many.instances, 1000u);
    EXPECT_EQ(many.shadows, 500u);
    // Fifty times the figures at the same number of draw calls shows that calls depend on the
    // kinds of shape, not on how many there are.
    EXPECT_EQ(few.drawCalls, many.drawCalls);
    EXPECT_LE(many.drawCalls, 4) << "capsules, spheres, shadows";
}

// One canvas holds a rounded card, a half-filled ring, a label over the card and a masked child
// larger than its mask. Everything is checked from a single draw.
TEST_F(GlRendererTest, UiDrawsRoundedRectsRingsTextAndClipsToMasks) {
    Load(R"([{"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
        {"name": "Card", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [200, 100]}},
            {"type": "Image", "fields": {"color": "#FFFFFF", "cornerRadius": 30}}]},
        {"name": "Ring", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [-120, 70], "sizeDelta": [60, 60]}},
            {"type": "Image", "fields": {"color": "#20A040", "type": "Filled", "fillAmount": 0.5}}]},
        {"name": "Label", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [180, 40]}},
            {"type": "Text", "fields": {"text": "<color=#D02020>Bus</color> 站", "fontSize": 28, "alignment": "MiddleCenter", "color": "#000000"}}]},
        {"name": "Mask", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [120, -80], "sizeDelta": [40, 40]}},
            {"type": "RectMask"}], "children": [
            {"name": "Big", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [120, 120]}},
                {"type": "Image", "fields": {"color": "#2040E0"}}]}]}]}])");
    Draw();
    const Color bg = renderer.PixelAt(1, 1);
    // Positions in the scene are offsets from the middle of the canvas with y pointing up, as
    // pixel rows do here. The ring at (-120, 70) is therefore centred on pixel (40, 190).
    const float cx = kW / 2.0f, cy = kH / 2.0f;
    auto px = [&](float x, float y) { return renderer.PixelAt(static_cast<int>(x), static_cast<int>(y)); };
    EXPECT_LT(Distance(px(cx + 90, cy), Color::White()), 0.02f) << "inside the card";
    // The corner's circle has its centre at (-70, -20) from the middle and a radius of 30. The
    // sample is 29 away on both axes, about 41 in all, so it falls outside.
    EXPECT_LT(Distance(px(cx - 99, cy - 49), bg), 0.05f) << "the rounded corner is cut";
    EXPECT_LT(Distance(px(cx - 99, cy), Color::White()), 0.02f) << "the straight edge is not";
    // The ring fills clockwise from the top: the right half shows, the left does not.
    Color right = px(cx - 120 + 27, cy + 70), left = px(cx - 120 - 27, cy + 70);
    // Both samples lie 27 pixels from the ring's centre, just inside its radius of 30, so they
    // differ in side and not in distance.
    EXPECT_GT(right.g, right.r + 0.3f) << right.ToHex();
    EXPECT_LT(Distance(left, bg), 0.05f) << left.ToHex();
    // The text's glyphs: red ones from the tag, dark ones from the text's own colour.
    std::vector<uint8_t> rgba;
    // The area read is exactly the label's 180 by 40 rectangle around the middle.
    ASSERT_TRUE(renderer.ReadPixels(static_cast<int>(cx) - 90, static_cast<int>(cy) - 20, 180, 40, rgba));
    int red = 0, dark = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // The white card behind the text passes neither test, because its green is at full
        // strength.
        if (rgba[i] > 150 && rgba[i + 1] < 80) ++red;
        if (rgba[i] < 60 && rgba[i + 1] < 60 && rgba[i + 2] < 60) ++dark;
    }
    EXPECT_GT(red, 30);
    EXPECT_GT(dark, 30);
    // The mask keeps its 40x40 of the 120x120 child.
    EXPECT_GT(px(cx + 120, cy - 80).b, 0.8f);
    // The mask spans x 100 to 140 from the middle and its child 60 to 180. At 90 the child would
    // show if it were not clipped.
    EXPECT_LT(Distance(px(cx + 90, cy - 80), bg), 0.05f) << "the child outside the mask";
    // Card, ring and label share the first draw although they mix shapes and text; the mask's clip
    // area needs the second.
    EXPECT_EQ(renderer.LastStats().drawCalls, 2) << "one draw before the mask, one inside it";
}

// Both squares have the same colour and both carry a Grayscale component, but it is disabled on
// the second. The look must follow the enabled flag and not the mere presence of the component.
TEST_F(GlRendererTest, TheGreyLookDrawsAControlWithoutColour) {
    Load(R"([{"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
        {"name": "Grey", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [-100, 0], "sizeDelta": [80, 80]}},
            {"type": "Image", "fields": {"color": "#4CBB62"}}, {"type": "Grayscale"}]},
        {"name": "Green", "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [100, 0], "sizeDelta": [80, 80]}},
            {"type": "Image", "fields": {"color": "#4CBB62"}}, {"type": "Grayscale", "enabled": false}]}]}])");
    Draw();
    const Color grey = renderer.PixelAt(kW / 2 - 100, kH / 2), green = renderer.PixelAt(kW / 2 + 100, kH / 2);
    EXPECT_NEAR(grey.r, grey.g, 0.02f) << grey.ToHex();
    EXPECT_NEAR(grey.g, grey.b, 0.02f) << grey.ToHex();
    // Green exceeds red by about 0.44 in #4CBB62, so the disabled component has left the colour as
    // it was.
    EXPECT_GT(green.g, green.r + 0.3f) << green.ToHex();
}

TEST_F(GlRendererTest, SpritesComeFromTheirSvgAndScreenshotsAreWhatWasDrawn) {
    Load(R"([{"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
        {"name": "Coin", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [96, 96]}},
            {"type": "Image", "fields": {"sprite": "UI/Images/CurrencyIcon/1"}}]}]}])");
    Draw();
    Color centre = renderer.PixelAt(kW / 2, kH / 2);
    EXPECT_GT(centre.r, 0.7f) << "a gold coin: " << centre.ToHex();
    EXPECT_LT(centre.b, 0.5f) << centre.ToHex();
    // The scene uses a single sprite, so the atlas holds exactly one after the draw.
    EXPECT_EQ(renderer.Atlas().SpriteCount(), 1u);

    testing::TempDir dir;
    std::string path = dir.str() + "/shot.png", error;
    ASSERT_TRUE(renderer.SaveScreenshot(path, error)) << error;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // Converted to a fixed byte order, so that p[0], p[1] and p[2] are red, green and blue
    // whatever format the image was loaded in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // The conversion made a new surface, so both are owned here and freed separately.
    SDL_FreeSurface(loaded);
    EXPECT_EQ(rgba->w, kW);
    EXPECT_EQ(rgba->h, kH);
    // The picture's rows run from the top; the frame's from the bottom.
    const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + (kH - 1 - kH / 2) * rgba->pitch + (kW / 2) * 4;
    // Row 120 from the bottom of a 240-row frame is row 119 from the top. The tolerance of 0.01
    // allows a difference of two steps out of 255.
    EXPECT_NEAR(p[0] / 255.0f, centre.r, 0.01f);
    EXPECT_NEAR(p[1] / 255.0f, centre.g, 0.01f);
    EXPECT_NEAR(p[2] / 255.0f, centre.b, 0.01f);
    SDL_FreeSurface(rgba);
    // The folder does not exist and is not created; the call reports failure, with an error text
    // that contains the folder's name.
    EXPECT_FALSE(renderer.SaveScreenshot(dir.str() + "/missing/shot.png", error));
    EXPECT_NE(error.find("missing"), std::string::npos);
}

} // namespace
} // namespace terminus
