/*
 * Turns scene objects into navigation input: walkable shapes collected once into per-graph lists,
 * and box cuts that stay tied to a live NavWorld. CollectNavGraphs walks the object trees and
 * flattens each NavShape into world x/z points. NavBoxCut instead keeps a cut id, the world that
 * gave it and the box last placed there, and its lifecycle calls go through Sync to bring that
 * world up to date. Registration gives both components field readers that check a JSON value
 * before they change anything.
 */
#include "platform/nav/NavComponents.h"

#include <algorithm>
#include <cmath>

#include "platform/context/Context.h"
#include "platform/nav/NavWorld.h"
#include "platform/scene/ComponentRegistry.h"

namespace terminus {
namespace {

constexpr int kMaxGraphIndex = 31;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

bool IsFiniteNumber(const json::Value& v) { return v.is_number() && std::isfinite(v.get<double>()); }

bool SameBox(const nav::BoxCut& a, const nav::BoxCut& b) {
    return a.center == b.center && a.halfExtents == b.halfExtents && a.yawDegrees == b.yawDegrees;
}

} // namespace

// ---- NavShape ----

void NavShape::SetBox(float width, float depth) {
    _isBox = true;
    _width = width;
    _depth = depth;
    _outline.clear();
}

void NavShape::SetOutline(std::vector<nav::Point2> outline) {
    _isBox = false;
    _outline = std::move(outline);
}

// The shape is flat: every point takes the object's own height, and the y that a tilted object
// gives a transformed corner is dropped. A 4 by 2 box starts as (-2,-1), (2,-1), (2,1), (-2,1)
// before the transform. Fewer than three points give no shape.
std::optional<nav::WalkableShape> NavShape::WorldShape() const {
    std::vector<Vec3> local;
    if (_isBox) {
        const float hx = _width * 0.5f, hz = _depth * 0.5f;
        local = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    } else {
        for (const nav::Point2& p : _outline) local.push_back({p.x, 0, p.z});
    }
    if (local.size() < 3) return std::nullopt;
    const SceneObject& o = Object();
    nav::WalkableShape shape;
    shape.tag = _tag;
    shape.y = o.Position().y;
    for (const Vec3& p : local) {
        const Vec3 w = o.TransformPoint(p);
        shape.outline.push_back({w.x, w.z});
    }
    return shape;
}

// ---- NavBoxCut ----

nav::BoxCut NavBoxCut::WorldBox() const {
    const SceneObject& o = Object();
    const Vec3 s = Vec3::Scale(_size, o.LossyScale());
    nav::BoxCut box;
    box.center = o.Position();
    // A mirrored object has a negative scale, but extents must not be: size 4 at scale -0.5 gives
    // -2, and so a half extent of 1.
    box.halfExtents = {std::fabs(s.x) * 0.5f, std::fabs(s.y) * 0.5f, std::fabs(s.z) * 0.5f};
    const Vec3 forward = o.Rotation() * Vec3{0, 0, 1};
    // Only the turn about the vertical axis is kept. Forward (1,0,0) gives 90 degrees, (0,0,1)
    // gives 0, and a forward pointing straight up or down has no heading and counts as 0.
    box.yawDegrees = (forward.x == 0 && forward.z == 0) ? 0.0f : std::atan2(forward.x, forward.z) * kRadToDeg;
    return box;
}

nav::NavWorld* NavBoxCut::CurrentWorld() const {
    Context* ctx = Context::TryCurrent();
    return ctx ? ctx->Find<nav::NavWorld>() : nullptr;
}

// Brings the current world in line with this component. A known id is switched and, if enabled,
// moved; without one, an enabled cut is added and a disabled one needs nothing.
void NavBoxCut::Sync(bool enabled) {
    nav::NavWorld* world = CurrentWorld();
    if (world != _world) {
        // The cut's world went away (or there was none yet): place the cut anew in the current one.
        _world = world;
        // An id means something only in the world that gave it, so it is forgotten without calling
        // the old world, which may be gone.
        _id = 0;
    }
    if (!_world) return;
    if (_id != 0) {
        // When disabling, the box stays as placed; a move made in the meantime is caught by the
        // comparison at the next enable.
        const nav::BoxCut box = enabled ? WorldBox() : _placed;
        bool ok = _world->SetCutEnabled(_id, enabled);
        if (ok && enabled && !SameBox(box, _placed)) {
            ok = _world->SetCutBox(_id, box);
            if (ok) _placed = box;
        }
        if (ok) return;
        _id = 0; // unknown to the world: place it again
    }
    if (!enabled) return;
    _placed = WorldBox();
    _id = _world->AddBoxCut(_placed, true);
}

void NavBoxCut::OnEnable() { Sync(true); }

void NavBoxCut::Update(float, float) {
    // Follows moves of the object and a NavWorld made after the cut was enabled.
    if (CurrentWorld() != _world || !SameBox(WorldBox(), _placed) || _id == 0) Sync(true);
}

void NavBoxCut::OnDisable() { Sync(false); }

void NavBoxCut::OnDestroy() {
    // The stored pointer is used only while it is still the current world, because that world may
    // have been destroyed before this object.
    if (_id != 0 && _world && CurrentWorld() == _world) _world->RemoveCut(_id);
    _id = 0;
    _world = nullptr;
}

// ---- collection and registration ----

namespace {
// Visits an object's shapes before its children's, in a fixed order. BuildDigest hashes shapes in
// list order, so a change of order here would make stored graphs no longer match.
void CollectFrom(const SceneObject& o, std::vector<nav::GraphData>& graphs) {
    for (const NavShape* shape : o.GetComponents<NavShape>()) {
        auto world = shape->WorldShape();
        if (!world) continue;
        for (int g : shape->Graphs()) {
            if (g < 0 || g > kMaxGraphIndex) continue;
            const size_t i = static_cast<size_t>(g);
            // Graph indices may leave gaps: index 3 with one graph so far grows the list to four,
            // with 1 and 2 empty.
            if (graphs.size() <= i) graphs.resize(i + 1);
            graphs[i].shapes.push_back(*world);
        }
    }
    for (const SceneObject* child : o.Children()) CollectFrom(*child, graphs);
}
} // namespace

std::vector<nav::GraphData> CollectNavGraphs(const std::vector<SceneObject*>& roots, int minGraphs) {
    std::vector<nav::GraphData> graphs(static_cast<size_t>(std::max(0, minGraphs)));
    for (const SceneObject* root : roots)
        if (root) CollectFrom(*root, graphs);
    return graphs;
}

void RegisterNavComponents(ComponentRegistry& registry) {
    registry.Register<NavShape>("NavShape")
        .Field("graphs",
               [](NavShape& s, const json::Value& v) {
                   if (!v.is_array()) return false;
                   std::vector<int> graphs;
                   for (const auto& g : v) {
                       // The range is checked at 64 bits before narrowing to int, where 4294967296
                       // could otherwise pass as 0. One bad entry refuses the whole list and
                       // leaves the old graphs in place.
                       if (!g.is_number_integer() || g.get<int64_t>() < 0 || g.get<int64_t>() > kMaxGraphIndex) return false;
                       graphs.push_back(g.get<int>());
                   }
                   s.SetGraphs(std::move(graphs));
                   return true;
               })
        .Field("tag",
               [](NavShape& s, const json::Value& v) {
                   if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() >= nav::kMaxTags) return false;
                   s.SetTag(static_cast<uint8_t>(v.get<int>()));
                   return true;
               })
        .Field("size",
               [](NavShape& s, const json::Value& v) {
                   if (!v.is_array() || v.size() != 2 || !IsFiniteNumber(v[0]) || !IsFiniteNumber(v[1])) return false;
                   const float w = v[0].get<float>(), d = v[1].get<float>();
                   // Tested after the conversion to float, so a tiny positive number such as
                   // 1e-60, which becomes 0, is refused too.
                   if (!(w > 0) || !(d > 0)) return false;
                   s.SetBox(w, d);
                   return true;
               })
        .Field("outline", [](NavShape& s, const json::Value& v) {
            if (!v.is_array() || v.size() < 3) return false;
            std::vector<nav::Point2> pts;
            for (const auto& p : v) {
                if (!p.is_array() || p.size() != 2 || !IsFiniteNumber(p[0]) || !IsFiniteNumber(p[1])) return false;
                pts.push_back({p[0].get<float>(), p[1].get<float>()});
            }
            // SetBox and SetOutline each switch the shape's kind, so if both fields are given, the
            // one read last decides.
            s.SetOutline(std::move(pts));
            return true;
        });
    registry.Register<NavBoxCut>("NavBoxCut").Field("size", [](NavBoxCut& c, const json::Value& v) {
        Vec3 size;
        if (!detail::ReadFieldValue(v, size)) return false;
        if (!std::isfinite(size.x) || !std::isfinite(size.y) || !std::isfinite(size.z)) return false;
        c.SetSize(size);
        return true;
    });
}

} // namespace terminus
