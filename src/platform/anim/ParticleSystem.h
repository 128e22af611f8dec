#pragma once
// A particle effect's timeline: after Play it waits its start delay, then emits for its duration; a
// non-looping effect then ends by itself and runs its end callback once. Drawing is the renderer's
// business (it reads the texture, colour and whether the effect is emitting). Made for pooling: Play
// again after the end starts a fresh run; deactivating the object stops the effect silently, and
// activating it again plays it when "playOnAwake" is set.
//
// Fields: "duration" (seconds, default 1), "startDelay", "loop", "playOnAwake" (default true),
// "unscaledTime", "texture", "color" ([r, g, b, a]).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/SceneObject.h"

namespace terminus {

class ParticleSystem : public Component {
public:
    // Starts a run (and, with `withChildren`, those of the particle systems below). A running effect
    // keeps its run.
    void Play(bool withChildren = true);
    // Ends the run at once without the end callback.
    void Stop(bool withChildren = true);
    // Stop, then Play: a fresh run even when one is going on.
    void Restart(bool withChildren = true);

    // Started and not yet ended (the start delay included).
    bool IsPlaying() const { return _playing; }
    bool IsStopped() const { return !_playing; }
    // Past the start delay and still running.
    bool IsEmitting() const { return _playing && _time >= _startDelay; }
    // This effect or (withChildren) one below is playing.
    bool IsAlive(bool withChildren = true) const;
    // Seconds since the run started, the delay included.
    float Time() const { return _time; }

    float Duration() const { return _duration; }
    void SetDuration(float seconds);
    float StartDelay() const { return _startDelay; }
    void SetStartDelay(float seconds);
    // Start delay + duration (infinite when looping).
    float TotalDuration() const;
    bool Loop() const { return _loop; }
    void SetLoop(bool loop) { _loop = loop; }
    bool PlayOnAwake() const { return _playOnAwake; }
    void SetPlayOnAwake(bool play) { _playOnAwake = play; }
    bool UnscaledTime() const { return _unscaled; }
    void SetUnscaledTime(bool unscaled) { _unscaled = unscaled; }
    const std::string& Texture() const { return _texture; }
    void SetTexture(std::string_view texture) { _texture.assign(texture.data(), texture.size()); } // keeps its storage
    const std::vector<float>& Color() const { return _color; }
    // Plays once when a run ends by itself; replaced by the next call.
    void SetEndCallback(std::function<void()> callback) { _onEnd = std::move(callback); }
    // Runs that ended by themselves.
    int CompletedRuns() const { return _completedRuns; }

    bool SetField(const std::string& field, const json::Value& value) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update(float elapseSeconds, float realElapseSeconds) override;

private:
    // Calls `f` on every particle system below this object (its children's subtrees, inactive ones
    // included), depth-first in child order; nothing is collected.
    template <class F> void ForEachBelow(F&& f) const { ForEachBelow(Object(), f); }
    template <class F> static void ForEachBelow(const SceneObject& o, F& f) {
        for (size_t i = 0; i < o.ChildCount(); ++i) {
            const SceneObject& child = *o.Child(i);
            for (size_t k = 0; k < child.ComponentCount(); ++k)
                if (auto* p = dynamic_cast<ParticleSystem*>(child.ComponentAt(k))) f(*p);
            ForEachBelow(child, f);
        }
    }

    float _duration = 1;
    float _startDelay = 0;
    bool _loop = false;
    bool _playOnAwake = true;
    bool _unscaled = false;
    std::string _texture;
    std::vector<float> _color{1, 1, 1, 1};
    std::function<void()> _onEnd;

    bool _playing = false;
    float _time = 0;
    int _completedRuns = 0;
};

} // namespace terminus
