#pragma once
// Tweens of scene objects and components, made in the current context's tween service with the
// object as target: they stop once it dies and TweenService::Kill(&object) finds them.
//
//   DOMove(taxi, {0, 0, 5}, 0.5f)->SetEase(Ease::OutSine);
//   DOTo(rect, &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition, end, 0.3f);
#include <functional>
#include <type_traits>

#include "platform/scene/SceneObject.h"
#include "platform/tween/TweenService.h"

namespace terminus {

// Any value of a scene object or component (UI positions, colours, alphas, fill amounts...), read
// and written through the target. The getter and setter run only while the target lives.
template <class T, class V, class Get, class Set> TweenerPtr<V> DOTo(T& target, Get getter, Set setter, V end, float duration) {
    static_assert(std::is_base_of_v<Tracked, T>, "tween targets are scene objects or components");
    // The tween runs its getter and setter only while its target lives (SetTarget), so they hold the
    // target by pointer: with a captureless getter or setter they fit a std::function without a heap block.
    T* object = &target;
    auto t = MakeTween<Tweener<V>>([object, getter]() -> V { return std::invoke(getter, *object); },
                                   [object, setter](const V& v) { std::invoke(setter, *object, v); }, end, duration);
    t->SetTarget(target);
    TweenService::Current().Add(t);
    return t;
}

// World and local position.
TweenerPtr<Vec3> DOMove(SceneObject& object, const Vec3& end, float duration);
TweenerPtr<Vec3> DOLocalMove(SceneObject& object, const Vec3& end, float duration);
// One axis of the local position (0 x, 1 y, 2 z).
TweenerPtr<float> DOLocalMoveAxis(SceneObject& object, int axis, float end, float duration);
// Local scale.
TweenerPtr<Vec3> DOScale(SceneObject& object, const Vec3& end, float duration);
TweenerPtr<Vec3> DOScale(SceneObject& object, float end, float duration);
// Rotation by the shortest way.
TweenerPtr<Quat> DORotate(SceneObject& object, const Quat& end, float duration);
TweenerPtr<Quat> DOLocalRotate(SceneObject& object, const Quat& end, float duration);
// Local rotation through Euler angles (degrees), each angle turning the full way from its current
// value: 0 to 1800 on z spins five times.
TweenerPtr<Vec3> DOLocalRotateEuler(SceneObject& object, const Vec3& endEuler, float duration);

// Euler angles (degrees, the Z, X, Y order of Quat::Euler) of a rotation.
Vec3 ToEulerAngles(const Quat& q);

// Common UI members, for targets that have them (rect transforms, graphics, canvas groups, images).
template <class T, class V>
requires requires(T& t, V v) {
    t.SetAnchoredPosition(v);
    t.AnchoredPosition();
}
TweenerPtr<V> DOAnchorPos(T& target, V end, float duration) {
    return DOTo(
        target, [](T& t) -> V { return t.AnchoredPosition(); }, [](T& t, const V& v) { t.SetAnchoredPosition(v); }, end, duration);
}
// One axis of the anchored position (0 x, 1 y).
template <class T>
requires requires(T& t) {
    t.SetAnchoredPosition(t.AnchoredPosition());
    t.AnchoredPosition().y;
}
TweenerPtr<float> DOAnchorPosAxis(T& target, int axis, float end, float duration) {
    return DOTo(
        target, [axis](T& t) -> float { return axis == 0 ? t.AnchoredPosition().x : t.AnchoredPosition().y; },
        [axis](T& t, const float& v) {
            auto p = t.AnchoredPosition();
            (axis == 0 ? p.x : p.y) = v;
            t.SetAnchoredPosition(p);
        },
        end, duration);
}
template <class T, class C>
requires requires(T& t, C c) {
    t.SetColor(c);
    t.GetColor();
}
TweenerPtr<C> DOColor(T& target, C end, float duration) {
    return DOTo(
        target, [](T& t) -> C { return t.GetColor(); }, [](T& t, const C& c) { t.SetColor(c); }, end, duration);
}
template <class T>
requires requires(T& t, float a) {
    t.SetAlpha(a);
    t.Alpha();
}
TweenerPtr<float> DOFade(T& target, float end, float duration) {
    return DOTo(
        target, [](T& t) -> float { return t.Alpha(); }, [](T& t, const float& a) { t.SetAlpha(a); }, end, duration);
}
template <class T>
requires requires(T& t, float a) {
    t.SetFillAmount(a);
    t.FillAmount();
}
TweenerPtr<float> DOFillAmount(T& target, float end, float duration) {
    return DOTo(
        target, [](T& t) -> float { return t.FillAmount(); }, [](T& t, const float& a) { t.SetFillAmount(a); }, end, duration);
}

} // namespace terminus
