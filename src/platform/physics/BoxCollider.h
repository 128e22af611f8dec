#pragma once
// A box-shaped tap area on a scene object: centre and size in the object's local space, so it follows
// the object's position, rotation and scale. A disabled collider (or one on an inactive object) is not
// hit by rays.
#include <optional>
#include <string>

#include "platform/physics/Geometry.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class ComponentRegistry;

class BoxCollider : public Component {
public:
    const Vec3& Center() const { return _center; }
    void SetCenter(const Vec3& c) { _center = c; }
    const Vec3& Size() const { return _size; }
    void SetSize(const Vec3& s) { _size = s; }

    // World-space axis-aligned bounds enclosing the (possibly rotated) box.
    Bounds WorldBounds() const;
    // World distance along the ray to the box surface (0 when the ray starts inside); nullopt on a miss.
    // Ignores the enabled flag: Physics decides which colliders take part.
    std::optional<float> Raycast(const Ray& ray) const;

    bool SetField(const std::string& field, const json::Value& value) override;

private:
    Vec3 _center = Vec3::Zero();
    Vec3 _size = Vec3::One();
};

} // namespace terminus
