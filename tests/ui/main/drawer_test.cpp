// A drawer form in the running station: a tap on its overlay closes it in the form manager too, unless
// its overlay close is switched off. The game reads its assets from a folder that holds the shipped
// ones (a copy) and adds the drawer's template.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../../game/RunningStation.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Panels.h"
#include "ui/UIBase.h"

namespace terminus {
// A drawer screen of the test only.
class UIDrawer_Test : public UIDrawerBase {};
} // namespace terminus

namespace terminus::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDrawer = R"({"name": "UIDrawer_Test", "layer": "UI", "components": [
  {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
  {"type": "Canvas"}, {"type": "UIDrawer_Test"},
  {"type": "DrawerPanel", "fields": {"side": "Left", "content": {"ref": "Content"}, "overlay": {"ref": "Overlay"}}}],
 "children": [
  {"name": "Overlay", "layer": "UI", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
    {"type": "Image", "fields": {"color": [0, 0, 0, 0.5], "raycastTarget": true}}]},
  {"name": "Content", "layer": "UI", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "sizeDelta": [300, 0]}},
    {"type": "Image", "fields": {"raycastTarget": true}}]}]})";

struct DrawerTest : RunningStation {
    fs::path root;
    void SetUp() override {
        root = fs::path(dir.str()) / "assets";
        const fs::path shipped = TERMINUS_SOURCE_ASSETS;
        fs::copy(shipped, root, fs::copy_options::recursive);
        fs::create_directories(root / "UI" / "Forms" / "UIDrawer");
        std::ofstream(root / "UI" / "Forms" / "UIDrawer" / "UIDrawer_Test.json") << kDrawer;

        GameOptions o;
        o.dataDir = dir.str();
        o.assetsDir = root.string();
        o.seed = 11;
        game = std::make_unique<Game>(o);
        std::string error;
        ASSERT_TRUE(game->RunSeconds(1.2, error)) << error;
        scope = std::make_unique<ContextScope>(game->Ctx());
        Screen::Current().SetSize(1280, 720);
        ComponentRegistry::Current().Register<UIDrawer_Test>("UIDrawer_Test");
        MyGameEntry::UI().CloseAllPopups();
        Seconds(0.5f);
    }
    static bool Open() { return MyGameEntry::UI().HasUIForm(UIComponent::GetUIFormAssetPath("UIDrawer_Test")); }
    UIDrawer_Test& OpenDrawer() {
        MyGameEntry::UI().OpenUIForm("UIDrawer_Test");
        EXPECT_TRUE(Until([] { return Open() && MyGameEntry::UI().GetUIForm("UIDrawer_Test"); }, 1));
        Seconds(0.6f);
        return *dynamic_cast<UIDrawer_Test*>(MyGameEntry::UI().GetUIForm("UIDrawer_Test"));
    }
};

TEST_F(DrawerTest, ATapOnTheOverlayClosesTheDrawerUnlessSwitchedOff) {
    UIDrawer_Test& drawer = OpenDrawer();
    auto* panel = drawer.Object().GetComponent<DrawerPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsOpen());

    drawer.IsOverlayClose = false;
    Tap({1100, 360}); // right of the content: the overlay
    Seconds(0.6f);
    EXPECT_TRUE(Open());
    EXPECT_TRUE(panel->IsOpen());

    drawer.IsOverlayClose = true;
    Tap({1100, 360});
    EXPECT_TRUE(Until([] { return !Open(); }, 1));
    Seconds(0.6f);
    EXPECT_TRUE(panel->IsClosed());
    Tap({150, 360}); // where the content was: the drawer no longer takes taps
    EXPECT_FALSE(Open());
}

} // namespace
} // namespace terminus::testing
