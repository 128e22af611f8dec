#pragma once
// The main camera's pan by drag (with dampening, inertia and a range on the ground plane), focus
// glides that bring a world point to the centre of the view, and following a moving object.
// MyDragCamera sits on the main camera; CameraManager forwards the game's requests to it.
//
// MyDragCamera fields: "rangeX", "rangeZ" ([min, max]), "cameraStartPos" [x, y, z] (its height is the
// height of focus and follow moves), "Sensitivity", "Dampening", "Inertia" (0..1),
// "IgnoreStartedOverGui" (fingers that began over UI do not drag; default true), "ScreenDepthHeight"
// (height of the plane a screen movement is measured on; default 0, the ground), "zoomRange"
// ([min, max] orthographic size of the wheel zoom; unset: half to one and a half times the size the
// camera starts with), "zoomStep" (size factor of one wheel step; default 1.1).
//
// The camera is the player's view: its pan, inertia and glides run on real time, so they work the
// same at any game speed and while the game is paused.
#include <functional>
#include <string>

#include "core/MonoSingleton.h"
#include "platform/input/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/Tween.h"

namespace terminus {

class MyDragCamera : public Component {
public:
    static constexpr float kFocusDuration = 0.5f;

    float rangeX[2] = {-1e9f, 1e9f};
    float rangeZ[2] = {-1e9f, 1e9f};
    Vec3 cameraStartPos;
    float Sensitivity = 1;
    float Dampening = 10;
    float Inertia = 0;
    bool IgnoreStartedOverGui = true;
    float ScreenDepthHeight = 0;
    bool canDrag = true;
    float zoomRange[2] = {0, 0};
    float zoomStep = 1.1f;

    void OnCameraFocus(const Vec3& worldPos, bool isZeroPoint, std::function<void()> delayAction);
    void StartFollow(SceneObject* obj);
    void EndFollow();
    bool IsMoving() const { return _isMoving; }
    bool IsFollowing() const { return _isFollowing; }
    void StopMove();
    const Vec3& RemainingDelta() const { return _remainingDelta; }

    // Wheel zoom: `steps` > 0 zooms in (a smaller orthographic size), within the zoom range; the view
    // keeps its centre, or with `screen` the ground point under that screen point. The camera stays
    // inside its pan range. Nothing happens while dragging is off.
    void Zoom(float steps);
    void ZoomAt(float steps, const Vec2& screen);
    // The zoom range in effect (the authored one, or the one made from the start size).
    float MinZoomSize() const;
    float MaxZoomSize() const;

    // The per-frame step (run after all other updates of the frame).
    void LateUpdate(float dt);

    bool SetField(const std::string& field, const json::Value& value) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // The camera position that brings `point` to the centre of the view (at the start height).
    Vec3 CenterOn(const Vec3& point, float planeHeight) const;
    Camera* MainCamera();
    void Drag(float dt);
    void ClampToRange();
    void ZoomAround(float steps, const Vec2* screen);

    ObjectHandle<Camera> _mainCamera;
    Vec3 _remainingDelta;
    bool _isMoving = false;
    bool _isFollowing = false;
    ObjectHandle<SceneObject> _followTarget;
    std::function<void()> _delayAction;
    TweenPtr _glide;
    float _startSize = 0; // orthographic size when the camera was taken
};

class CameraManager : public MonoSingleton<CameraManager> {
public:
    void Init() override;

    // Without a drag camera the action runs at once (nothing waits for a glide that never comes).
    void OnCameraFocus(const Vec3& worldPos, bool isZeroPoint, std::function<void()> delayAction);
    bool IsMoving();
    void StartFollow(SceneObject* obj);
    void EndFollow();
    void SetCanDrag(bool canDrag);
    // Wheel zoom of the drag camera (see MyDragCamera::Zoom).
    void Zoom(float steps);
    MyDragCamera* DragCamera();

private:
    ObjectHandle<MyDragCamera> _camera;
};

} // namespace terminus
