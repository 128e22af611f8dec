#pragma once
// Pointer input. The host feeds presses, moves and releases at any time; Update (the frame's input
// step) handles them in the order they came:
// - A press over a UI graphic that takes hits belongs to the UI: the nearest pointer-handling widget
//   above the hit gets the press, its drags and its release (and a click when released over it without
//   a drag). Such a press never reaches the world, even when no widget handles it.
// - Any other press casts the main camera's ray through the point against the colliders on the world
//   layers and selects the Selectable of the nearest hit (see Selectable). Layers may be ranked: a hit
//   on a better-ranked layer wins over nearer hits on worse ones (small things standing inside a big
//   tap area, such as people in a room, take their own taps).
// - A finger that moves beyond the drag threshold from where it was pressed is a drag: its release is
//   no tap, and a world selection it made is cancelled.
// Global finger events (down, up, tap) are raised for every finger, UI or world; the camera control
// reads the fingers, their screen centres and pinch from here, and takes wheel turns (OnWheel).
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/context/Context.h"
#include "platform/input/Finger.h"
#include "platform/input/Signal.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/LayerMask.h"

namespace terminus {

class BoxCollider;
class ComponentRegistry;
class SceneWorld;
class Selectable;
class Widget;

// A turn of the mouse wheel: steps away from the user (up) are positive.
struct WheelEvent {
    float steps = 0;
    Vec2 screenPosition;
    bool overUi = false; // the pointer was over a UI graphic that takes hits
};

class InputSystem {
public:
    static InputSystem& Current() { return Context::Current().Get<InputSystem>(); }

    // Host side. Events of an unknown pointer (a move or release without a press) are ignored; a
    // second press of a pointer that is down releases it first.
    void PointerDown(int pointerId, const Vec2& screen);
    void PointerMove(int pointerId, const Vec2& screen);
    void PointerUp(int pointerId, const Vec2& screen);
    // The mouse wheel turned by `steps` (fractions for smooth wheels) with the pointer at `screen`.
    void MouseWheel(float steps, const Vec2& screen);
    // Drops every finger at once (focus lost): pressed widgets get OnPointerCancel, selections go,
    // no up or tap events are raised. Queued events are dropped too. Called from a handler, it takes
    // effect once the event being handled is done.
    void CancelAll();

    // The frame's input step: forgets fingers released in the previous frame, then handles the
    // queued events. `realDeltaSeconds` is unscaled frame time (finger ages).
    void Update(float realDeltaSeconds);

    // Layers whose colliders take world presses (every layer by default).
    const LayerMask& WorldLayerMask() const { return _worldMask; }
    void SetWorldLayerMask(LayerMask mask) { _worldMask = std::move(mask); }
    // Layers in the order their hits win (best first); unlisted layers rank after them, and hits of
    // the same rank go by distance. Empty (the default): the nearest hit wins.
    const std::vector<std::string>& WorldLayerPriority() const { return _layerPriority; }
    void SetWorldLayerPriority(std::vector<std::string> layers) { _layerPriority = std::move(layers); }
    // Movement in pixels beyond which a press is a drag. Unset (0 or less): a tenth of an inch at the
    // screen's dpi.
    float DragThreshold() const;
    void SetDragThreshold(float pixels) { _dragThreshold = pixels; }

    // Every finger known this frame, released ones included (they go in the next Update).
    const std::vector<Finger>& AllFingers() const { return _fingers; }
    // The fingers that are down, in press order; optionally without those that started over UI.
    std::vector<const Finger*> GetFingers(bool ignoreStartedOverUi = false) const;
    const Finger* FindFinger(int pointerId) const;

    // Centre of the fingers' current / frame-start positions (zero for none).
    static Vec2 ScreenCenter(const std::vector<const Finger*>& fingers);
    static Vec2 LastScreenCenter(const std::vector<const Finger*>& fingers);
    // Movement of the centre during this frame.
    static Vec2 ScreenDelta(const std::vector<const Finger*>& fingers) { return ScreenCenter(fingers) - LastScreenCenter(fingers); }
    // Ratio of the fingers' current spread around their centre to their spread at the frame start;
    // 1 with fewer than two fingers or no spread.
    static float PinchScale(const std::vector<const Finger*>& fingers);

    Signal<const Finger&> OnFingerDown;
    Signal<const Finger&> OnFingerUp;
    // A release that did not become a drag.
    Signal<const Finger&> OnFingerTap;
    // Every wheel turn, UI or world (handlers check overUi).
    Signal<const WheelEvent&> OnWheel;

private:
    struct Event {
        enum Type { Down, Move, Up, Wheel } type;
        int pointerId;
        Vec2 position;
        float steps = 0;
    };
    Finger* Find(int pointerId);
    void Dispatch(const Event& e);
    void HandleDown(int pointerId, const Vec2& pos);
    void HandleMove(Finger& f, const Vec2& pos);
    void HandleUp(Finger& f, const Vec2& pos);
    void PressWorld(Finger& f);
    // The collider a world press along `ray` takes (nullptr for none), by layer rank then distance.
    const BoxCollider* PickWorldHit(const SceneWorld& world, const Ray& ray) const;
    void DeselectPersistent(const Selectable* keep);

    std::deque<Event> _queue;
    std::vector<Finger> _fingers;
    std::vector<ObjectHandle<Selectable>> _persistentSelections; // selected with deselectOnUp off
    LayerMask _worldMask;
    std::vector<std::string> _layerPriority;
    float _dragThreshold = 0;
    bool _dispatching = false;
    bool _cancelPending = false;
};

// Registers "Camera" (fields "main", "orthographicSize", "nearClipPlane", "farClipPlane") and
// "Selectable" (field "deselectOnUp").
void RegisterInputComponents(ComponentRegistry& registry);

} // namespace terminus
