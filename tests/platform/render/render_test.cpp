// Drawing data authored on scene objects and the frame a renderer is handed.
#include <gtest/gtest.h>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/input/Camera.h"
#include "platform/input/InputSystem.h"
#include "platform/log/Log.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {
namespace {

// Follows drawing data from scene text to a drawn frame: JSON fields land on mesh and text
// components, and the frame collected from the world holds what the main camera can see, farthest
// first. The fixture makes a context current, builds its services and registers the component
// types. A test then passes its objects to Load and reads the result from the world or from a
// collected frame. Registration comes before any load, because the scene text refers to components
// by type name.
struct RenderTest : ::testing::Test {
    Context ctx;
    // Members are built in this order and destroyed in reverse, so the context is current before
    // the services are built, and world is bound last.
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();

    void SetUp() override {
        RegisterRenderComponents(ComponentRegistry::Current());
        RegisterInputComponents(ComponentRegistry::Current());
    }
    void Load(const std::string& objects) {
        std::string error;
        // The argument is only the JSON array; the brace closing the scene around it is added
        // here. A failed ASSERT returns from Load, not from the test that called it.
        ASSERT_TRUE(world.LoadScene("S", json::Parse(R"({"name": "S", "objects": )" + objects + "}").value(), &error)) << error;
    }
};

TEST_F(RenderTest, FieldsAreReadAndBadValuesKeepTheDefaults) {
    // Has to exist before Load, since the warnings counted below are logged while the fields are
    // read.
    log::Capture capture;
    Load(R"([{"name": "A", "transform": {"scale": [2, 1, -3]}, "components": [
        {"type": "PrimitiveMesh", "fields": {"shape": "Cone", "size": [1, 2, 0.5], "color": "#FF8000"}},
        {"type": "TextMesh", "fields": {"text": "Bus", "fontSize": 20, "color": "#00ff00"}}]},
      {"name": "B", "components": [
        {"type": "PrimitiveMesh", "fields": {"shape": "Torus", "size": [1, -2, 1], "color": "orange"}},
        {"type": "TextMesh", "fields": {"text": 5, "fontSize": 0, "color": "#12"}}]}])");
    auto* a = world.Find("A")->GetComponent<PrimitiveMesh>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Shape(), PrimitiveShape::Cone);
    EXPECT_EQ(a->GetColor(), (Color{1, 128.0f / 255, 0, 1}));
    // Size times scale on each axis, without the sign: 1 * 2, 2 * 1 and 0.5 * -3 give 2, 2 and
    // 1.5.
    EXPECT_EQ(a->WorldSize(), (Vec3{2, 2, 1.5f}));
    auto* at = world.Find("A")->GetComponent<TextMesh>();
    EXPECT_EQ(at->Text(), "Bus");
    EXPECT_EQ(at->FontSize(), 20);
    EXPECT_EQ(at->GetColor(), (Color{0, 1, 0, 1}));

    auto* b = world.Find("B")->GetComponent<PrimitiveMesh>();
    EXPECT_EQ(b->Shape(), PrimitiveShape::Box);
    EXPECT_EQ(b->Size(), Vec3::One());
    EXPECT_EQ(b->GetColor(), Color::White());
    auto* bt = world.Find("B")->GetComponent<TextMesh>();
    EXPECT_EQ(bt->Text(), "");
    EXPECT_EQ(bt->FontSize(), 14);
    // One warning per bad field: the unknown shape, the negative size, the colour given by name,
    // the number as text, the zero font size and the short colour. A bad field does not keep the
    // ones after it from being checked.
    EXPECT_EQ(capture.Count(log::Level::Warning, "on 'B'"), 6);

    for (const char* name : {"Box", "Cylinder", "Cone", "Sphere", "Capsule", "Quad"}) {
        PrimitiveShape s;
        // ASSERT rather than EXPECT, because s holds no value unless the parse succeeds.
        ASSERT_TRUE(ParsePrimitiveShape(name, s));
        EXPECT_STREQ(PrimitiveShapeName(s), name);
    }
}

TEST_F(RenderTest, TheFrameHoldsWhatIsActiveSortedBackToFront) {
    render::HeadlessRenderer renderer;
    renderer.Draw(render::CollectRenderFrame(world));
    // An empty frame still counts as drawn.
    EXPECT_EQ(renderer.FramesDrawn(), 1u);
    EXPECT_EQ(renderer.LastPrimitiveCount(), 0u) << "nothing without a camera";

    // The camera looks along +z from z = -10.
    Load(R"([{"name": "Cam", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera", "fields": {"main": true}}]},
      {"name": "Near", "transform": {"position": [0, 0, 0]}, "components": [{"type": "PrimitiveMesh", "fields": {"color": "#000001"}}]},
      {"name": "Far", "transform": {"position": [0, 0, 20]}, "components": [{"type": "PrimitiveMesh", "fields": {"color": "#000002"}},
                                                                              {"type": "TextMesh", "fields": {"text": "far"}}]},
      {"name": "Mid", "transform": {"position": [3, 0, 5]}, "components": [{"type": "PrimitiveMesh", "fields": {"color": "#000003"}}]},
      {"name": "Behind", "transform": {"position": [0, 0, -20]}, "components": [{"type": "PrimitiveMesh", "fields": {}}]},
      {"name": "Hidden", "active": false, "components": [{"type": "PrimitiveMesh", "fields": {}}]},
      {"name": "Off", "components": [{"type": "PrimitiveMesh", "enabled": false, "fields": {}}, {"type": "TextMesh", "fields": {"text": ""}}]}])");
    render::RenderFrame frame = render::CollectRenderFrame(world);
    ASSERT_TRUE(frame.hasCamera);
    // Three of the six meshes remain: Behind lies at depth -10, Hidden is inactive and the mesh on
    // Off is disabled.
    ASSERT_EQ(frame.primitives.size(), 3u);
    // Depth is the distance along the view from z = -10, so Far is at 30, Mid at 15 and Near at
    // 10; the blue values 2, 3, 1 show that order.
    EXPECT_EQ(frame.primitives[0].color.b * 255, 2);
    EXPECT_EQ(frame.primitives[1].color.b * 255, 3);
    EXPECT_EQ(frame.primitives[2].color.b * 255, 1);
    EXPECT_FLOAT_EQ(frame.primitives[0].depth, 30);
    EXPECT_EQ(frame.primitives[1].position, (Vec3{3, 0, 5}));
    // The empty text on Off is disabled by nothing, yet makes no entry.
    ASSERT_EQ(frame.texts.size(), 1u);
    EXPECT_EQ(frame.texts[0].text, "far");

    renderer.Draw(frame);
    EXPECT_EQ(renderer.LastPrimitiveCount(), 3u);
    EXPECT_EQ(renderer.LastTextCount(), 1u);
    std::string error;
    // With no picture to save, the call has to fail and name the path it was given.
    EXPECT_FALSE(renderer.SaveScreenshot("/tmp/x.png", error));
    EXPECT_NE(error.find("/tmp/x.png"), std::string::npos);
}

} // namespace
} // namespace terminus
