#pragma once
// The tap detector of a world object: a press that reaches one of the object's colliders (or those of
// its children) selects it; the release of that press, when it did not become a drag, raises
// OnSelectUp (the tap). With `deselectOnUp` (the default) the release also deselects it; otherwise it
// stays selected until a later press in the world selects something else or nothing. A drag cancels
// the pending tap and deselects. Switching the component or its object off deselects it.
#include <string>

#include "platform/input/Finger.h"
#include "platform/input/Signal.h"
#include "platform/json/Json.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class Selectable : public Component {
public:
    bool IsSelected() const { return _selected; }
    bool DeselectOnUp() const { return _deselectOnUp; }
    void SetDeselectOnUp(bool v) { _deselectOnUp = v; }

    Signal<const Finger&> OnSelected;
    Signal<const Finger&> OnSelectUp;
    Signal<> OnDeselected;

    // Selects (raising OnSelected) unless selected already.
    void Select(const Finger& finger) {
        if (_selected) return;
        _selected = true;
        OnSelected.Invoke(finger);
    }
    void Deselect() {
        if (!_selected) return;
        _selected = false;
        OnDeselected.Invoke();
    }

    void OnDisable() override { Deselect(); }
    bool SetField(const std::string& field, const json::Value& value) override {
        if (field == "deselectOnUp" && value.is_boolean()) {
            _deselectOnUp = value.get<bool>();
            return true;
        }
        return false;
    }

private:
    bool _selected = false;
    bool _deselectOnUp = true;
};

} // namespace terminus
