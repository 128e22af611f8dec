/*
 * Runs the clock of one effect: Play arms it, Update adds frame time until the start delay plus
 * the duration is used up, then ends the run, counts it and calls the end callback. Stop, Restart
 * and disabling drop a run without counting it or calling back. SetField applies authored values,
 * refusing bad ones without touching the old value.
 */
#include "platform/anim/ParticleSystem.h"

#include "platform/json/Json.h"
#include <cmath>
#include <limits>

namespace terminus {

void ParticleSystem::Play(bool withChildren) {
    // An effect on an inactive object cannot run (it would never end).
    if (IsActiveAndEnabled() && !_playing) {
        _playing = true;
        _time = 0;
    }
    // The walk already reaches the whole subtree, so each call passes false; true would visit
    // deeper systems repeatedly. It happens even when this effect did not start.
    if (withChildren) ForEachBelow([](ParticleSystem& p) { p.Play(false); });
}

void ParticleSystem::Stop(bool withChildren) {
    _playing = false;
    _time = 0;
    if (withChildren) ForEachBelow([](ParticleSystem& p) { p.Stop(false); });
}

// Stop has to come first because Play ignores a running effect. On an inactive object only the
// Stop takes hold.
void ParticleSystem::Restart(bool withChildren) {
    Stop(withChildren);
    Play(withChildren);
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (_playing) return true;
    bool alive = false;
    if (withChildren) ForEachBelow([&](const ParticleSystem& p) { alive = alive || p._playing; });
    return alive;
}

void ParticleSystem::SetDuration(float seconds) {
    // Zero is accepted: without a delay, such a run ends in its first Update, even with a time
    // step of 0.
    if (std::isfinite(seconds) && seconds >= 0) _duration = seconds;
}

void ParticleSystem::SetStartDelay(float seconds) {
    if (std::isfinite(seconds) && seconds >= 0) _startDelay = seconds;
}

float ParticleSystem::TotalDuration() const { return _loop ? std::numeric_limits<float>::infinity() : _startDelay + _duration; }

void ParticleSystem::OnEnable() {
    if (_playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    _playing = false;
    _time = 0;
}

void ParticleSystem::Update(float elapseSeconds, float realElapseSeconds) {
    if (!_playing) return;
    float dt = _unscaled ? realElapseSeconds : elapseSeconds;
    if (dt > 0 && std::isfinite(dt)) _time += dt;
    // With a delay of 0.5 and a duration of 1, the run ends once _time reaches 1.5. A looping
    // effect never gets past this line.
    if (_loop || _time < _startDelay + _duration) return;
    // Cleared before the callback, because Play called from there would otherwise be ignored as
    // already running.
    _playing = false;
    ++_completedRuns;
    // The copy keeps the function alive while it runs, even if it replaces _onEnd.
    auto callback = _onEnd; // may replace itself or play again
    if (callback) callback();
}

bool ParticleSystem::SetField(const std::string& field, const json::Value& value) {
    auto seconds = [&](float& out) {
        if (!value.is_number()) return false;
        float v = value.get<float>();
        if (!std::isfinite(v) || v < 0) return false;
        out = v;
        return true;
    };
    if (field == "duration") return seconds(_duration);
    if (field == "startDelay") return seconds(_startDelay);
    if (field == "loop" && value.is_boolean()) {
        _loop = value.get<bool>();
        return true;
    }
    if (field == "playOnAwake" && value.is_boolean()) {
        _playOnAwake = value.get<bool>();
        return true;
    }
    if (field == "unscaledTime" && value.is_boolean()) {
        _unscaled = value.get<bool>();
        return true;
    }
    if (field == "texture" && value.is_string()) {
        _texture = value.get<std::string>();
        return true;
    }
    if (field == "color") {
        if (!value.is_array() || value.size() != 4) return false;
        // Gathered aside so that a non-number in any position leaves the old colour whole.
        std::vector<float> c;
        for (auto& e : value) {
            if (!e.is_number()) return false;
            c.push_back(e.get<float>());
        }
        _color = c;
        return true;
    }
    return false;
}

} // namespace terminus
