#pragma once
// Pieces of the asset loader: load requests with their callback sets, the agent helper that drives one
// engine load at a time, and the agent that runs one request on its helper. All agents share the set
// of asset names being loaded right now, so that one name is never loaded twice at the same time.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/assets/AssetDatabase.h"
#include "platform/scene/SceneLoader.h"

namespace terminus {

class ReferencePool;

enum class LoadResourceStatus : uint8_t { Success = 0, NotExist = 1, NotReady = 2, TypeError = 3, AssetError = 4 };
const char* LoadResourceStatusName(LoadResourceStatus status);

enum class LoadResourceProgress : uint8_t { Unknown = 0, LoadAsset = 1, LoadScene = 2 };

using UserData = std::any;
using AssetPtr = std::shared_ptr<const Asset>;

class LoadAssetCallbacks {
public:
    using SuccessCallback =
        std::function<void(const std::string& assetName, const AssetPtr& asset, float duration, const UserData& userData)>;
    using FailureCallback = std::function<void(const std::string& assetName, LoadResourceStatus status, const std::string& errorMessage,
                                               const UserData& userData)>;
    using UpdateCallback = std::function<void(const std::string& assetName, float progress, const UserData& userData)>;

    // Throws std::logic_error "Load asset success callback is invalid." without a success callback.
    explicit LoadAssetCallbacks(SuccessCallback success, FailureCallback failure = {}, UpdateCallback update = {});
    const SuccessCallback& Success() const { return _success; }
    const FailureCallback& Failure() const { return _failure; }
    const UpdateCallback& Update() const { return _update; }

private:
    SuccessCallback _success;
    FailureCallback _failure;
    UpdateCallback _update;
};

class LoadSceneCallbacks {
public:
    using SuccessCallback = std::function<void(const std::string& sceneName, float duration, const UserData& userData)>;
    using FailureCallback = std::function<void(const std::string& sceneName, LoadResourceStatus status, const std::string& errorMessage,
                                               const UserData& userData)>;
    using UpdateCallback = std::function<void(const std::string& sceneName, float progress, const UserData& userData)>;

    explicit LoadSceneCallbacks(SuccessCallback success = {}, FailureCallback failure = {}, UpdateCallback update = {})
        : _success(std::move(success)), _failure(std::move(failure)), _update(std::move(update)) {}
    const SuccessCallback& Success() const { return _success; }
    const FailureCallback& Failure() const { return _failure; }
    const UpdateCallback& Update() const { return _update; }

private:
    SuccessCallback _success;
    FailureCallback _failure;
    UpdateCallback _update;
};

// Shared by every agent: the asset names being loaded right now. Held by the context.
struct LoadingAssetNames {
    // A few names at a time, in slots that keep their strings' storage from one load to the next.
    class NameSet {
    public:
        size_t count(std::string_view name) const {
            for (size_t i = 0; i < _used; ++i)
                if (_slots[i] == name) return 1;
            return 0;
        }
        void insert(std::string_view name) {
            if (count(name)) return;
            if (_used == _slots.size()) _slots.emplace_back();
            _slots[_used++].assign(name.data(), name.size());
        }
        void erase(std::string_view name) {
            for (size_t i = 0; i < _used; ++i)
                if (_slots[i] == name) {
                    std::swap(_slots[i], _slots[--_used]);
                    return;
                }
        }
        bool empty() const { return _used == 0; }
        size_t size() const { return _used; }

    private:
        std::vector<std::string> _slots;
        size_t _used = 0;
    };
    NameSet Names;
};

// One load request. Pooled: Clear() empties it for reuse.
class LoadResourceTaskBase {
public:
    virtual ~LoadResourceTaskBase() = default;
    virtual bool IsScene() const = 0;

    int SerialId() const { return _serialId; }
    int Priority() const { return _priority; }
    const UserData& GetUserData() const { return _userData; }
    bool Done() const { return _done; }
    void SetDone(bool done) { _done = done; }
    const std::string& AssetName() const { return _assetName; }
    AssetKind AssetType() const { return _assetType; }
    // Unscaled frame-clock seconds when an agent started the request; negative while not started
    // (frame time rather than the wall clock keeps durations deterministic).
    double StartTime() const { return _startTime; }
    void SetStartTime(double t) { _startTime = t; }

    // Callbacks; what they throw is logged, never passed on.
    virtual void OnLoadSuccess(const AssetPtr& asset, float duration) = 0;
    virtual void OnLoadFailure(LoadResourceStatus status, const std::string& errorMessage) = 0;
    virtual void OnLoadProgress(LoadResourceProgress kind, float progress) = 0;
    // Returns this request to the pool it came from.
    virtual void ReleaseTo(ReferencePool& pool, std::unique_ptr<LoadResourceTaskBase> self) = 0;

    void Clear();

protected:
    // The name is copied into the kept one (a pooled task reuses its storage).
    void Init(int serialId, std::string_view assetName, AssetKind assetType, int priority, UserData userData);

private:
    int _serialId = 0;
    int _priority = 0;
    UserData _userData;
    bool _done = false;
    std::string _assetName;
    AssetKind _assetType = AssetKind::Any;
    double _startTime = -1;
};

class LoadAssetTask final : public LoadResourceTaskBase {
public:
    static std::unique_ptr<LoadAssetTask> Create(ReferencePool& pool, int serialId, std::string_view assetName, AssetKind assetType,
                                                 int priority, std::shared_ptr<const LoadAssetCallbacks> callbacks, UserData userData);
    bool IsScene() const override { return false; }
    void OnLoadSuccess(const AssetPtr& asset, float duration) override;
    void OnLoadFailure(LoadResourceStatus status, const std::string& errorMessage) override;
    void OnLoadProgress(LoadResourceProgress kind, float progress) override;
    void ReleaseTo(ReferencePool& pool, std::unique_ptr<LoadResourceTaskBase> self) override;
    void Clear();

private:
    std::shared_ptr<const LoadAssetCallbacks> _callbacks;
};

class LoadSceneTask final : public LoadResourceTaskBase {
public:
    static std::unique_ptr<LoadSceneTask> Create(ReferencePool& pool, int serialId, std::string_view sceneName, int priority,
                                                 std::shared_ptr<const LoadSceneCallbacks> callbacks, UserData userData);
    bool IsScene() const override { return true; }
    void OnLoadSuccess(const AssetPtr& asset, float duration) override;
    void OnLoadFailure(LoadResourceStatus status, const std::string& errorMessage) override;
    void OnLoadProgress(LoadResourceProgress kind, float progress) override;
    void ReleaseTo(ReferencePool& pool, std::unique_ptr<LoadResourceTaskBase> self) override;
    void Clear();

private:
    std::shared_ptr<const LoadSceneCallbacks> _callbacks;
};

// Drives one engine load at a time and reports through three handlers.
class ILoadResourceAgentHelper {
public:
    using ProgressHandler = std::function<void(LoadResourceProgress kind, float progress)>;
    using CompleteHandler = std::function<void(const AssetPtr& asset)>; // no asset for scenes
    using ErrorHandler = std::function<void(LoadResourceStatus status, const std::string& errorMessage)>;

    virtual ~ILoadResourceAgentHelper() = default;
    virtual const std::string& Name() const = 0;
    virtual void SetHandlers(ProgressHandler progress, CompleteHandler complete, ErrorHandler error) = 0;
    virtual void ReadFile(const std::string& assetName, AssetKind assetType, bool isScene) = 0;
    // Polls the running load once per frame.
    virtual void Update() = 0;
    virtual void Reset() = 0;
};

// Loads assets through the packaged asset folder (the context's asset database) and scenes from
// "Scenes/<name>" into the context's scene world (additively). Handlers fire from Update, except the
// error for an empty name, which ReadFile reports at once.
class DefaultLoadResourceAgentHelper : public ILoadResourceAgentHelper {
public:
    explicit DefaultLoadResourceAgentHelper(std::string name) : _name(std::move(name)) {}
    const std::string& Name() const override { return _name; }
    void SetHandlers(ProgressHandler progress, CompleteHandler complete, ErrorHandler error) override;
    void ReadFile(const std::string& assetName, AssetKind assetType, bool isScene) override;
    void Update() override;
    void Reset() override;

    const std::string& LoadingAssetName() const { return m_AssetName; }
    float LastProgress() const { return m_LastProgress; }
    // Asset path of a scene: "Scenes/<name>" unless the name is a path already.
    static std::string SceneAssetPath(const std::string& sceneName);

private:
    std::string _name;
    ProgressHandler _progress;
    CompleteHandler _complete;
    ErrorHandler _error;
    std::shared_ptr<SceneLoadOperation> _sceneRequest;
    std::shared_ptr<AssetRequest> _assetRequest;
    std::string m_AssetName;
    float m_LastProgress = 0;
};

class LoadResourceAgent {
public:
    enum class StartTaskStatus { Done, CanResume, HasToWait, UnknownError };

    explicit LoadResourceAgent(std::unique_ptr<ILoadResourceAgentHelper> helper);
    LoadResourceAgent(const LoadResourceAgent&) = delete;
    LoadResourceAgent& operator=(const LoadResourceAgent&) = delete;

    ILoadResourceAgentHelper& Helper() { return *_helper; }
    LoadResourceTaskBase* Task() const { return _task; }
    StartTaskStatus Start(LoadResourceTaskBase& task);
    void Update() { _helper->Update(); }
    // Forgets the request (the pool releases it) and resets the helper.
    void Reset();

private:
    void OnHelperProgress(LoadResourceProgress kind, float progress);
    void OnHelperComplete(const AssetPtr& asset);
    void OnHelperError(LoadResourceStatus status, const std::string& errorMessage);

    std::unique_ptr<ILoadResourceAgentHelper> _helper;
    LoadResourceTaskBase* _task = nullptr; // owned by the task pool while it runs
};

} // namespace terminus
