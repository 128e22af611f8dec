#pragma once
// Geometry shared by picking, cameras and the UI: 2D points, rays, planes and axis-aligned boxes.
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/scene/Math.h"

namespace terminus {

struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    static constexpr Vec2 Zero() { return {0, 0}; }
    static constexpr Vec2 One() { return {1, 1}; }

    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2& o) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    static float Distance(const Vec2& a, const Vec2& b) { return (a - b).Length(); }
    static constexpr Vec2 Scale(const Vec2& a, const Vec2& b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vec2 Lerp(const Vec2& a, const Vec2& b, const Vec2& t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
};

// A half-line: origin plus a unit direction (normalised on construction; a zero direction stays zero).
struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};

    Ray() = default;
    Ray(const Vec3& o, const Vec3& d) : origin(o) {
        float len = d.Length();
        direction = len > 0 ? d / len : Vec3::Zero();
    }
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The plane of points p with Dot(normal, p) + distance == 0 (normal of unit length).
struct Plane {
    Vec3 normal{0, 1, 0};
    float distance = 0;

    Plane() = default;
    Plane(const Vec3& n, const Vec3& point) {
        float len = n.Length();
        normal = len > 0 ? n / len : Vec3{0, 1, 0};
        distance = -Vec3::Dot(normal, point);
    }
    // The horizontal plane y == height.
    static Plane Horizontal(float height) { return Plane({0, 1, 0}, {0, height, 0}); }

    // Distance along the ray to the plane; nullopt when the ray is parallel to it or points away.
    std::optional<float> Raycast(const Ray& ray) const {
        float denom = Vec3::Dot(normal, ray.direction);
        if (std::fabs(denom) < 1e-6f) return std::nullopt;
        float t = -(Vec3::Dot(normal, ray.origin) + distance) / denom;
        if (t < 0) return std::nullopt;
        return t;
    }
    std::optional<Vec3> Intersect(const Ray& ray) const {
        auto t = Raycast(ray);
        if (!t) return std::nullopt;
        return ray.GetPoint(*t);
    }
};

// Axis-aligned box by centre and full size.
struct Bounds {
    Vec3 center;
    Vec3 size;

    Bounds() = default;
    Bounds(const Vec3& c, const Vec3& s) : center(c), size(s) {}
    static Bounds FromMinMax(const Vec3& mn, const Vec3& mx) { return Bounds((mn + mx) * 0.5f, mx - mn); }

    Vec3 Extents() const { return size * 0.5f; }
    Vec3 Min() const { return center - Extents(); }
    Vec3 Max() const { return center + Extents(); }
    bool Contains(const Vec3& p) const {
        Vec3 mn = Min(), mx = Max();
        return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
    }
    void Encapsulate(const Vec3& p) {
        Vec3 mn = Min(), mx = Max();
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
        *this = FromMinMax(mn, mx);
    }
    // Distance along the ray to where it enters the box (0 when it starts inside); nullopt on a miss.
    std::optional<float> IntersectRay(const Ray& ray) const;
};

// Slab test of a ray against the box [mn, mx]; the distance is in units of the ray's direction.
inline std::optional<float> RayBoxDistance(const Vec3& origin, const Vec3& dir, const Vec3& mn, const Vec3& mx) {
    float tMin = 0, tMax = INFINITY;
    const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
    const float lo[3] = {mn.x, mn.y, mn.z}, hi[3] = {mx.x, mx.y, mx.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return std::nullopt;
            continue;
        }
        float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return std::nullopt;
    }
    return tMin;
}

inline std::optional<float> Bounds::IntersectRay(const Ray& ray) const { return RayBoxDistance(ray.origin, ray.direction, Min(), Max()); }

} // namespace terminus
