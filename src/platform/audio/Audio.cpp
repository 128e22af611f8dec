/*
 * Keeps the play state of sounds on the program's side and gives a backend orders to start, stop,
 * pause, seek or change gain. A source reads clip length and group gain from the current
 * AudioSystem, advances its own clock in Update and passes on gain and pan once they have moved
 * enough. Changes to clips, mixer or backend raise a revision number, and a source that sees a new
 * number looks its values up again. A clip has to be registered before a source accepts its name.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"

namespace terminus {

// ---- SilentAudioBackend ----

SilentAudioBackend::SilentAudioBackend() {
    // The voices of a busy station at the top time scale are made here, not in play.
    _spare.reserve(kMaxSpare);
    // Each round builds a node under key 0 and takes it out again, so the key is free for the next
    // round and the map ends up empty.
    for (size_t i = 0; i < kMaxSpare; ++i) {
        VoiceState state;
        state.clip.reserve(kClipNameReserve);
        _voices.emplace(0, std::move(state));
        _spare.push_back(_voices.extract(0));
    }
}

// Ids come from a counter that starts at 1, so 0 stays free to mean no voice, and a reused node
// still gets a new id.
AudioBackend::Voice SilentAudioBackend::Start(const std::string& clip, float fromSeconds, bool loop, float gain, float pan) {
    Voice v = _next++;
    if (_spare.empty()) {
        _voices[v] = VoiceState{clip, fromSeconds, loop, false, gain, pan};
        return v;
    }
    // A stopped voice's map node (and its clip name's storage) is used again.
    auto node = std::move(_spare.back());
    _spare.pop_back();
    // A map key may be changed only while its node is outside the map; the insert below then sorts
    // it in.
    node.key() = v;
    VoiceState& state = node.mapped();
    // The node still holds the values of its last voice, so each field is written again here.
    state.clip.assign(clip);
    state.startedAt = fromSeconds;
    state.loop = loop;
    state.paused = false;
    state.gain = gain;
    state.pan = pan;
    _voices.insert(std::move(node));
    return v;
}

void SilentAudioBackend::Stop(Voice voice) {
    auto it = _voices.find(voice);
    if (it == _voices.end()) return;
    // With the limit tested first, the list stays within the room reserved in the constructor and
    // does not grow in play.
    if (_spare.size() < kMaxSpare) _spare.push_back(_voices.extract(it));
    else _voices.erase(it);
}

void SilentAudioBackend::Pause(Voice voice) {
    if (auto it = _voices.find(voice); it != _voices.end()) it->second.paused = true;
}

void SilentAudioBackend::Resume(Voice voice) {
    if (auto it = _voices.find(voice); it != _voices.end()) it->second.paused = false;
}

// No clock runs in this backend, so startedAt simply holds the last position asked for.
void SilentAudioBackend::Seek(Voice voice, float seconds) {
    if (auto it = _voices.find(voice); it != _voices.end()) it->second.startedAt = seconds;
}

void SilentAudioBackend::SetGain(Voice voice, float gain, float pan) {
    if (auto it = _voices.find(voice); it != _voices.end()) {
        it->second.gain = gain;
        it->second.pan = pan;
    }
}

// ---- AudioSystem ----

AudioSystem& AudioSystem::Current() { return Context::Current().Get<AudioSystem>(); }

AudioSystem::AudioSystem() : _backend(std::make_unique<SilentAudioBackend>()) {
    _mixer["MusicVolume"] = 0;
    _mixer["SoundVolume"] = 0;
}

AudioSystem::~AudioSystem() = default;

namespace {
// Zero is a usable length; a missing, infinite, NaN or negative one is not, and the callers then
// keep the length they already have.
bool UsableLength(const std::optional<float>& length) { return length && std::isfinite(*length) && *length >= 0; }
} // namespace

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    // A null backend is ignored, so Backend() can be dereferenced without a check.
    if (!backend) return;
    _backend = std::move(backend);
    ++_revision;
    for (auto& [name, clip] : _clips) {
        // A clip without a path has just its declared length and nothing to load.
        if (clip.path.empty()) continue;
        if (auto loaded = _backend->LoadClip(name, clip.path, clip.stream); UsableLength(loaded)) clip.length = *loaded;
    }
}

bool AudioSystem::RegisterClip(const std::string& name, float declaredLength, const std::string& assetPath, bool stream) {
    // A refusal comes before any change, so an older clip of the same name stays as it was.
    if (name.empty() || !std::isfinite(declaredLength) || declaredLength < 0) {
        log::Error(fmt::format("Audio clip '{}' refused: bad name or length", name));
        return false;
    }
    float length = declaredLength;
    // The measured length wins over the declared one: declared 0.8 and measured 0.75 stores 0.75.
    // A backend that cannot tell leaves 0.8.
    if (!assetPath.empty())
        if (auto loaded = _backend->LoadClip(name, assetPath, stream); UsableLength(loaded)) length = *loaded;
    _clips[name] = AudioClipInfo{name, assetPath, length, stream};
    ++_revision;
    return true;
}

// Works in two passes: every entry is checked and collected first, then registered. An error in
// the last clip therefore leaves the system untouched. Of two entries with the same name, the
// later one wins.
bool AudioSystem::LoadClipCatalog(const json::Value& data, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (!data.is_object() || !data.contains("clips") || !data["clips"].is_array()) return fail("expected {\"clips\": [...]}");
    std::vector<AudioClipInfo> clips;
    for (size_t i = 0; i < data["clips"].size(); ++i) {
        const auto& c = data["clips"][i];
        if (!c.is_object() || !c.contains("name") || !c["name"].is_string() || c["name"].get<std::string>().empty())
            return fail(fmt::format("clip {} has no name", i));
        AudioClipInfo info;
        info.name = c["name"].get<std::string>();
        if (c.contains("path")) {
            if (!c["path"].is_string()) return fail(fmt::format("clip '{}': path is not a string", info.name));
            info.path = c["path"].get<std::string>();
        }
        if (!c.contains("length") || !c["length"].is_number()) return fail(fmt::format("clip '{}' has no length", info.name));
        info.length = c["length"].get<float>();
        if (!std::isfinite(info.length) || info.length < 0) return fail(fmt::format("clip '{}': bad length", info.name));
        if (c.contains("stream")) {
            if (!c["stream"].is_boolean()) return fail(fmt::format("clip '{}': stream is not true or false", info.name));
            info.stream = c["stream"].get<bool>();
        }
        clips.push_back(std::move(info));
    }
    // The results can be ignored, since name and length have already passed the same tests that
    // RegisterClip makes.
    for (auto& c : clips) RegisterClip(c.name, c.length, c.path, c.stream);
    return true;
}

// The pointer leads to a map node, so adding other clips leaves it valid, and registering the same
// name again changes the data behind it.
const AudioClipInfo* AudioSystem::FindClip(std::string_view name) const {
    auto it = _clips.find(name);
    return it == _clips.end() ? nullptr : &it->second;
}

float AudioSystem::ClipLength(std::string_view name) const {
    const AudioClipInfo* c = FindClip(name);
    return c ? c->length : 0.0f;
}

bool AudioSystem::SetMixerFloat(const std::string& parameter, float dB) {
    if (parameter.empty() || !std::isfinite(dB)) return false;
    // The range is -100 to 20 dB. The low end lies below the -80 dB at which GroupGain cuts to
    // silence.
    _mixer[parameter] = std::clamp(dB, -80.0f - 20.0f, 20.0f);
    ++_revision;
    return true;
}

std::optional<float> AudioSystem::GetMixerFloat(const std::string& parameter) const {
    auto it = _mixer.find(parameter);
    if (it == _mixer.end()) return std::nullopt;
    return it->second;
}

float AudioSystem::GroupGain(std::string_view group) const {
    auto it = _mixer.find(std::string(group) + "Volume");
    if (it == _mixer.end()) return 1;
    if (it->second <= -80) return 0;
    // Converts dB to an amplitude factor: 0 dB gives 1, -20 dB gives 0.1 and 20 dB gives 10, so a
    // group can amplify as well as weaken.
    return std::pow(10.0f, it->second / 20.0f);
}

void AudioSystem::SetListener(SceneObject* object) { _listener.Reset(object); }

void AudioSystem::SetListenerPosition(const Vec3& position, const Vec3& right) {
    // The object has to be let go, or the getters would go on preferring it to the fixed point.
    _listener.Reset();
    _listenerPosition = position;
    float length = right.Length();
    // A vector that is not finite or is almost zero has no usable direction, so +x stands in.
    // Otherwise it is scaled to unit length: (0, 0, 2) becomes (0, 0, 1).
    _listenerRight = std::isfinite(length) && length > 1e-6f ? right / length : Vec3{1, 0, 0};
}

// The object is asked at each call, so its movement counts at once. When the handle is empty, the
// last fixed point applies.
Vec3 AudioSystem::ListenerPosition() const { return _listener ? _listener->Position() : _listenerPosition; }

Vec3 AudioSystem::ListenerRight() const { return _listener ? _listener->Rotation() * Vec3{1, 0, 0} : _listenerRight; }

// ---- AudioSource ----

bool AudioSource::SetClip(const std::string& clip) {
    // Naming the current clip again does not interrupt it.
    if (clip == _clip) return true;
    bool wasPlaying = _playing;
    // The old sound ends before the new name is checked, so an unknown name silences the source
    // too. The new clip waits for a call to Play.
    if (wasPlaying) Stop();
    if (!clip.empty() && !AudioSystem::Current().FindClip(clip)) {
        log::Warning(fmt::format("Audio clip '{}' is unknown", clip));
        _clip.clear();
        _looked.system = nullptr;
        return false;
    }
    _clip = clip;
    // A change of clip does not raise the system's revision, so clearing the pointer is what
    // forces the next Lookup to refresh.
    _looked.system = nullptr;
    _time = 0;
    return true;
}

// The cached values hold for one system at one revision. This spares the per-frame gain and length
// queries their map searches while nothing changes.
const AudioSource::Looked& AudioSource::Lookup(const AudioSystem& audio) const {
    if (_looked.system != &audio || _looked.revision != audio.Revision()) {
        _looked.system = &audio;
        _looked.revision = audio.Revision();
        _looked.clipLength = _clip.empty() ? 0.0f : audio.ClipLength(_clip);
        _looked.groupGain = audio.GroupGain(_group);
    }
    return _looked;
}

float AudioSource::ClipLength() const { return Lookup(AudioSystem::Current()).clipLength; }

// Ends any earlier voice first, so a source holds at most one. The levels sent are remembered for
// PushGain to compare with. If the backend returns 0, the source still runs on its own clock,
// without sound.
void AudioSource::StartVoice() {
    StopVoice();
    _sentGain = Gain();
    _sentPan = Pan();
    _voice = AudioSystem::Current().Backend().Start(_clip, _time, _loop, _sentGain, _sentPan);
}

void AudioSource::StopVoice() {
    if (_voice) AudioSystem::Current().Backend().Stop(_voice);
    _voice = 0;
}

void AudioSource::Play() {
    if (_clip.empty()) return;
    if (_playing && _paused) {
        UnPause();
        return;
    }
    if (_playing) return;
    // A time at or past the end, as left by SetTime(ClipLength()), would finish at once, so play
    // begins at 0 instead.
    if (_time >= ClipLength()) _time = 0;
    _playing = true;
    _paused = false;
    StartVoice();
}

void AudioSource::Stop() {
    StopVoice();
    _playing = false;
    _paused = false;
    _time = 0;
}

void AudioSource::Pause() {
    if (!_playing || _paused) return;
    // The flag is set even without a voice, because it is what holds the clock in Update.
    _paused = true;
    if (_voice) AudioSystem::Current().Backend().Pause(_voice);
}

void AudioSource::UnPause() {
    if (!_playing || !_paused) return;
    _paused = false;
    if (_voice) AudioSystem::Current().Backend().Resume(_voice);
}

void AudioSource::SetTime(float seconds) {
    if (!std::isfinite(seconds)) return;
    // Seeking to 9 in a 3 second clip lands on 3; the next Update then ends a one-shot or wraps a
    // loop.
    _time = std::clamp(seconds, 0.0f, ClipLength());
    if (_voice) AudioSystem::Current().Backend().Seek(_voice, _time);
}

void AudioSource::SetLoop(bool loop) {
    if (loop == _loop) return;
    _loop = loop;
    if (_playing) {
        bool paused = _paused;
        StartVoice(); // the device learns the new mode from the current time
        // StartVoice gives a running voice, so a paused source has to pause it again.
        if (paused && _voice) AudioSystem::Current().Backend().Pause(_voice);
    }
}

void AudioSource::SetVolume(float volume) {
    // Out-of-range values are clamped here, whereas SetField refuses them.
    if (std::isfinite(volume)) _volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::SetMaxDistance(float distance) {
    if (std::isfinite(distance) && distance > 0) _maxDistance = distance;
}

void AudioSource::SetMinDistance(float distance) {
    if (std::isfinite(distance) && distance >= 0) _minDistance = distance;
}

float AudioSource::Gain() const {
    const AudioSystem& audio = AudioSystem::Current();
    float gain = _volume * Lookup(audio).groupGain;
    if (_positional) {
        float d = Vec3::Distance(Object().Position(), audio.ListenerPosition());
        // Capping near at the maximum distance keeps the fall-off free of a division by zero: if
        // both are equal, one of the two tests below catches the case first. With distances 10 and
        // 110, a source 60 away gets 1 - 50 / 100 = 0.5.
        float near = std::min(_minDistance, _maxDistance);
        if (d >= _maxDistance) return 0;
        if (d > near) gain *= 1.0f - (d - near) / (_maxDistance - near);
    }
    return gain;
}

float AudioSource::Pan() const {
    if (!_positional) return 0;
    const AudioSystem& audio = AudioSystem::Current();
    Vec3 d = Object().Position() - audio.ListenerPosition();
    // Inside the near distance the sound spreads towards both ears instead of jumping sides.
    float reach = std::max({d.Length(), _minDistance, 1e-3f});
    // A source 3 to the right and 4 ahead is 5 away and pans 3 / 5 = 0.6; with a near distance of
    // 10 it pans 0.3. The floor of 1e-3 in reach covers a source right at the listener.
    return std::clamp(Vec3::Dot(d, audio.ListenerRight()) / reach, -1.0f, 1.0f);
}

void AudioSource::PushGain() {
    if (!_voice) return;
    float g = Gain(), p = Pan();
    // The comparison is with the last levels sent, not with the last frame, so a slow drift adds
    // up until it is passed on.
    if (std::fabs(g - _sentGain) > 1e-4f || std::fabs(p - _sentPan) > 1e-3f) {
        _sentGain = g;
        _sentPan = p;
        AudioSystem::Current().Backend().SetGain(_voice, g, p);
    }
}

// Uses the real elapsed time and leaves the scaled one unnamed. A paused source returns early, so
// its gain is not refreshed until it runs again.
void AudioSource::Update(float, float realElapseSeconds) {
    if (!_playing || _paused) return;
    float length = ClipLength();
    if (realElapseSeconds > 0 && std::isfinite(realElapseSeconds)) _time += realElapseSeconds;
    if (_time >= length) {
        if (_loop && length > 0) {
            // The overshoot is kept: 2.15 in a 2 second clip becomes 0.15. No seek is sent, as the
            // voice was started looping. A looping clip of length 0 takes the other branch and
            // stops.
            _time = std::fmod(_time, length);
        } else {
            Stop();
            return;
        }
    }
    PushGain();
}

void AudioSource::OnEnable() {
    if (_playOnAwake) Play();
}

// Stop also rewinds, so a source that plays on enable begins at 0 the next time.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { StopVoice(); }

bool AudioSource::SetField(const std::string& field, const json::Value& value) {
    if (field == "clip" && value.is_string()) return SetClip(value.get<std::string>());
    if (field == "loop" && value.is_boolean()) {
        _loop = value.get<bool>();
        return true;
    }
    if (field == "playOnAwake" && value.is_boolean()) {
        _playOnAwake = value.get<bool>();
        return true;
    }
    if (field == "positional" && value.is_boolean()) {
        _positional = value.get<bool>();
        return true;
    }
    if (field == "outputGroup" && value.is_string()) {
        _group = value.get<std::string>();
        _looked.system = nullptr;
        return true;
    }
    // The remaining fields are numeric, so a known field given the wrong type, such as a number
    // for "loop", also ends in false.
    if (!value.is_number()) return false;
    float v = value.get<float>();
    if (!std::isfinite(v)) return false;
    if (field == "volume" && v >= 0 && v <= 1) {
        _volume = v;
        return true;
    }
    if (field == "maxDistance" && v > 0) {
        _maxDistance = v;
        return true;
    }
    if (field == "minDistance" && v >= 0) {
        _minDistance = v;
        return true;
    }
    return false;
}

void RegisterAudioComponents(ComponentRegistry& registry) { registry.Register<AudioSource>("AudioSource"); }

} // namespace terminus
