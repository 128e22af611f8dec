/*
 * Plays music and sound effects through audio sources, using definitions from the scene or
 * built-in ones. Init turns the lists into lookup tables and prepares sleeping players, so it has
 * to run before sounds or music can be found. A sound request borrows a player, which stays listed
 * under its sound name until a stop or the end-of-play poll returns it to the pool. Music uses one
 * source below the main camera and can fade through a repeating timer. Update moves the listener
 * along with the camera.
 */
#include "presentation/AudioManager.h"

#include <algorithm>
#include <cmath>

#include "core/MyGameEntry.h"
#include "persistence/SaveComponent.h"
#include "persistence/SettingSaveDate.h"
#include "platform/input/Camera.h"
#include "platform/log/Log.h"

namespace terminus {

namespace {
void ContentError(const std::string& message) { log::Error("Content error: " + message); }

// Accepts an integer from 0 to count - 1 or a text the parser knows, and writes out only on
// success. With count 1, as for music, 0 passes and 1 is refused.
template <class E> bool ReadName(const json::Value& v, E& out, std::optional<E> (*parse)(std::string_view), int count) {
    if (v.is_number_integer()) {
        int i = v.get<int>();
        if (i < 0 || i >= count) return false;
        out = static_cast<E>(i);
        return true;
    }
    if (!v.is_string()) return false;
    auto parsed = parse(v.get<std::string>());
    if (!parsed) return false;
    out = *parsed;
    return true;
}

std::optional<MusicName> ParseMusicName(std::string_view text) {
    if (text == "MainScene" || text == "0") return MusicName::MainScene;
    return std::nullopt;
}

// Hearing and suppression distances of the sounds when the scene gives none.
SoundDomain DefaultSound(SoundName name) {
    SoundDomain d;
    d.Name = name;
    d.Clip = SoundNameText(name);
    switch (name) {
    case SoundName::ParkingLot:
    case SoundName::Wave:
    case SoundName::BirdCall: d.MaxDistance = 40; break;
    case SoundName::BuyTicketComplete:
    case SoundName::SecurityComplete:
    case SoundName::Honk: d.OnlyOneDistance = 3; break;
    default: break;
    }
    return d;
}
} // namespace

bool AudioManager::SetField(const std::string& field, const json::Value& value) {
    if (field == "MusicList") {
        if (!value.is_array()) return false;
        // The list is built aside, so one bad entry refuses the whole field and leaves the earlier
        // list untouched. The lookup tables are copies and follow at the next Init.
        std::vector<MusicDomain> list;
        for (auto& e : value) {
            MusicDomain d;
            if (!e.is_object() || !e.contains("Name") || !ReadName(e["Name"], d.Name, &ParseMusicName, 1)) return false;
            if (e.contains("Clip") && e["Clip"].is_string()) d.Clip = e["Clip"].get<std::string>();
            list.push_back(std::move(d));
        }
        MusicList = std::move(list);
        return true;
    }
    if (field == "SoundList") {
        if (!value.is_array()) return false;
        std::vector<SoundDomain> list;
        for (auto& e : value) {
            SoundDomain d;
            if (!e.is_object() || !e.contains("Name") || !ReadName(e["Name"], d.Name, &ParseSoundName, kSoundNameCount)) return false;
            // Without a Clip entry the sound's own name is the clip name. The distances of
            // DefaultSound do not apply here: an entry without them keeps what SoundDomain starts
            // with.
            d.Clip = SoundNameText(d.Name);
            if (e.contains("MaxDistance") && e["MaxDistance"].is_number()) d.MaxDistance = e["MaxDistance"].get<float>();
            if (e.contains("OnlyOneDistance") && e["OnlyOneDistance"].is_number()) d.OnlyOneDistance = e["OnlyOneDistance"].get<float>();
            if (e.contains("Clip") && e["Clip"].is_string()) d.Clip = e["Clip"].get<std::string>();
            list.push_back(std::move(d));
        }
        SoundList = std::move(list);
        return true;
    }
    return false;
}

void AudioManager::Init() {
    _musicDic.clear();
    _soundDic.clear();
    if (MusicList.empty()) MusicList.push_back(MusicDomain{MusicName::MainScene, "MainScene"});
    for (auto& m : MusicList) {
        // emplace keeps the first entry of a name, so a duplicate is logged and has no effect.
        if (!_musicDic.emplace(m.Name, m).second) ContentError(std::string("duplicate music ") + std::to_string(static_cast<int>(m.Name)));
    }
    // Built-in entries appear only when the list is empty; a sound left out of a scene list cannot
    // be played.
    if (SoundList.empty())
        for (int i = 0; i < kSoundNameCount; ++i) SoundList.push_back(DefaultSound(static_cast<SoundName>(i)));
    for (auto& s : SoundList) {
        if (!_soundDic.emplace(s.Name, s).second) ContentError(std::string("duplicate sound ") + SoundNameText(s.Name));
    }
    PreparePlayers();
}

void AudioManager::PreparePlayers() {
    if (!_players.empty()) return; // prepared at the first Init
    size_t longestClip = 0;
    for (auto& [name, domain] : _soundDic) {
        // A player may serve any sound in turn, so its clip name storage is sized for the longest
        // name.
        longestClip = std::max(longestClip, domain.Clip.size());
        _soundSources[name].reserve(kPreparedPlayers / 4);
    }
    _soundPool.Reserve(kPreparedPlayers);
    _stopping.reserve(kPreparedPlayers);
    _players.reserve(kPreparedPlayers);
    _prepared.reserve(kPreparedPlayers);
    SceneWorld& world = Object().World();
    for (size_t i = 0; i < kPreparedPlayers; ++i) {
        SceneObject& obj = world.CreateObject("soundSource", &Object());
        auto* player = &obj.AddComponent<AudioSource>();
        player->SetOutputGroup("Sound");
        player->ReserveClipName(longestClip);
        _players.emplace(player, PlayerInfo{});
        _prepared.push_back(player);
        obj.SetActive(false); // asleep until handed out
    }
    // Handed out from the back: the first made is the first given.
    std::reverse(_prepared.begin(), _prepared.end());
}

void AudioManager::ApplySavedSettingsSoon() {
    MyGameEntry::Timer().After(_timers, kSettingsDelay, [this] { ApplySavedSettings(); });
}

void AudioManager::Update(float, float realElapseSeconds) {
    // The camera is looked up again only when the one held is gone or no longer the main one, and at
    // most once a second while there is none: the lookup walks the whole world.
    Camera* cam = _listenerCamera.Get();
    if (!cam || !cam->IsMain() || !cam->IsActiveAndEnabled()) {
        cam = nullptr;
        _listenerCamera.Reset();
        // With no wait left, the first frame without a usable camera searches at once. A failed
        // search sets the wait again, and until a camera is found the listener stays where it was.
        _cameraLookupWait -= realElapseSeconds;
        if (_cameraLookupWait > 0) return;
        cam = Camera::Main();
        _listenerCamera.Reset(cam);
        _cameraLookupWait = cam ? 0.0f : kCameraLookupInterval;
        if (!cam) return;
    }
    const SceneObject& eye = cam->Object();
    Vec3 at = eye.Position();
    // The listener goes where the middle of the view meets the plane, so distances are measured
    // from what is looked at, not from the camera. Without such a point it goes straight below the
    // camera: from (10, 30, 5) to (10, 0, 5).
    at = cam->ViewportPointOnPlane({0.5f, 0.5f}, 0).value_or(Vec3{at.x, 0, at.z});
    AudioSystem::Current().SetListenerPosition(at, eye.Rotation() * Vec3{1, 0, 0});
}

void AudioManager::ApplySavedSettings() {
    auto* settings = SaveComponent::Get().FindSaveData<SettingSaveDate>();
    if (!settings) return; // not loaded: the mixer keeps its levels until the settings popup sets them
    SetMusicSetting(settings->IsMusicOn);
    SetSoundSetting(settings->IsSoundOn);
}

// Switching off only lowers the mixer level. No source is stopped here, so nothing has to be
// started again when the level returns.
void AudioManager::SetMusicSetting(bool isOn) { AudioSystem::Current().SetMixerFloat("MusicVolume", isOn ? kOnDb : kOffDb); }
void AudioManager::SetSoundSetting(bool isOn) { AudioSystem::Current().SetMixerFloat("SoundVolume", isOn ? kOnDb : kOffDb); }

// Takes the first source found below the camera's children; one on the camera object itself does
// not count. The result is not kept, so a change of main camera shows at the next call.
AudioSource* AudioManager::MusicSource() const {
    Camera* cam = Camera::Main();
    if (!cam) return nullptr;
    for (SceneObject* child : cam->Object().Children())
        if (auto* src = child->GetComponentInChildren<AudioSource>(true)) return src;
    return nullptr;
}

void AudioManager::PlayMusic(MusicName name, bool isFade, bool isLoop) {
    AudioSource* src = MusicSource();
    if (!src) return;
    auto it = _musicDic.find(name);
    if (it == _musicDic.end()) {
        ContentError(std::string("no music ") + std::to_string(static_cast<int>(name)));
        return;
    }
    const std::string& clip = it->second.Clip;
    if (!AudioSystem::Current().FindClip(clip)) {
        // No clips loaded (a run without sound): the music player stays silent.
        log::DebugLazy([&] { return "Music clip '" + clip + "' is not loaded"; });
        return;
    }
    if (src->IsPlaying() && src->Clip() == clip) return;
    // A fade still running would go on changing the volume and later switch to its own clip, so it
    // ends before either kind of start.
    _fadeTimer.Cancel();
    if (!isFade) {
        src->Stop();
        src->SetLoop(isLoop);
        src->SetClip(clip);
        src->SetVolume(1);
        src->Play();
        return;
    }
    _fadeClip = clip;
    _fadeLoop = isLoop;
    _isAdd = false;
    _fadeTimer = MyGameEntry::Timer().Every(_timers, 0.1, [this] { FadeStep(); });
}

// Each tick, 0.1 s apart, moves the volume by 0.02, so fading from 1 to 0 takes about 50 ticks or
// 5 seconds, and the rise as long again. The clip is exchanged at volume 0, so the new one starts
// silent.
void AudioManager::FadeStep() {
    AudioSource* src = MusicSource();
    if (!src) {
        _fadeTimer.Cancel();
        return;
    }
    if (!_isAdd) {
        float v = std::max(0.0f, src->Volume() - 0.02f);
        src->SetVolume(v);
        if (v > 0) return;
        src->Stop();
        src->SetLoop(_fadeLoop);
        src->SetClip(_fadeClip);
        src->Play();
        _isAdd = true;
        return;
    }
    float v = std::min(1.0f, src->Volume() + 0.02f);
    src->SetVolume(v);
    if (std::fabs(v - 1.0f) <= 0.01f) {
        src->SetVolume(1);
        _fadeTimer.Cancel();
    }
}

const SoundDomain* AudioManager::FindSound(SoundName name) const {
    auto it = _soundDic.find(name);
    return it == _soundDic.end() ? nullptr : &it->second;
}

// Height is ignored. Rounding to hundredths matters at a limit: 2.996 becomes 3.00 and is no
// longer below an OnlyOneDistance of 3.
float AudioManager::GetDistanceOnYPlane(const Vec3& a, const Vec3& b) {
    double dx = static_cast<double>(a.x) - b.x, dz = static_cast<double>(a.z) - b.z;
    double d = std::sqrt(dx * dx + dz * dz);
    return static_cast<float>(std::nearbyint(d * 100.0) / 100.0); // default rounding: halves to even
}

// A null target means the manager's own position. The position is read once, so the sound does not
// follow a moving target.
AudioSource* AudioManager::PreLoadSound(SoundName name, SceneObject* targetTrans, bool isLoop, bool isTriggerDistance) {
    return PreLoadSound(name, targetTrans ? targetTrans->Position() : Object().Position(), isLoop, isTriggerDistance);
}

AudioSource* AudioManager::PreLoadSound(SoundName name, const Vec3& at, bool isLoop, bool isTriggerDistance) {
    const SoundDomain* domain = FindSound(name);
    if (!domain) {
        ContentError(std::string("no sound ") + SoundNameText(name));
        return nullptr;
    }
    auto& held = _soundSources[name];
    // The test comes before a player is taken, so a refusal uses none up. Held players count even
    // if not yet started: with a limit of 3, one 2.5 away refuses the new sound. Callers must
    // therefore expect null.
    if (!held.empty() && domain->OnlyOneDistance > 0) {
        for (AudioSource* other : held)
            if (GetDistanceOnYPlane(other->Object().Position(), at) < domain->OnlyOneDistance) return nullptr;
    }
    AudioSource* player = nullptr;
    // Returned players come first, then the prepared stock. A new object is made only when both
    // are empty, that is, when the existing players are all held.
    if (!_soundPool.Empty()) {
        player = _soundPool.PopFront();
    } else if (!_prepared.empty()) {
        // Sleeping players are children too, so they are taken off the count: with 32 children of
        // which 30 sleep, the name ends in 2.
        const size_t made = Object().ChildCount() - _prepared.size();
        player = _prepared.back();
        _prepared.pop_back();
        player->Object().SetName("soundSource_" + std::to_string(made));
        player->Object().SetActive(true);
    } else {
        SceneObject& obj = Object().World().CreateObject("soundSource_" + std::to_string(Object().ChildCount()), &Object());
        player = &obj.AddComponent<AudioSource>();
        player->SetOutputGroup("Sound");
    }
    held.push_back(player);
    PlayerInfo& info = _players[player];
    info.name = name;
    info.held = true;
    info.poll.Cancel();
    if (AudioSystem::Current().FindClip(domain->Clip)) player->SetClip(domain->Clip);
    else player->SetClip(std::string()); // unknown clip: the player stays silent
    player->SetMaxDistance(domain->MaxDistance);
    player->SetLoop(isLoop);
    player->SetPositional(isTriggerDistance);
    player->SetVolume(1);
    player->Object().SetPosition(at);
    return player;
}

AudioSource* AudioManager::PlaySound(SoundName name, SceneObject* targetTrans, bool isLoop, bool isTriggerDistance) {
    AudioSource* player = PreLoadSound(name, targetTrans, isLoop, isTriggerDistance);
    PlaySound(player);
    return player;
}

AudioSource* AudioManager::PlaySound(SoundName name, const Vec3& at, bool isLoop, bool isTriggerDistance) {
    AudioSource* player = PreLoadSound(name, at, isLoop, isTriggerDistance);
    PlaySound(player);
    return player;
}

// Null is accepted because the overloads above pass on a refused request. A looping player, or one
// with autoReturn off, stays held until it is stopped.
void AudioManager::PlaySound(AudioSource* player, bool autoReturn) {
    if (!player || !IsHeld(player)) return;
    player->Play();
    if (player->Loop() || !autoReturn) return;
    PlayerInfo& info = _players[player];
    info.poll.Cancel();
    // Sounds play on real time, so the player is looked at on real time too (a fast-forward would
    // otherwise look at it many times a frame).
    info.poll = MyGameEntry::Timer().Every(
        _timers, kReturnPollInterval,
        [this, player] {
            if (!player->IsPlaying()) ReturnToPool(player);
        },
        true);
}

void AudioManager::StopSound(AudioSource* player) {
    if (!player || !IsHeld(player)) return;
    ReturnToPool(player);
}

void AudioManager::StopSound(SoundName name) {
    auto it = _soundSources.find(name);
    if (it == _soundSources.end()) return;
    // Returning a player edits the list: walk a copy in kept storage (a nested stop makes its own).
    std::vector<AudioSource*> players;
    players.swap(_stopping);
    players.assign(it->second.begin(), it->second.end());
    for (AudioSource* p : players) ReturnToPool(p);
    it->second.clear();
    players.clear();
    if (_stopping.capacity() < players.capacity()) _stopping.swap(players);
}

// Clearing the held flag makes a second return do nothing; otherwise the player could stand in the
// pool twice and be handed to two sounds at once.
void AudioManager::ReturnToPool(AudioSource* player) {
    auto it = _players.find(player);
    if (it == _players.end() || !it->second.held) return;
    it->second.held = false;
    it->second.poll.Cancel();
    player->Stop();
    auto& list = _soundSources[it->second.name];
    std::erase(list, player);
    _soundPool.PushBack(player);
}

// Counts the players handed out, including those preloaded but not yet started.
size_t AudioManager::HeldCount(SoundName name) const {
    auto it = _soundSources.find(name);
    return it == _soundSources.end() ? 0 : it->second.size();
}

// The pointer serves only as a key and is not followed, so an unknown one simply gives false.
bool AudioManager::IsHeld(const AudioSource* player) const {
    auto it = _players.find(player);
    return it != _players.end() && it->second.held;
}

} // namespace terminus
