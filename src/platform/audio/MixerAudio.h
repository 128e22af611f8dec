#pragma once
// Real sound through SDL2_mixer. Clips are decoded once, when loaded, into the device's format and play
// on a fixed pool of mixer channels with their own volume and stereo pan; streamed clips (the music) are
// read while they play on the mixer's single music stream. A clip that cannot be read is reported once,
// when it is loaded, and then plays nothing. Asset paths resolve through the current context's asset
// folder unless the backend is given its own resolver.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/audio/Audio.h"

namespace terminus::audio {

class MixerAudioBackend : public AudioBackend {
public:
    static constexpr int kChannels = 32;
    // The file an asset path names, or nullopt.
    using Resolver = std::function<std::optional<std::string>(const std::string& assetPath)>;

    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    std::optional<float> LoadClip(const std::string& name, const std::string& assetPath, bool stream) override;
    Voice Start(const std::string& clip, float fromSeconds, bool loop, float gain, float pan) override;
    void Stop(Voice voice) override;
    void Pause(Voice voice) override;
    void Resume(Voice voice) override;
    void Seek(Voice voice, float seconds) override;
    void SetGain(Voice voice, float gain, float pan) override;

    // What the device does with a voice, for tests and diagnostics.
    struct VoiceLevels {
        int volume = 0; // 0..128
        uint8_t left = 255, right = 255; // pan levels, 0..255
    };
    // Started, not ended and not paused.
    bool IsSounding(Voice voice) const;
    std::optional<VoiceLevels> Levels(Voice voice) const;
    // Seconds into the music stream, when the voice is the one on it.
    std::optional<double> MusicPosition(Voice voice) const;
    int IdleChannels() const;
    int Frequency() const;

    // Left and right levels of a pan in [-1, 1]: constant power, both at full level in the middle.
    static std::pair<uint8_t, uint8_t> PanLevels(float pan);

private:
    struct State;
    explicit MixerAudioBackend(std::unique_ptr<State> state);
    friend std::unique_ptr<MixerAudioBackend> MakeMixerBackend(std::string* error, Resolver resolve);
    std::unique_ptr<State> _s;
};

// Opens the default audio device (the SDL_AUDIODRIVER variable picks the driver). Null, with a warning
// logged and *error set, when no device opens or the mixer is already open in this process. Meant for
// AudioSystem::SetBackend, which loads the registered clips into it and ignores a null backend, so the
// game keeps the silent one then.
std::unique_ptr<MixerAudioBackend> MakeMixerBackend(std::string* error = nullptr, MixerAudioBackend::Resolver resolve = {});

} // namespace terminus::audio
