#pragma once
// Asynchronous loading of scenes from the asset folder. A scene named "GameScene" is the asset
// "Scenes/GameScene" in its JSON form ({"name": ..., "objects": [...]}); it is read through the asset
// database, parsed in the first poll after its text has arrived and built additively into the scene
// world in the next. The operation completes at the earliest in a later frame than the request.
#include <memory>
#include <string>

namespace terminus {

class AssetDatabase;
class AssetRequest;
class SceneWorld;

class SceneLoadOperation {
public:
    const std::string& SceneName() const { return _sceneName; }
    const std::string& AssetPath() const { return _assetPath; }
    bool IsDone() const { return _done; }
    bool Succeeded() const { return _done && _error.empty(); }
    float Progress() const;
    // Why the load failed; empty on success and while running.
    const std::string& Error() const { return _error; }
    // Looks at the asset request and builds the scene once its text is there. Safe to call any number
    // of times; does nothing once done.
    void Poll();

private:
    friend std::shared_ptr<SceneLoadOperation> LoadSceneAsync(SceneWorld&, AssetDatabase&, const std::string&);
    SceneWorld* _world = nullptr;
    std::shared_ptr<AssetRequest> _request;
    std::string _sceneName;
    std::string _assetPath;
    bool _done = false;
    bool _parsed = false; // the text was parsed in an earlier poll
    std::string _error;
};

// Asset path of a scene: "Scenes/<name>", or the name itself when it is a path already.
std::string SceneAssetPath(const std::string& sceneNameOrPath);
// Name of the scene an asset path holds: its last path segment.
std::string SceneNameOfPath(const std::string& sceneNameOrPath);

// Starts loading a scene by name (or asset path). A scene of that name that is loaded already makes
// the operation fail in its first poll.
std::shared_ptr<SceneLoadOperation> LoadSceneAsync(SceneWorld& world, AssetDatabase& assets, const std::string& sceneNameOrPath);

} // namespace terminus
