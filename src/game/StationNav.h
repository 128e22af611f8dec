#pragma once
// The station's navigation. When "GameScene" has loaded, the walkable shapes of the scene are collected
// into graphs 0 (before the long-distance bus area opens) and 1 (after) and the context's NavWorld is
// built from them a few tiles per frame (Entity phase); the running game waits while it scans. The
// walkers are moved by the owner of the agents, not here.
#include <string>

#include "platform/nav/NavTypes.h"

namespace terminus {

class Context;
class SceneWorld;
namespace nav {
class NavWorld;
}

constexpr int kStationNavGraphs = 2;
// Tile columns built per frame while scanning (a fixed count keeps runs deterministic).
constexpr int kStationNavTilesPerFrame = 96;

// Collects the walkable shapes of a loaded scene and starts the scan of `nav` (graphs 0 and 1 at
// least). A scene without shapes or with a bad one leaves `nav` as it was and reports why.
nav::Status BeginSceneNavScan(nav::NavWorld& nav, const SceneWorld& world, const std::string& sceneName, int activeGraph);

// The graph the station's save asks for: 1 once the long-distance bus is built, else 0.
int StationNavGraphFromSave();

// Builds the station's (empty) NavWorld in the context; at start-up.
void BuildStationNav(Context& ctx);
// Subscribes to the scene loads and adds the scan's frame tick. Called once at start (again: nothing
// happens).
void InstallStationNav();

// The station's NavWorld is being built.
bool StationNavIsScanning();

} // namespace terminus
