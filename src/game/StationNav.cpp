/*
 * Collects the walkable shapes of the loaded station scene and has the context's NavWorld scan
 * them a little each frame until its graphs are ready. BuildStationNav must run before
 * InstallStationNav, which looks up the two objects it makes. After that, the scene's load event
 * starts a scan through BeginSceneNavScan and a frame hook steps it to the end. WriteStationNav
 * prepares the data ahead of time: it takes the shapes from a real Game and saves the bytes that
 * ReadShippedStationNav hands to a later scan.
 */
#include "game/StationNav.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/FrameLoop.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "economy/TransportBuildingDataMgr.h"
#include "game/Game.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/log/Log.h"
#include "platform/nav/NavComponents.h"
#include "platform/nav/NavWorld.h"
#include "platform/scene/SceneWorld.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

constexpr const char* kStationScene = "GameScene";
constexpr int kLongDistanceBus = 3;

// Key of the subscription and the frame hook.
struct StationNavKey {
    // Set by the first InstallStationNav in this context, so a repeated call registers nothing
    // twice. The object's address is the key of both registrations.
    bool installed = false;
};

} // namespace

// An unloaded scene leaves `graphs` as it was. Otherwise it is replaced before the shapes are
// checked, so it is filled even when a graph without shapes makes the call fail.
nav::Status CollectSceneNavGraphs(const SceneWorld& world, const std::string& sceneName, std::vector<nav::GraphData>& graphs) {
    if (!world.HasScene(sceneName)) return nav::Status::Error("the scene '" + sceneName + "' is not loaded");
    graphs = CollectNavGraphs(world.Roots(sceneName), kStationNavGraphs);
    for (size_t i = 0; i < graphs.size(); ++i)
        if (graphs[i].shapes.empty())
            return nav::Status::Error(fmt::format("the scene '{0}' has no walkable shape for graph {1}", sceneName, i));
    return nav::Status::Ok();
}

nav::Status BeginSceneNavScan(nav::NavWorld& nav, const SceneWorld& world, const std::string& sceneName, int activeGraph,
                              std::string built) {
    std::vector<nav::GraphData> graphs;
    nav::Status st = CollectSceneNavGraphs(world, sceneName, graphs);
    if (!st) return st;
    if (!built.empty()) {
        // `graphs` is passed without a move because the fallback below still needs it when the
        // built bytes are refused; `built` can be given away, as it is tried only once.
        st = nav.BeginScanBuilt(graphs, std::move(built), activeGraph);
        if (st) return st;
        log::Warning("The shipped navigation does not fit the scene (" + st.message + "): building it");
    }
    return nav.BeginScan(std::move(graphs), activeGraph);
}

// A missing asset and a file that cannot be opened both give an empty string, which
// BeginSceneNavScan takes as a request to build from the shapes.
std::string ReadShippedStationNav() {
    const auto file = MyGameEntry::Assets().Resolve(kStationNavAsset);
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteStationNav(const std::string& assetsDir, const std::string& file, std::string& error) {
    // The shapes exactly as the game sees them: a game on a scratch data folder loads the station.
    std::string scratch = (fs::temp_directory_path() / "terminus-nav-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so from here on `scratch` holds the real folder name.
    if (!mkdtemp(scratch.data())) return error = "cannot make a scratch folder", false;
    // Declared outside the block because they must outlive the game, which is destroyed before its
    // data folder is removed.
    std::vector<nav::GraphData> graphs;
    nav::BuildSettings settings;
    {
        GameOptions options;
        options.assetsDir = assetsDir;
        options.dataDir = scratch;
        Game game(options);
        if (game.RunUntilGame(error)) {
            ContextScope scope(game.Ctx());
            // Built graphs are accepted only for matching settings, so the ones used for the file
            // are copied from the game's own NavWorld.
            settings = Context::Current().Get<nav::NavWorld>().Settings();
            const nav::Status st = CollectSceneNavGraphs(SceneWorld::Current(), kStationScene, graphs);
            if (!st) error = st.message;
        }
        game.Quit();
    }
    // With an error_code a failed clean-up does not throw, and it does not stop the write either;
    // rename sets `ec` afresh.
    std::error_code ec;
    fs::remove_all(scratch, ec);
    if (graphs.empty()) return false;
    nav::NavWorld nav(settings);
    const nav::Status st = nav.Load(graphs);
    if (!st) return error = st.message, false;
    const std::string bytes = nav.SaveBuilt();
    // The bytes go to a side file that is renamed once it is flushed and closed, so a failed write
    // leaves an existing `file` untouched.
    const std::string part = file + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return error = "cannot write '" + part + "'", false;
    }
    fs::rename(part, file, ec);
    if (ec) return error = "cannot write '" + file + "': " + ec.message(), false;
    return true;
}

// Without the data manager or the bus item the answer is graph 0. Level 0 also gives 0; level 1 or
// higher gives 1.
int StationNavGraphFromSave() {
    if (!TransportBuildingDataMgr::instanceExists()) return 0;
    const TransportBuildingDataItem* bus = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(kLongDistanceBus);
    return bus && bus->Level > 0 ? 1 : 0;
}

void BuildStationNav(Context& ctx) {
    ctx.Make<StationNavKey>();
    ctx.Make<nav::NavWorld>();
}

void InstallStationNav() {
    Context& ctx = Context::Current();
    StationNavKey& key = ctx.Get<StationNavKey>();
    if (key.installed) return;
    key.installed = true;
    nav::NavWorld& nav = ctx.Get<nav::NavWorld>();
    // The handler and the hook below keep a reference to this NavWorld, so it must outlive both.
    // The SceneWorld is looked up anew when the event arrives.
    MyGameEntry::Event().Subscribe(Event::LoadSceneSuccessEventArgs::EventId(), &key, [&nav](void*, const GameEventArgs& e) {
        const auto& args = static_cast<const Event::LoadSceneSuccessEventArgs&>(e);
        if (args.SceneName() != kStationScene) return;
        // The world may have asked for its graph before this event arrived; the save gives the same
        // answer, and a later request during the scan still takes effect.
        std::string built = ReadShippedStationNav();
        if (built.empty()) log::Warning(std::string("The station's built navigation '") + kStationNavAsset + "' is missing: building it");
        nav::Status st = BeginSceneNavScan(nav, SceneWorld::Current(), kStationScene, StationNavGraphFromSave(), std::move(built));
        if (!st) log::Error("The station's navigation cannot be built: " + st.message);
        else log::Info("Building the station's navigation");
    });
    // Only the scan runs here: walkers move with the agents that own them (the entity groups step the
    // NavWorld before their agents read it).
    FrameHooks::Get().Add(FramePhase::Entity, &key, [&nav](float, float) {
        // Testing IsScanning first keeps finished frames idle and logs the end once. For example,
        // 600 tile columns need 3 frames when copied (256 a frame) but 19 when built (32 a frame).
        if (nav.IsScanning() && !nav.ScanStep(nav.ScanCopies() ? kStationNavCopiedTilesPerFrame : kStationNavTilesPerFrame))
            log::Info(fmt::format("The station's navigation is built ({0} graphs)", nav.GraphCount()));
    });
}

// Gives false when there is no current context or no NavWorld in it, so it can be asked before
// start-up is complete.
bool StationNavIsScanning() {
    Context* ctx = Context::TryCurrent();
    const nav::NavWorld* nav = ctx ? ctx->Find<nav::NavWorld>() : nullptr;
    return nav && nav->IsScanning();
}

} // namespace terminus
