// The frame collected from the world's kept drawables equals, element for element and bit for bit,
// the frame of a walk over every object: through the changes the scene graph allows, and on a live
// station over many frames.
#include <gtest/gtest.h>

#include "TestServices.h"
#include "TestTempDir.h"

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "agents/AgentStation.h"
#include "core/Enums.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "game/AutoPlayer.h"
#include "game/Game.h"
#include "game/StationNav.h"
#include "platform/context/Context.h"
#include "platform/input/Camera.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/log/Log.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "platform/storage/KvStore.h"
#include "platform/time/Time.h"
#include "presentation/CameraManager.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"

namespace terminus {
namespace {

using render::RenderFrame;

// Runs two collectors on the same world, one that keeps its drawables between frames and one that
// walks the whole tree, and demands identical frames. SameFrame does the comparing, and both
// fixtures feed it: one applies single scene changes with a known draw order, the other plays a
// busy station for many frames. A collection has to happen before a change, or the kept side would
// have nothing to update. Values are compared as raw bytes, so 0.0 and -0.0 count as different
// while a NaN equals its own bit pattern.
template <class T> bool SameMemory(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

// Every element and value of two frames, bit for bit; the first difference is reported.
::testing::AssertionResult SameFrame(const RenderFrame& kept, const RenderFrame& walked) {
    // The index says which element differs; the camera checks have no index and pass 0.
    auto fail = [](const std::string& what, size_t i) { return ::testing::AssertionFailure() << what << " differs at " << i; };
    if (kept.hasCamera != walked.hasCamera) return fail("hasCamera", 0);
    // Compared even if neither frame has a camera, so both collectors must leave the same values
    // here in that case too.
    const auto &a = kept.camera, &b = walked.camera;
    if (!SameMemory(a.position, b.position) || !SameMemory(a.rotation, b.rotation) || !SameMemory(a.orthographicSize, b.orthographicSize) ||
        !SameMemory(a.nearClip, b.nearClip) || !SameMemory(a.farClip, b.farClip))
        return fail("camera", 0);
    // Sizes are compared first, so the loop can index both lists with one counter.
    if (kept.primitives.size() != walked.primitives.size())
        return ::testing::AssertionFailure() << "primitives " << kept.primitives.size() << " vs " << walked.primitives.size();
    for (size_t i = 0; i < kept.primitives.size(); ++i) {
        const auto &x = kept.primitives[i], &y = walked.primitives[i];
        // Compared member by member, so padding between the members cannot cause a false
        // difference.
        if (x.shape != y.shape || !SameMemory(x.position, y.position) || !SameMemory(x.rotation, y.rotation) ||
            !SameMemory(x.size, y.size) || !SameMemory(x.color, y.color) || !SameMemory(x.depth, y.depth))
            return fail("primitive", i);
    }
    if (kept.texts.size() != walked.texts.size())
        return ::testing::AssertionFailure() << "texts " << kept.texts.size() << " vs " << walked.texts.size();
    for (size_t i = 0; i < kept.texts.size(); ++i) {
        const auto &x = kept.texts[i], &y = walked.texts[i];
        // The text is compared by its characters, because the raw bytes of a string object include
        // its own pointers and would differ between equal strings.
        if (x.text != y.text || !SameMemory(x.position, y.position) || x.fontSize != y.fontSize || !SameMemory(x.color, y.color) ||
            !SameMemory(x.depth, y.depth))
            return fail("text '" + x.text + "'", i);
    }
    if (kept.shadows.size() != walked.shadows.size())
        return ::testing::AssertionFailure() << "shadows " << kept.shadows.size() << " vs " << walked.shadows.size();
    for (size_t i = 0; i < kept.shadows.size(); ++i) {
        const auto &x = kept.shadows[i], &y = walked.shadows[i];
        if (!SameMemory(x.position, y.position) || !SameMemory(x.size, y.size) || !SameMemory(x.yawDegrees, y.yawDegrees) ||
            !SameMemory(x.opacity, y.opacity))
            return fail("shadow", i);
    }
    return ::testing::AssertionSuccess();
}

// A mesh of a type derived from PrimitiveMesh: not drawn (types are taken exactly).
struct TintedMesh : PrimitiveMesh {};

struct RetainedFrameTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();
    // Reused by each Compare, so both collectors also have to clear what the previous frame left
    // behind.
    RenderFrame kept, walked;

    void SetUp() override {
        RegisterRenderComponents(ComponentRegistry::Current());
        RegisterInputComponents(ComponentRegistry::Current());
    }
    // The camera looks along +z from z = -10; colours tell the meshes apart (blue channel).
    void Load() {
        std::string error;
        // Depth is z + 10: A is at 10, while Body, Hat and B are all at 13, Body and Hat taking
        // their z from Walker. The three equal depths make the tree order visible in the result.
        // Off starts inactive, so 5 is missing until a case activates it.
        auto data = json::Parse(R"({"name": "S", "objects": [
          {"name": "Cam", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera", "fields": {"main": true}}]},
          {"name": "A", "components": [{"type": "PrimitiveMesh", "fields": {"color": "#000001"}}]},
          {"name": "Walker", "transform": {"position": [2, 0, 3]}, "components": [{"type": "ContactShadow"}], "children": [
            {"name": "Body", "transform": {"position": [0, 1, 0]}, "components": [{"type": "PrimitiveMesh", "fields": {"color": "#000002", "size": [1, 2, 1]}}]},
            {"name": "Hat", "transform": {"position": [0, 2, 0]}, "components": [{"type": "PrimitiveMesh", "fields": {"color": "#000003"}}]}]},
          {"name": "B", "transform": {"position": [0, 0, 3]}, "components": [
            {"type": "PrimitiveMesh", "fields": {"color": "#000004"}}, {"type": "TextMesh", "fields": {"text": "b"}}]},
          {"name": "Off", "active": false, "components": [{"type": "PrimitiveMesh", "fields": {"color": "#000005"}}]}]})");
        ASSERT_TRUE(world.LoadScene("S", data.value(), &error)) << error;
    }
    // The second argument of Find lets the search reach inactive objects, which the cases need for
    // Off.
    SceneObject& Get(const char* path) {
        SceneObject* o = world.Find(path, true);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    ::testing::AssertionResult Compare() {
        // Both collectors run with no change between them, so a difference can only come from how
        // they collect. Drawn reads kept, so it describes the world as of the last Compare.
        render::CollectRenderFrame(world, nullptr, kept);
        render::CollectRenderFrameByWalk(world, nullptr, walked);
        return SameFrame(kept, walked);
    }
    // The meshes drawn, by their blue channel, in the frame's order.
    std::vector<int> Drawn() const {
        std::vector<int> out;
        // Adding 0.5 rounds to the nearest number; a blue of 7 / 255 that came back as 6.9999
        // would otherwise be cut to 6.
        for (const auto& p : kept.primitives) out.push_back(static_cast<int>(p.color.b * 255 + 0.5f));
        return out;
    }
};

TEST_F(RetainedFrameTest, EveryChangeOfTheSceneGraphShowsInTheNextFrame) {
    struct Case {
        const char* name;
        std::function<void(RetainedFrameTest&)> change;
        std::vector<int> drawn; // back to front; ties (the walker's body and hat, B: all at depth 13) in tree order
    };
    // Each case starts from a freshly loaded scene. Reparenting shows both rules of the order:
    // Body put under B with its placement kept stays at depth 13 and now follows B's own mesh,
    // giving 3, 4, 2, 1. Put under A with its local placement it lands at z = 0, depth 10, right
    // after A, giving 3, 4, 1, 2.
    const std::vector<Case> cases = {
        {"nothing changed", [](RetainedFrameTest&) {}, {2, 3, 4, 1}},
        {"disable a component, then move what is left",
         [](RetainedFrameTest& t) {
             t.Get("B").GetComponent<PrimitiveMesh>()->SetEnabled(false);
             // B's text is still drawn, so the move has to reach it although the mesh beside it
             // has just left. Drawn shows meshes only; the text is checked by Compare.
             t.Get("B").SetLocalPosition({0, 1, 3});
         },
         {2, 3, 1}},
        {"disable and enable again",
         [](RetainedFrameTest& t) {
             auto* m = t.Get("B").GetComponent<PrimitiveMesh>();
             m->SetEnabled(false);
             // Leaving and joining between two collections must end where it began: 4 returns to
             // its place after 2 and 3, not to the end of the equal depths.
             m->SetEnabled(true);
         },
         {2, 3, 4, 1}},
        {"deactivate an ancestor", [](RetainedFrameTest& t) { t.Get("Walker").SetActive(false); }, {4, 1}},
        {"activate an inactive object", [](RetainedFrameTest& t) { t.Get("Off").SetActive(true); }, {2, 3, 4, 1, 5}},
        {"reparent under an inactive parent", [](RetainedFrameTest& t) { t.Get("Walker/Hat").SetParent(&t.Get("Off")); }, {2, 4, 1}},
        {"reparent under an active parent keeping the placement",
         [](RetainedFrameTest& t) { t.Get("Walker/Body").SetParent(&t.Get("B")); },
         {3, 4, 2, 1}},
        {"reparent keeping the local placement",
         [](RetainedFrameTest& t) { t.Get("Walker/Body").SetParent(&t.Get("A"), false); },
         {3, 4, 1, 2}},
        {"reorder siblings at the same depth", [](RetainedFrameTest& t) { t.Get("B").SetAsFirstSibling(); }, {4, 2, 3, 1}},
        {"move to the persistent scene (before this one)",
         [](RetainedFrameTest& t) { t.world.DontDestroyOnLoad(t.Get("B")); },
         {4, 2, 3, 1}},
        {"destroy an object (drawn until the end of the frame)", [](RetainedFrameTest& t) { t.Get("Walker").Destroy(); }, {2, 3, 4, 1}},
        {"destroy a component (gone at once)",
         [](RetainedFrameTest& t) { t.Get("Walker/Hat").GetComponent<PrimitiveMesh>()->Destroy(); },
         {2, 4, 1}},
        {"move an object, then take away a mesh below it",
         [](RetainedFrameTest& t) {
             t.Get("Walker").SetLocalPosition({2, 0, 1});
             // Hat leaves while the move of its parent is still pending. Body must follow Walker
             // to z = 1, depth 11, which puts it between B at 13 and A at 10.
             t.Get("Walker/Hat").GetComponent<PrimitiveMesh>()->Destroy();
         },
         {4, 2, 1}},
        {"move an object, then recolour a mesh below it",
         [](RetainedFrameTest& t) {
             t.Get("Walker").SetLocalPosition({2, 0, 1});
             // Move and colour reach the same mesh by different ways, one through the parent and
             // one directly, and neither may hide the other: Hat shows as 9 and at depth 11,
             // behind B in the list.
             t.Get("Walker/Hat").GetComponent<PrimitiveMesh>()->SetColor(Color(0, 0, 9 / 255.0f, 1));
         },
         {4, 2, 9, 1}},
        {"change the exact type",
         [](RetainedFrameTest& t) {
             SceneObject& a = t.Get("A");
             a.GetComponent<PrimitiveMesh>()->Destroy();
             // The derived mesh takes the place of the exact type on the same object and must stay
             // out of the frame, so neither 1 nor 6 appears. The text added next to it is drawn,
             // which Compare checks.
             a.AddComponent<TintedMesh>().SetColor(Color(0, 0, 6 / 255.0f, 1));
             a.AddComponent<TextMesh>().SetText("a");
         },
         {2, 3, 4}},
        {"move, recolour, resize, hide a text",
         [](RetainedFrameTest& t) {
             // Depth becomes 19, so A moves from the end of the list to the front.
             t.Get("A").SetLocalPosition({0, 0, 9});
             auto* m = t.Get("Walker/Hat").GetComponent<PrimitiveMesh>();
             m->SetColor(Color(0, 0, 7 / 255.0f, 1));
             // Shape is not part of Drawn, so only Compare notices if this change is lost.
             m->SetShape(PrimitiveShape::Sphere);
             // An empty text is not drawn, so this removes the entry without disabling the
             // component.
             t.Get("B").GetComponent<TextMesh>()->SetText("");
         },
         {1, 2, 7, 4}},
        {"a look put on under a shadow",
         [](RetainedFrameTest& t) {
             // The new child comes after Hat in the tree and sits at depth 13, so 8 falls between
             // 3 and 4. It also stands 3 to the side of Walker, whose shadow depends on what is
             // below it, so the shadows are compared with a changed footprint.
             SceneObject& look = t.world.CreateObject("Look", &t.Get("Walker"));
             look.SetLocalPosition({3, 0, 0});
             look.AddComponent<PrimitiveMesh>().SetColor(Color(0, 0, 8 / 255.0f, 1));
         },
         {2, 3, 8, 4, 1}},
        {"move the camera behind everything",
         [](RetainedFrameTest& t) {
             // The camera still looks along +z, now from z = 20, so all meshes have negative
             // depth. The frame has a camera but no meshes.
             t.Get("Cam").SetLocalPosition({0, 0, 20});
         },
         {}},
        {"a second main camera earlier in the tree",
         [](RetainedFrameTest& t) {
             // Eye has to belong to S so that it goes with the scene; the loop expects no camera
             // after the unload.
             t.world.SetActiveScene("S");
             SceneObject& eye = t.world.CreateObject("Eye");
             eye.SetAsFirstSibling();
             // From z = 2.5 the objects at z = 3 are at depth 0.5 and A is at -2.5. The missing 1
             // proves that the frame uses Eye and not Cam, which would still see A.
             eye.SetLocalPosition({0, 0, 2.5f});
             eye.AddComponent<Camera>().SetMain(true);
         },
         {2, 3, 4}},
        {"no camera", [](RetainedFrameTest& t) { t.Get("Cam").GetComponent<Camera>()->SetEnabled(false); }, {}},
    };
    // The persistent scene comes before the test's scene.
    world.DontDestroyOnLoad(world.CreateObject("Keep"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load();
        // Without this first collection the change would be part of the initial intake, and
        // updating would go untested.
        ASSERT_TRUE(Compare()); // the world keeps its drawables from here on
        c.change(*this);
        // Taken before the flush: an object marked for destruction is still drawn here, while a
        // destroyed component is already gone.
        EXPECT_TRUE(Compare());
        EXPECT_EQ(Drawn(), c.drawn);
        // Carries out the pending destroys, so the next Compare sees those objects leave the kept
        // drawables.
        world.FlushDestroyed();
        EXPECT_TRUE(Compare()) << "after the destroys";
        ASSERT_TRUE(world.UnloadScene("S"));
        ASSERT_TRUE(Compare());
        // The cameras all lived in S, so one left here would be a drawable of an unloaded scene.
        EXPECT_FALSE(kept.hasCamera);
        // What went to the persistent scene goes too, for the next case.
        if (SceneObject* b = world.Find("B", true)) b->Destroy();
        // The moved B must be gone before the next Load, or a lookup of "B" could find the old
        // object instead of the new one.
        world.FlushDestroyed();
    }
}

TEST_F(RetainedFrameTest, AWorldNobodyCollectsFromStopsKeepingAndTakesItsDrawablesInAgain) {
    Load();
    ASSERT_TRUE(Compare());
    // It was the collection in Compare that started the tracking.
    ASSERT_TRUE(world.GetDrawables().Tracking());
    // Far more joins and leaves than a frame has, with no collection between them.
    auto* mesh = Get("B").GetComponent<PrimitiveMesh>();
    // Even steps disable and odd steps enable. The last step is 79999, so the mesh ends enabled
    // and 4 is expected below.
    for (int i = 0; i < 80000; ++i) mesh->SetEnabled(i % 2 == 1);
    EXPECT_FALSE(world.GetDrawables().Tracking()) << "the changes did not pile up";
    // Moved while nothing is tracked, so the next collection must read the position from the world
    // itself. A is then at depth 11, still nearest.
    Get("A").SetLocalPosition({0, 0, 1});
    EXPECT_TRUE(Compare());
    EXPECT_EQ(Drawn(), (std::vector<int>{2, 3, 4, 1}));
    // Collecting once is enough to resume tracking.
    EXPECT_TRUE(world.GetDrawables().Tracking());
}

// A station with most rooms built at their top and a wallet that buys anything; the rooms left out
// (three transport rooms, three shops) are for the player to build while the test looks.
std::string StationSave() {
    // Gives the entries joined by commas but without brackets, so lists of different levels can be
    // put together. Two ids {0, 1} at level 5 become two objects with _id 0 and 1, both with
    // _level 5 and no build time left.
    auto items = [](std::initializer_list<int> ids, int level) {
        std::string out;
        for (int id : ids)
            out += (out.empty() ? "" : ",") +
                ("{\"_id\":" + std::to_string(id) + ",\"_level\":" + std::to_string(level) + ",\"_leftBuildTime\":0}");
        return out;
    };
    auto room = [](int level, const std::string& list) {
        return "{\"_level\":" + std::to_string(level) + ",\"_leftBuildTime\":0,\"_unclaimedIncome\":0,\"_items\":[" + list + "]}";
    };
    std::string rooms;
    for (int id = 1; id <= 20; ++id) {
        // Leaves out 10 to 12 and 17 to 19, so the save holds 14 of the 20 rooms.
        if ((id >= 10 && id <= 12) || (id >= 17 && id <= 19)) continue;
        std::string r;
        if (id == ToInt(EnumRoomID::Parking)) r = room(1, items({0}, 16) + "," + items({1}, 6) + "," + items({2}, 27));
        else if (IsTransportRoom(id)) r = room(10, items({0, 1, 2, 3}, 5));
        else if (id == ToInt(EnumRoomID::Security)) r = room(1, items({0, 1, 2, 3, 4, 5}, 5));
        else if (id >= 14 && id <= 16) {
            std::string goods;
            // Item ids are the room id times 100 plus a counter from 1: room 14 gets 1401 to 1406,
            // room 15 gets 1501 to 1505.
            for (int g = 1; g <= (id == 14 ? 6 : 5); ++g) goods += (goods.empty() ? "" : ",") + items({id * 100 + g}, 2);
            r = room(1, goods);
        } else if (id == ToInt(EnumRoomID::TransportStation)) r = room(12, "");
        // JSON keys are strings, so the room number is quoted.
        rooms += (rooms.empty() ? "" : ",") + ("\"" + std::to_string(id) + "\":" + r);
    }
    return "{\"BuildingSaveDataDic\":{" + rooms + "}}";
}

// That station played for many frames: the player builds and upgrades, passengers come and go,
// objects hide and show, popups open, the camera zooms; after every frame the kept collection equals
// the walk.
struct RetainedStationTest : ::testing::Test {
    // Declared before the game, so it is destroyed after it and the folder object outlives the
    // game that uses the path.
    terminus::testing::TempDir dir{"terminus_retained"};
    log::Capture capture;
    std::unique_ptr<Game> game;
};

TEST_F(RetainedStationTest, EveryFrameEqualsTheWalk) {
    {
        // The store exists only in this block, so it is gone before the game starts on the same
        // folder with the saved station.
        KvStore store;
        ASSERT_TRUE(store.Open((dir.path / "save.db").string()));
        ASSERT_TRUE(store.Save("BuildingSaveData", StationSave()));
        ASSERT_TRUE(store.Save("FrequentSaveData", R"({"CurrencyDict":{"1":1e12,"2":1e6}})"));
    }
    GameOptions o;
    o.dataDir = dir.str();
    // With fixed seeds here, for the player and for the random picks below, a failing frame number
    // can be looked for again.
    o.seed = 5;
    o.speed = 4;
    game = std::make_unique<Game>(o);
    std::string error;
    ASSERT_TRUE(game->RunUntilGame(error)) << error;
    // Plays frames until the navigation scan is over. The bound ends the loop even if the scan
    // does not finish.
    for (int guard = 0; guard < 100000; ++guard) {
        // The scan state is asked for outside the game's own calls, so its context has to be made
        // current first.
        ContextScope scope(game->Ctx());
        if (!StationNavIsScanning()) break;
        game->Frame();
    }
    ContextScope scope(game->Ctx());
    Screen::Current().SetSize(1280, 720);

    AutoPlayer player(1);
    std::mt19937 random(17);
    // Handles rather than pointers, because the game may destroy a mesh or an object while it
    // waits in the list; Get then gives null and the entry is just dropped.
    std::vector<ObjectHandle<Component>> disabled;
    std::vector<ObjectHandle<SceneObject>> hidden;
    RenderFrame kept, walked;
    size_t most = 0;
    const int frames = 1800;
    for (int frame = 0; frame < frames; ++frame) {
        // The changes are made inside a script step and the game's own frame follows, so one
        // comparison covers both kinds of change together.
        game->RunScriptStep([&] {
            const double now = MyGameEntry::Time().Time();
            player.Update(now, now);
            // Ten passengers every 20 frames, up to about 400, keep people arriving and leaving
            // throughout the run.
            if (frame % 20 == 0 && AgentStation::PassengersNow() < 400)
                for (int i = 0; i < 10; ++i) game->Station()->SpawnCustomer();
            SceneWorld& world = SceneWorld::Current();
            if (frame % 7 == 0) {
                // Hide a few drawn objects and switch off a few meshes; show the oldest again.
                std::vector<PrimitiveMesh*> meshes = world.FindObjectsOfType<PrimitiveMesh>();
                if (!meshes.empty()) {
                    PrimitiveMesh* m = meshes[random() % meshes.size()];
                    m->SetEnabled(false);
                    disabled.emplace_back(m);
                    SceneObject& holder = meshes[random() % meshes.size()]->Object();
                    // Only an object with nothing but its mesh is hidden, so no other component on
                    // it is switched off as well. Its children do disappear with it.
                    if (holder.ComponentCount() == 1) {
                        holder.SetActive(false);
                        hidden.emplace_back(holder);
                    }
                }
                // The list holds six. A mesh disabled at frame 0 is enabled at frame 42, when the
                // seventh is added. One picked twice is listed twice, and its older entry already
                // switches it on.
                if (disabled.size() > 6) {
                    if (Component* c = disabled.front().Get()) c->SetEnabled(true);
                    disabled.erase(disabled.begin());
                }
                if (hidden.size() > 6) {
                    if (SceneObject* h = hidden.front().Get()) h->SetActive(true);
                    hidden.erase(hidden.begin());
                }
            }
            if (frame % 11 == 0) {
                // Move a look part elsewhere in the tree, reorder siblings, and put a look on under a
                // shadow (its footprint is measured again).
                std::vector<PrimitiveMesh*> meshes = world.FindObjectsOfType<PrimitiveMesh>();
                if (meshes.size() > 1) {
                    SceneObject& part = meshes[random() % meshes.size()]->Object();
                    SceneObject& to = meshes[random() % meshes.size()]->Object();
                    // Only a bare mesh without children is moved, so no larger part of the station
                    // is carried along. An object must not end up below itself; with no children,
                    // the case left to exclude is part and to being the same object.
                    if (part.ComponentCount() == 1 && part.ChildCount() == 0 && !to.IsChildOf(part)) part.SetParent(&to);
                    meshes[random() % meshes.size()]->Object().SetAsFirstSibling();
                }
                std::vector<ContactShadow*> shadows = world.FindObjectsOfType<ContactShadow>();
                if (!shadows.empty()) {
                    shadows[random() % shadows.size()]->Object().SetAsFirstSibling();
                    // These looks are not removed by the test, so shadows gather more parts below
                    // them as the run goes on.
                    SceneObject& look = world.CreateObject("Look", &shadows[random() % shadows.size()]->Object());
                    look.SetLocalPosition({0.5f, 0.2f, 0});
                    look.AddComponent<PrimitiveMesh>().SetSize({2, 0.4f, 0.3f});
                }
            }
            // Opens at frames 150, 450 and so on, and closes 100 frames later, so frames are
            // compared with the popup open and closed.
            if (frame % 300 == 150) MyGameEntry::UI().OpenUIForm("UIPopup_Setting");
            if (frame % 300 == 250) MyGameEntry::UI().CloseAllPopups();
            // Zooms in alternating directions: +1 at frame 60, -1 at 180, +1 at 300, so the steps
            // do not add up in one direction.
            if (frame % 120 == 60)
                if (CameraManager* camera = CameraManager::GetInstance()) camera->Zoom(frame % 240 == 60 ? 1.0f : -1.0f);
        });
        game->Frame();
        // Ends at most one repair per frame. The cast gives null if there is no repair item or it
        // is of another type. It runs before the collections, so its effect on the scene is
        // compared too.
        if (auto* v = dynamic_cast<ItemTransportation*>(BuildingUtils::GetRepairItemFirst())) v->RepairOk();
        render::CollectRenderFrame(SceneWorld::Current(), nullptr, kept);
        render::CollectRenderFrameByWalk(SceneWorld::Current(), nullptr, walked);
        // Stops at the first difference, since later frames would mostly repeat it.
        ASSERT_TRUE(SameFrame(kept, walked)) << "frame " << frame;
        most = std::max(most, kept.primitives.size());
    }
    // These last checks make sure the run had something to compare: a quiet or empty station would
    // pass the loop without proving anything.
    EXPECT_GT(AgentStation::PassengersNow(), 300);
    EXPECT_GT(player.Record().actions["BuildShop"], 0) << "rooms were built";
    EXPECT_GT(most, 100u) << "the station was drawn";
    // Taken from the last frame; with empty lists the shadow and text loops of SameFrame would
    // compare nothing.
    EXPECT_FALSE(kept.shadows.empty());
    EXPECT_FALSE(kept.texts.empty());
}

} // namespace
} // namespace terminus
