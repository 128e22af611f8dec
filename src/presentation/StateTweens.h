#pragma once
// Moving parts of the scenery played by animation state name: each entry turns a part of the object to
// a local rotation with a tween when its state is played (the parking barrier's arm goes up on
// "DZ_Open" and down on "DZ_Close"). A tween starts from where the part is, so a state played while
// the other one runs turns back smoothly; a tween ends with its part.
//
// Fields: "tweens" [{"state": "DZ_Open", "target": {"ref": "ArmPivot"}, "rotation": [0, 0, 80],
// "duration": 0.4, "ease": "OutQuad"}]; "rotation" is the part's local Euler angles at the end,
// "ease" a curve name (default OutQuad), "duration" seconds of game time.
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/SceneObject.h"
#include "platform/tween/Ease.h"

namespace terminus {

class StateTweens : public Component {
public:
    struct Entry {
        std::string state;
        std::string targetPath; // relative to this object
        Vec3 rotation;
        float duration = 0.5f;
        Ease ease = kDefaultEase;
    };
    std::vector<Entry> tweens;

    // Starts the tweens of `state`; false when it has none (or none of its parts exists).
    bool Play(std::string_view state);
    bool HasState(std::string_view state) const;

    bool SetField(const std::string& field, const json::Value& value) override;
};

} // namespace terminus
