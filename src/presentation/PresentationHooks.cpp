// The world's presentation doors (WorldHooks) served by the overlays, effects, sounds and camera.
#include <utility>
#include <vector>

#include "agents/AgentHooks.h"
#include "agents/EntityManager.h"
#include "economy/SecurityDataMgr.h"
#include "economy/SupermarketDataMgr.h"
#include "platform/anim/Animator.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/pool/KeptMap.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/Graphic.h"
#include "presentation/AudioManager.h"
#include "presentation/CameraManager.h"
#include "presentation/EffectManager.h"
#include "presentation/HUDManager.h"
#include "presentation/PresentationComponents.h"
#include "presentation/SaveWarningLabel.h"
#include "presentation/StateTweens.h"
#include "world/BuildingUtils.h"
#include "world/ItemBase.h"
#include "world/RoomBase.h"
#include "world/WorldSupport.h"

namespace terminus {

namespace {
// Overlays and held sounds that the world asks for by key (in maps that keep their storage: overlays come
// and go with every vehicle and counter).
struct PresentationHookState {
    // Keys are addresses that are only compared here, not dereferenced. Each purpose has its own
    // map, so one address can be a key in several of them, for example with both a vehicle ring
    // and a get-in label.
    KeptMap<const void*, ObjectHandle<HUDBuildLeftTime>> buildLabels;
    KeptMap<const void*, ObjectHandle<HUDBuyTicketPeople>> queueLabels;
    KeptMap<const void*, ObjectHandle<AudioSource>> loops;
    KeptMap<const void*, ObjectHandle<HUDCountdown>> vehicleRings;
    KeptMap<const void*, ObjectHandle<HUDBuyTicketPeople>> getInLabels;
    KeptMap<const void*, ObjectHandle<HUDManagerState>> managerBadges;
    KeptMap<const void*, ObjectHandle<HUDRepairTip>> repairTips;
    // The use rings shown now, by key: a short list that keeps its storage (rings come and go with
    // every use of a counter or shelf).
    std::vector<std::pair<int, ObjectHandle<HUDCountdown>>> useRings;
    // The pointer leads into the vector, so it holds only until a ring is added or removed.
    std::pair<int, ObjectHandle<HUDCountdown>>* FindRing(int key) {
        for (auto& r : useRings)
            if (r.first == key) return &r;
        return nullptr;
    }
    // Starts at 1 because CreateCountdown answers 0 when it could make no ring, so 0 must not name
    // a real one.
    int nextRingKey = 1;
};
// Looks the state up in the current context on each call, so BuildPresentationHookState must have
// run for that context before a hook that keeps something is used.
PresentationHookState& State() { return Context::Current().Get<PresentationHookState>(); }
} // namespace

void BuildPresentationHookState(Context& ctx) { ctx.Make<PresentationHookState>(); }

namespace {

// Forgets the key and gives its overlay back to the manager. An unknown key does nothing, and an
// overlay already in the pool only loses its entry.
template <class T> void FreeKeyed(KeptMap<const void*, ObjectHandle<T>>& map, const void* key) {
    auto it = map.find(key);
    if (it == map.end()) return;
    // Read before the erase, which ends the life of the iterator.
    T* hud = it->second.Get();
    map.erase(it);
    if (!hud || hud->inPool) return;
    if (HUDManager* mgr = HUDManager::GetInstance()) mgr->FreeHud(hud);
}
// The repair label kept under `key` goes: at once, unless it completed and is showing so before it
// frees itself.
void FreeRepairTipOf(KeptMap<const void*, ObjectHandle<HUDRepairTip>>& tips, const void* key) {
    auto it = tips.find(key);
    if (it == tips.end()) return;
    HUDRepairTip* tip = it->second.Get();
    tips.erase(it);
    // The entry is gone by now in either case, so a completed tip can finish its display while the
    // vehicle's key is free for a new one.
    if (!tip || tip->inPool || tip->IsDone()) return;
    if (HUDManager* mgr = HUDManager::GetInstance()) mgr->FreeHud(tip);
}

// The live overlay kept under `key`, or nullptr.
template <class T> T* FindLive(KeptMap<const void*, ObjectHandle<T>>& map, const void* key) {
    // Freed overlays are pooled rather than destroyed, so a handle can still resolve after the
    // overlay left the screen; inPool tells the two apart.
    auto it = map.find(key);
    T* hud = it == map.end() ? nullptr : it->second.Get();
    return hud && !hud->inPool ? hud : nullptr;
}

// The live overlay kept under `key`, else a new one of `type`, set up by `init` and kept under `key`.
template <class T, class Init> T* LiveOrCreate(KeptMap<const void*, ObjectHandle<T>>& map, const void* key, HUDType type, Init&& init) {
    // A live overlay is returned as it stands and init does not run, so callers must set whatever
    // changes between calls on the result. With no manager, or no overlay of type T, the result is
    // nullptr and nothing is stored.
    if (T* hud = FindLive(map, key)) return hud;
    HUDManager* mgr = HUDManager::GetInstance();
    T* hud = mgr ? mgr->CreateHUD<T>(type) : nullptr;
    if (!hud) return nullptr;
    init(*hud);
    // Also rebinds an entry whose old overlay was destroyed or pooled.
    map[key].Reset(hud);
    return hud;
}

// The build-complete effect and a sound at a point, after the camera has come there when asked.
void PlayBuildEffectAt(const Vec3& at, const char* sound, bool focusCamera) {
    // Captures by value because the camera may run it after this function has returned. The sound
    // is kept as a bare pointer, so callers must pass text that outlives the camera move, as the
    // string literals below do.
    auto effect = [at, sound] {
        auto& h = WorldHooks::Get();
        if (h.PlaySiteParticle) h.PlaySiteParticle("BuildComplete", at, 0.2f);
        if (h.PlaySound) h.PlaySound(sound, at);
    };
    auto& hooks = WorldHooks::Get();
    if (focusCamera && hooks.CameraFocus) hooks.CameraFocus(at, effect);
    else effect();
}
} // namespace

// The hooks capture nothing and find the managers when called, so they can be installed before any
// manager exists. Without the manager they need, the hooks show or play nothing, but CameraFocus
// still runs its callback.
void InstallPresentationHooks() {
    SaveWarningLabel::Install();
    WorldHooks& hooks = WorldHooks::Get();
    // Keeps no handle to the number, so the world cannot update or free it afterwards.
    hooks.ShowAddNum = [](const Vec3& at, const std::string& text) {
        HUDManager* mgr = HUDManager::GetInstance();
        if (!mgr) return;
        if (auto* hud = mgr->CreateHUD<HUDAddNum>(HUDType::HUDAddNum)) hud->InitHUDAt(at, text);
    };
    // One label per key, driven by the remaining time: calls with 5, 4 and 0 create the label
    // showing 5, update it to 4, then free it. A null anchor frees it as well.
    hooks.ShowBuildLeftTime = [](const void* key, SceneObject* anchor, int leftTime) {
        auto& labels = State().buildLabels;
        if (leftTime <= 0 || !anchor) {
            FreeKeyed(labels, key);
            return;
        }
        // Checked ahead of LiveOrCreate, which would return the live label without giving it the
        // new time.
        if (HUDBuildLeftTime* hud = FindLive(labels, key)) {
            hud->UpdateTime(leftTime);
            return;
        }
        LiveOrCreate(labels, key, HUDType::HUDBuildLeftTime, [&](HUDBuildLeftTime& h) { h.InitHUD(anchor, leftTime, 1.0f); });
    };
    // Empty text frees the label. The position is applied only when the label is made, so a later
    // call with another point changes the text but does not move it.
    hooks.SetQueueLabel = [](const void* key, const Vec3& at, const std::string& text) {
        auto& labels = State().queueLabels;
        if (text.empty()) {
            FreeKeyed(labels, key);
            return;
        }
        if (auto* hud = LiveOrCreate(labels, key, HUDType::HUDBuyTicketPeople, [&](HUDBuyTicketPeople& h) { h.InitHUDAt(at); }))
            hud->DoUpdateCurCount(text);
    };
    // The name comes from content, so an unknown one is logged and skipped instead of stopping the
    // game.
    hooks.PlaySiteParticle = [](std::string_view particle, const Vec3& at, float startDelay) {
        auto name = ParseParticleName(particle);
        if (!name) {
            log::Error("Content error: unknown effect '" + std::string(particle) + "'");
            return;
        }
        if (EffectManager* fx = EffectManager::GetInstance()) fx->PlaySiteParticle(*name, at, {}, startDelay);
    };
    hooks.PlaySound = [](std::string_view sound, const Vec3& at) {
        auto name = ParseSoundName(sound);
        if (!name) {
            log::Error("Content error: unknown sound '" + std::string(sound) + "'");
            return;
        }
        if (AudioManager* audio = AudioManager::GetInstance()) audio->PlaySound(*name, at, false, true);
    };
    // Starts or stops the loop belonging to a key and can be called repeatedly with the same play
    // value. The position and sound name count only when a loop starts; changing them needs a stop
    // first.
    hooks.HoldLoopSound = [](const void* key, const std::string& sound, const Vec3& at, bool play) {
        AudioManager* audio = AudioManager::GetInstance();
        if (!audio) return;
        auto& loops = State().loops;
        auto it = loops.find(key);
        AudioSource* held = it != loops.end() ? it->second.Get() : nullptr;
        // The source object can outlive its loop, so the audio manager is asked whether it is
        // still held. If not, play starts a new loop and a stop only drops the entry.
        if (held && !audio->IsHeld(held)) held = nullptr;
        if (!play) {
            if (held) audio->StopSound(held);
            if (it != loops.end()) loops.erase(it);
            return;
        }
        if (held) return; // one loop per key
        auto name = ParseSoundName(sound);
        if (!name) {
            log::Error("Content error: unknown sound '" + sound + "'");
            return;
        }
        AudioSource* src = audio->PlaySound(*name, at, true, true);
        // Stored only on success, so after a failed start the next call with play set tries again.
        if (src) loops[key].Reset(src);
    };
    // An object may carry an Animator, a StateTweens or both, and both get the state. The error is
    // logged only when neither played it.
    hooks.PlayAnimation = [](SceneObject& obj, const std::string& state) {
        bool played = false;
        if (auto* anim = obj.GetComponent<Animator>(); anim && anim->HasState(state)) played = anim->Play(state);
        // Play stands left of the || on purpose: with the operands swapped, a state the Animator
        // had played would skip the tweens.
        if (auto* parts = obj.GetComponent<StateTweens>()) played = parts->Play(state) || played;
        if (!played) log::Error("Content error: '" + obj.Path() + "' has no animation state '" + state + "'");
    };
    hooks.SetLabelText = [](SceneObject& obj, const std::string& text) {
        // The search includes inactive children. A TextMesh wins over a Text when both exist, and
        // just one label is written.
        if (auto* mesh = obj.GetComponentInChildren<TextMesh>(true)) mesh->SetText(text);
        else if (auto* label = obj.GetComponentInChildren<Text>(true)) label->SetText(text);
        else log::Error("Content error: '" + obj.Path() + "' has no text to show '" + text + "'");
    };
    // Without a camera manager the callback runs at once, so an effect waiting for the camera
    // still plays.
    hooks.CameraFocus = [](const Vec3& point, std::function<void()> then) {
        if (CameraManager* cam = CameraManager::GetInstance()) cam->OnCameraFocus(point, false, std::move(then));
        else if (then) then();
    };
    // Negative progress means no ring, while 0 is a valid value that keeps an empty ring up: -1
    // frees it, 0 shows it. The ring gets an empty tap callback.
    hooks.ShowVehicleCountdown = [](const void* key, SceneObject* anchor, float progress) {
        auto& rings = State().vehicleRings;
        if (progress < 0 || !anchor) {
            FreeKeyed(rings, key);
            return;
        }
        if (auto* ring = LiveOrCreate(rings, key, HUDType::HUDCountdown, [&](HUDCountdown& h) { h.InitHUD(anchor, 0, {}); }))
            ring->SetProgress(progress);
    };
    // Works like SetQueueLabel but follows an anchor object, so a null anchor frees the label too.
    hooks.SetGetInPeopleLabel = [](const void* key, SceneObject* anchor, const std::string& text) {
        auto& labels = State().getInLabels;
        if (text.empty() || !anchor) {
            FreeKeyed(labels, key);
            return;
        }
        if (auto* hud = LiveOrCreate(labels, key, HUDType::HUDGetInPeople, [&](HUDBuyTicketPeople& h) { h.InitHUD(anchor); }))
            hud->DoUpdateCurCount(text);
    };
    hooks.ShowRepairTip = [](ItemBase& vehicle, SceneObject* anchor, std::function<void()> repairOk) {
        auto& tips = State().repairTips;
        // Comes first so that a vehicle keeps at most one tip under its key; a completed one stays
        // up until it frees itself.
        FreeRepairTipOf(tips, &vehicle);
        HUDManager* mgr = HUDManager::GetInstance();
        if (!mgr) return;
        if (auto* tip = mgr->CreateHUD<HUDRepairTip>(HUDType::HUDRepairTip)) {
            tip->InitHUD(anchor, std::move(repairOk), &vehicle);
            tips[&vehicle].Reset(tip);
        }
    };
    // Takes its key from an ItemBase reference just as ShowRepairTip does. A pointer to another
    // base of the same object could be a different address and miss the entry.
    hooks.FreeRepairTip = [](ItemBase& vehicle) { FreeRepairTipOf(State().repairTips, &vehicle); };

    AgentHooks& agents = AgentHooks::Get();
    agents.PlayMainMusic = [] {
        if (AudioManager* audio = AudioManager::GetInstance()) audio->PlayMusic(MusicName::MainScene, false, true);
    };
    agents.ShowEmojiHud = [](EnumEmojiType type, SceneObject& owner) {
        if (HUDManager* mgr = HUDManager::GetInstance()) mgr->ShowEmojiHud(type, &owner);
    };
    // Use rings are known by number instead of by address, and the caller must keep the number to
    // update or free the ring. Returns 0 when no ring was made.
    agents.CreateCountdown = [](const Vec3& at, int roomId, std::function<void()> onTap) -> int {
        HUDManager* mgr = HUDManager::GetInstance();
        if (!mgr) return 0;
        auto* ring = mgr->CreateHUD<HUDCountdown>(HUDType::HUDCountdown);
        if (!ring) return 0;
        ring->InitHUDAt(at, roomId, std::move(onTap));
        auto& st = State();
        int key = st.nextRingKey++;
        if (st.nextRingKey <= 0) st.nextRingKey = 1;
        st.useRings.emplace_back(key, ObjectHandle<HUDCountdown>(ring));
        return key;
    };
    // A key that is unknown or already freed is ignored, so 0 from a failed create can be passed
    // on without a check.
    agents.UpdateCountdown = [](int key, float curTime, float allTime) {
        auto* entry = State().FindRing(key);
        if (!entry) return;
        if (HUDCountdown* ring = entry->second.Get(); ring && !ring->inPool) ring->UpdateTime(curTime, allTime);
    };
    agents.FreeCountdown = [](int key) {
        auto& st = State();
        auto* entry = st.FindRing(key);
        if (!entry) return;
        // Taken out before the entry is overwritten by the last one.
        HUDCountdown* ring = entry->second.Get();
        *entry = std::move(st.useRings.back());
        // Removal fills the gap from the back instead of shifting: freeing key 1 from 1, 2, 3
        // leaves 3, 2. The order is free to change because FindRing matches by key.
        st.useRings.pop_back();
        if (ring && !ring->inPool)
            if (HUDManager* mgr = HUDManager::GetInstance()) mgr->FreeHud(ring);
    };
    // A character with a live badge only has its data updated; otherwise a badge is made and
    // bound, whatever create says.
    agents.ManagerStateHud = [](EntityManager& character, int managerId, bool create) {
        auto& badges = State().managerBadges;
        auto it = badges.find(&character);
        // The entry must exist, its overlay must still exist, and it must not be back in the pool.
        HUDManagerState* badge = it != badges.end() && it->second.Get() && !it->second->inPool ? it->second.Get() : nullptr;
        if (badge) {
            badge->UpdateDataItem(managerId);
            return;
        }
        (void)create; // a badge that went missing is made again
        HUDManager* mgr = HUDManager::GetInstance();
        if (!mgr) return;
        badge = mgr->CreateHUD<HUDManagerState>(HUDType::HUDManagerState);
        if (!badge) return;
        badge->InitHUD(&character.Object(), &character.Object(), managerId);
        badges[&character].Reset(badge);
    };
    agents.FreeManagerStateHud = [](EntityManager& character) { FreeKeyed(State().managerBadges, &character); };
}

// Both callbacks end in PlayBuildEffectAt, so they use the world hooks when they fire, not while
// being set here.
void InstallEconomyPresentation() {
    // Plays at the machine itself, with its own unlock sound. Nothing happens when the security
    // room or that machine is not found.
    SecurityDataMgr::instance().PlayMachineEffect = [](int machineId, bool focusCamera) {
        RoomBase* room = BuildingUtils::GetRoom(EnumRoomID::Security);
        ItemBase* machine = room ? room->GetItem(machineId) : nullptr;
        if (machine) PlayBuildEffectAt(machine->Object().Position(), "SecurityUnlock", focusCamera);
    };
    // A shop has no single machine to point at, so the effect plays at the room's camera focus
    // point; an id without a room is ignored.
    SupermarketDataMgr::instance().PlayShopEffect = [](int roomId, bool focusCamera) {
        if (RoomBase* room = BuildingUtils::GetRoom(static_cast<EnumRoomID>(roomId)))
            PlayBuildEffectAt(room->GetCameraFocusPoint(), "BuildComplete", focusCamera);
    };
}

} // namespace terminus
