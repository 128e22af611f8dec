/*
 * Tracks each scene by the short name that SceneNameOfPath gives, so a bare name and an asset path
 * of one scene share an entry. LoadScene puts the name in _loading and passes the request to the
 * ResourceComponent; OnLoadSuccess or OnLoadFailure later takes it out, fires the event and then
 * runs the request's callback. UnloadScene only queues, and Update empties that queue. The frame
 * loop calls Update once InstallFrameHooks has run.
 */
#include "core/SceneComponent.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/FrameLoop.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "core/ResourceComponent.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {

SceneComponent::SceneComponent() = default;

void SceneComponent::InstallFrameHooks() {
    if (_hooked) return;
    _hooked = true;
    // Bound at installation: the Entity and FrameEnd hooks keep this world by reference, so it
    // must outlive them, while Update looks up the current world each time.
    SceneWorld& world = SceneWorld::Current();
    FrameHooks& hooks = FrameHooks::Get();
    hooks.Add(FramePhase::Procedure, this, [this](float dt, float realDt) { Update(dt, realDt); });
    hooks.Add(FramePhase::Entity, this, [&world](float dt, float realDt) { world.Update(dt, realDt); });
    hooks.Add(FramePhase::FrameEnd, this, [&world](float, float) { world.FlushDestroyed(); });
}

SceneComponent::~SceneComponent() {
    // The hooks capture this, which is also their owner key, so one Remove withdraws all three
    // before the object is gone.
    if (auto* ctx = Context::TryCurrent())
        if (auto* hooks = ctx->Find<FrameHooks>()) hooks->Remove(this);
}

std::string SceneComponent::LoadError(const std::string& sceneName) const {
    auto it = _errors.find(SceneNameOfPath(sceneName));
    return it == _errors.end() ? std::string() : it->second;
}

bool SceneComponent::SceneIsLoaded(const std::string& sceneName) const {
    std::string name = SceneNameOfPath(sceneName);
    // Both must agree: a scene that left the world by another route no longer counts as loaded,
    // even if its name is still in the set.
    return _loaded.count(name) > 0 && SceneWorld::Current().HasScene(name);
}
bool SceneComponent::SceneIsLoading(const std::string& sceneName) const { return _loading.count(SceneNameOfPath(sceneName)) > 0; }
bool SceneComponent::SceneIsUnloading(const std::string& sceneName) const {
    std::string name = SceneNameOfPath(sceneName);
    return std::any_of(_unloading.begin(), _unloading.end(), [&](auto& u) { return u.first == name; });
}

bool SceneComponent::LoadScene(const std::string& sceneName, int priority, LoadResultCallback done) {
    std::string name = SceneNameOfPath(sceneName);
    if (name.empty()) {
        log::Error("Scene asset name is invalid.");
        return false;
    }
    if (SceneIsUnloading(name)) {
        log::Error(fmt::format("Scene asset '{0}' is being unloaded.", name));
        return false;
    }
    if (SceneIsLoading(name)) {
        log::Error(fmt::format("Scene asset '{0}' is being loaded.", name));
        return false;
    }
    // The second test also refuses a scene that is in the world without having been loaded through
    // this component.
    if (SceneIsLoaded(name) || SceneWorld::Current().HasScene(name)) {
        log::Error(fmt::format("Scene asset '{0}' is already loaded.", name));
        return false;
    }
    LoadSceneCallbacks callbacks(
        [this](const std::string& requested, float duration, const UserData& userData) { OnLoadSuccess(requested, duration, userData); },
        [this](const std::string& requested, LoadResourceStatus status, const std::string& message, const UserData& userData) {
            OnLoadFailure(requested, status, message, userData);
        });
    _loading.insert(name);
    _errors.erase(name);
    // An empty callback is not wrapped, so the handlers' any_cast gives null and they skip the
    // call; invoking an empty std::function would throw.
    UserData userData = done ? UserData(std::move(done)) : UserData();
    if (Context::Current().Get<ResourceComponent>().LoadScene(sceneName, priority, callbacks, std::move(userData)) == 0) {
        // A refused request never calls back, so the mark is taken off here; otherwise the name
        // would count as loading for good.
        _loading.erase(name);
        return false;
    }
    return true;
}

void SceneComponent::OnLoadSuccess(const std::string& requested, float duration, const UserData& userData) {
    std::string name = SceneNameOfPath(requested);
    // The sets are settled before the event and the callback, so the callback already sees the
    // scene as loaded.
    _loading.erase(name);
    _loaded.insert(name);
    log::Info(fmt::format("Load scene '{0}' success in {1}s.", name, json::FormatFloat(duration)));
    MyGameEntry::Event().Fire(this, Event::LoadSceneSuccessEventArgs::Create(name));
    if (auto* cb = std::any_cast<LoadResultCallback>(&userData)) (*cb)(name, true, {});
}

void SceneComponent::OnLoadFailure(const std::string& requested, LoadResourceStatus status, const std::string& message,
                                   const UserData& userData) {
    std::string name = SceneNameOfPath(requested);
    _loading.erase(name);
    // The substitute text keeps LoadError non-empty after a failure; the event and the callback
    // get the message as it came, even when empty.
    _errors[name] = message.empty() ? std::string("Load scene failure.") : message;
    log::Error(fmt::format("Load scene failure, scene asset name '{0}', status '{1}', error message '{2}'.", requested,
                           LoadResourceStatusName(status), message));
    MyGameEntry::Event().Fire(this, Event::LoadSceneFailureEventArgs::Create(name, message));
    if (auto* cb = std::any_cast<LoadResultCallback>(&userData)) (*cb)(name, false, message);
}

bool SceneComponent::UnloadScene(const std::string& sceneName, UnloadResultCallback done) {
    std::string name = SceneNameOfPath(sceneName);
    if (!SceneIsLoaded(name)) {
        log::Error(fmt::format("Scene asset '{0}' is not loaded.", name));
        return false;
    }
    // The name stays in _loaded until Update runs, so the check above lets a second request
    // through and this one stops it.
    if (SceneIsUnloading(name)) {
        log::Error(fmt::format("Scene asset '{0}' is being unloaded.", name));
        return false;
    }
    _unloading.emplace_back(name, std::move(done));
    return true;
}

void SceneComponent::Update(float, float) {
    // The batch is moved out first, so a callback that queues another unload adds to a fresh list,
    // handled in the next Update, and does not disturb this loop.
    auto pending = std::move(_unloading);
    _unloading.clear();
    for (auto& [name, done] : pending) {
        bool ok = SceneWorld::Current().UnloadScene(name);
        // Dropped before done runs, so the callback already sees the scene as not loaded.
        _loaded.erase(name);
        if (!ok) log::Error(fmt::format("Unload scene failure, scene asset name '{0}'.", name));
        if (done) done(name, ok);
    }
}

} // namespace terminus
