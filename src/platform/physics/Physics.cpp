/*
 * Finds which box colliders a world-space ray hits. Each query walks the world's colliders, drops
 * the inactive ones and those on layers outside the mask, and lets the collider test the ray in
 * its object's local space. Distances come back in world units, so hits on differently scaled
 * objects compare directly.
 */
#include "platform/physics/Physics.h"

#include <algorithm>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {

Bounds BoxCollider::WorldBounds() const {
    const SceneObject& o = Object();
    Vec3 h = _size * 0.5f;
    Bounds b(o.TransformPoint(_center), Vec3::Zero());
    // The low three bits of i pick the sign on x, y and z, so i = 5 is the corner (+x, -y, +z).
    for (int i = 0; i < 8; ++i) {
        Vec3 corner = _center + Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        b.Encapsulate(o.TransformPoint(corner));
    }
    return b;
}

std::optional<float> BoxCollider::Raycast(const Ray& ray) const {
    const SceneObject& o = Object();
    Vec3 scale = o.LossyScale();
    if (scale.x == 0 || scale.y == 0 || scale.z == 0) return std::nullopt; // a flattened box has no area
    // The ray in the box's local space keeps its parameter: local(origin + t * dir) = localOrigin + t * localDir.
    Vec3 localOrigin = o.InverseTransformPoint(ray.origin);
    // The direction must not be normalised here, or t would stop being a world distance. With size
    // 1, scale 2 and a ray from z = -5 along +z, local origin -2.5 and direction 0.5 give t =
    // (-0.5 + 2.5) / 0.5 = 4.
    Vec3 localDir = Vec3::InverseScale(o.Rotation().Inverse() * ray.direction, scale);
    // A negative size would swap the lower and upper bounds, and the parallel-axis test would then
    // reject every origin.
    Vec3 h = Vec3{std::fabs(_size.x), std::fabs(_size.y), std::fabs(_size.z)} * 0.5f;
    return RayBoxDistance(localOrigin, localDir, _center - h, _center + h);
}

bool BoxCollider::SetField(const std::string& field, const json::Value& value) {
    Vec3 v;
    if ((field == "center" || field == "size") && detail::ReadFieldValue(value, v)) {
        (field == "center" ? _center : _size) = v;
        return true;
    }
    return false;
}

namespace physics {

std::vector<RaycastHit> RaycastAll(const SceneWorld& world, const Ray& ray, const LayerMask& mask, float maxDistance) {
    std::vector<RaycastHit> hits;
    for (BoxCollider* c : world.FindObjectsOfType<BoxCollider>()) {
        if (!c->IsActiveAndEnabled() || !mask.Contains(c->Object().Layer())) continue;
        auto d = c->Raycast(ray);
        if (!d || *d > maxDistance) continue;
        hits.push_back({c, ray.GetPoint(*d), *d});
    }
    // A stable sort leaves equal distances in the order the colliders were found.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

std::optional<RaycastHit> Raycast(const SceneWorld& world, const Ray& ray, const LayerMask& mask, float maxDistance) {
    std::optional<RaycastHit> best;
    for (BoxCollider* c : world.FindObjectsOfType<BoxCollider>()) {
        if (!c->IsActiveAndEnabled() || !mask.Contains(c->Object().Layer())) continue;
        auto d = c->Raycast(ray);
        if (!d || *d > maxDistance) continue;
        if (!best || *d < best->distance) best = RaycastHit{c, ray.GetPoint(*d), *d};
    }
    return best;
}

} // namespace physics

void RegisterPhysicsComponents(ComponentRegistry& registry) { registry.Register<BoxCollider>("BoxCollider"); }

} // namespace terminus
