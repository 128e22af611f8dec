#pragma once
// An orthographic camera on a scene object. It looks along the object's forward (+z) with the object's
// up (+y) as the screen's up; the angle is the object's rotation, authored once (for the station a
// fixed downward tilt). `orthographicSize` is half the visible height in world units; the visible width
// follows the screen's aspect. Screen points are pixels from the bottom-left (see Screen), viewport
// points run from (0, 0) bottom-left to (1, 1) top-right; the z of both is the depth along forward.
#include <optional>
#include <string>

#include "platform/physics/Geometry.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class SceneWorld;

class Camera : public Component {
public:
    // The first active and enabled camera marked main in the loaded scenes; nullptr when there is none.
    // Callers that keep it across frames hold an ObjectHandle and look it up again when it turns empty.
    static Camera* Main();
    static Camera* Main(const SceneWorld& world);

    bool IsMain() const { return _isMain; }
    void SetMain(bool main) { _isMain = main; }
    float OrthographicSize() const { return _orthographicSize; }
    // Sizes at or below zero are refused (the size stays).
    void SetOrthographicSize(float size) {
        if (size > 0) _orthographicSize = size;
    }
    // In a window narrower than this aspect (width / height) the view widens to it: the visible
    // half-height grows past the orthographic size instead of the sides being cut. 0: off.
    float MinAspect() const { return _minAspect; }
    void SetMinAspect(float aspect) { _minAspect = aspect > 0 ? aspect : 0; }
    // The half-height of the view in world units: the orthographic size, widened by MinAspect.
    float ViewHalfHeight() const;
    float NearClipPlane() const { return _near; }
    void SetNearClipPlane(float d) { _near = d; }
    float FarClipPlane() const { return _far; }
    void SetFarClipPlane(float d) { _far = d; }

    // The screen this camera fills, in pixels (the context's Screen).
    Vec2 PixelSize() const;
    float Aspect() const;

    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 ScreenToViewportPoint(const Vec3& screen) const;
    Vec3 ViewportToScreenPoint(const Vec3& viewport) const;

    // The ray through a point of the view: it starts on the near plane and runs along forward.
    Ray ViewportPointToRay(const Vec2& viewport) const;
    Ray ScreenPointToRay(const Vec2& screen) const;

    // Where the ray through a screen (or viewport) point meets the horizontal plane y == height;
    // nullopt when the camera looks parallel to it or away from it.
    std::optional<Vec3> ScreenPointOnPlane(const Vec2& screen, float height) const;
    std::optional<Vec3> ViewportPointOnPlane(const Vec2& viewport, float height) const;
    // The world movement on the plane y == height that matches a screen movement from `from` to `to`
    // (zero when either point misses the plane).
    Vec3 ScreenDeltaOnPlane(const Vec2& from, const Vec2& to, float height) const;

    bool SetField(const std::string& field, const json::Value& value) override;

private:
    bool _isMain = true;
    float _orthographicSize = 5.0f;
    float _minAspect = 0;
    float _near = 0.3f;
    float _far = 1000.0f;
};

} // namespace terminus
