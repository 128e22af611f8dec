#pragma once
// The asset loader: every asset of the game (tables, models, forms, scenes) is loaded asynchronously
// by path through a small pool of agents. Requests wait in a queue ordered by descending priority,
// then by arrival; at most AgentCount() load at a time and never two of the same name. Callbacks run
// on the main thread, from Update, at the earliest one frame after the request.
#include <memory>
#include <string>
#include <vector>

#include "core/LoadResourceAgent.h"

namespace terminus {

class UnloadSceneCallbacks {
public:
    using SuccessCallback = std::function<void(const std::string& sceneName, const UserData& userData)>;
    using FailureCallback = std::function<void(const std::string& sceneName, const UserData& userData)>;
    explicit UnloadSceneCallbacks(SuccessCallback success = {}, FailureCallback failure = {})
        : _success(std::move(success)), _failure(std::move(failure)) {}
    const SuccessCallback& Success() const { return _success; }
    const FailureCallback& Failure() const { return _failure; }

private:
    SuccessCallback _success;
    FailureCallback _failure;
};

// The loader's logic: the request queue and the agents.
class ResourceManager {
public:
    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;
    ~ResourceManager();

    // Queue an asset request; returns its serial id, or 0 when refused (empty name: "Asset name is
    // invalid."; no callbacks: "Load asset callbacks is invalid.", both logged as errors).
    int LoadAsset(const std::string& assetName, int priority, std::shared_ptr<const LoadAssetCallbacks> callbacks, UserData userData = {});
    int LoadAsset(const std::string& assetName, AssetKind assetType, int priority, std::shared_ptr<const LoadAssetCallbacks> callbacks,
                  UserData userData = {});
    // Queue a scene request ("Scene asset name is invalid.", "Load scene callbacks is invalid.").
    int LoadScene(const std::string& sceneAssetName, int priority, std::shared_ptr<const LoadSceneCallbacks> callbacks,
                  UserData userData = {});
    // Whether the asset folder has the asset.
    bool HasAsset(const std::string& assetName) const;
    void UnloadAsset(const AssetPtr&) {}
    // Drops every waiting and running request without calling back.
    void Shutdown();

    void AddLoadResourceAgentHelper(std::unique_ptr<ILoadResourceAgentHelper> helper);
    size_t AgentCount() const { return _agents.size(); }
    size_t WaitingCount() const { return _waiting.size(); }
    size_t WorkingCount() const;
    // Serial id of the last request (0 before the first).
    int LastSerialId() const { return _serial; }

    // Advances the running loads, frees finished agents, then starts waiting requests on free agents.
    void Update(float elapseSeconds, float realElapseSeconds);

private:
    struct Slot {
        std::unique_ptr<LoadResourceAgent> agent;
        std::unique_ptr<LoadResourceTaskBase> task; // running or finished, until freed
    };
    void Enqueue(std::unique_ptr<LoadResourceTaskBase> task);
    void Release(std::unique_ptr<LoadResourceTaskBase> task);

    std::vector<Slot> _agents;
    std::vector<std::unique_ptr<LoadResourceTaskBase>> _waiting; // keeps its storage between requests
    int _serial = 0;
};

// The scene-side service (MyGameEntry::Resource()), held by the context. It adds its Update to the
// frame's Input phase; the frame loop advances the asset database before that.
class ResourceComponent {
public:
    static constexpr int kLoadResourceAgentHelperCount = 3;
    static constexpr float kDefaultMaxUnloadUnusedAssetsInterval = 300.0f;

    ResourceComponent();
    ~ResourceComponent();
    ResourceComponent(const ResourceComponent&) = delete;
    ResourceComponent& operator=(const ResourceComponent&) = delete;

    // An empty name logs "Asset name is invalid." and does nothing; returns the serial id (0: refused).
    int LoadAsset(const std::string& assetName, AssetKind assetType, int priority, const LoadAssetCallbacks& callbacks,
                  UserData userData = {});
    int LoadAsset(const std::string& assetName, const LoadAssetCallbacks& callbacks, UserData userData = {}) {
        return LoadAsset(assetName, AssetKind::Any, 0, callbacks, std::move(userData));
    }
    void UnloadAsset(const AssetPtr& asset) { _manager.UnloadAsset(asset); }
    int LoadScene(const std::string& sceneAssetName, int priority, const LoadSceneCallbacks& callbacks, UserData userData = {});
    bool HasAsset(const std::string& assetName) const { return _manager.HasAsset(assetName); }

    ResourceManager& Manager() { return _manager; }
    float MaxUnloadUnusedAssetsInterval() const { return m_MaxUnloadUnusedAssetsInterval; }
    void SetMaxUnloadUnusedAssetsInterval(float seconds) { m_MaxUnloadUnusedAssetsInterval = seconds; }

    void Update(float elapseSeconds, float realElapseSeconds);
    // Adds Update to the frame loop's Input phase (once).
    void InstallFrameHook();

private:
    ResourceManager _manager;
    bool _hooked = false;
    float m_MaxUnloadUnusedAssetsInterval = kDefaultMaxUnloadUnusedAssetsInterval;
    float _lastUnloadUnusedAssetsOperationElapseSeconds = 0;
};

} // namespace terminus
