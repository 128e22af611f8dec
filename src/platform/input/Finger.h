#pragma once
// One pointer (a touch or the mouse) from press to release. Positions are screen pixels (see Screen).
#include "platform/physics/Geometry.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class Selectable;
class Widget;

struct Finger {
    int index = 0; // the host's pointer id
    Vec2 startScreenPosition;
    Vec2 lastScreenPosition; // where it was when the current frame began
    Vec2 screenPosition;
    float age = 0; // seconds since the press (unscaled)
    bool isDown = true; // false from the release on (the finger stays listed for that frame)
    bool startedOverUi = false; // the press hit a UI graphic, so the world never saw it
    bool isDrag = false; // moved beyond the drag threshold since the press: not a tap
    ObjectHandle<Widget> pressedWidget;
    ObjectHandle<Selectable> selected;

    Vec2 ScreenDelta() const { return screenPosition - lastScreenPosition; }
    // Released without having become a drag.
    bool IsTap() const { return !isDown && !isDrag; }
};

} // namespace terminus
