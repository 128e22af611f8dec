#pragma once
// Background music and the named sound effects. Sound players are pooled children of the manager: a
// one-shot returns its player once it has finished, a looping or held player only through StopSound.
// Volumes follow the player's settings through the mixer ("MusicVolume", "SoundVolume").
//
// Scene fields: "MusicList" [{"Name": 0 | "MainScene", "Clip": "..."}],
// "SoundList" [{"Name": 12 | "Repair", "MaxDistance": 40, "OnlyOneDistance": 0, "Clip": "..."}].
// Without a SoundList every sound gets a default entry (clip named after the sound).
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/MonoSingleton.h"
#include "platform/audio/Audio.h"
#include "platform/pool/KeptQueue.h"
#include "platform/time/Timers.h"
#include "presentation/PresentationTypes.h"

namespace terminus {

class Camera;

struct MusicDomain {
    MusicName Name = MusicName::MainScene;
    std::string Clip;
};

struct SoundDomain {
    SoundName Name = SoundName::GetIncome;
    float MaxDistance = 60;
    float OnlyOneDistance = 0;
    std::string Clip;
};

class AudioManager : public MonoSingleton<AudioManager> {
public:
    static constexpr float kSettingsDelay = 0.05f;
    static constexpr float kReturnPollInterval = 0.2f;
    static constexpr float kOnDb = 0;
    static constexpr float kOffDb = -100;
    static constexpr float kCameraLookupInterval = 1.0f;

    std::vector<MusicDomain> MusicList;
    std::vector<SoundDomain> SoundList;

    void Init() override;

    void SetMusicSetting(bool isOn);
    void SetSoundSetting(bool isOn);
    // The stored music and sound switches reach the mixer kSettingsDelay seconds later (the running
    // game's entry asks, once the settings record has loaded).
    void ApplySavedSettingsSoon();

    void PlayMusic(MusicName name, bool isFade, bool isLoop);

    // A prepared (not yet started) player, or nullptr when the sound is suppressed or unknown.
    AudioSource* PreLoadSound(SoundName name, SceneObject* targetTrans, bool isLoop, bool isTriggerDistance);
    AudioSource* PreLoadSound(SoundName name, const Vec3& at, bool isLoop, bool isTriggerDistance);
    AudioSource* PlaySound(SoundName name, SceneObject* targetTrans, bool isLoop, bool isTriggerDistance);
    AudioSource* PlaySound(SoundName name, const Vec3& at, bool isLoop, bool isTriggerDistance);
    // Starts a prepared player. A one-shot returns to the pool once it has stopped playing, unless
    // `autoReturn` is false: such a player stays held (it may be paused and sought) until StopSound.
    void PlaySound(AudioSource* player, bool autoReturn = true);
    void StopSound(SoundName name);
    void StopSound(AudioSource* player);

    // Horizontal distance, rounded to 2 decimals (halves to even).
    static float GetDistanceOnYPlane(const Vec3& a, const Vec3& b);

    // State for tests and tools.
    size_t PoolCount() const { return _soundPool.Size(); }
    size_t PlayerCount() const { return _players.size() - _prepared.size(); }
    // Players made at start and not yet handed out: the first time the station needs that many players
    // at once, a prepared one becomes the new player (named as a new one would be) instead of one being
    // made in play. Enough for a full station at the top time scale, where a frame is a game second.
    size_t PreparedCount() const { return _prepared.size(); }
    static constexpr size_t kPreparedPlayers = 112;
    size_t HeldCount(SoundName name) const;
    bool IsHeld(const AudioSource* player) const;
    const SoundDomain* FindSound(SoundName name) const;
    // The music player: an audio source among the main camera's children (looked up on every use).
    AudioSource* MusicSource() const;

    bool SetField(const std::string& field, const json::Value& value) override;
    // Keeps the listener where the main camera's view centre meets the ground, its right ear to the
    // camera's right: what is in the middle of the screen sounds nearest.
    void Update(float elapseSeconds, float realElapseSeconds) override;

private:
    struct PlayerInfo {
        SoundName name = SoundName::GetIncome;
        bool held = false;
        TimerHandle poll;
    };
    void ReturnToPool(AudioSource* player);
    void ApplySavedSettings();
    void FadeStep();

    std::map<MusicName, MusicDomain> _musicDic;
    std::map<SoundName, SoundDomain> _soundDic;
    void PreparePlayers();
    KeptQueue<AudioSource*> _soundPool;
    std::vector<AudioSource*> _prepared;
    std::vector<AudioSource*> _stopping; // kept storage of StopSound(name)
    std::map<SoundName, std::vector<AudioSource*>> _soundSources;
    std::unordered_map<const AudioSource*, PlayerInfo> _players;
    bool _isAdd = false;
    std::string _fadeClip;
    bool _fadeLoop = false;
    TimerHandle _fadeTimer;
    TimerOwner _timers;
    ObjectHandle<Camera> _listenerCamera;
    float _cameraLookupWait = 0;
};

} // namespace terminus
