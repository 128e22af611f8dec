#pragma once
// Plain data of the navigation facility: walkable shapes that make a graph, box cuts, build settings.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/Math.h"

namespace terminus::nav {

// Walkable tags are bits of a 16-bit mask: tag t is bit (1 << t).
constexpr int kMaxTags = 16;
constexpr uint32_t kAllTags = 0xFFFFu;
constexpr uint32_t kAllGraphs = 0xFFFFFFFFu;

struct Point2 {
    float x = 0, z = 0;
};

// A flat walkable surface at height y: a simple polygon (either winding, no self-crossing) on the
// horizontal plane. Where shapes overlap at the same height the higher tag wins.
struct WalkableShape {
    std::vector<Point2> outline;
    float y = 0;
    uint8_t tag = 0;

    static WalkableShape Box(float minX, float minZ, float maxX, float maxZ, float y = 0, uint8_t tag = 0) {
        return WalkableShape{{{minX, minZ}, {maxX, minZ}, {maxX, maxZ}, {minX, maxZ}}, y, tag};
    }
};

// One graph: everything walkable in one state of the scene.
struct GraphData {
    std::vector<WalkableShape> shapes;
};

// A box that removes walkable area while enabled; rotated about the vertical axis by yawDegrees.
struct BoxCut {
    Vec3 center;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};
    float yawDegrees = 0;
};

using CutId = uint32_t; // 0 is never a valid id

struct BuildSettings {
    float cellSize = 0.2f; // horizontal voxel size (the agent radius: the erosion keeps exactly it)
    float cellHeight = 0.1f; // vertical voxel size
    float agentRadius = 0.2f; // walkable area keeps this far from edges and cuts
    float agentHeight = 1.8f;
    float agentMaxClimb = 0.3f;
    int tileSize = 48; // cells per tile side (1..200)
    int maxCuts = 1024; // obstacle pieces per graph (large cuts are split into pieces)
    float maxSimplificationError = 1.3f;
    float nearestMaxDistance = 100.0f; // default horizontal reach of nearest-point searches
};

struct Status {
    bool ok = true;
    std::string message;
    explicit operator bool() const { return ok; }
    static Status Ok() { return {}; }
    static Status Error(std::string m) { return {false, std::move(m)}; }
};

} // namespace terminus::nav
