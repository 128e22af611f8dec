#pragma once
// Navigation authored in scenes: walkable shapes (NavShape) that the scene's graphs are built from,
// and box cuts (NavBoxCut) that models carry. A cut takes part while its component is active and
// enabled; like every cut change it reaches the mesh at the next NavWorld::RefreshCuts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/nav/NavTypes.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class ComponentRegistry;

namespace nav {
class NavWorld;
}

// A flat walkable surface at the object's world height: a box of `size` (width along local x, depth
// along local z) centred on the object, or an outline of points local to the object. It belongs to
// the graphs listed in `graphs` with the walkable tag `tag`.
class NavShape : public Component {
public:
    const std::vector<int>& Graphs() const { return _graphs; }
    void SetGraphs(std::vector<int> graphs) { _graphs = std::move(graphs); }
    uint8_t Tag() const { return _tag; }
    void SetTag(uint8_t tag) { _tag = tag; }
    // A box of width x depth (clears the outline).
    void SetBox(float width, float depth);
    // Local points on the horizontal plane (clears the box).
    void SetOutline(std::vector<nav::Point2> outline);

    // The shape in world space; nothing when it has fewer than 3 points.
    std::optional<nav::WalkableShape> WorldShape() const;

private:
    std::vector<int> _graphs;
    uint8_t _tag = 0;
    bool _isBox = false;
    float _width = 0, _depth = 0;
    std::vector<nav::Point2> _outline;
};

// A box of `size` (full extents in the object's axes, scaled by its world scale) centred on the object
// that removes walkable area from every graph of the context's NavWorld while active and enabled. The
// box follows the object (turning about the vertical axis only).
class NavBoxCut : public Component {
public:
    const Vec3& Size() const { return _size; }
    void SetSize(const Vec3& size) { _size = size; }
    // The cut in world space as it stands now.
    nav::BoxCut WorldBox() const;
    // The cut in the NavWorld (0 while none is placed).
    nav::CutId CutId() const { return _id; }

    void OnEnable() override;
    void Update(float elapseSeconds, float realElapseSeconds) override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    nav::NavWorld* CurrentWorld() const;
    void Sync(bool enabled);
    Vec3 _size = Vec3::One();
    nav::NavWorld* _world = nullptr; // the world the cut was placed in, compared with the context's
    nav::CutId _id = 0;
    nav::BoxCut _placed;
};

// Walkable shapes of every NavShape under `roots` (inactive objects too: graph membership is data,
// not activity), one GraphData per graph index found and at least `minGraphs`. Graph indices outside
// 0..31 and shapes with fewer than 3 points are left out.
std::vector<nav::GraphData> CollectNavGraphs(const std::vector<SceneObject*>& roots, int minGraphs = 2);

// Registers "NavShape" (fields "graphs", "tag", "size" [width, depth], "outline" [[x, z], ...]) and
// "NavBoxCut" ("size" [x, y, z]).
void RegisterNavComponents(ComponentRegistry& registry);

} // namespace terminus
