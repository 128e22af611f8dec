/*
 * Queues asset and scene requests by priority and runs them on a fixed set of agents, one request
 * per agent. A load call only creates a pooled task and puts it in the queue; the start, the
 * polling and the release all happen in the manager's Update. The component owns the manager, and
 * once InstallFrameHook has been called it is driven from the Input phase of each frame. A task
 * belongs to the queue, then to an agent's slot, and finally goes back to the reference pool.
 */
#include "core/ResourceComponent.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "platform/log/Log.h"
#include "platform/pool/ReferencePool.h"

namespace terminus {

// ---- ResourceManager ----

ResourceManager::~ResourceManager() = default; // requests die with it; the pool may be gone already

// Needs the current context with its name set and reference pool still alive, as every task goes
// back to the pool here.
void ResourceManager::Shutdown() {
    auto& names = Context::Current().Get<LoadingAssetNames>().Names;
    for (auto& slot : _agents) {
        if (!slot.task) continue;
        // The name set belongs to the context, so the name of an unfinished load would stay there
        // and keep later requests for it waiting. It is read before Release, which gives the task
        // away.
        if (!slot.task->Done()) names.erase(slot.task->AssetName());
        slot.agent->Reset();
        Release(std::move(slot.task));
    }
    while (!_waiting.empty()) {
        auto task = std::move(_waiting.front());
        _waiting.erase(_waiting.begin());
        Release(std::move(task));
    }
}

int ResourceManager::LoadAsset(const std::string& assetName, int priority, std::shared_ptr<const LoadAssetCallbacks> callbacks,
                               UserData userData) {
    return LoadAsset(assetName, AssetKind::Any, priority, std::move(callbacks), std::move(userData));
}

int ResourceManager::LoadAsset(const std::string& assetName, AssetKind assetType, int priority,
                               std::shared_ptr<const LoadAssetCallbacks> callbacks, UserData userData) {
    if (assetName.empty()) {
        log::Error("Asset name is invalid.");
        return 0;
    }
    if (!callbacks) {
        log::Error("Load asset callbacks is invalid.");
        return 0;
    }
    // Asset and scene requests share this counter, so a serial identifies a request of either
    // kind. Refused requests return 0 and use up no number.
    int serial = ++_serial;
    Enqueue(LoadAssetTask::Create(MyGameEntry::ObjectPool(), serial, assetName, assetType, priority, std::move(callbacks),
                                  std::move(userData)));
    return serial;
}

int ResourceManager::LoadScene(const std::string& sceneAssetName, int priority, std::shared_ptr<const LoadSceneCallbacks> callbacks,
                               UserData userData) {
    if (sceneAssetName.empty()) {
        log::Error("Scene asset name is invalid.");
        return 0;
    }
    if (!callbacks) {
        log::Error("Load scene callbacks is invalid.");
        return 0;
    }
    int serial = ++_serial;
    Enqueue(LoadSceneTask::Create(MyGameEntry::ObjectPool(), serial, sceneAssetName, priority, std::move(callbacks), std::move(userData)));
    return serial;
}

bool ResourceManager::HasAsset(const std::string& assetName) const { return !assetName.empty() && MyGameEntry::Assets().Exists(assetName); }

void ResourceManager::AddLoadResourceAgentHelper(std::unique_ptr<ILoadResourceAgentHelper> helper) {
    _agents.push_back(Slot{std::make_unique<LoadResourceAgent>(std::move(helper)), nullptr});
}

size_t ResourceManager::WorkingCount() const {
    return static_cast<size_t>(std::count_if(_agents.begin(), _agents.end(), [](const Slot& s) { return s.task != nullptr; }));
}

void ResourceManager::Enqueue(std::unique_ptr<LoadResourceTaskBase> task) {
    // Descending priority; equal priorities keep their arrival order.
    auto it = std::find_if(_waiting.begin(), _waiting.end(), [&](const auto& w) { return w->Priority() < task->Priority(); });
    // Inserts before the first lower priority, or at the end if there is none. With 5, 3, 3
    // waiting, a new 4 lands right after the 5, and a new 3 goes last.
    _waiting.insert(it, std::move(task));
}

void ResourceManager::Release(std::unique_ptr<LoadResourceTaskBase> task) {
    // The raw pointer is taken first because the call also moves ownership of the same task into
    // its argument.
    auto* raw = task.get();
    raw->ReleaseTo(MyGameEntry::ObjectPool(), std::move(task));
}

// The order of the three passes matters: an agent whose load ends in the first is freed in the
// second and can take a new request in the third, all in one call. A request started in the third
// pass is first polled by the next call.
void ResourceManager::Update(float, float) {
    // Running loads report from their helpers' polls.
    for (size_t i = 0; i < _agents.size(); ++i)
        if (_agents[i].task && !_agents[i].task->Done()) _agents[i].agent->Update();
    // Free the agents whose request is over.
    for (auto& slot : _agents) {
        if (slot.task && slot.task->Done()) {
            // Reset comes first because the agent holds a plain pointer to the task, which must be
            // dropped before the pool gets it. Moving the task out leaves the slot null, which
            // marks the agent as free.
            slot.agent->Reset();
            Release(std::move(slot.task));
        }
    }
    // Start waiting requests on free agents; a request whose asset is being loaded waits its turn.
    for (auto& slot : _agents) {
        if (slot.task) continue;
        for (auto it = _waiting.begin(); it != _waiting.end(); ++it) {
            auto status = slot.agent->Start(**it);
            // A blocked request keeps its place and the search goes on, so it doesn't hold up
            // those behind it. If A must wait and B is next, this agent takes B.
            if (status == LoadResourceAgent::StartTaskStatus::HasToWait) continue;
            // Any other status, errors included, moves the request into the slot. The queue entry
            // is null after the move, so it is erased at once, and the loop ends because the
            // iterator is no longer valid.
            slot.task = std::move(*it);
            _waiting.erase(it);
            break;
        }
        if (_waiting.empty()) break;
    }
}

// ---- ResourceComponent ----

ResourceComponent::~ResourceComponent() {
    // The hook captures this component, so it must be removed before the object is gone. Both
    // lookups are checked because the context or its hooks may no longer exist.
    if (auto* ctx = Context::TryCurrent())
        if (auto* hooks = ctx->Find<FrameHooks>()) hooks->Remove(this);
}

ResourceComponent::ResourceComponent() {
    for (int i = 0; i < kLoadResourceAgentHelperCount; ++i)
        _manager.AddLoadResourceAgentHelper(
            std::make_unique<DefaultLoadResourceAgentHelper>(fmt::format("Load Resource Agent Helper - {0}", i)));
}

void ResourceComponent::InstallFrameHook() {
    // A second registration would run Update twice per frame.
    if (_hooked) return;
    _hooked = true;
    FrameHooks::Get().Add(FramePhase::Input, this, [this](float dt, float realDt) { Update(dt, realDt); });
}

int ResourceComponent::LoadAsset(const std::string& assetName, AssetKind assetType, int priority, const LoadAssetCallbacks& callbacks,
                                 UserData userData) {
    // Checked before the callback set is copied to the heap, so an empty name costs no allocation.
    if (assetName.empty()) {
        log::Error("Asset name is invalid.");
        return 0;
    }
    return _manager.LoadAsset(assetName, assetType, priority, std::make_shared<const LoadAssetCallbacks>(callbacks), std::move(userData));
}

int ResourceComponent::LoadScene(const std::string& sceneAssetName, int priority, const LoadSceneCallbacks& callbacks, UserData userData) {
    return _manager.LoadScene(sceneAssetName, priority, std::make_shared<const LoadSceneCallbacks>(callbacks), std::move(userData));
}

void ResourceComponent::Update(float elapseSeconds, float realElapseSeconds) {
    _manager.Update(elapseSeconds, realElapseSeconds);

    // Nothing is cached, so the periodic release of unused assets has nothing to free; it keeps its
    // rhythm and its log line.
    _lastUnloadUnusedAssetsOperationElapseSeconds += realElapseSeconds;
    // The sum counts real seconds and restarts at zero, dropping any excess: with an interval of
    // 60, a sum of 60.2 becomes 0, not 0.2.
    if (_lastUnloadUnusedAssetsOperationElapseSeconds >= m_MaxUnloadUnusedAssetsInterval) {
        log::Info("Unload unused assets...");
        _lastUnloadUnusedAssetsOperationElapseSeconds = 0;
    }
}

} // namespace terminus
