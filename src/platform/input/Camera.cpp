/*
 * Converts points between the world, the viewport (0 to 1 across the view) and screen pixels for a
 * camera without perspective. World and screen conversions pass through viewport space, and the
 * plane queries turn a point into a ray and intersect it with a horizontal plane. Size and aspect
 * are read from the current Screen on each call, so results follow a resize.
 */
#include "platform/input/Camera.h"

#include "platform/input/Screen.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {

Camera* Camera::Main() { return Main(SceneWorld::Current()); }

// When several active cameras are marked main, the first in the world's search order wins.
Camera* Camera::Main(const SceneWorld& world) {
    for (Camera* c : world.FindObjectsOfType<Camera>())
        if (c->_isMain && c->IsActiveAndEnabled()) return c;
    return nullptr;
}

Vec2 Camera::PixelSize() const { return Screen::Current().Size(); }

float Camera::Aspect() const { return Screen::Current().Aspect(); }

// On a screen narrower than _minAspect the view grows taller so that its width stays the same.
// With size 5, _minAspect 1.5 and aspect 1, the half height becomes 7.5, and so does the half
// width, equal to 5 * 1.5.
float Camera::ViewHalfHeight() const {
    const float aspect = Aspect();
    return _minAspect > 0 && aspect > 0 && aspect < _minAspect ? _orthographicSize * _minAspect / aspect : _orthographicSize;
}

// Camera space: x right, y up, z forward, origin at the camera, unscaled (the object's scale is ignored,
// as a camera's view does not stretch with it).
Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const SceneObject& o = Object();
    Vec3 local = o.Rotation().Inverse() * (world - o.Position());
    float halfH = ViewHalfHeight(), halfW = halfH * Aspect();
    // The middle of the view maps to 0.5: with a half width of 10, a local x of 5 gives 0.75. The
    // z stays a distance in world units, which ViewportToWorldPoint needs to undo this.
    return {local.x / (2 * halfW) + 0.5f, local.y / (2 * halfH) + 0.5f, local.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
    const SceneObject& o = Object();
    float halfH = ViewHalfHeight(), halfW = halfH * Aspect();
    Vec3 local{(viewport.x - 0.5f) * 2 * halfW, (viewport.y - 0.5f) * 2 * halfH, viewport.z};
    return o.Rotation() * local + o.Position();
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& screen) const {
    Vec2 px = PixelSize();
    return {screen.x / px.x, screen.y / px.y, screen.z};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& viewport) const {
    Vec2 px = PixelSize();
    return {viewport.x * px.x, viewport.y * px.y, viewport.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

// Rays from one camera are parallel; only the origin, on the near plane, changes with the point.
Ray Camera::ViewportPointToRay(const Vec2& viewport) const {
    Vec3 origin = ViewportToWorldPoint({viewport.x, viewport.y, _near});
    return Ray(origin, Object().Rotation() * Vec3{0, 0, 1});
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
    // The zero depth is a filler, as ViewportPointToRay puts in the near distance itself.
    Vec3 v = ScreenToViewportPoint({screen.x, screen.y, 0});
    return ViewportPointToRay({v.x, v.y});
}

std::optional<Vec3> Camera::ScreenPointOnPlane(const Vec2& screen, float height) const {
    return Plane::Horizontal(height).Intersect(ScreenPointToRay(screen));
}

std::optional<Vec3> Camera::ViewportPointOnPlane(const Vec2& viewport, float height) const {
    return Plane::Horizontal(height).Intersect(ViewportPointToRay(viewport));
}

// Gives zero movement when either point's ray misses the plane.
Vec3 Camera::ScreenDeltaOnPlane(const Vec2& from, const Vec2& to, float height) const {
    auto a = ScreenPointOnPlane(from, height), b = ScreenPointOnPlane(to, height);
    return a && b ? *b - *a : Vec3::Zero();
}

// Returns false and changes nothing for an unknown field, a wrong type or a number out of range.
bool Camera::SetField(const std::string& field, const json::Value& value) {
    if (field == "main" && value.is_boolean()) {
        _isMain = value.get<bool>();
        return true;
    }
    if (!value.is_number()) return false;
    float v = value.get<float>();
    // Zero is refused because WorldToViewportPoint divides by the view's size.
    if (field == "orthographicSize" && v > 0) {
        _orthographicSize = v;
        return true;
    }
    // Zero is allowed and turns the widening in ViewHalfHeight off.
    if (field == "minAspect" && v >= 0) {
        _minAspect = v;
        return true;
    }
    if (field == "nearClipPlane") {
        _near = v;
        return true;
    }
    if (field == "farClipPlane") {
        _far = v;
        return true;
    }
    return false;
}

} // namespace terminus
