/*
 * Builds tweens that drive a scene object's position, scale or rotation. Each shortcut hands DOTo
 * a getter and a setter, and DOTo binds the object as target and adds the tween to the current
 * service. Rotations are tweened either as quaternions or as three separate angles, and the second
 * way relies on ToEulerAngles to read the start.
 */
#include "platform/tween/TweenShortcuts.h"

#include <algorithm>
#include <cmath>

namespace terminus {

Vec3 ToEulerAngles(const Quat& q) {
    // Quat::Euler composes Y * X * Z; read the angles back from the rotation matrix.
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m02 = 2 * (q.x * q.z + q.w * q.y), m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z), m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    // m12 is -sin(x): a turn of 30 degrees about x gives -0.5, and asin(0.5) is 30 again. Rounding
    // can push the value just past 1, where asin would return NaN, hence the clamp.
    float x = std::asin(std::clamp(-m12, -1.0f, 1.0f));
    float y, z;
    if (std::fabs(m12) < 0.9999f) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else { // looking straight up or down: fold z into y
        // Here only the difference of y and z is defined when x is +90, so Euler(90, 50, 20) reads
        // back as (90, 30, 0).
        float m00 = 1 - 2 * (q.y * q.y + q.z * q.z), m20 = 2 * (q.x * q.z - q.w * q.y);
        y = std::atan2(-m20, m00);
        z = 0;
    }
    return Vec3{x, y, z} / Quat::kDegToRad;
}

TweenerPtr<Vec3> DOMove(SceneObject& object, const Vec3& end, float duration) {
    return DOTo(
        object, [](SceneObject& o) { return o.Position(); }, [](SceneObject& o, const Vec3& p) { o.SetPosition(p); }, end, duration);
}

TweenerPtr<Vec3> DOLocalMove(SceneObject& object, const Vec3& end, float duration) {
    return DOTo(
        object, [](SceneObject& o) { return o.LocalPosition(); }, [](SceneObject& o, const Vec3& p) { o.SetLocalPosition(p); }, end,
        duration);
}

TweenerPtr<float> DOLocalMoveAxis(SceneObject& object, int axis, float end, float duration) {
    // Out-of-range axes go to the nearest one: -1 becomes x and 5 becomes z.
    axis = std::clamp(axis, 0, 2);
    return DOTo(
        object,
        [axis](SceneObject& o) {
            const Vec3& p = o.LocalPosition();
            return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
        },
        [axis](SceneObject& o, const float& v) {
            // The position is read afresh at each step, so tweens on other axes can run at the
            // same time without overwriting each other.
            Vec3 p = o.LocalPosition();
            (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = v;
            o.SetLocalPosition(p);
        },
        end, duration);
}

TweenerPtr<Vec3> DOScale(SceneObject& object, const Vec3& end, float duration) {
    return DOTo(
        object, [](SceneObject& o) { return o.LocalScale(); }, [](SceneObject& o, const Vec3& s) { o.SetLocalScale(s); }, end, duration);
}

TweenerPtr<Vec3> DOScale(SceneObject& object, float end, float duration) { return DOScale(object, Vec3{end, end, end}, duration); }

TweenerPtr<Quat> DORotate(SceneObject& object, const Quat& end, float duration) {
    return DOTo(
        object, [](SceneObject& o) { return o.Rotation(); }, [](SceneObject& o, const Quat& q) { o.SetRotation(q); }, end, duration);
}

TweenerPtr<Quat> DOLocalRotate(SceneObject& object, const Quat& end, float duration) {
    return DOTo(
        object, [](SceneObject& o) { return o.LocalRotation(); }, [](SceneObject& o, const Quat& q) { o.SetLocalRotation(q); }, end,
        duration);
}

TweenerPtr<Vec3> DOLocalRotateEuler(SceneObject& object, const Vec3& endEuler, float duration) {
    // The angles are interpolated as plain numbers, so nothing shortens the turn. The start comes
    // back with y and z between -180 and 180: a z of 270 reads as -90, and a tween to 360 then
    // turns 450 degrees.
    return DOTo(
        object, [](SceneObject& o) { return ToEulerAngles(o.LocalRotation()); },
        [](SceneObject& o, const Vec3& e) { o.SetLocalRotation(Quat::Euler(e)); }, endEuler, duration);
}

} // namespace terminus
