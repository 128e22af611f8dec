/*
 * Plays keyframed states on a scene object and the objects it reaches by path. SetField fills in
 * states, bool parameters and transitions from JSON; Update then advances the time in the current
 * state, follows its chain of next states, applies the transitions and writes the pose. The
 * current state is held by name and looked up again on use, together with the seconds spent in it.
 * Changes of state go through Enter, which does not pose, so its callers run ApplyPose afterwards.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/anim/ParticleSystem.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"

namespace terminus {

namespace {

// Parses into a local track, so `out` is untouched on failure. A key is four numbers, time then x,
// y, z; without a property the track moves the position.
bool ReadTrack(const json::Value& v, AnimationTrack& out) {
    if (!v.is_object()) return false;
    AnimationTrack t;
    if (v.contains("path")) {
        if (!v["path"].is_string()) return false;
        t.path = v["path"].get<std::string>();
    }
    std::string prop = v.value("property", std::string("position"));
    if (prop == "position") t.property = AnimationTrack::Property::Position;
    else if (prop == "rotation") t.property = AnimationTrack::Property::Rotation;
    else if (prop == "scale") t.property = AnimationTrack::Property::Scale;
    else return false;
    if (!v.contains("keys") || !v["keys"].is_array() || v["keys"].empty()) return false;
    for (auto& k : v["keys"]) {
        if (!k.is_array() || k.size() != 4) return false;
        for (auto& e : k)
            if (!e.is_number()) return false;
        t.keys.push_back({k[0].get<float>(), {k[1].get<float>(), k[2].get<float>(), k[3].get<float>()}});
    }
    // Sample searches by time and needs sorted keys. Stable, so two keys at one time keep their
    // order and make a jump from the first value to the second.
    std::stable_sort(t.keys.begin(), t.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    out = std::move(t);
    return true;
}

bool ReadState(const json::Value& v, AnimatorState& out) {
    // A bare name is a state with the defaults.
    if (v.is_string()) {
        if (v.get<std::string>().empty()) return false;
        out = AnimatorState{};
        out.name = v.get<std::string>();
        return true;
    }
    if (!v.is_object() || !v.contains("name") || !v["name"].is_string()) return false;
    AnimatorState s;
    s.name = v["name"].get<std::string>();
    if (s.name.empty()) return false;
    if (v.contains("length")) {
        // Written as a negated >= so that NaN is refused along with negative lengths.
        if (!v["length"].is_number() || !(v["length"].get<float>() >= 0)) return false;
        s.length = v["length"].get<float>();
    }
    if (v.contains("loop")) {
        if (!v["loop"].is_boolean()) return false;
        s.loop = v["loop"].get<bool>();
    }
    if (v.contains("speed")) {
        if (!v["speed"].is_number()) return false;
        s.speed = v["speed"].get<float>();
    }
    if (v.contains("next")) {
        if (!v["next"].is_string()) return false;
        s.next = v["next"].get<std::string>();
    }
    if (v.contains("tracks")) {
        if (!v["tracks"].is_array()) return false;
        for (auto& t : v["tracks"]) {
            AnimationTrack track;
            if (!ReadTrack(t, track)) return false;
            s.tracks.push_back(std::move(track));
        }
    }
    out = std::move(s);
    return true;
}

} // namespace

// Linear between neighbouring keys and held flat outside them. With keys 0 -> (0,0,0) and 2 ->
// (4,0,0), time 0.5 gives f = 0.25 and (1,0,0).
Vec3 AnimationTrack::Sample(float time) const {
    if (keys.empty()) return Vec3::Zero();
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The two checks above put the time strictly inside the key range, so `hi` is neither the
    // first key nor the end and `hi - 1` exists.
    auto hi = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    auto lo = hi - 1;
    float span = hi->time - lo->time;
    float f = span > 0 ? (time - lo->time) / span : 1.0f;
    return lo->value + (hi->value - lo->value) * f;
}

// A state of the same name is replaced in its place, which keeps the order; the first state is the
// fallback when the default is not found.
void Animator::AddState(AnimatorState state) {
    for (auto& s : _states)
        if (s.name == state.name) {
            s = std::move(state);
            return;
        }
    _states.push_back(std::move(state));
}

// Order matters: ApplyTransitions takes the first match in the order added.
void Animator::AddTransition(AnimatorTransition transition) { _transitions.push_back(std::move(transition)); }

// Declares the parameter, which SetBool requires, or resets an existing one. No transition runs
// from here.
void Animator::AddBool(const std::string& name, bool initial) { _bools[name] = initial; }

const AnimatorState* Animator::FindState(std::string_view name) const {
    for (auto& s : _states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::Enter(const AnimatorState& state, float time) {
    _current = state.name;
    _time = std::max(0.0f, time);
}

// The start is a fraction of the length: 0.5 in a state of length 2 starts at 1 second. An unknown
// name leaves the current state playing, and transitions are not evaluated until a later call.
bool Animator::Play(std::string_view state, float normalizedTime) {
    const AnimatorState* s = FindState(state);
    if (!s) {
        log::Warning(fmt::format("Animator on '{}' has no state '{}'", Object().Name(), state));
        return false;
    }
    if (!std::isfinite(normalizedTime)) normalizedTime = 0;
    Enter(*s, normalizedTime * s->length);
    ApplyPose();
    return true;
}

// Not wrapped or clamped: 5 seconds into a looping state of length 2 gives 2.5. A zero-length
// state counts as complete.
float Animator::NormalizedTime() const {
    const AnimatorState* s = FindState(_current);
    if (!s) return 0;
    return s->length > 0 ? _time / s->length : 1.0f;
}

bool Animator::IsStateFinished() const {
    const AnimatorState* s = FindState(_current);
    return s && !s->loop && _time >= s->length;
}

// A negative or non-finite step counts as 0 but still applies transitions and the pose.
void Animator::Advance(float seconds) {
    if (!(seconds >= 0) || !std::isfinite(seconds)) seconds = 0;
    const AnimatorState* s = FindState(_current);
    if (s) {
        _time += seconds * _speed * s->speed;
        // Chained non-looping states hand their leftover time on (bounded, in case of a cycle).
        for (int hops = 0; hops < 8 && s && !s->loop && !s->next.empty() && _time >= s->length; ++hops) {
            const AnimatorState* next = FindState(s->next);
            if (!next) break;
            // With length 1 and time 1.2 the next state starts at 0.2, so a chain does not lose
            // time at frame borders.
            float rest = _time - s->length;
            _time = s->length;
            // The next state may have no track for some of these objects, which would otherwise
            // stop short of their end values.
            ApplyPose(); // the state's last frame before the next one takes over
            Enter(*next, rest);
            s = next;
        }
    }
    ApplyTransitions();
    ApplyPose();
}

// Follows transitions until none matches, since the state just entered may have one of its own.
// Conditions are levels, not edges, so opposing ones could alternate forever; the hop limit ends
// that.
void Animator::ApplyTransitions() {
    for (int hops = 0; hops < 8; ++hops) {
        const AnimatorTransition* hit = nullptr;
        for (auto& t : _transitions) {
            if (t.from != "*" && t.from != _current) continue;
            // Without this a "*" transition would restart its own target on each pass.
            if (t.to == _current) continue;
            auto p = _bools.find(t.parameter);
            if (p == _bools.end() || p->second != t.value) continue;
            if (!FindState(t.to)) continue;
            hit = &t;
            break;
        }
        if (!hit) return;
        Enter(*FindState(hit->to), 0);
    }
}

void Animator::ApplyPose() {
    const AnimatorState* s = FindState(_current);
    if (!s || s->tracks.empty()) return;
    float t = _time;
    // Only the sampling time wraps: 5 seconds at length 2 samples at 1, while _time keeps growing.
    if (s->loop && s->length > 0) t = std::fmod(t, s->length);
    else t = std::min(t, s->length);
    for (auto& track : s->tracks) {
        SceneObject* target = track.path.empty() ? &Object() : Object().Resolve(track.path);
        if (!target) continue;
        Vec3 v = track.Sample(t);
        switch (track.property) {
        case AnimationTrack::Property::Position: target->SetLocalPosition(v); break;
        // Keys are blended as Euler numbers before the conversion, so 350 to 10 passes through
        // 180, not through 0.
        case AnimationTrack::Property::Rotation: target->SetLocalRotation(Quat::Euler(v)); break;
        case AnimationTrack::Property::Scale: target->SetLocalScale(v); break;
        }
    }
}

// A change takes effect at once, pose included, without waiting for Update. Setting the same value
// succeeds and does nothing.
bool Animator::SetBool(const std::string& name, bool value) {
    auto it = _bools.find(name);
    if (it == _bools.end()) {
        log::Warning(fmt::format("Animator on '{}' has no parameter '{}'", Object().Name(), name));
        return false;
    }
    if (it->second == value) return true;
    it->second = value;
    ApplyTransitions();
    ApplyPose();
    return true;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = _bools.find(name);
    return it != _bools.end() && it->second;
}

// Bad values are ignored and the old speed stays. Speed 0 freezes the time, but transitions still
// apply.
void Animator::SetSpeed(float speed) {
    if (std::isfinite(speed) && speed >= 0) _speed = speed;
}

void Animator::Awake() {
    // A Play made before Awake has already chosen a state, which is kept.
    if (_current.empty()) {
        const AnimatorState* s = FindState(_defaultState);
        if (!s && !_states.empty()) s = &_states.front();
        if (s) Enter(*s, 0);
        ApplyTransitions();
        ApplyPose();
    }
}

// Once _disabledOnce is set, enabling starts over from the default state. The bools keep their
// values, so transitions may leave that state immediately.
void Animator::OnEnable() {
    if (!_disabledOnce) return;
    _disabledOnce = false;
    const AnimatorState* s = FindState(_defaultState);
    if (!s && !_states.empty()) s = &_states.front();
    if (s) Enter(*s, 0);
    ApplyTransitions();
    ApplyPose();
}

void Animator::Update(float elapseSeconds, float realElapseSeconds) { Advance(_unscaled ? realElapseSeconds : elapseSeconds); }

bool Animator::SetField(const std::string& field, const json::Value& value) {
    if (field == "states") {
        if (!value.is_array()) return false;
        std::vector<AnimatorState> states;
        for (auto& v : value) {
            AnimatorState s;
            if (!ReadState(v, s)) return false;
            states.push_back(std::move(s));
        }
        // Applied only after the whole array has parsed, so one bad entry adds no states;
        // parameters and transitions are handled the same way.
        for (auto& s : states) AddState(std::move(s));
        return true;
    }
    if (field == "defaultState" && value.is_string()) {
        // The name is not checked here, so it may be set before the states; it is looked up in
        // Awake and OnEnable.
        _defaultState = value.get<std::string>();
        return true;
    }
    if (field == "parameters") {
        if (!value.is_object()) return false;
        for (auto& [k, v] : value.items())
            if (!v.is_boolean()) return false;
        for (auto& [k, v] : value.items()) AddBool(k, v.get<bool>());
        return true;
    }
    if (field == "transitions") {
        if (!value.is_array()) return false;
        std::vector<AnimatorTransition> list;
        for (auto& v : value) {
            if (!v.is_object() || !v.contains("to") || !v["to"].is_string() || !v.contains("parameter") || !v["parameter"].is_string())
                return false;
            AnimatorTransition t;
            t.from = v.value("from", std::string("*"));
            t.to = v["to"].get<std::string>();
            t.parameter = v["parameter"].get<std::string>();
            if (v.contains("value")) {
                if (!v["value"].is_boolean()) return false;
                t.value = v["value"].get<bool>();
            }
            list.push_back(std::move(t));
        }
        for (auto& t : list) AddTransition(std::move(t));
        return true;
    }
    if (field == "speed" && value.is_number()) {
        float s = value.get<float>();
        if (!std::isfinite(s) || s < 0) return false;
        _speed = s;
        return true;
    }
    if (field == "unscaledTime" && value.is_boolean()) {
        _unscaled = value.get<bool>();
        return true;
    }
    return false;
}

void RegisterAnimComponents(ComponentRegistry& registry) {
    registry.Register<Animator>("Animator");
    registry.Register<ParticleSystem>("ParticleSystem");
}

} // namespace terminus
