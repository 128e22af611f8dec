#pragma once
// The station's navigation. When "GameScene" has loaded, the walkable shapes of the scene are collected
// into graphs 0 (before the long-distance bus area opens) and 1 (after) and the context's NavWorld
// takes its tiles a few per frame (Entity phase) from the built graphs shipped beside the scene, or
// builds them when those were made from other shapes or settings; the running game waits while it
// scans. The walkers are moved by the owner of the agents, not here.
#include <string>
#include <vector>

#include "platform/nav/NavTypes.h"

namespace terminus {

class Context;
class SceneWorld;
namespace nav {
class NavWorld;
}

constexpr int kStationNavGraphs = 2;
// Tile columns built, or copied from the shipped graphs, per frame while scanning (fixed counts keep
// runs deterministic; either stays far below a frame's time).
constexpr int kStationNavTilesPerFrame = 32;
constexpr int kStationNavCopiedTilesPerFrame = 256;
// The built graphs of "GameScene", written by WriteStationNav.
constexpr const char* kStationNavAsset = "Scenes/GameScene.nav";

// The walkable shapes of a loaded scene, graphs 0 and 1 at least; an error when the scene is not
// loaded or a graph has no shape.
nav::Status CollectSceneNavGraphs(const SceneWorld& world, const std::string& sceneName, std::vector<nav::GraphData>& graphs);

// Collects the walkable shapes of a loaded scene and starts the scan of `nav`, copying the tiles of
// `built` (bytes of NavWorld::SaveBuilt) when they were made from these shapes and settings, else
// building them (a warning says why). A scene without shapes or with a bad one leaves `nav` as it
// was and reports why.
nav::Status BeginSceneNavScan(nav::NavWorld& nav, const SceneWorld& world, const std::string& sceneName, int activeGraph,
                              std::string built = {});

// The built graphs shipped in the asset folder; empty when there are none.
std::string ReadShippedStationNav();

// Loads the station from `assetsDir` as the game does, builds both graphs and writes them to `file`
// (the shipped one is kStationNavAsset in the asset folder). False with a message.
bool WriteStationNav(const std::string& assetsDir, const std::string& file, std::string& error);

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
