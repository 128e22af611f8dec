#include "game/StationNav.h"

#include <fmt/format.h>

#include "core/FrameLoop.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "economy/TransportBuildingDataMgr.h"
#include "platform/log/Log.h"
#include "platform/nav/NavComponents.h"
#include "platform/nav/NavWorld.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {
namespace {

constexpr const char* kStationScene = "GameScene";
constexpr int kLongDistanceBus = 3;

// Key of the subscription and the frame hook.
struct StationNavKey {
    bool installed = false;
};

} // namespace

nav::Status BeginSceneNavScan(nav::NavWorld& nav, const SceneWorld& world, const std::string& sceneName, int activeGraph) {
    if (!world.HasScene(sceneName)) return nav::Status::Error("the scene '" + sceneName + "' is not loaded");
    std::vector<nav::GraphData> graphs = CollectNavGraphs(world.Roots(sceneName), kStationNavGraphs);
    for (size_t i = 0; i < graphs.size(); ++i)
        if (graphs[i].shapes.empty())
            return nav::Status::Error(fmt::format("the scene '{0}' has no walkable shape for graph {1}", sceneName, i));
    return nav.BeginScan(std::move(graphs), activeGraph);
}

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
    MyGameEntry::Event().Subscribe(Event::LoadSceneSuccessEventArgs::EventId(), &key, [&nav](void*, const GameEventArgs& e) {
        const auto& args = static_cast<const Event::LoadSceneSuccessEventArgs&>(e);
        if (args.SceneName() != kStationScene) return;
        // The world may have asked for its graph before this event arrived; the save gives the same
        // answer, and a later request during the scan still takes effect.
        nav::Status st = BeginSceneNavScan(nav, SceneWorld::Current(), kStationScene, StationNavGraphFromSave());
        if (!st) log::Error("The station's navigation cannot be built: " + st.message);
        else log::Info("Building the station's navigation");
    });
    // Only the scan runs here: walkers move with the agents that own them (the entity groups step the
    // NavWorld before their agents read it).
    FrameHooks::Get().Add(FramePhase::Entity, &key, [&nav](float, float) {
        if (nav.IsScanning() && !nav.ScanStep(kStationNavTilesPerFrame))
            log::Info(fmt::format("The station's navigation is built ({0} graphs)", nav.GraphCount()));
    });
}

bool StationNavIsScanning() {
    Context* ctx = Context::TryCurrent();
    const nav::NavWorld* nav = ctx ? ctx->Find<nav::NavWorld>() : nullptr;
    return nav && nav->IsScanning();
}

} // namespace terminus
