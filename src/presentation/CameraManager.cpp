/*
 * Pans, glides, follows and zooms the main camera, and forwards the game's camera requests to the
 * component that does so. Each frame LateUpdate either places the camera over the followed object
 * or turns finger movement into a damped pan, while focus glides run as separate tweens and the
 * wheel changes the orthographic size. Drag movement not yet carried out waits in _remainingDelta
 * between frames. The frame, wheel and tween callbacks hold a bare this, so OnDisable and
 * OnDestroy between them must take them down.
 */
#include "presentation/CameraManager.h"

#include <algorithm>
#include <cmath>

#include "core/FrameLoop.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/SceneWorld.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Accessibility.h"

namespace terminus {

namespace {
// Takes the two numbers in either order: [5, -5] gives -5 to 5. std::clamp requires a low bound
// that is not above the high one, so this sorting keeps the later clamps valid. On bad input `out`
// stays untouched.
bool ReadRange(const json::Value& v, float (&out)[2]) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    float a = v[0].get<float>(), b = v[1].get<float>();
    out[0] = std::min(a, b);
    out[1] = std::max(a, b);
    return true;
}
} // namespace

bool MyDragCamera::SetField(const std::string& field, const json::Value& value) {
    if (field == "rangeX") return ReadRange(value, rangeX);
    if (field == "rangeZ") return ReadRange(value, rangeZ);
    if (field == "cameraStartPos") return detail::ReadFieldValue(value, cameraStartPos);
    if (field == "Sensitivity") return detail::ReadFieldValue(value, Sensitivity);
    if (field == "Dampening") return detail::ReadFieldValue(value, Dampening);
    if (field == "Inertia") {
        if (!detail::ReadFieldValue(value, Inertia)) return false;
        Inertia = std::clamp(Inertia, 0.0f, 1.0f);
        return true;
    }
    if (field == "zoomRange") {
        float r[2];
        // A minimum of zero or below is refused because zero in zoomRange[0] marks the range as
        // unset.
        if (!ReadRange(value, r) || !(r[0] > 0)) return false;
        zoomRange[0] = r[0];
        zoomRange[1] = r[1];
        return true;
    }
    if (field == "zoomStep") {
        float step = 0;
        // At a factor of 1 the wheel would do nothing, and below 1 its direction would flip.
        if (!detail::ReadFieldValue(value, step) || !(step > 1) || !std::isfinite(step)) return false;
        zoomStep = step;
        return true;
    }
    if (field == "IgnoreStartedOverGui") return detail::ReadFieldValue(value, IgnoreStartedOverGui);
    if (field == "ScreenDepthHeight") return detail::ReadFieldValue(value, ScreenDepthHeight);
    return false;
}

void MyDragCamera::Awake() {
    _mainCamera.Reset(MainCamera());
    _isMoving = false;
    canDrag = true;
    if (Camera* c = _mainCamera.Get()) _startSize = c->OrthographicSize();
}

void MyDragCamera::OnEnable() {
    FrameHooks::Get().Add(FramePhase::Tweens, this, [this](float, float realDt) { LateUpdate(realDt); });
    InputSystem::Current().OnWheel.Add(this, [this](const WheelEvent& e) {
        if (!e.overUi) ZoomAt(e.steps, e.screenPosition);
    });
}
void MyDragCamera::OnDisable() {
    FrameHooks::Get().Remove(this);
    InputSystem::Current().OnWheel.Remove(this);
}
// The glide's completion callback uses this component, so the tween must not outlive it. Input is
// reached only while a context still exists.
void MyDragCamera::OnDestroy() {
    FrameHooks::Get().Remove(this);
    if (Context::TryCurrent()) InputSystem::Current().OnWheel.Remove(this);
    if (_glide) _glide->Kill();
}

Camera* MyDragCamera::MainCamera() {
    if (Camera* c = _mainCamera.Get()) return c;
    Camera* c = Object().GetComponent<Camera>();
    if (!c) c = Camera::Main(Object().World());
    _mainCamera.Reset(c);
    return c;
}

// Keeps the present offset between the camera and the point its view centre hits on the plane.
// With the camera at z -10 looking at z 0, a point at z 25 gives 25 - 0 - 10 = 15. Without a hit
// on the plane the camera goes straight above the point.
Vec3 MyDragCamera::CenterOn(const Vec3& point, float planeHeight) const {
    Vec3 cam = Object().Position();
    Camera* c = const_cast<MyDragCamera*>(this)->MainCamera();
    std::optional<Vec3> p = c ? c->ViewportPointOnPlane({0.5f, 0.5f}, planeHeight) : std::nullopt;
    if (!p) return {point.x, cameraStartPos.y, point.z};
    return {point.x - p->x + cam.x, cameraStartPos.y, point.z - p->z + cam.z};
}

void MyDragCamera::OnCameraFocus(const Vec3& worldPos, bool isZeroPoint, std::function<void()> delayAction) {
    // A new focus replaces a running one, but the replaced action still runs, so a caller waiting
    // on it is not left hanging. Moving the tween out of _glide first makes its completion
    // callback fail the identity check below.
    if (_glide && _glide->IsActive()) {
        TweenPtr old = std::move(_glide);
        old->Kill(); // stops where it is
        _isMoving = false;
        if (auto pending = std::move(_delayAction)) {
            _delayAction = nullptr;
            pending();
        }
    }
    _delayAction = std::move(delayAction);
    Vec3 target = CenterOn(worldPos, isZeroPoint ? 0.0f : worldPos.y);
    _isMoving = true;
    // With reduced motion the camera is there at once (the action still runs on the next tween step).
    auto glide = DOMove(Object(), target, UiAccess::ReducedMotion() ? 0.0f : kFocusDuration);
    glide->SetUnscaledTime();
    _glide = glide;
    // A weak pointer, because a tween whose own callback held it strongly would keep itself alive.
    std::weak_ptr<Tween> self = glide;
    glide->OnComplete([this, self] {
        if (_glide != self.lock()) return;
        // The state is cleared before the action runs, so the action may start another focus
        // without finding this glide still active.
        _isMoving = false;
        _glide.reset();
        if (auto action = std::move(_delayAction)) {
            _delayAction = nullptr;
            action();
        }
    });
}

void MyDragCamera::StartFollow(SceneObject* obj) {
    if (!obj) return;
    _isFollowing = true;
    _followTarget.Reset(obj);
}

void MyDragCamera::EndFollow() {
    _isFollowing = false;
    _followTarget.Reset();
}

void MyDragCamera::StopMove() {
    _isMoving = false;
    _remainingDelta = Vec3::Zero();
}

// Turning canDrag off also halts following. A follow move returns before Drag, so fingers have no
// effect while the target exists.
void MyDragCamera::LateUpdate(float dt) {
    if (!canDrag) return;
    if (_isFollowing) {
        SceneObject* target = _followTarget.Get();
        if (!target) {
            EndFollow(); // the followed object is gone: dragging resumes
        } else {
            Vec3 t = target->Position();
            Object().SetPosition(CenterOn(t, t.y));
            return;
        }
    }
    Drag(dt);
}

void MyDragCamera::Drag(float dt) {
    Camera* cam = MainCamera();
    auto fingers = InputSystem::Current().GetFingers(IgnoreStartedOverGui);
    Vec3 d;
    if (cam && !fingers.empty())
        d = cam->ScreenDeltaOnPlane(InputSystem::LastScreenCenter(fingers), InputSystem::ScreenCenter(fingers), ScreenDepthHeight);

    // The move is made in world space but recorded in local space, so the remainder stays right
    // under a parent. The full step is only provisional; the damped position replaces it below.
    Vec3 old = Object().LocalPosition();
    Object().SetPosition(Object().Position() - d * Sensitivity);
    _remainingDelta += Object().LocalPosition() - old;

    // Dampening at or below zero follows the finger at once.
    float f = Dampening > 0 ? 1.0f - std::exp(-Dampening * dt) : 1.0f;
    f = std::clamp(f, 0.0f, 1.0f);
    // With Dampening 10 and dt 0.1, f is about 0.63: a remainder of 10 moves the camera 6.3 now
    // and keeps 3.7 for later frames.
    Vec3 next = _remainingDelta + (Vec3::Zero() - _remainingDelta) * f;
    Object().SetLocalPosition(old + _remainingDelta - next);
    // Once the fingers lift, Inertia gives back part of what was just spent, so the camera coasts
    // further. In the same example Inertia 0.5 keeps 6.85 instead of 3.7.
    if (fingers.empty() && Inertia > 0 && Dampening > 0) next = next + (_remainingDelta - next) * std::min(1.0f, Inertia);
    _remainingDelta = next;

    ClampToRange();
}

void MyDragCamera::ClampToRange() {
    Vec3 p = Object().Position();
    p.x = std::clamp(p.x, rangeX[0], rangeX[1]);
    p.z = std::clamp(p.z, rangeZ[0], rangeZ[1]);
    Object().SetPosition(p);
}

// An unset range is built from the start size: 10 gives 5 to 15. Before a start size is known both
// limits are 1, which is why ZoomAround fills in _startSize before it clamps.
float MyDragCamera::MinZoomSize() const {
    if (zoomRange[0] > 0) return zoomRange[0];
    return _startSize > 0 ? _startSize * 0.5f : 1.0f;
}

float MyDragCamera::MaxZoomSize() const {
    if (zoomRange[0] > 0) return zoomRange[1];
    return _startSize > 0 ? _startSize * 1.5f : 1.0f;
}

void MyDragCamera::Zoom(float steps) { ZoomAround(steps, nullptr); }
void MyDragCamera::ZoomAt(float steps, const Vec2& screen) { ZoomAround(steps, &screen); }

void MyDragCamera::ZoomAround(float steps, const Vec2* screen) {
    Camera* cam = MainCamera();
    if (!canDrag || !cam || !std::isfinite(steps) || steps == 0) return;
    if (!(_startSize > 0)) _startSize = cam->OrthographicSize();
    // Steps multiply: at zoomStep 1.1 a size of 11 becomes 10 after one step in and 12.1 after one
    // step out.
    float size = std::clamp(cam->OrthographicSize() / std::pow(zoomStep, steps), MinZoomSize(), MaxZoomSize());
    if (size == cam->OrthographicSize()) return;
    // Must be measured before the size changes, as the same screen point meets the plane elsewhere
    // afterwards.
    std::optional<Vec3> before = screen ? cam->ScreenPointOnPlane(*screen, ScreenDepthHeight) : std::nullopt;
    cam->SetOrthographicSize(size);
    if (before) {
        // Bring the point that was under the pointer back under it.
        if (std::optional<Vec3> after = cam->ScreenPointOnPlane(*screen, ScreenDepthHeight)) {
            Vec3 shift = *before - *after;
            Object().SetPosition(Object().Position() + Vec3{shift.x, 0, shift.z});
        }
    }
    ClampToRange();
}

// ---- CameraManager ----

void CameraManager::Init() { DragCamera(); }

// The camera is looked up again whenever the handle is empty, so a call made before the camera
// exists does no lasting harm. The main camera's own component wins over another one in the scene.
MyDragCamera* CameraManager::DragCamera() {
    if (MyDragCamera* c = _camera.Get()) return c;
    MyDragCamera* found = nullptr;
    if (Camera* main = Camera::Main()) found = main->Object().GetComponent<MyDragCamera>();
    if (!found) found = SceneWorld::Current().FindObjectOfType<MyDragCamera>();
    _camera.Reset(found);
    return found;
}

void CameraManager::OnCameraFocus(const Vec3& worldPos, bool isZeroPoint, std::function<void()> delayAction) {
    if (MyDragCamera* c = DragCamera()) {
        c->OnCameraFocus(worldPos, isZeroPoint, std::move(delayAction));
        return;
    }
    if (delayAction) delayAction();
}

bool CameraManager::IsMoving() {
    MyDragCamera* c = DragCamera();
    return c && c->IsMoving();
}

void CameraManager::StartFollow(SceneObject* obj) {
    if (MyDragCamera* c = DragCamera()) c->StartFollow(obj);
}
void CameraManager::EndFollow() {
    if (MyDragCamera* c = DragCamera()) c->EndFollow();
}
void CameraManager::SetCanDrag(bool canDrag) {
    if (MyDragCamera* c = DragCamera()) c->canDrag = canDrag;
}
void CameraManager::Zoom(float steps) {
    if (MyDragCamera* c = DragCamera()) c->Zoom(steps);
}

} // namespace terminus
