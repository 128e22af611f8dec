#pragma once
// Animation by named states. An Animator holds the states of its model (authored in the model's
// template), the current state with its time, and bool parameters that switch states through
// transitions ("IsMove" true: "Walk"; false: "Idle"). A state may move parts of the model: tracks of
// key frames on the local position, rotation (Euler degrees) or scale of an object found by a path
// relative to the animator's object.
//
// Template form:
//   {"type": "Animator", "fields": {
//      "defaultState": "Idle",
//      "parameters": {"IsMove": false},
//      "states": [{"name": "Idle", "length": 1, "loop": true},
//                 {"name": "DZ_Open", "length": 0.5, "next": "Opened",
//                  "tracks": [{"path": "Bar", "property": "rotation", "keys": [[0, 0, 0, 0], [0.5, 0, 0, 80]]}]}],
//      "transitions": [{"from": "Idle", "to": "Walk", "parameter": "IsMove", "value": true}]}}
// "from": "*" matches any state. A non-looping state stays on its last frame unless it has a "next".
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonFwd.h"
#include "platform/scene/Math.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class ComponentRegistry;

struct AnimationTrack {
    enum class Property { Position, Rotation, Scale };
    std::string path; // relative to the animator's object ("." or empty: the object itself)
    Property property = Property::Position;
    struct Key {
        float time;
        Vec3 value;
    };
    std::vector<Key> keys; // by time
    Vec3 Sample(float time) const;
};

struct AnimatorState {
    std::string name;
    float length = 1; // seconds of one play
    bool loop = false;
    float speed = 1;
    std::string next; // state that follows a non-looping state (empty: hold the last frame)
    std::vector<AnimationTrack> tracks;
};

struct AnimatorTransition {
    std::string from; // "*": any state
    std::string to;
    std::string parameter;
    bool value = true;
};

class Animator : public Component {
public:
    // Authoring in code (the template fields do the same).
    void AddState(AnimatorState state);
    void AddTransition(AnimatorTransition transition);
    void AddBool(const std::string& name, bool initial = false);
    void SetDefaultState(std::string name) { _defaultState = std::move(name); }
    bool HasState(std::string_view name) const { return FindState(name) != nullptr; }
    const std::string& DefaultState() const { return _defaultState; }

    // Enters the state from `normalizedTime` (0: its start), even when it is the current state.
    // False (warning logged) for an unknown state; the current state stays.
    bool Play(std::string_view state, float normalizedTime = 0);
    // Advances the current state by `seconds` (0 applies the pose of the current time).
    void Advance(float seconds);

    const std::string& CurrentState() const { return _current; }
    bool IsInState(std::string_view state) const { return !_current.empty() && _current == state; }
    // Time in the current state divided by its length; counts up past 1 (looping states: one per loop).
    float NormalizedTime() const;
    float StateTime() const { return _time; }
    // A non-looping state has played to its end.
    bool IsStateFinished() const;

    // Parameters. Unknown names are refused (false, warning logged).
    bool SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    bool HasParameter(const std::string& name) const { return _bools.count(name) != 0; }

    float Speed() const { return _speed; }
    void SetSpeed(float speed);
    bool UnscaledTime() const { return _unscaled; }
    void SetUnscaledTime(bool unscaled) { _unscaled = unscaled; }

    bool SetField(const std::string& field, const json::Value& value) override;
    void Awake() override;
    // A model shown again starts over from its default state (parameters keep their values).
    void OnEnable() override;
    void OnDisable() override { _disabledOnce = true; }
    void Update(float elapseSeconds, float realElapseSeconds) override;

private:
    const AnimatorState* FindState(std::string_view name) const;
    void Enter(const AnimatorState& state, float time);
    void ApplyTransitions();
    void ApplyPose();

    std::vector<AnimatorState> _states;
    std::vector<AnimatorTransition> _transitions;
    std::map<std::string, bool> _bools;
    std::string _defaultState;
    std::string _current;
    float _time = 0;
    float _speed = 1;
    bool _unscaled = false;
    bool _disabledOnce = false;
};

// Registers "Animator" and "ParticleSystem" with a component registry.
void RegisterAnimComponents(ComponentRegistry& registry);

} // namespace terminus
