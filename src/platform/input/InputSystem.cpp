/*
 * Turns queued pointer events into widget callbacks, world selections and signals. The host-side
 * calls only append to `_queue`; `Update` drains it once per frame and hands each event to
 * `Dispatch`, which finds the finger by its id and runs the matching handler. A press goes either
 * to the widget under it or through `PressWorld` to a Selectable, and the finger remembers which
 * one, so later moves and the release need no new target search. `_fingers` must not change while
 * an event is being handled, because the handlers hold references into it; this is why `CancelAll`
 * is put off during a dispatch.
 */
#include "platform/input/InputSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "platform/input/Camera.h"
#include "platform/input/Screen.h"
#include "platform/input/Selectable.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/UiSystem.h"

namespace terminus {

namespace {

// The step is passed in because a finger keeps only its frame-start position, not its position
// before the last event. Presses, releases and cancels pass zero.
PointerEvent MakeEvent(const Finger& f, const Vec2& delta) {
    return PointerEvent{f.index, f.screenPosition, f.startScreenPosition, delta, f.age, f.isDrag};
}

// The pressed widget while it can still take events.
Widget* LiveWidget(const Finger& f) {
    Widget* w = f.pressedWidget.Get();
    return w && w->IsActiveAndEnabled() ? w : nullptr;
}

} // namespace

void InputSystem::PointerDown(int pointerId, const Vec2& screen) { _queue.push_back({Event::Down, pointerId, screen}); }
void InputSystem::PointerMove(int pointerId, const Vec2& screen) { _queue.push_back({Event::Move, pointerId, screen}); }
void InputSystem::PointerUp(int pointerId, const Vec2& screen) { _queue.push_back({Event::Up, pointerId, screen}); }
void InputSystem::MouseWheel(float steps, const Vec2& screen) {
    // The 0 only fills the pointer id: a wheel event never looks up a finger.
    if (std::isfinite(steps) && steps != 0) _queue.push_back({Event::Wheel, 0, screen, steps});
}

float InputSystem::DragThreshold() const { return _dragThreshold > 0 ? _dragThreshold : 0.1f * Screen::Current().Dpi(); }

// A released finger stays listed until the next Update, so a quick down, up, down of one id leaves
// two entries. Skipping the released one sends moves to the new press.
Finger* InputSystem::Find(int pointerId) {
    for (auto& f : _fingers)
        if (f.index == pointerId && f.isDown) return &f;
    return nullptr;
}

const Finger* InputSystem::FindFinger(int pointerId) const {
    const Finger* found = nullptr;
    for (auto& f : _fingers)
        if (f.index == pointerId) found = &f; // the newest one of that id
    return found;
}

void InputSystem::CancelAll() {
    _queue.clear();
    if (_dispatching) { // the finger being handled must outlive its handlers: cancel after it
        _cancelPending = true;
        return;
    }
    _cancelPending = false;
    // The list is emptied before any callback runs, so a nested CancelAll from one of them finds
    // no fingers and cannot disturb this loop.
    std::vector<Finger> fingers = std::move(_fingers);
    _fingers.clear();
    for (auto& f : fingers) {
        if (!f.isDown) continue;
        if (Widget* w = LiveWidget(f)) w->OnPointerCancel(MakeEvent(f, Vec2::Zero()));
        if (Selectable* s = f.selected.Get()) s->Deselect();
    }
    // These selections outlive the press that made them, so no finger in the loop above need lead
    // to them.
    DeselectPersistent(nullptr);
}

void InputSystem::Update(float realDeltaSeconds) {
    std::erase_if(_fingers, [](const Finger& f) { return !f.isDown; });
    for (auto& f : _fingers) {
        // Done before the events are handled, so a finger's ScreenDelta spans all of its moves in
        // this frame, however many were queued.
        f.lastScreenPosition = f.screenPosition;
        f.age += realDeltaSeconds > 0 ? realDeltaSeconds : 0;
    }
    // Events queued by handlers while this runs wait for the next frame.
    size_t count = _queue.size();
    // A handler's CancelAll can clear the queue midway, so the count alone would not keep
    // `front()` off an empty queue.
    for (size_t i = 0; i < count && !_queue.empty(); ++i) {
        Event e = _queue.front();
        _queue.pop_front();
        _dispatching = true;
        try {
            Dispatch(e);
        } catch (const std::exception& ex) {
            // One faulty handler must not stall input for the rest of the frame.
            log::Error(fmt::format("Handling pointer {0} failed: {1}", e.pointerId, ex.what()));
        }
        // Reached after a caught exception too, so a cancel asked for before the throw still takes
        // place.
        _dispatching = false;
        if (_cancelPending) CancelAll();
    }
}

void InputSystem::Dispatch(const Event& e) {
    switch (e.type) {
    case Event::Down:
        if (Finger* old = Find(e.pointerId)) {
            log::Warning(fmt::format("Pointer {0} was pressed again without a release; releasing it first.", e.pointerId));
            // Passing the finger's own position makes HandleUp skip its move step, so the forced
            // release cannot become a drag. Its up signal, and a tap if it had not dragged, are
            // still raised.
            HandleUp(*old, old->screenPosition);
        }
        HandleDown(e.pointerId, e.position);
        break;
    case Event::Move:
        if (Finger* f = Find(e.pointerId)) HandleMove(*f, e.position);
        break;
    case Event::Up:
        if (Finger* f = Find(e.pointerId)) HandleUp(*f, e.position);
        break;
    case Event::Wheel: {
        WheelEvent wheel{e.steps, e.position, UiSystem::Current().RaycastTop(e.position) != nullptr};
        OnWheel.Invoke(wheel);
        break;
    }
    }
}

void InputSystem::HandleDown(int pointerId, const Vec2& pos) {
    Finger f;
    f.index = pointerId;
    f.startScreenPosition = f.lastScreenPosition = f.screenPosition = pos;
    UiSystem& ui = UiSystem::Current();
    if (Graphic* hit = ui.RaycastTop(pos)) {
        f.startedOverUi = true;
        Widget* handler = UiSystem::PointerHandlerFor(*hit);
        if (handler && handler->IsInteractable()) f.pressedWidget = handler;
    }
    // Handlers only queue pointer events and CancelAll waits for the event's end, so the list does not
    // change under this reference.
    Finger& added = _fingers.emplace_back(f);
    if (Widget* w = added.pressedWidget.Get()) w->OnPointerDown(MakeEvent(added, Vec2::Zero()));
    if (!added.startedOverUi) PressWorld(added);
    // Copied after PressWorld, so the listeners' finger already carries its selection.
    Finger copy = added;
    OnFingerDown.Invoke(copy);
}

void InputSystem::PressWorld(Finger& f) {
    Selectable* target = nullptr;
    if (Camera* camera = Camera::Main()) {
        SceneWorld& world = SceneWorld::Current();
        if (const BoxCollider* hit = PickWorldHit(world, camera->ScreenPointToRay(f.screenPosition))) {
            Selectable* s = hit->Object().GetComponentInParent<Selectable>();
            // Only the picked collider counts: one without a usable Selectable is treated as a
            // miss, and nothing behind it is tried.
            if (s && s->IsActiveAndEnabled()) target = s;
        }
    }
    // Runs before the new selection, so the old object's OnDeselected comes ahead of the new one's
    // OnSelected. On a miss the target is null and nothing is kept.
    DeselectPersistent(target);
    if (!target) return;
    f.selected = target;
    // The list is non-empty here when the target itself was kept above; the check avoids a second
    // entry. Pressing such an object again raises no new OnSelected, but its release still raises
    // OnSelectUp.
    if (!target->DeselectOnUp() && _persistentSelections.empty()) _persistentSelections.emplace_back(target);
    Finger copy = f;
    target->Select(copy);
}

const BoxCollider* InputSystem::PickWorldHit(const SceneWorld& world, const Ray& ray) const {
    if (_layerPriority.empty()) {
        auto hit = physics::Raycast(world, ray, _worldMask);
        return hit ? hit->collider : nullptr;
    }
    auto rank = [this](const std::string& layer) {
        auto it = std::find(_layerPriority.begin(), _layerPriority.end(), layer);
        // An unlisted layer gets the list's size as its rank. With two listed layers the ranks are
        // 0, 1 and 2 for the rest; hits ranked 2, 1, 1 from near to far yield the second, since an
        // equal rank does not replace it.
        return static_cast<size_t>(it - _layerPriority.begin());
    };
    const BoxCollider* best = nullptr;
    size_t bestRank = 0;
    for (const RaycastHit& hit : physics::RaycastAll(world, ray, _worldMask)) { // nearest first
        size_t r = rank(hit.collider->Object().Layer());
        if (!best || r < bestRank) {
            best = hit.collider;
            bestRank = r;
        }
    }
    return best;
}

void InputSystem::DeselectPersistent(const Selectable* keep) {
    // Moved out first because Deselect runs handlers, which must not alter the list being walked.
    auto list = std::move(_persistentSelections);
    _persistentSelections.clear();
    for (auto& h : list) {
        Selectable* s = h.Get();
        if (!s) continue;
        if (s == keep) _persistentSelections.push_back(h);
        else s->Deselect();
    }
}

void InputSystem::HandleMove(Finger& f, const Vec2& pos) {
    Vec2 delta = pos - f.screenPosition;
    f.screenPosition = pos;
    // Measured in a straight line from the press, and moving back does not undo a drag. At 160 dpi
    // the default threshold is 16 pixels: exactly 16 is still a tap.
    if (!f.isDrag && Vec2::Distance(f.startScreenPosition, pos) > DragThreshold()) {
        f.isDrag = true;
        ObjectHandle<Selectable> selected = f.selected;
        f.selected.Reset();
        if (Selectable* s = selected.Get()) {
            // A drag also undoes a selection that would have outlasted the release, so its entry
            // has to go too.
            std::erase_if(_persistentSelections, [s](const ObjectHandle<Selectable>& h) { return h.Get() == s; });
            s->Deselect();
        }
        if (Widget* w = LiveWidget(f)) w->OnBeginDrag(MakeEvent(f, delta));
    }
    // The move that crosses the threshold raises OnBeginDrag and then OnDrag with the same delta.
    // The widget is looked up again because the first callback may have disabled or destroyed it.
    if (f.isDrag)
        if (Widget* w = LiveWidget(f)) w->OnDrag(MakeEvent(f, delta));
}

void InputSystem::HandleUp(Finger& fingerRef, const Vec2& pos) {
    // A release away from the last known position counts as a move first, so it can still become a
    // drag: pressed at (0, 0) and released at (0, 20) with a threshold of 16, it gives no tap.
    if (fingerRef.screenPosition != pos) HandleMove(fingerRef, pos);
    fingerRef.isDown = false;
    Finger f = fingerRef; // handlers may change the finger list; work on a copy from here
    if (Widget* w = LiveWidget(f)) {
        PointerEvent e = MakeEvent(f, Vec2::Zero());
        ObjectHandle<Widget> handle(w);
        w->OnPointerUp(e);
        // The handle tells whether the widget survived OnPointerUp. A drag is ended even if that
        // call disabled the widget, while a click needs it still active and interactable.
        if (handle && f.isDrag) {
            w->OnEndDrag(e);
        } else if (handle && w->IsActiveAndEnabled() && w->IsInteractable()) {
            Graphic* over = UiSystem::Current().RaycastTop(pos);
            if (over && UiSystem::PointerHandlerFor(*over) == w) w->OnPointerClick(e);
        }
    }
    if (Selectable* s = f.selected.Get()) {
        ObjectHandle<Selectable> handle(s);
        // The object may have been deselected since the press, for instance by being disabled;
        // then the release is no tap on it.
        if (!f.isDrag && s->IsSelected()) s->OnSelectUp.Invoke(f);
        if (handle && s->DeselectOnUp()) s->Deselect();
    }
    OnFingerUp.Invoke(f);
    if (!f.isDrag) OnFingerTap.Invoke(f);
}

// The pointers lead into `_fingers`, so they are good only until the list next changes; fetch them
// anew each frame.
std::vector<const Finger*> InputSystem::GetFingers(bool ignoreStartedOverUi) const {
    std::vector<const Finger*> out;
    for (auto& f : _fingers)
        if (f.isDown && !(ignoreStartedOverUi && f.startedOverUi)) out.push_back(&f);
    return out;
}

Vec2 InputSystem::ScreenCenter(const std::vector<const Finger*>& fingers) {
    if (fingers.empty()) return Vec2::Zero();
    Vec2 sum;
    for (auto* f : fingers) sum += f->screenPosition;
    return sum / static_cast<float>(fingers.size());
}

Vec2 InputSystem::LastScreenCenter(const std::vector<const Finger*>& fingers) {
    if (fingers.empty()) return Vec2::Zero();
    Vec2 sum;
    for (auto* f : fingers) sum += f->lastScreenPosition;
    return sum / static_cast<float>(fingers.size());
}

// Sums of distances serve as well as averages, since both cover the same fingers. Two fingers
// going from x 0 and 100 to -50 and 150 spread from 100 to 200, a scale of 2. A finger pressed
// this frame has equal start and current positions until it moves, so its arrival alone causes no
// jump.
float InputSystem::PinchScale(const std::vector<const Finger*>& fingers) {
    if (fingers.size() < 2) return 1;
    Vec2 c = ScreenCenter(fingers), lc = LastScreenCenter(fingers);
    float now = 0, before = 0;
    for (auto* f : fingers) {
        now += Vec2::Distance(f->screenPosition, c);
        before += Vec2::Distance(f->lastScreenPosition, lc);
    }
    return before > 0 && now > 0 ? now / before : 1;
}

void RegisterInputComponents(ComponentRegistry& registry) {
    registry.Register<Camera>("Camera");
    registry.Register<Selectable>("Selectable");
}

} // namespace terminus
