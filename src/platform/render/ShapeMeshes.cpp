/*
 * Generates the vertices of the primitive shapes by arithmetic alone, keeping no state between
 * calls. The shape builders place corners from a table or around circles and hand them to Quad and
 * Tri, which append three vertices per triangle and settle winding and normal from a point inside
 * the shape. Only the band of a capsule is written out directly. BuildShapeMesh picks the builder,
 * and BuildIndexedShapeMesh walks its result to share equal corners.
 */
#include "platform/render/ShapeMeshes.h"

#include <cmath>
#include <map>
#include <tuple>

namespace terminus::render {
namespace {

constexpr float kPi = 3.14159265358979f;
// Segments around: few, for the low-poly look (and few vertices for a software renderer).
constexpr int kSegments = 10;
constexpr int kRoundSegments = 8; // spheres and capsules, the most numerous shapes (passengers)

struct P {
    float x, y, z;
};

P Sub(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P Cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero-length vector gives straight up instead of a division by zero, so a degenerate triangle
// still has a finite normal.
P Normalize(P a) {
    float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? P{a.x / l, a.y / l, a.z / l} : P{0, 1, 0};
}

// A triangle whose face normal points away from `inside` (the shape's centre or axis point).
void Tri(std::vector<ShapeVertex>& out, P a, P b, P c, P inside, float sa = 0, float sb = 0, float sc = 0) {
    P n = Normalize(Cross(Sub(b, a), Sub(c, a)));
    P mid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    P out_ = Sub(mid, inside);
    // A negative dot product means the normal points inwards. Swapping b and c reverses the
    // winding to match the negated normal, and the stretch values must move with their corners.
    if (n.x * out_.x + n.y * out_.y + n.z * out_.z < 0) {
        std::swap(b, c);
        std::swap(sb, sc);
        n = {-n.x, -n.y, -n.z};
    }
    out.push_back({a.x, a.y, a.z, n.x, n.y, n.z, sa});
    out.push_back({b.x, b.y, b.z, n.x, n.y, n.z, sb});
    out.push_back({c.x, c.y, c.z, n.x, n.y, n.z, sc});
}

// Splits along the a-c diagonal, so the corners must run around the edge in order; either
// direction will do, since Tri orients each half.
void Quad(std::vector<ShapeVertex>& out, P a, P b, P c, P d, P inside, float s = 0) {
    Tri(out, a, b, c, inside, s, s, s);
    Tri(out, a, c, d, inside, s, s, s);
}

// With 10 segments a step is 36 degrees, so i = 5 lies at x = -r. Callers pass i + 1 up to
// `segments`, which comes back round to the start.
P Ring(int i, float y, float r = 0.5f, int segments = kSegments) {
    float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    return {r * std::cos(a), y, r * std::sin(a)};
}

std::vector<ShapeVertex> Box() {
    std::vector<ShapeVertex> v;
    P c{0, 0, 0};
    float h = 0.5f;
    P p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}};
    Quad(v, p[0], p[1], p[2], p[3], c);
    Quad(v, p[5], p[4], p[7], p[6], c);
    Quad(v, p[4], p[0], p[3], p[7], c);
    Quad(v, p[1], p[5], p[6], p[2], c);
    Quad(v, p[3], p[2], p[6], p[7], c);
    Quad(v, p[4], p[5], p[1], p[0], c);
    return v;
}

std::vector<ShapeVertex> Cylinder() {
    std::vector<ShapeVertex> v;
    for (int i = 0; i < kSegments; ++i) {
        P a = Ring(i, -0.5f), b = Ring(i + 1, -0.5f), c = Ring(i + 1, 0.5f), d = Ring(i, 0.5f);
        // Each segment adds four triangles: two for the side and one for each end, 120 vertices in
        // all. The solid is convex, so its centre serves as the inside point throughout.
        Quad(v, a, b, c, d, {0, 0, 0});
        Tri(v, {0, 0.5f, 0}, d, c, {0, 0, 0});
        Tri(v, {0, -0.5f, 0}, a, b, {0, 0, 0});
    }
    return v;
}

std::vector<ShapeVertex> Cone() {
    std::vector<ShapeVertex> v;
    for (int i = 0; i < kSegments; ++i) {
        P a = Ring(i, -0.5f), b = Ring(i + 1, -0.5f);
        Tri(v, a, b, {0, 0.5f, 0}, {0, -0.1f, 0});
        Tri(v, {0, -0.5f, 0}, a, b, {0, 0, 0});
    }
    return v;
}

// A sphere of diameter 1 from latitude rings; for a capsule the two halves carry their cap and a band
// joins them at the equator.
std::vector<ShapeVertex> Sphere(bool capsule) {
    std::vector<ShapeVertex> v;
    const int rings = 4; // even: an equator ring exists
    auto at = [&](int ring, int seg) {
        // With 4 rings the latitudes are -90, -45, 0, 45 and 90 degrees.
        float lat = kPi * (static_cast<float>(ring) / rings - 0.5f); // -pi/2 .. pi/2
        float r = 0.5f * std::cos(lat);
        P p = Ring(seg, 0.5f * std::sin(lat), r, kRoundSegments);
        // The cosine of a rounded pi/2 is not exactly zero, so both poles are pinned to one point
        // that every segment shares.
        if (ring == 0) p = {0, -0.5f, 0};
        if (ring == rings) p = {0, 0.5f, 0};
        return p;
    };
    for (int ring = 0; ring < rings; ++ring) {
        // Rings 0 and 1 belong to the bottom cap, 2 and 3 to the top. Equator corners are
        // therefore emitted with both signs.
        float s = !capsule ? 0.0f : (ring >= rings / 2 ? 1.0f : -1.0f);
        for (int seg = 0; seg < kRoundSegments; ++seg) {
            P a = at(ring, seg), b = at(ring, seg + 1), c = at(ring + 1, seg + 1), d = at(ring + 1, seg);
            // At a pole two corners of the cell coincide (a and b at the bottom, c and d at the
            // top), so one triangle is enough there.
            if (ring == 0) Tri(v, a, c, d, {0, 0, 0}, s, s, s);
            else if (ring == rings - 1) Tri(v, a, b, c, {0, 0, 0}, s, s, s);
            else Quad(v, a, b, c, d, {0, 0, 0}, s);
        }
    }
    if (capsule)
        for (int seg = 0; seg < kRoundSegments; ++seg) {
            P a = at(rings / 2, seg), b = at(rings / 2, seg + 1);
            // The band: the equator of the bottom cap up to the equator of the top cap.
            P n = Normalize({(a.x + b.x) * 0.5f, 0, (a.z + b.z) * 0.5f});
            // Both edges of the band lie on the equator at unit size, so these triangles have no
            // area until the renderer stretches them. Tri could not derive a normal from them,
            // hence the one computed above.
            v.push_back({a.x, a.y, a.z, n.x, n.y, n.z, -1});
            v.push_back({b.x, b.y, b.z, n.x, n.y, n.z, -1});
            v.push_back({b.x, b.y, b.z, n.x, n.y, n.z, 1});
            v.push_back({a.x, a.y, a.z, n.x, n.y, n.z, -1});
            v.push_back({b.x, b.y, b.z, n.x, n.y, n.z, 1});
            v.push_back({a.x, a.y, a.z, n.x, n.y, n.z, 1});
        }
    return v;
}

std::vector<ShapeVertex> QuadShape() {
    std::vector<ShapeVertex> v;
    // The inside point lies below the plane to make the normal point up; the centre would lie in
    // the plane and decide nothing.
    Quad(v, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, -1, 0});
    return v;
}

} // namespace

std::vector<ShapeVertex> BuildShapeMesh(PrimitiveShape shape) {
    switch (shape) {
    case PrimitiveShape::Box: return Box();
    case PrimitiveShape::Cylinder: return Cylinder();
    case PrimitiveShape::Cone: return Cone();
    case PrimitiveShape::Sphere: return Sphere(false);
    case PrimitiveShape::Capsule: return Sphere(true);
    case PrimitiveShape::Quad: return QuadShape();
    }
    // Reached only by a value outside the enumerators, which is drawn as a box.
    return Box();
}

IndexedShapeMesh BuildIndexedShapeMesh(PrimitiveShape shape) {
    IndexedShapeMesh out;
    // Corners merge on exactly equal position and stretch, ignoring the normal: a box shrinks from
    // 36 vertices to 8. Stretch has to be in the key, or the two equators of a capsule would
    // collapse into one.
    std::map<std::tuple<float, float, float, float>, uint16_t> seen;
    for (const ShapeVertex& v : BuildShapeMesh(shape)) {
        auto key = std::make_tuple(v.px, v.py, v.pz, v.stretch);
        auto it = seen.find(key);
        if (it == seen.end()) {
            // The size before push_back is the index the new vertex is about to get.
            it = seen.emplace(key, static_cast<uint16_t>(out.vertices.size())).first;
            out.vertices.push_back(v);
        }
        out.indices.push_back(it->second);
    }
    return out;
}

} // namespace terminus::render
