/*
 * Plays particle effects by name, reusing instances so that fewer are made during play. Init loads
 * the templates and makes a stock of inactive instances; PlaySiteParticle takes one, places it and
 * schedules its return to the idle queue through a slot in _playing. PlayParticle works apart from
 * that cycle and leaves its instance under the given parent. At the end, SetParticlePos plays one
 * particle system and, after a wait, steers it toward a target at the end of each frame.
 */
#include "presentation/EffectManager.h"

#include "core/MyGameEntry.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {

// The new list is built aside and swapped in only when each entry is valid, so one bad entry
// leaves the old list as it was. Integer names go through the same parser as text, which gives
// both the same check.
bool EffectManager::SetField(const std::string& field, const json::Value& value) {
    if (field != "particleMaps" || !value.is_array()) return false;
    std::vector<ParticleMap> maps;
    for (auto& e : value) {
        if (!e.is_object() || !e.contains("name") || !e.contains("particle") || !e["particle"].is_string()) return false;
        ParticleMap m;
        const auto& n = e["name"];
        std::optional<ParticleName> parsed;
        if (n.is_number_integer()) parsed = ParseParticleName(std::to_string(n.get<int>()));
        else if (n.is_string()) parsed = ParseParticleName(n.get<std::string>());
        if (!parsed) return false;
        m.name = *parsed;
        m.particle = e["particle"].get<std::string>();
        maps.push_back(std::move(m));
    }
    particleMaps = std::move(maps);
    return true;
}

bool EffectManager::SetReference(const std::string& field, SceneObject& target) {
    if (field != "pool") return false;
    pool = ObjectHandle<SceneObject>(target);
    return true;
}

// Reads particleMaps, so the fields must be set before this runs. An effect that fails to load is
// logged and gets no entry; MakeInstance then builds a plain substitute for it. With duplicate
// names the last one loaded wins.
void EffectManager::Init() {
    // A root manager survives scene loads; one inside a scene tree stays with it (moving the root
    // would carry the whole scene along).
    if (!Object().Parent()) Object().World().DontDestroyOnLoad(Object());
    _particleDic.clear();
    _particlePool.clear();
    for (auto& m : particleMaps) {
        std::string error;
        auto asset = MyGameEntry::Assets().LoadNow(m.particle, AssetKind::Template, &error);
        std::optional<SceneTemplate> tmpl = asset ? SceneTemplate::FromAsset(*asset, &error) : std::nullopt;
        if (!tmpl) {
            log::Error("Content error: effect '" + m.particle + "' of " + ParticleNameText(m.name) + " cannot be loaded: " + error);
            continue;
        }
        Entry& e = _particleDic[m.name];
        if (e.known) log::Error(std::string("Content error: duplicate effect ") + ParticleNameText(m.name));
        e.tmpl = std::make_shared<const SceneTemplate>(std::move(*tmpl));
        e.known = true;
    }
    _prepared.clear();
    SceneObject* parent = pool.Get() ? pool.Get() : &Object();
    for (const Prepared& kind : kPrepared) {
        _particlePool[kind.name].Reserve(kind.count);
        auto& list = _prepared[kind.name];
        list.reserve(kind.count);
        for (size_t i = 0; i < kind.count; ++i) {
            SceneObject* made = MakeInstance(kind.name, parent);
            // MakeInstance has just added one, so the count goes from 0 to 1 and back to 0.
            // PlaySiteParticle adds it again when the instance is first used.
            --_made[kind.name]; // counted once handed out
            made->SetActive(false);
            list.emplace_back(made);
        }
    }
    _playing.reserve(64);
    _freeSlots.reserve(64);
}

size_t EffectManager::PreparedCount(ParticleName name) const {
    auto it = _prepared.find(name);
    return it == _prepared.end() ? 0 : it->second.size();
}

ParticleSystem* EffectManager::FindParticle(SceneObject& obj) { return obj.GetComponentInChildren<ParticleSystem>(true); }

// Without a template the object gets a bare particle system with a fixed duration, so callers
// still receive an instance whose return can be timed.
SceneObject* EffectManager::MakeInstance(ParticleName name, SceneObject* parent) {
    auto it = _particleDic.find(name);
    SceneObject* made = nullptr;
    if (it != _particleDic.end() && it->second.tmpl) {
        made = &Object().World().Instantiate(*it->second.tmpl, parent);
    } else {
        made = &Object().World().CreateObject(std::string(ParticleNameText(name)) + "(Clone)", parent);
        auto& ps = made->AddComponent<ParticleSystem>();
        ps.SetPlayOnAwake(false);
        ps.SetDuration(kDefaultDuration);
    }
    ++_made[name];
    return made;
}

SceneObject* EffectManager::PlaySiteParticle(ParticleName particleName, const Vec3& position, std::function<void()> delayAction,
                                             float startDelay) {
    SceneObject* instance = nullptr;
    // Idle instances come first, then the prepared stock, and a new one is made last. Handles
    // whose object has been destroyed come back null and are dropped on the way.
    auto& idle = _particlePool[particleName];
    while (!idle.Empty() && !instance) instance = idle.PopFront().Get();
    if (!instance)
        if (auto prepared = _prepared.find(particleName); prepared != _prepared.end())
            while (!prepared->second.empty() && !instance) {
                instance = prepared->second.back().Get();
                prepared->second.pop_back();
                if (instance) ++_made[particleName];
            }
    if (!instance) instance = MakeInstance(particleName, pool.Get() ? pool.Get() : &Object());
    instance->SetActive(true);
    instance->SetPosition(position);
    instance->SetRotation(Quat::Identity());
    ParticleSystem* ps = FindParticle(*instance);
    if (ps) ps->Restart();
    float duration = ps ? ps->Duration() : 0.0f;
    // Written as a negation so that NaN becomes zero as well as negative values.
    if (!(startDelay > 0)) startDelay = 0;
    // The timer callback carries a slot index and not a pointer, because _playing may reallocate
    // while effects are running.
    uint32_t slot;
    if (!_freeSlots.empty()) {
        slot = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(_playing.size());
        _playing.emplace_back();
    }
    _playing[slot] = {particleName, ObjectHandle<SceneObject>(instance)};
    auto returnIt = [this, slot] { ReturnSlot(slot); };
    // The effect is already playing; startDelay shifts only the action and the return. With a
    // delay of 1 and a duration of 2, the action runs at 1 and the instance returns at 3, the same
    // moment as without an action.
    if (delayAction) {
        MyGameEntry::Timer().After(_timers, startDelay, [this, action = std::move(delayAction), duration, returnIt] {
            action();
            MyGameEntry::Timer().After(_timers, duration, returnIt);
        });
    } else {
        MyGameEntry::Timer().After(_timers, static_cast<double>(startDelay) + duration, returnIt);
    }
    return instance;
}

// Each play schedules a single return, so a slot enters the free list once per use. Name and
// object are read out before the slot is released. An instance destroyed meanwhile frees its slot
// but is not pooled.
void EffectManager::ReturnSlot(uint32_t slot) {
    Playing& p = _playing[slot];
    SceneObject* o = p.instance.Get();
    const ParticleName name = p.name;
    p.instance.Reset();
    _freeSlots.push_back(slot);
    if (o) ReturnToPool(name, o);
}

// Instances join at the back and are taken from the front, so the one idle longest is reused
// first.
void EffectManager::ReturnToPool(ParticleName name, SceneObject* instance) {
    instance->SetActive(false);
    _particlePool[name].PushBack(ObjectHandle<SceneObject>(instance));
}

// A parent that already has children is never given a new instance: the first child with a
// particle system is played, whatever name was asked for, and without one the result is null.
SceneObject* EffectManager::PlayParticle(ParticleName particleName, SceneObject* parent) {
    if (!parent) return nullptr;
    if (parent->ChildCount() > 0) {
        for (SceneObject* child : parent->Children())
            if (ParticleSystem* ps = FindParticle(*child)) {
                ps->Object().SetActive(true);
                ps->Play();
                return &ps->Object();
            }
        return nullptr;
    }
    SceneObject* instance = MakeInstance(particleName, parent);
    instance->SetLocalPosition(Vec3::Zero());
    instance->SetLocalRotation(Quat::Identity());
    if (ParticleSystem* ps = FindParticle(*instance)) ps->Play();
    return instance;
}

// Counts the returned instances only; the unused stock from Init is reported by PreparedCount.
size_t EffectManager::IdleCount(ParticleName name) const {
    auto it = _particlePool.find(name);
    return it == _particlePool.end() ? 0 : it->second.Size();
}

size_t EffectManager::InstanceCount(ParticleName name) const {
    auto it = _made.find(name);
    return it == _made.end() ? 0 : it->second;
}

} // namespace terminus

#include "core/FrameLoop.h"

namespace terminus {

void SetParticlePos::Awake() {
    if (!par.Get()) par.Reset(Object().GetComponentInChildren<ParticleSystem>(true));
}

// Does nothing while the effect still plays. The home position is taken only when no steering is
// under way, since a steered system has already left it; a replay therefore starts from the true
// origin.
void SetParticlePos::Play() {
    ParticleSystem* ps = par.Get();
    if (!ps || !ps->IsStopped()) return;
    SceneObject& moved = ps->Object();
    if (!_steering) _home = moved.LocalPosition();
    moved.SetLocalPosition(_home);
    ps->Play();
    _time = 0;
    // Removing first keeps a single hook per component when a replay comes before Steer has
    // noticed the stop.
    FrameHooks::Get().Remove(this);
    _steering = true;
    FrameHooks::Get().Add(FramePhase::FrameEnd, this, [this](float dt, float) { Steer(dt); });
}

void SetParticlePos::Steer(float dt) {
    ParticleSystem* ps = par.Get();
    if (!ps || ps->IsStopped()) {
        _steering = false;
        FrameHooks::Get().Remove(this);
        return;
    }
    _time += dt;
    SceneObject* to = target.Get();
    if (_time <= PlayTime || !to) return;
    Vec3 from = ps->Object().Position(), goal = to->Position();
    Vec3 d = goal - from;
    float len = d.Length();
    // `speed` is the distance covered per call, not per second: at 0.5 a target 2 away is reached
    // in four calls. The last step lands on the goal exactly, which also avoids dividing by a zero
    // length.
    ps->Object().SetPosition(len <= speed ? goal : from + d * (speed / len));
}

// The hook captures this component, so it must be gone before the component is.
void SetParticlePos::OnDisable() {
    _steering = false;
    FrameHooks::Get().Remove(this);
}
void SetParticlePos::OnDestroy() { FrameHooks::Get().Remove(this); }

} // namespace terminus
