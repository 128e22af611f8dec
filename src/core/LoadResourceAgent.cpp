/*
 * Carries one load from request to callback. LoadResourceAgent::Start passes a task's name to the
 * helper, whose Update watches the running request and reports progress, completion or failure
 * through three handlers; the agent forwards these to the task, and the task calls the requester's
 * callbacks. LoadingAssetNames in the current context is shared state that stops a name from being
 * loaded twice at once. A name enters it in Start and leaves it when the load completes or fails.
 */
#include "core/LoadResourceAgent.h"

#include <stdexcept>

#include <fmt/format.h>

#include "core/MyGameEntry.h"
#include "platform/log/Log.h"
#include "platform/pool/ReferencePool.h"
#include "platform/scene/SceneWorld.h"
#include "platform/time/Time.h"

namespace terminus {

const char* LoadResourceStatusName(LoadResourceStatus status) {
    switch (status) {
    case LoadResourceStatus::Success: return "Success";
    case LoadResourceStatus::NotExist: return "NotExist";
    case LoadResourceStatus::NotReady: return "NotReady";
    case LoadResourceStatus::TypeError: return "TypeError";
    case LoadResourceStatus::AssetError: return "AssetError";
    }
    // Reached by a value without a case above. With no default label, compilers can warn when a
    // new status is not handled.
    return "Unknown";
}

namespace {

// Requester callbacks must not break the loader: what they throw is logged.
template <class F> void Guarded(const char* what, const std::string& name, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log::Error(fmt::format("{0} callback of '{1}' failed: {2}", what, name, e.what()));
    }
}

} // namespace

// ---- callbacks ----

LoadAssetCallbacks::LoadAssetCallbacks(SuccessCallback success, FailureCallback failure, UpdateCallback update)
    : _success(std::move(success)), _failure(std::move(failure)), _update(std::move(update)) {
    // Only the success callback is required; the task tests the failure and update callbacks
    // before calling them.
    if (!_success) throw std::logic_error("Load asset success callback is invalid.");
}

// ---- tasks ----

void LoadResourceTaskBase::Init(int serialId, std::string_view assetName, AssetKind assetType, int priority, UserData userData) {
    // Sets every base field, so nothing from a pooled task's earlier use survives. A start time of
    // -1 means not started.
    _serialId = serialId;
    _assetName.assign(assetName.data(), assetName.size());
    _assetType = assetType;
    _priority = priority;
    _userData = std::move(userData);
    _done = false;
    _startTime = -1;
}

void LoadResourceTaskBase::Clear() {
    _serialId = 0;
    _priority = 0;
    // Lets go of the requester's data, so that an idle task in the pool does not hold on to it.
    _userData.reset();
    _done = false;
    _assetName.clear();
    _assetType = AssetKind::Any;
    _startTime = -1;
}

std::unique_ptr<LoadAssetTask> LoadAssetTask::Create(ReferencePool& pool, int serialId, std::string_view assetName, AssetKind assetType,
                                                     int priority, std::shared_ptr<const LoadAssetCallbacks> callbacks, UserData userData) {
    auto task = pool.Acquire<LoadAssetTask>();
    task->Init(serialId, assetName, assetType, priority, std::move(userData));
    // The base Init knows nothing of callbacks, so they are set here, and the override of Clear
    // drops them again.
    task->_callbacks = std::move(callbacks);
    return task;
}

void LoadAssetTask::OnLoadSuccess(const AssetPtr& asset, float duration) {
    if (!_callbacks || !_callbacks->Success()) return;
    Guarded("Load asset success", AssetName(), [&] { _callbacks->Success()(AssetName(), asset, duration, GetUserData()); });
}

void LoadAssetTask::OnLoadFailure(LoadResourceStatus status, const std::string& errorMessage) {
    if (!_callbacks || !_callbacks->Failure()) return;
    Guarded("Load asset failure", AssetName(), [&] { _callbacks->Failure()(AssetName(), status, errorMessage, GetUserData()); });
}

void LoadAssetTask::OnLoadProgress(LoadResourceProgress kind, float progress) {
    // Progress of another kind is dropped, so the requester sees a single series of values for the
    // asset itself.
    if (kind != LoadResourceProgress::LoadAsset || !_callbacks || !_callbacks->Update()) return;
    Guarded("Load asset update", AssetName(), [&] { _callbacks->Update()(AssetName(), progress, GetUserData()); });
}

void LoadAssetTask::ReleaseTo(ReferencePool& pool, std::unique_ptr<LoadResourceTaskBase> self) {
    // Ownership moves from the base pointer to one of the concrete type, which the pool is called
    // with. The cast is unchecked: self must own a LoadAssetTask.
    pool.Release(std::unique_ptr<LoadAssetTask>(static_cast<LoadAssetTask*>(self.release())));
}

void LoadAssetTask::Clear() {
    LoadResourceTaskBase::Clear();
    _callbacks.reset();
}

std::unique_ptr<LoadSceneTask> LoadSceneTask::Create(ReferencePool& pool, int serialId, std::string_view sceneName, int priority,
                                                     std::shared_ptr<const LoadSceneCallbacks> callbacks, UserData userData) {
    auto task = pool.Acquire<LoadSceneTask>();
    // The kind is fixed to Scene, so callers give only a name.
    task->Init(serialId, sceneName, AssetKind::Scene, priority, std::move(userData));
    task->_callbacks = std::move(callbacks);
    return task;
}

// The asset goes unused: the helper completes a scene with a null pointer, and the scene callback
// has no parameter for it.
void LoadSceneTask::OnLoadSuccess(const AssetPtr&, float duration) {
    if (!_callbacks || !_callbacks->Success()) return;
    Guarded("Load scene success", AssetName(), [&] { _callbacks->Success()(AssetName(), duration, GetUserData()); });
}

void LoadSceneTask::OnLoadFailure(LoadResourceStatus status, const std::string& errorMessage) {
    if (!_callbacks || !_callbacks->Failure()) return;
    Guarded("Load scene failure", AssetName(), [&] { _callbacks->Failure()(AssetName(), status, errorMessage, GetUserData()); });
}

void LoadSceneTask::OnLoadProgress(LoadResourceProgress kind, float progress) {
    if (kind != LoadResourceProgress::LoadScene || !_callbacks || !_callbacks->Update()) return;
    Guarded("Load scene update", AssetName(), [&] { _callbacks->Update()(AssetName(), progress, GetUserData()); });
}

void LoadSceneTask::ReleaseTo(ReferencePool& pool, std::unique_ptr<LoadResourceTaskBase> self) {
    pool.Release(std::unique_ptr<LoadSceneTask>(static_cast<LoadSceneTask*>(self.release())));
}

void LoadSceneTask::Clear() {
    LoadResourceTaskBase::Clear();
    _callbacks.reset();
}

// ---- helper ----

std::string DefaultLoadResourceAgentHelper::SceneAssetPath(const std::string& sceneName) { return terminus::SceneAssetPath(sceneName); }

void DefaultLoadResourceAgentHelper::SetHandlers(ProgressHandler progress, CompleteHandler complete, ErrorHandler error) {
    _progress = std::move(progress);
    _complete = std::move(complete);
    _error = std::move(error);
}

void DefaultLoadResourceAgentHelper::ReadFile(const std::string& assetName, AssetKind assetType, bool isScene) {
    // Without all three handlers an outcome could not be reported, so nothing is started and the
    // problem is only logged.
    if (!_progress || !_complete || !_error) {
        log::Fatal("Load resource agent helper handler is invalid.");
        return;
    }
    if (assetName.empty()) {
        // Reports from inside ReadFile, so a task can already have failed by the time
        // LoadResourceAgent::Start returns.
        _error(LoadResourceStatus::AssetError, "Can not load asset from asset bundle which child name is invalid.");
        return;
    }
    m_AssetName = assetName;
    // Only one of the two requests is set per load, and Update looks at the scene request first.
    if (isScene) {
        _sceneRequest = LoadSceneAsync(SceneWorld::Current(), MyGameEntry::Assets(), assetName);
    } else {
        _assetRequest = MyGameEntry::Assets().LoadAsync(assetName, assetType);
    }
}

void DefaultLoadResourceAgentHelper::Update() {
    if (_sceneRequest) {
        // The local copy stays usable when the member is reset, either below or by a handler that
        // calls Reset.
        auto op = _sceneRequest;
        op->Poll();
        if (op->IsDone()) {
            if (op->Succeeded()) {
                // State is cleared before the handler runs, so a load started from inside it finds
                // the helper free and is not wiped afterwards.
                _sceneRequest.reset();
                m_AssetName.clear();
                m_LastProgress = 0;
                _complete(nullptr);
            } else {
                // The reason goes with the message: a scene that is there but broken says what is wrong.
                _error(LoadResourceStatus::AssetError,
                       fmt::format("找不到场景 '{0}'", op->SceneName()) + (op->Error().empty() ? "" : ": " + op->Error()));
            }
            return;
        }
        // Reports changes only: after a reset, polls of 0, 0.4 and 0.4 give one report, of 0.4.
        // Completion is tested first, so a final 1 may never be reported as progress.
        if (op->Progress() != m_LastProgress) {
            m_LastProgress = op->Progress();
            _progress(LoadResourceProgress::LoadScene, m_LastProgress);
        }
        return;
    }
    if (_assetRequest) {
        auto request = _assetRequest;
        if (request->IsDone()) {
            // A finished request with a null result counts as a failure.
            if (auto asset = request->Result()) {
                _assetRequest.reset();
                m_AssetName.clear();
                m_LastProgress = 0;
                _complete(asset);
            } else {
                // The request stays set here and the receiver has to call Reset, as OnHelperError
                // does; otherwise the next Update would report the same failure again.
                _error(LoadResourceStatus::AssetError, fmt::format("找不到资源：{0}", request->Path()));
            }
            return;
        }
        if (request->Progress() != m_LastProgress) {
            m_LastProgress = request->Progress();
            _progress(LoadResourceProgress::LoadAsset, m_LastProgress);
        }
    }
}

void DefaultLoadResourceAgentHelper::Reset() {
    _sceneRequest.reset();
    _assetRequest.reset();
    m_AssetName.clear();
    m_LastProgress = 0;
}

// ---- agent ----

LoadResourceAgent::LoadResourceAgent(std::unique_ptr<ILoadResourceAgentHelper> helper) : _helper(std::move(helper)) {
    if (!_helper) throw std::logic_error("Load resource agent helper is invalid.");
    // The handlers capture this, so the agent must stay at one address for as long as the helper
    // can call them.
    _helper->SetHandlers([this](LoadResourceProgress kind, float progress) { OnHelperProgress(kind, progress); },
                         [this](const AssetPtr& asset) { OnHelperComplete(asset); },
                         [this](LoadResourceStatus status, const std::string& message) { OnHelperError(status, message); });
}

LoadResourceAgent::StartTaskStatus LoadResourceAgent::Start(LoadResourceTaskBase& task) {
    auto& loading = Context::Current().Get<LoadingAssetNames>().Names;
    task.SetStartTime(MyGameEntry::Time().UnscaledTime());
    // The name is already being loaded. The task is not taken on and its start time goes back to
    // -1, so it can be offered again later.
    if (loading.count(task.AssetName())) {
        task.SetStartTime(-1);
        return StartTaskStatus::HasToWait;
    }
    // Set before ReadFile, which may report an error at once; OnHelperError ignores reports while
    // no task is set. The agent does not own the task, so it must outlive the load or a Reset.
    _task = &task;
    loading.insert(task.AssetName());
    _helper->ReadFile(task.AssetName(), task.AssetType(), task.IsScene());
    return StartTaskStatus::CanResume;
}

void LoadResourceAgent::Reset() {
    _helper->Reset();
    _task = nullptr;
}

void LoadResourceAgent::OnHelperProgress(LoadResourceProgress kind, float progress) {
    if (_task) _task->OnLoadProgress(kind, progress);
}

void LoadResourceAgent::OnHelperComplete(const AssetPtr& asset) {
    // A task gets one outcome: once it is done, later reports are ignored. The pointer itself
    // stays set until Reset.
    if (!_task || _task->Done()) return;
    LoadResourceTaskBase& task = *_task;
    // Freed before the callback runs, so a requester that asks for the same name from inside it is
    // not told to wait.
    Context::Current().Get<LoadingAssetNames>().Names.erase(task.AssetName());
    _helper->Reset();
    // A start at 10.0 and completion at 12.5 give 2.5 seconds; a negative difference is passed on
    // as 0.
    double duration = MyGameEntry::Time().UnscaledTime() - task.StartTime();
    task.SetDone(true);
    task.OnLoadSuccess(asset, static_cast<float>(duration < 0 ? 0 : duration));
}

void LoadResourceAgent::OnHelperError(LoadResourceStatus status, const std::string& errorMessage) {
    if (!_task || _task->Done()) return;
    LoadResourceTaskBase& task = *_task;
    // The message survives this reset, because the helper builds it as a temporary that lives
    // until its handler call returns.
    _helper->Reset();
    Context::Current().Get<LoadingAssetNames>().Names.erase(task.AssetName());
    // Marked done before the callback, so a report arriving while it runs cannot give the task a
    // second outcome.
    task.SetDone(true);
    task.OnLoadFailure(status, errorMessage);
}

} // namespace terminus
