#pragma once
// The scene service (MyGameEntry::Scene()), held by the context: loads scenes by name additively
// through the asset loader, knows which scenes are loading and loaded, and unloads them. Outcomes are
// raised on the event pool (Event::LoadSceneSuccessEventArgs, Event::LoadSceneFailureEventArgs) and
// reported to the optional callback of the request.
// It also drives the scene world in the frame: component Start/Update in the Entity phase, pending
// unloads in the Procedure phase, and deferred destroys at FrameEnd.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Events.h"
#include "core/LoadResourceAgent.h"

namespace terminus {

namespace Event {

// A scene failed to load.
class LoadSceneFailureEventArgs : public GameEvent<LoadSceneFailureEventArgs> {
public:
    static std::unique_ptr<LoadSceneFailureEventArgs> Create(std::string sceneName, std::string errorMessage) {
        auto e = Acquire();
        e->_sceneName = std::move(sceneName);
        e->_errorMessage = std::move(errorMessage);
        return e;
    }
    const std::string& SceneName() const { return _sceneName; }
    const std::string& ErrorMessage() const { return _errorMessage; }

private:
    std::string _sceneName;
    std::string _errorMessage;
};

} // namespace Event

class SceneComponent {
public:
    using LoadResultCallback = std::function<void(const std::string& sceneName, bool success, const std::string& errorMessage)>;
    using UnloadResultCallback = std::function<void(const std::string& sceneName, bool success)>;

    SceneComponent();
    ~SceneComponent();
    SceneComponent(const SceneComponent&) = delete;
    SceneComponent& operator=(const SceneComponent&) = delete;

    // Starts loading a scene (a name such as "GameScene", or an asset path). Refused with a logged
    // error when the name is empty or the scene is loading, loaded or being unloaded already.
    bool LoadScene(const std::string& sceneName, int priority = 0, LoadResultCallback done = {});
    // Unloads a loaded scene in the next Update (so that no object of the scene goes away under a hook
    // that is running). Refused with a logged error when the scene is not loaded.
    bool UnloadScene(const std::string& sceneName, UnloadResultCallback done = {});

    bool SceneIsLoaded(const std::string& sceneName) const;
    bool SceneIsLoading(const std::string& sceneName) const;
    bool SceneIsUnloading(const std::string& sceneName) const;
    std::vector<std::string> GetLoadedSceneNames() const { return {_loaded.begin(), _loaded.end()}; }
    // Why the last load of the scene failed; empty when it did not fail (or is loading again).
    std::string LoadError(const std::string& sceneName) const;

    // Carries out the pending unloads.
    void Update(float elapseSeconds, float realElapseSeconds);
    // Adds the frame work (once): Update in the Procedure phase, the scene world's update in the
    // Entity phase and its pending destroys in the FrameEnd phase.
    void InstallFrameHooks();

private:
    void OnLoadSuccess(const std::string& requested, float duration, const UserData& userData);
    void OnLoadFailure(const std::string& requested, LoadResourceStatus status, const std::string& message, const UserData& userData);

    std::set<std::string, std::less<>> _loading;
    std::set<std::string, std::less<>> _loaded;
    std::vector<std::pair<std::string, UnloadResultCallback>> _unloading;
    std::map<std::string, std::string, std::less<>> _errors;
    bool _hooked = false;
};

} // namespace terminus
