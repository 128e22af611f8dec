#pragma once
// Named particle effects played at world positions from per-name pools, or attached to an object.
// Scene fields: "pool" (ref: parent of the pooled effects; the manager itself when absent),
// "particleMaps" [{"name": 3 | "GetIncome", "particle": "Effects/GetIncome"}] (template asset paths).
// A name without a template gets a plain one-second effect. Survives scene loads.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/MonoSingleton.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/pool/KeptQueue.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/time/Timers.h"
#include "presentation/PresentationTypes.h"

namespace terminus {

struct ParticleMap {
    ParticleName name = ParticleName::Default;
    std::string particle; // template asset path
};

class EffectManager : public MonoSingleton<EffectManager> {
public:
    static constexpr float kDefaultDuration = 1.0f;

    ObjectHandle<SceneObject> pool;
    std::vector<ParticleMap> particleMaps;

    void Init() override;

    // Plays an effect at a position; `delayAction` runs after `startDelay` seconds, and the instance
    // goes back to its pool after a further time equal to the effect's duration. Returns the instance.
    SceneObject* PlaySiteParticle(ParticleName particleName, const Vec3& position, std::function<void()> delayAction = {},
                                  float startDelay = 0.2f);
    // Plays the first effect under `parent`, or a new instance made under it.
    SceneObject* PlayParticle(ParticleName particleName, SceneObject* parent);

    size_t IdleCount(ParticleName name) const;
    size_t InstanceCount(ParticleName name) const;
    // Instances of the effects every passenger and vehicle plays are made at start and handed out (and
    // counted as made) once the idle ones of their kind run out, instead of being copied in play.
    size_t PreparedCount(ParticleName name) const;
    struct Prepared {
        ParticleName name;
        size_t count;
    };
    static constexpr std::array<Prepared, 2> kPrepared{{{ParticleName::CustomerIncome, 24}, {ParticleName::GetIncome, 8}}};

    bool SetField(const std::string& field, const json::Value& value) override;
    bool SetReference(const std::string& field, SceneObject& target) override;

private:
    SceneObject* MakeInstance(ParticleName name, SceneObject* parent);
    void ReturnToPool(ParticleName name, SceneObject* instance);
    static ParticleSystem* FindParticle(SceneObject& obj);

    struct Entry {
        std::shared_ptr<const SceneTemplate> tmpl; // nullptr: the built-in plain effect
        bool known = false;
    };
    std::map<ParticleName, Entry> _particleDic;
    std::map<ParticleName, KeptQueue<ObjectHandle<SceneObject>>> _particlePool; // idle, longest idle first
    // Instances on their way back to the pool; a timer names its slot, so its callback is small.
    struct Playing {
        ParticleName name = ParticleName::Default;
        ObjectHandle<SceneObject> instance;
    };
    std::vector<Playing> _playing;
    std::vector<uint32_t> _freeSlots;
    void ReturnSlot(uint32_t slot);
    std::map<ParticleName, size_t> _made;
    std::map<ParticleName, std::vector<ObjectHandle<SceneObject>>> _prepared; // handed out from the back
    TimerOwner _timers;
};

} // namespace terminus

namespace terminus {

// An effect that, once it has played for `PlayTime` seconds, flies to `target` by at most `speed` per
// frame (the currency bar's coins). The platform's particle systems have no separate particles, so the
// effect's object moves as a whole.
class SetParticlePos : public Component {
public:
    ObjectHandle<ParticleSystem> par;
    ObjectHandle<SceneObject> target;
    float speed = 0.1f;
    float PlayTime = 0.5f;

    // Plays only when the effect is stopped, and starts the flight over.
    void Play();
    bool IsSteering() const { return _steering; }

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Steer(float dt);
    bool _steering = false;
    float _time = 0;
    Vec3 _home;
};

} // namespace terminus
