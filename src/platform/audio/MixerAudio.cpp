/*
 * Plays the audio system's voices through SDL_mixer: clips loaded whole go to a pool of mixer
 * channels, streamed ones to the single music stream. One slot per output records the voice, clip,
 * volume and pan in use. Each steering call finds its slot through the voice id and does nothing
 * if the slot now belongs to another voice. The factory at the end opens the device and hands its
 * settings to the state, clips are then loaded by name, and Start refers to those names.
 * Destroying the state closes what the factory opened.
 */
#include "platform/audio/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <vector>

#include <fmt/format.h>

#include "platform/assets/AssetDatabase.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"

namespace terminus::audio {

namespace {

constexpr size_t kMusicSlot = 0; // slot 0 is the music stream, slot c + 1 is mixer channel c
constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
// At 44100 Hz a buffer of 1024 frames lasts about 23 ms.
constexpr int kBufferFrames = 1024;

// Owns a chunk or a music object, depending on how the clip was loaded. Slots point at it, so it
// is released through State::Free, which clears those slots first.
struct Clip {
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
    float length = 0;
    bool failed = false; // reported once; plays nothing
};

int VolumeOf(float gain) {
    if (!std::isfinite(gain)) return 0;
    // Gain 0.5 becomes 64 of SDL_mixer's 128. The clamp matters because a mixer group above 0 dB
    // can push the gain past 1.
    return static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

std::optional<std::string> ResolveInContext(const std::string& assetPath) {
    // An absolute path goes around the asset database; a relative one needs a current context that
    // has one.
    if (std::filesystem::path(assetPath).is_absolute()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(assetPath, ec)) return assetPath;
        return std::nullopt;
    }
    Context* ctx = Context::TryCurrent();
    AssetDatabase* assets = ctx ? ctx->Find<AssetDatabase>() : nullptr;
    if (!assets) return std::nullopt;
    return assets->Resolve(assetPath, AssetKind::Sound);
}

} // namespace

// Slots hold pointers to entries of `clips`. Map nodes do not move, so those pointers survive the
// loading of further clips.
struct MixerAudioBackend::State {
    struct Slot {
        Voice voice = 0;
        Clip* clip = nullptr;
        bool loop = false, paused = false;
        int volume = 0;
        std::pair<uint8_t, uint8_t> pan{255, 255};
        // A start inside the clip plays a chunk over part of the clip's samples (a looping one over a
        // turned copy, so that it wraps to the start).
        Mix_Chunk* view = nullptr;
        std::unique_ptr<uint8_t[]> turned;
    };

    Resolver resolve;
    int frequency = kOutputRate;
    // Four bytes are two channels of 16 bits; the factory replaces rate and frame size with those
    // of the opened device.
    int frameBytes = 4;
    std::map<std::string, Clip, std::less<>> clips;
    std::vector<Slot> slots = std::vector<Slot>(kChannels + 1);
    uint64_t serial = 0;
    int cursor = 0;

    // The order matters: playback halts before any samples go, views go before the clips they
    // point into, and the mixer closes after the last chunk is freed.
    ~State() {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (Slot& s : slots) ReleaseView(s);
        for (auto& [name, clip] : clips) Free(clip);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Freeing a view leaves the samples alone, since a chunk made by Mix_QuickLoad_RAW does not
    // own them. It has to go before `turned`, which a playing channel could still be reading.
    static void ReleaseView(Slot& s) {
        if (s.view) Mix_FreeChunk(s.view); // halts a channel still playing it
        s.view = nullptr;
        s.turned.reset();
    }

    // Halts and empties every slot that uses the clip, so the voice ids concerned are no longer
    // found. The entry itself stays in the map, and clearing `failed` gives a reload a new chance.
    void Free(Clip& clip) {
        for (size_t i = 0; i < slots.size(); ++i) {
            Slot& s = slots[i];
            if (s.clip != &clip) continue;
            if (i == kMusicSlot) Mix_HaltMusic();
            else Mix_HaltChannel(static_cast<int>(i) - 1);
            ReleaseView(s);
            s = Slot{};
        }
        if (clip.chunk) Mix_FreeChunk(clip.chunk);
        if (clip.music) Mix_FreeMusic(clip.music);
        clip = Clip{};
    }

    Slot* Find(Voice voice) {
        size_t i = static_cast<size_t>(voice & 0xFF);
        // Comparing the whole id rejects an old voice whose slot has been claimed since. Zero is
        // tested apart because empty slots hold 0 and would match it.
        if (voice == 0 || i >= slots.size() || slots[i].voice != voice) return nullptr;
        return &slots[i];
    }
    const Slot* Find(Voice voice) const { return const_cast<State*>(this)->Find(voice); }

    // The low 8 bits hold the slot and the rest a serial number: serial 3 on slot 5 gives 3 * 256
    // + 5 = 773, and 773 & 0xFF is 5 again. The serial starts at 1, so even slot 0 gets an id
    // other than 0. Slot numbers have to stay below 256.
    Voice Claim(size_t slot) { return slots[slot].voice = (++serial << 8) | slot; }

    // The search starts after the channel handed out last, so channels are used in turn; -1 means
    // that all are busy.
    int IdleChannel() {
        for (int k = 0; k < kChannels; ++k) {
            int c = (cursor + k) % kChannels;
            if (!Mix_Playing(c)) { // a paused channel counts as playing: it keeps its voice
                cursor = (c + 1) % kChannels;
                return c;
            }
        }
        return -1;
    }

    // Starts the slot's clip on channel c from `seconds`; false when there is nothing left to play.
    bool PlayOn(int c, Slot& s, float seconds) {
        ReleaseView(s);
        Mix_Chunk* whole = s.clip->chunk;
        Uint32 offset = 0;
        if (std::isfinite(seconds) && seconds > 0) {
            // Rounding down to whole frames keeps the samples of left and right in place: 0.5 s at
            // 44100 Hz is 22050 frames, or 88200 bytes of 4-byte frames.
            double frames = std::floor(static_cast<double>(seconds) * frequency);
            double bytes = frames * frameBytes;
            // The comparison is made in double, before the cast, so a huge start time cannot
            // overflow the 32-bit offset.
            offset = bytes >= whole->alen ? whole->alen : static_cast<Uint32>(bytes);
        }
        Mix_Chunk* chunk = whole;
        if (offset >= whole->alen) {
            // Past the end a one-shot has nothing left, while a looping clip begins again at its
            // start.
            if (!s.loop) return false;
            offset = 0;
        }
        if (offset > 0 && !s.loop) {
            chunk = s.view = Mix_QuickLoad_RAW(whole->abuf + offset, whole->alen - offset);
        } else if (offset > 0) {
            // Samples ABCDE started at C are copied as CDEAB. Repeating that copy runs through the
            // end into the start without a gap, which a view of the tail alone could not do.
            s.turned = std::make_unique<uint8_t[]>(whole->alen);
            std::memcpy(s.turned.get(), whole->abuf + offset, whole->alen - offset);
            std::memcpy(s.turned.get() + (whole->alen - offset), whole->abuf, offset);
            chunk = s.view = Mix_QuickLoad_RAW(s.turned.get(), whole->alen);
        }
        if (!chunk) return false;
        // Levels are set before the start so that the first buffer already has them. Panning is an
        // effect that SDL_mixer drops when a channel finishes, so each start sets it anew.
        Mix_Volume(c, s.volume);
        Mix_SetPanning(c, s.pan.first, s.pan.second);
        if (Mix_PlayChannel(c, chunk, s.loop ? -1 : 0) < 0) {
            ReleaseView(s);
            return false;
        }
        // Seek restarts the channel through here, and a paused voice has to stay paused.
        if (s.paused) Mix_Pause(c);
        return true;
    }

    bool PlayMusic(Slot& s, float seconds) {
        Mix_VolumeMusic(s.volume);
        // The last argument counts plays for music but extra repeats for a channel, hence 1 here
        // and 0 in PlayOn for a single run.
        if (Mix_PlayMusic(s.clip->music, s.loop ? -1 : 1) < 0) return false;
        // The position applies to music that is already playing, so it follows the start.
        if (std::isfinite(seconds) && seconds > 0) Mix_SetMusicPosition(seconds);
        if (s.paused) Mix_PauseMusic();
        return true;
    }
};

MixerAudioBackend::MixerAudioBackend(std::unique_ptr<State> state) : _s(std::move(state)) {}

MixerAudioBackend::~MixerAudioBackend() = default;

std::pair<uint8_t, uint8_t> MixerAudioBackend::PanLevels(float pan) {
    if (!std::isfinite(pan)) pan = 0;
    // Maps pan from -1..1 to an angle from 0 to 90 degrees. The factor sqrt 2 with the cap at 1
    // gives the middle full level on both sides (255, 255). Pan 0.5 gives 67.5 degrees and so
    // (138, 255): the nearer side stays full and the other one fades.
    double angle = (static_cast<double>(std::clamp(pan, -1.0f, 1.0f)) + 1.0) * std::numbers::pi / 4.0;
    auto level = [](double v) { return static_cast<uint8_t>(std::lround(std::min(1.0, v * std::numbers::sqrt2) * 255.0)); };
    return {level(std::cos(angle)), level(std::sin(angle))};
}

std::optional<float> MixerAudioBackend::LoadClip(const std::string& name, const std::string& assetPath, bool stream) {
    Clip& clip = _s->clips[name];
    // Loading a name again first silences whatever still plays the old data.
    _s->Free(clip);
    auto fail = [&](const std::string& why) -> std::optional<float> {
        log::Warning(fmt::format("Sound clip '{}' cannot be read from '{}': {}; it stays silent", name, assetPath, why));
        clip.failed = true;
        return std::nullopt;
    };
    std::optional<std::string> file = _s->resolve ? _s->resolve(assetPath) : ResolveInContext(assetPath);
    if (!file) return fail("no such file in the asset folder");
    if (stream) {
        clip.music = Mix_LoadMUS(file->c_str());
        if (!clip.music) return fail(Mix_GetError());
        double seconds = Mix_MusicDuration(clip.music);
        // `failed` stays false here, so Start still accepts the clip.
        if (seconds < 0) return std::nullopt; // plays, but its length is the declared one
        clip.length = static_cast<float>(seconds);
    } else {
        clip.chunk = Mix_LoadWAV(file->c_str());
        if (!clip.chunk) return fail(Mix_GetError());
        // Mix_LoadWAV converts to the device's format, so the device's rate and frame size apply:
        // 176400 bytes / (44100 * 4) is 1 second.
        clip.length = static_cast<float>(static_cast<double>(clip.chunk->alen) / (static_cast<double>(_s->frequency) * _s->frameBytes));
    }
    return clip.length;
}

AudioBackend::Voice MixerAudioBackend::Start(const std::string& name, float fromSeconds, bool loop, float gain, float pan) {
    auto it = _s->clips.find(name);
    if (it == _s->clips.end()) {
        log::Warning(fmt::format("Sound clip '{}' was never loaded; it stays silent", name));
        // The failed entry makes later starts of this name return quietly, so the warning appears
        // once; a later LoadClip clears it.
        _s->clips[name].failed = true;
        return 0;
    }
    Clip& clip = it->second;
    if (clip.failed || (!clip.chunk && !clip.music)) return 0;
    State::Slot fresh;
    fresh.clip = &clip;
    fresh.loop = loop;
    fresh.volume = VolumeOf(gain);
    fresh.pan = PanLevels(pan);
    if (clip.music) {
        State::Slot& s = _s->slots[kMusicSlot];
        // There is one music stream, so a new piece ends the one before. Its slot is overwritten,
        // and the old voice id stops matching.
        Mix_HaltMusic();
        s = std::move(fresh);
        if (!_s->PlayMusic(s, fromSeconds)) {
            s = State::Slot{};
            return 0;
        }
        return _s->Claim(kMusicSlot);
    }
    int c = _s->IdleChannel();
    if (c < 0) {
        log::DebugLazy([&] { return fmt::format("Sound clip '{}' dropped: all {} channels are busy", name, kChannels); });
        return 0;
    }
    size_t slot = static_cast<size_t>(c) + 1;
    State::Slot& s = _s->slots[slot];
    // A one-shot that ran out leaves its view in the slot until the channel is used again, and
    // overwriting the slot would lose the pointer.
    State::ReleaseView(s);
    s = std::move(fresh);
    if (!_s->PlayOn(c, s, fromSeconds)) {
        s = State::Slot{};
        return 0;
    }
    // The id is given after a successful start, so a failed one leaves the slot with voice 0.
    return _s->Claim(slot);
}

void MixerAudioBackend::Stop(Voice voice) {
    State::Slot* s = _s->Find(voice);
    if (!s) return;
    size_t i = static_cast<size_t>(voice & 0xFF);
    if (i == kMusicSlot) Mix_HaltMusic();
    else Mix_HaltChannel(static_cast<int>(i) - 1);
    State::ReleaseView(*s);
    *s = State::Slot{};
}

void MixerAudioBackend::Pause(Voice voice) {
    State::Slot* s = _s->Find(voice);
    if (!s) return;
    // The flag is kept in the slot so that a restart through PlayOn or PlayMusic can pause again.
    s->paused = true;
    size_t i = static_cast<size_t>(voice & 0xFF);
    if (i == kMusicSlot) Mix_PauseMusic();
    else Mix_Pause(static_cast<int>(i) - 1);
}

void MixerAudioBackend::Resume(Voice voice) {
    State::Slot* s = _s->Find(voice);
    if (!s) return;
    s->paused = false;
    size_t i = static_cast<size_t>(voice & 0xFF);
    if (i == kMusicSlot) Mix_ResumeMusic();
    else Mix_Resume(static_cast<int>(i) - 1);
}

void MixerAudioBackend::Seek(Voice voice, float seconds) {
    State::Slot* s = _s->Find(voice);
    if (!s || !std::isfinite(seconds)) return;
    size_t i = static_cast<size_t>(voice & 0xFF);
    if (i == kMusicSlot) {
        // Music that still plays, paused or not, jumps in place; music that has ended is started
        // again from the position.
        if (Mix_PlayingMusic()) Mix_SetMusicPosition(std::max(0.0f, seconds));
        else if (!_s->PlayMusic(*s, seconds)) *s = State::Slot{};
        return;
    }
    int c = static_cast<int>(i) - 1;
    // SDL_mixer has no seek for channels, so the channel is halted and started again at the
    // offset, under the same voice id. A one-shot sent to its end empties the slot, and the id
    // goes dead.
    Mix_HaltChannel(c);
    if (!_s->PlayOn(c, *s, seconds)) {
        State::ReleaseView(*s);
        *s = State::Slot{};
    }
}

void MixerAudioBackend::SetGain(Voice voice, float gain, float pan) {
    State::Slot* s = _s->Find(voice);
    if (!s) return;
    s->volume = VolumeOf(gain);
    size_t i = static_cast<size_t>(voice & 0xFF);
    if (i == kMusicSlot) {
        Mix_VolumeMusic(s->volume);
        return;
    }
    int c = static_cast<int>(i) - 1;
    Mix_Volume(c, s->volume);
    auto levels = PanLevels(pan);
    // The panning effect is touched only when a level really changes; the rounding to 0..255
    // absorbs tiny moves.
    if (levels != s->pan) {
        s->pan = levels;
        Mix_SetPanning(c, levels.first, levels.second);
    }
}

bool MixerAudioBackend::IsSounding(Voice voice) const {
    const State::Slot* s = _s->Find(voice);
    if (!s) return false;
    size_t i = static_cast<size_t>(voice & 0xFF);
    if (i == kMusicSlot) return Mix_PlayingMusic() && !Mix_PausedMusic();
    int c = static_cast<int>(i) - 1;
    // Mix_Playing also counts a paused channel, so both questions are needed.
    return Mix_Playing(c) && !Mix_Paused(c);
}

std::optional<MixerAudioBackend::VoiceLevels> MixerAudioBackend::Levels(Voice voice) const {
    const State::Slot* s = _s->Find(voice);
    if (!s) return std::nullopt;
    // These are the levels last recorded in the slot, not values read back from the mixer.
    return VoiceLevels{s->volume, s->pan.first, s->pan.second};
}

std::optional<double> MixerAudioBackend::MusicPosition(Voice voice) const {
    const State::Slot* s = _s->Find(voice);
    if (!s || (voice & 0xFF) != kMusicSlot || !Mix_PlayingMusic()) return std::nullopt;
    double at = Mix_GetMusicPosition(s->clip->music);
    // SDL_mixer answers with a negative number when it cannot tell the position.
    if (at < 0) return std::nullopt;
    return at;
}

int MixerAudioBackend::IdleChannels() const {
    int idle = 0;
    for (int c = 0; c < kChannels; ++c) idle += Mix_Playing(c) ? 0 : 1;
    return idle;
}

int MixerAudioBackend::Frequency() const { return _s->frequency; }

// Gives null on failure, with the reason logged and, if `error` is not null, stored there. Each
// failure leaves the audio subsystem and the mixer as they were found.
std::unique_ptr<MixerAudioBackend> MakeMixerBackend(std::string* error, MixerAudioBackend::Resolver resolve) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<MixerAudioBackend> {
        log::Warning("No sound: " + why);
        if (error) *error = why;
        return nullptr;
    };
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // A nonzero answer means that the mixer is open. It is shared by the whole process, and the
    // state's destructor would close it for its other user as well.
    if (Mix_QuerySpec(&frequency, &format, &channels) != 0) return fail("the audio mixer is already open");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(std::string("the audio system does not start: ") + SDL_GetError());
    Mix_Init(MIX_INIT_OGG); // WAV needs no decoder library; OGG clips play when it is there
    if (Mix_OpenAudio(kOutputRate, AUDIO_S16SYS, kOutputChannels, kBufferFrames) != 0) {
        // The message is taken before the shutdown calls, which could replace it.
        std::string why = std::string("no audio device opens: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why);
    }
    // The mixer needs as many channels as the state has slots for, or IdleChannel would offer
    // channels that do not exist.
    Mix_AllocateChannels(MixerAudioBackend::kChannels);
    Mix_QuerySpec(&frequency, &format, &channels);
    auto state = std::make_unique<MixerAudioBackend::State>();
    state->resolve = std::move(resolve);
    state->frequency = frequency;
    // 16 bits / 8 * 2 channels gives 4. The minimum of 1 keeps the division in LoadClip away from
    // zero.
    state->frameBytes = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format)) / 8 * channels);
    log::Info(fmt::format("Sound on '{}' at {} Hz, {} channels", SDL_GetCurrentAudioDriver(), frequency, channels));
    return std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend(std::move(state)));
}

} // namespace terminus::audio
