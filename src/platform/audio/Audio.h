#pragma once
// Sound. The AudioSystem of the current context knows the named clips and their lengths, the
// listener, the mixer (exposed volume parameters in dB, one per output group: "MusicVolume" for group
// "Music", "SoundVolume" for group "Sound") and the backend that makes the noise. AudioSource
// components play one clip each, 2D or positional with a hearing distance.
//
// Play state and play time are kept here, not in the backend, so game logic and tests behave the same
// with the silent backend as with real sound. Audio runs on real (unscaled) time. The real backend is
// in MixerAudio.h.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonFwd.h"
#include "platform/scene/Math.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class ComponentRegistry;

// The door to a sound device. Voices are started and steered by the sources; the backend never
// reports back except for the clip lengths it finds.
class AudioBackend {
public:
    using Voice = uint64_t; // 0: none
    virtual ~AudioBackend() = default;
    // Loads a clip from its asset path, all at once or (`stream`, for long music) read while it plays;
    // its length in seconds, or nullopt when the backend cannot tell (the declared length is used then).
    virtual std::optional<float> LoadClip(const std::string& name, const std::string& assetPath, bool stream) = 0;
    // gain in [0, 1]; pan from -1 (left) to 1 (right). 0 when nothing could start.
    virtual Voice Start(const std::string& clip, float fromSeconds, bool loop, float gain, float pan) = 0;
    virtual void Stop(Voice voice) = 0;
    virtual void Pause(Voice voice) = 0;
    virtual void Resume(Voice voice) = 0;
    virtual void Seek(Voice voice, float seconds) = 0;
    virtual void SetGain(Voice voice, float gain, float pan) = 0;
};

// Plays nothing; remembers the voices it was asked to keep, for tests and headless runs.
class SilentAudioBackend : public AudioBackend {
public:
    struct VoiceState {
        std::string clip;
        float startedAt = 0;
        bool loop = false, paused = false;
        float gain = 1, pan = 0;
    };
    std::optional<float> LoadClip(const std::string&, const std::string&, bool) override { return std::nullopt; }
    Voice Start(const std::string& clip, float fromSeconds, bool loop, float gain, float pan) override;
    void Stop(Voice voice) override;
    void Pause(Voice voice) override;
    void Resume(Voice voice) override;
    void Seek(Voice voice, float seconds) override;
    void SetGain(Voice voice, float gain, float pan) override;

    SilentAudioBackend();
    const std::map<Voice, VoiceState>& Voices() const { return _voices; }
    // Stopped voices kept for reuse; kMaxSpare of them are made with the backend.
    size_t SpareCount() const { return _spare.size(); }
    static constexpr size_t kMaxSpare = 128;
    static constexpr size_t kClipNameReserve = 32;

private:
    std::map<Voice, VoiceState> _voices;
    std::vector<std::map<Voice, VoiceState>::node_type> _spare; // nodes of stopped voices
    Voice _next = 1;
};

struct AudioClipInfo {
    std::string name;
    std::string path;
    float length = 0; // seconds
    bool stream = false;
};

class AudioSystem {
public:
    static AudioSystem& Current();
    AudioSystem();
    ~AudioSystem();

    AudioBackend& Backend() { return *_backend; }
    // Replaces the backend and loads every registered clip into it (sources that play keep their voice
    // ids in the old one: swap before play).
    void SetBackend(std::unique_ptr<AudioBackend> backend);

    // Clips. A clip registered again is replaced. Lengths must be finite and not negative.
    bool RegisterClip(const std::string& name, float declaredLength, const std::string& assetPath = {}, bool stream = false);
    // {"clips": [{"name": "Honk", "path": "Sounds/Honk.wav", "length": 0.8, "stream": false}, ...]};
    // false with *error when malformed (nothing registered then).
    bool LoadClipCatalog(const json::Value& data, std::string* error = nullptr);
    const AudioClipInfo* FindClip(std::string_view name) const;
    float ClipLength(std::string_view name) const;

    // Mixer: exposed parameters in dB ("MusicVolume", "SoundVolume" exist from the start at 0 dB).
    bool SetMixerFloat(const std::string& parameter, float dB);
    std::optional<float> GetMixerFloat(const std::string& parameter) const;
    // Linear gain of an output group: from its "<group>Volume" parameter; 1 for an unknown group, 0
    // at -80 dB and below.
    float GroupGain(std::string_view group) const;

    // Where the listener stands: an object (followed while it lives, its right hand from its rotation)
    // or a fixed point with the direction of its right ear.
    void SetListener(SceneObject* object);
    void SetListenerPosition(const Vec3& position, const Vec3& right = {1, 0, 0});
    Vec3 ListenerPosition() const;
    // Unit vector towards the listener's right.
    Vec3 ListenerRight() const;
    // Changes whenever a clip length or a mixer parameter may have changed: sources keep what they
    // looked up while it stays the same.
    uint64_t Revision() const { return _revision; }

private:
    std::unique_ptr<AudioBackend> _backend;
    std::map<std::string, AudioClipInfo, std::less<>> _clips;
    std::map<std::string, float, std::less<>> _mixer;
    ObjectHandle<SceneObject> _listener;
    Vec3 _listenerPosition;
    Vec3 _listenerRight{1, 0, 0};
    uint64_t _revision = 0;
};

// One sound player. Fields: "clip", "loop", "playOnAwake", "volume", "positional", "minDistance",
// "maxDistance" (hearing distance), "outputGroup" ("Sound" by default, "Music").
class AudioSource : public Component {
public:
    // Unknown clips are refused (false, warning logged) and leave the source without a clip.
    bool SetClip(const std::string& clip);
    const std::string& Clip() const { return _clip; }
    // Makes room for clip names of up to `chars` characters, so that setting one later allocates nothing.
    void ReserveClipName(size_t chars) { _clip.reserve(chars); }
    float ClipLength() const;

    // Starts the clip from the current play time (0 after a stop or an end); a paused source resumes;
    // a playing one keeps playing. Without a clip nothing happens.
    void Play();
    // Stops and rewinds to 0.
    void Stop();
    void Pause();
    void UnPause();
    // Playing and not paused.
    bool IsPlaying() const { return _playing && !_paused; }
    bool IsPaused() const { return _playing && _paused; }
    float Time() const { return _time; }
    // Seeks within the clip (clamped to [0, length]).
    void SetTime(float seconds);

    bool Loop() const { return _loop; }
    void SetLoop(bool loop);
    float Volume() const { return _volume; }
    void SetVolume(float volume);
    bool Positional() const { return _positional; }
    void SetPositional(bool positional) { _positional = positional; }
    float MaxDistance() const { return _maxDistance; }
    void SetMaxDistance(float distance);
    float MinDistance() const { return _minDistance; }
    void SetMinDistance(float distance);
    const std::string& OutputGroup() const { return _group; }
    void SetOutputGroup(std::string group) {
        _group = std::move(group);
        _looked.system = nullptr;
    }
    bool PlayOnAwake() const { return _playOnAwake; }
    void SetPlayOnAwake(bool play) { _playOnAwake = play; }

    // What the listener hears of it now: volume x group gain x distance fall-off (linear from
    // minDistance to nothing at maxDistance) for a positional source.
    float Gain() const;
    // Where it sounds from: 0 for a 2D source; for a positional one the sideways share of its
    // direction from the listener (-1 left, 1 right), fading to the middle inside minDistance.
    float Pan() const;
    bool IsAudible() const { return IsPlaying() && Gain() > 0; }

    bool SetField(const std::string& field, const json::Value& value) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update(float elapseSeconds, float realElapseSeconds) override;

    AudioBackend::Voice VoiceId() const { return _voice; }

private:
    void StartVoice();
    void StopVoice();
    void PushGain();
    // The clip length and group gain of the audio system, looked up again after it changed.
    struct Looked {
        const AudioSystem* system = nullptr;
        uint64_t revision = 0;
        float clipLength = 0, groupGain = 1;
    };
    const Looked& Lookup(const AudioSystem& audio) const;

    std::string _clip;
    bool _loop = false;
    bool _playOnAwake = false;
    float _volume = 1;
    bool _positional = false;
    float _minDistance = 1, _maxDistance = 500;
    std::string _group = "Sound";

    bool _playing = false, _paused = false;
    float _time = 0;
    AudioBackend::Voice _voice = 0;
    float _sentGain = -1, _sentPan = 0;
    mutable Looked _looked;
};

// Registers "AudioSource" with a component registry.
void RegisterAudioComponents(ComponentRegistry& registry);

} // namespace terminus
