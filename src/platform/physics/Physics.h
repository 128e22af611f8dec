#pragma once
// Ray picking against the box colliders of the loaded scenes.
#include <limits>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/LayerMask.h"

namespace terminus {

class SceneWorld;

struct RaycastHit {
    BoxCollider* collider = nullptr;
    Vec3 point;
    float distance = 0;
};

namespace physics {

// The nearest hit among colliders that are enabled, on objects active in the hierarchy, on a layer of
// `mask`, within `maxDistance` along the ray. Ties go to the collider found first (scene order).
std::optional<RaycastHit> Raycast(const SceneWorld& world, const Ray& ray, const LayerMask& mask = LayerMask::Everything(),
                                  float maxDistance = std::numeric_limits<float>::infinity());
// Every such hit, nearest first.
std::vector<RaycastHit> RaycastAll(const SceneWorld& world, const Ray& ray, const LayerMask& mask = LayerMask::Everything(),
                                   float maxDistance = std::numeric_limits<float>::infinity());

} // namespace physics

// Registers "BoxCollider" (fields "center", "size").
void RegisterPhysicsComponents(ComponentRegistry& registry);

} // namespace terminus
