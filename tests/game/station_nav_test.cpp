// The station scene through the real loader in a fresh context: every platform component type it
// names is known, and the navigation built from it has both graphs with the exits reachable on tag 0;
// the running game waits while that navigation is scanned.
#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "../core/CoreTestSupport.h"
#include "agents/AgentStation.h"
#include "core/SceneComponent.h"
#include "game/Game.h"
#include "game/GameStartup.h"
#include "game/PlatformSetup.h"
#include "game/StationNav.h"
#include "platform/log/Log.h"
#include "platform/nav/NavComponents.h"
#include "platform/nav/NavWorld.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/scene/SceneWorld.h"
#include "tools_map/SceneIndex.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// Types the platform registers that the station content authors, and those of them that drawing and
// navigation own.
const char* const kPlatformTypes[] = {"PrimitiveMesh", "TextMesh",       "NavShape", "NavBoxCut",   "Path",
                                      "PathFollower",  "ParticleSystem", "Animator", "BoxCollider", "Camera"};
// The other platform types only have to be known. For these four, a warning about one of their
// fields is a failure too.
const char* const kRenderNavTypes[] = {"PrimitiveMesh", "TextMesh", "NavShape", "NavBoxCut"};

// When the parser returns nothing, the caller gets a default json::Value and no message.
json::Value ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return json::Parse(std::string(std::istreambuf_iterator<char>(in), {})).value_or(json::Value());
}

// Sets up the services and frame hooks without a Game, so a test moves time on itself with
// Frame(). The scene is available in two forms: as live objects once LoadStation has run, and as
// an index over the raw JSON from SetUp on. Tests use the index to find objects by component or
// reference, then ask the live scene where they stand.
struct StationNavTest : testing::CoreFixture {
    StationNavTest() : CoreFixture(BuildServices, InstallFrameHooks) {}
    // Built before SetUp runs, so it also catches what is logged while component types are
    // registered and the scene loads.
    log::Capture capture;
    json::Value sceneJson; // the index points into it
    // Declared after sceneJson so that it is destroyed first. Reassigning sceneJson while the
    // index is in use would leave its pointers dangling.
    std::optional<mapview::SceneIndex> index;

    void SetUp() override {
        CoreFixture::SetUp();
        MyGameEntry::Assets().SetRoot(TERMINUS_SOURCE_ASSETS);
        // Has to come before a scene or model is loaded, or the platform types in it would be
        // reported as unknown.
        RegisterPlatformComponents(ComponentRegistry::Current());
        sceneJson = ReadJson(fs::path(TERMINUS_SOURCE_ASSETS) / "Scenes/GameScene.json");
        index = mapview::SceneIndex::Build(sceneJson);
        ASSERT_TRUE(index);
    }

    // A fatal assertion here leaves only this helper, and the calling test carries on with its
    // next line.
    void LoadStation() {
        SceneComponent& scenes = MyGameEntry::Scene();
        ASSERT_TRUE(scenes.LoadScene("GameScene"));
        // Loading is spread over frames. The limit of 20 turns a load that never ends into a
        // failure with its load error instead of a hang.
        for (int i = 0; i < 20 && scenes.SceneIsLoading("GameScene"); ++i) Frame();
        ASSERT_TRUE(scenes.SceneIsLoaded("GameScene")) << scenes.LoadError("GameScene");
    }

    // Counts over everything captured so far, so it belongs after the loading it judges. The
    // quotes round the name keep Path from matching PathFollower.
    void ExpectNoUnknownPlatformTypes() {
        for (const char* type : kPlatformTypes)
            EXPECT_EQ(capture.Count(log::Level::Error, std::string("Unknown component type '") + type + "'"), 0) << type;
        // Every drawing and navigation field the content sets is taken.
        for (const char* type : kRenderNavTypes)
            EXPECT_EQ(capture.Count(log::Level::Warning, std::string("of component '") + type + "'"), 0) << type;
    }

    // World position of the live object at the path of object `idx` of the index.
    Vec3 LivePosition(int idx) {
        SceneObject* o = SceneWorld::Current().Find(index->At(idx).path, true);
        // ASSERT macros need a function returning void, so a missing object is recorded here and
        // the origin is returned to let the caller go on.
        EXPECT_NE(o, nullptr) << index->At(idx).path;
        return o ? o->Position() : Vec3::Zero();
    }

    // Walks a tag-0 walker from `from` to `to`; true when it arrives.
    static bool WalksOnTagZero(nav::NavWorld& nav, const Vec3& from, const Vec3& to, std::string& why) {
        auto w = nav.CreateWalker(from);
        // The mask holds one bit per tag, so 1 admits tag 0 alone.
        w->SetTagMask(1);
        // At speed 40 a step of 0.1 s covers up to 4 m, so the 400 steps below allow 40 s and
        // about 1600 m, and a walker that falls short is stuck rather than slow.
        w->SetMaxSpeed(40);
        w->SetDestination(to);
        w->SearchPath();
        // The search has its result at once, before any Step. The comma operator stores the reason
        // and then returns false.
        if (w->PathFailed() || !w->HasPath()) return why = "no path", false;
        for (int i = 0; i < 400 && !w->ReachedDestination(); ++i) nav.Step(0.1f);
        if (!w->ReachedDestination()) return why = "stopped " + std::to_string(w->RemainingDistance()) + " m short", false;
        return true;
    }
};

TEST_F(StationNavTest, TheStationLoadsWithKnownPlatformTypesAndScansBothGraphs) {
    LoadStation();
    Frame(); // the load event arrives: the scan begins
    nav::NavWorld* nav = Context::Current().Find<nav::NavWorld>();
    ASSERT_NE(nav, nullptr);
    ASSERT_TRUE(StationNavIsScanning()) << "the scan runs over frames";
    EXPECT_TRUE(nav->ScanCopies()) << "the shipped graphs fit the scene";
    EXPECT_FALSE(nav->Nearest({0, 0, 11}).has_value()) << "nothing is walkable while scanning";
    int frames = 0;
    // The cap stops a scan that never finishes from hanging the test; the assertion after the loop
    // then reports it.
    while (StationNavIsScanning() && frames < 2000) {
        Frame();
        ++frames;
    }
    ASSERT_FALSE(nav->IsScanning());
    // More than one frame shows that the work really was spread out and not done in a single call.
    EXPECT_GT(frames, 1);
    EXPECT_EQ(nav->GraphCount(), 2);
    EXPECT_EQ(nav->ActiveGraph(), 0) << "a station without a save starts on graph 0";
    EXPECT_EQ(capture.Count(log::Level::Error, "navigation cannot be built"), 0);
    ExpectNoUnknownPlatformTypes();

    // The live shapes are the ones the map tool reads from the file.
    auto live = CollectNavGraphs(SceneWorld::Current().Roots("GameScene"), 2);
    // Both lists must agree in order as well as content, since shapes and outline points are
    // compared index by index. The sizes are asserted first because the loops index both sides
    // with one counter.
    auto file = mapview::CollectNavGraphs(*index, 2);
    ASSERT_EQ(live.size(), file.size());
    for (size_t g = 0; g < live.size(); ++g) {
        ASSERT_EQ(live[g].shapes.size(), file[g].shapes.size()) << "graph " << g;
        for (size_t s = 0; s < live[g].shapes.size(); ++s) {
            const auto &a = live[g].shapes[s], &b = file[g].shapes[s];
            EXPECT_EQ(a.tag, b.tag);
            EXPECT_FLOAT_EQ(a.y, b.y);
            ASSERT_EQ(a.outline.size(), b.outline.size());
            for (size_t p = 0; p < a.outline.size(); ++p) {
                // The outlines are allowed a difference of a thousandth, as the two sides reach
                // their coordinates by separate routes.
                EXPECT_NEAR(a.outline[p].x, b.outline[p].x, 1e-3f);
                EXPECT_NEAR(a.outline[p].z, b.outline[p].z, 1e-3f);
            }
        }
    }

    auto pp = index->WithComponent("PublicPoints");
    ASSERT_EQ(pp.size(), 1u);
    const json::Value& f = *index->Component(pp[0], "PublicPoints");
    auto exits = index->RefListField(pp[0], f, "insideLeavePoint");
    auto idle = index->RefListField(pp[0], f, "customerIdlePoints");
    // One exit for each of the two graphs; the loop below uses the graph number as the index into
    // this list.
    ASSERT_EQ(exits.size(), 2u);
    ASSERT_FALSE(idle.empty());
    int longBus = index->Find("Station/NavShapes/Terminal_LongDistanceBus");
    ASSERT_GE(longBus, 0);
    const Vec3 busArea = LivePosition(longBus);
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE("graph " + std::to_string(g));
        ASSERT_TRUE(nav->SetActiveGraph(g));
        // The long-distance bus terminal is walkable only once its area has opened.
        EXPECT_EQ(nav->Nearest(busArea, nav::kAllTags, nav::kAllGraphs, 0.5f).has_value(), g == 1);
        // Graph 0 is tested against the first exit and graph 1 against the second.
        const Vec3 exit = LivePosition(exits[static_cast<size_t>(g)]);
        std::string why;
        for (int p : idle) EXPECT_TRUE(WalksOnTagZero(*nav, LivePosition(p), exit, why)) << index->At(p).path << ": " << why;
        // The terminal serves as a starting point on graph 1 only, because the check above has
        // just shown that graph 0 has no walkable ground there.
        if (g == 1) {
            EXPECT_TRUE(WalksOnTagZero(*nav, busArea, exit, why)) << "from the long-distance bus terminal: " << why;
        }
    }
}

// The station's shipped graphs must be what the builder makes of the station's shapes now.
TEST_F(StationNavTest, TheShippedGraphsAreTheBuildOfTheStation) {
    LoadStation();
    std::vector<nav::GraphData> graphs;
    ASSERT_TRUE(CollectSceneNavGraphs(SceneWorld::Current(), "GameScene", graphs));
    // Both worlds get the same collected shapes. One builds its meshes from them, the other takes
    // the stored build, so a difference means that the stored file no longer matches the station.
    nav::NavWorld fresh, shipped;
    ASSERT_TRUE(fresh.Load(graphs));
    const nav::Status st = shipped.LoadBuilt(graphs, ReadShippedStationNav());
    ASSERT_TRUE(st) << st.message << "; run build/terminus --write-nav assets/" << kStationNavAsset;
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE("graph " + std::to_string(g));
        // DetourMesh is read for the active graph, so both worlds are switched before the pointers
        // are fetched.
        ASSERT_TRUE(fresh.SetActiveGraph(g) && shipped.SetActiveGraph(g));
        const dtNavMesh* a = fresh.DetourMesh();
        const dtNavMesh* b = shipped.DetourMesh();
        ASSERT_EQ(a->getMaxTiles(), b->getMaxTiles());
        // Detour keeps a fixed array of tile slots, and unused ones have size 0 and no data.
        // Comparing sizes before the skip also catches a tile that is present on one side only.
        for (int i = 0; i < a->getMaxTiles(); ++i) {
            const dtMeshTile* ta = a->getTile(i);
            const dtMeshTile* tb = b->getTile(i);
            ASSERT_EQ(ta->dataSize, tb->dataSize) << "tile " << i << "; run build/terminus --write-nav assets/" << kStationNavAsset;
            if (ta->dataSize == 0) continue;
            // Compares raw bytes, so a change in the order or rounding of the data fails even
            // where the walkable area looks the same.
            ASSERT_EQ(std::memcmp(ta->data, tb->data, static_cast<size_t>(ta->dataSize)), 0) << "tile " << i;
        }
    }
}

TEST_F(StationNavTest, GraphsThatDoNotFitTheSceneAreBuiltInstead) {
    LoadStation();
    nav::NavWorld nav;
    // Stored data that does not match is no error for the caller: the scan still begins, builds
    // the graphs from the scene and logs one warning. The requested starting graph, 1, is kept.
    ASSERT_TRUE(BeginSceneNavScan(nav, SceneWorld::Current(), "GameScene", 1, "TNAV and something else"));
    EXPECT_TRUE(nav.IsScanning());
    EXPECT_FALSE(nav.ScanCopies());
    EXPECT_EQ(nav.ActiveGraph(), 1);
    EXPECT_EQ(capture.Count(log::Level::Warning, "does not fit the scene"), 1);
}

TEST_F(StationNavTest, TheSecurityModelsCarryCutsThatTakeEffectOnRefresh) {
    nav::NavWorld& nav = Context::Current().Get<nav::NavWorld>();
    // Puts a plain square of 80 by 80 in place of the station, so nothing but the models' cuts can
    // make a point unwalkable.
    ASSERT_TRUE(nav.Load({nav::GraphData{{nav::WalkableShape::Box(-40, -40, 40, 40)}}}));
    for (int grade = 1; grade <= 6; ++grade) {
        SCOPED_TRACE("SECURITY_" + std::to_string(grade));
        auto asset = MyGameEntry::Assets().LoadNow("Buildings/Room/Room_13/SECURITY_" + std::to_string(grade));
        ASSERT_TRUE(asset);
        std::string error;
        auto tmpl = SceneTemplate::FromAsset(*asset, &error);
        ASSERT_TRUE(tmpl) << error;
        SceneObject& model = SceneWorld::Current().Instantiate(*tmpl);
        auto cuts = model.GetComponentsInChildren<NavBoxCut>(true);
        ASSERT_EQ(cuts.size(), 2u);
        SceneObject* lv1 = model.Find("LobbySeat/Lv1NavCut");
        SceneObject* lv2 = model.Find("LobbySeat/Lv2NavCut");
        ASSERT_TRUE(lv1 && lv2);
        // The small search distance of 0.05 matters: a larger one could find ground beside the cut
        // and call a blocked point walkable.
        auto walkable = [&](const Vec3& p) { return nav.Nearest(p, nav::kAllTags, nav::kAllGraphs, 0.05f).has_value(); };
        // The second point lies 5 units along the local negative x axis of Lv2NavCut, where
        // Lv1NavCut does not reach. Hiding the second cut must therefore free this point and leave
        // the first one blocked.
        const Vec3 lv1Centre = lv1->Position(), lv2Only = lv2->TransformPoint({-5, 0, 0});
        EXPECT_TRUE(walkable(lv1Centre)) << "cuts wait for the refresh";
        ASSERT_TRUE(nav.RefreshCuts());
        EXPECT_FALSE(walkable(lv1Centre));
        EXPECT_FALSE(walkable(lv2Only));
        lv2->SetActive(false);
        ASSERT_TRUE(nav.RefreshCuts());
        EXPECT_TRUE(walkable(lv2Only)) << "a hidden cut lets the area free";
        EXPECT_FALSE(walkable(lv1Centre));
        // The model has to be gone and the cuts refreshed before the next grade is loaded. A cut
        // left behind would fail that round's first check, which expects open ground.
        model.Destroy();
        SceneWorld::Current().FlushDestroyed();
        ASSERT_TRUE(nav.RefreshCuts());
        EXPECT_TRUE(walkable(lv1Centre)) << "a destroyed model takes its cuts along";
    }
    ExpectNoUnknownPlatformTypes();
}

// Owns a directory for the game's data, made by the constructor and removed with its contents by
// the destructor. Two random numbers in the name keep runs at the same time apart.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        _path = fs::temp_directory_path() / ("terminus-nav-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(_path);
    }
    ~TempDir() {
        // With an error_code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(_path, ec);
    }
    std::string str() const { return _path.string(); }

private:
    fs::path _path;
};

TEST(StationNavGame, TheRunningGameWaitsWhileTheStationIsScanned) {
    // Declared before the game, so the directory is removed only after the game has been
    // destroyed.
    TempDir dir;
    GameOptions options;
    options.dataDir = dir.str();
    Game game(options);
    std::string error;
    ASSERT_TRUE(game.RunUntilGame(error)) << error;
    // The static lookups below, such as AgentStation::Flow and Context::Current, need the game's
    // own context to be the current one.
    ContextScope scope(game.Ctx());
    AgentStation* station = game.Station();
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(station->IsScanning()) << "the scan starts with the running game";
    ASSERT_NE(Context::Current().Find<nav::NavWorld>(), nullptr);
    EXPECT_TRUE(Context::Current().Find<nav::NavWorld>()->ScanCopies()) << "the game takes the shipped graphs";
    int frames = 0;
    while (station->IsScanning() && frames < 2000) {
        game.Frame();
        ++frames;
        // Also checked after the frame in which the scan ends, so the first spawns belong to the
        // frame after it.
        EXPECT_EQ(AgentStation::Flow().PassengersSpawned + AgentStation::Flow().TaxisSpawned, 0) << "nothing spawns while scanning";
    }
    ASSERT_FALSE(station->IsScanning());
    // This single frame must bring exactly one passenger and one taxi.
    game.Frame();
    EXPECT_EQ(AgentStation::Flow().PassengersSpawned, 1);
    EXPECT_EQ(AgentStation::Flow().TaxisSpawned, 1);
    nav::NavWorld* nav = Context::Current().Find<nav::NavWorld>();
    ASSERT_NE(nav, nullptr);
    EXPECT_TRUE(nav->IsReady());
    EXPECT_EQ(nav->GraphCount(), 2);
}

} // namespace
} // namespace terminus
