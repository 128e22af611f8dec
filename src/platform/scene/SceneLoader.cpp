/*
 * Turns a scene name or path into a load that advances only when Poll is called. LoadSceneAsync
 * fills the operation and starts the asset request; Poll waits for it, parses the text, then hands
 * the JSON to the world and keeps a failure as text in _error. The operation holds a plain pointer
 * to the world, so the world must outlive the polling.
 */
#include "platform/scene/SceneLoader.h"

#include <fmt/format.h>

#include "platform/assets/AssetDatabase.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {

std::string SceneAssetPath(const std::string& sceneNameOrPath) {
    if (sceneNameOrPath.find('/') != std::string::npos) return sceneNameOrPath;
    return "Scenes/" + sceneNameOrPath;
}

std::string SceneNameOfPath(const std::string& sceneNameOrPath) {
    size_t slash = sceneNameOrPath.rfind('/');
    std::string name = slash == std::string::npos ? sceneNameOrPath : sceneNameOrPath.substr(slash + 1);
    // "Levels/Main.json" gives "Main"; "Main.txt" keeps its ending, and so does ".json", whose dot
    // is at 0.
    if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0 && name.substr(dot) == ".json") name.resize(dot);
    return name;
}

std::shared_ptr<SceneLoadOperation> LoadSceneAsync(SceneWorld& world, AssetDatabase& assets, const std::string& sceneNameOrPath) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->_world = &world;
    op->_sceneName = SceneNameOfPath(sceneNameOrPath);
    op->_assetPath = SceneAssetPath(sceneNameOrPath);
    // "" and "Scenes/" end here. The operation is born done, without a request, so Poll returns at
    // once.
    if (op->_sceneName.empty()) {
        op->_done = true;
        op->_error = "Scene name is invalid.";
        return op;
    }
    op->_request = assets.LoadAsync(op->_assetPath, AssetKind::Scene);
    return op;
}

float SceneLoadOperation::Progress() const {
    if (_done) return 1.0f;
    return _request ? _request->Progress() * 0.9f : 0.0f;
}

void SceneLoadOperation::Poll() {
    if (_done || !_request || !_request->IsDone()) return;
    // The text is parsed in the first poll after it arrived and the scene built in the next: two
    // frames of a few ms each rather than one long one.
    if (!_parsed) {
        // A request that finished without a result falls through and fails in this same poll.
        _parsed = true;
        if (auto asset = _request->Result()) {
            asset->Json();
            return;
        }
    }
    // Set before the build, so a Poll made while LoadScene runs returns at once.
    _done = true;
    auto asset = _request->Result();
    std::string readError = _request->Error();
    _request.reset();
    if (!asset) {
        _error = readError.empty() ? fmt::format("Scene asset '{0}' could not be read.", _assetPath)
                                   : fmt::format("Scene asset '{0}' could not be read: {1}", _assetPath, readError);
        return;
    }
    const json::Value* data = asset->Json();
    if (!data) {
        // Parsed again only to say where it breaks.
        std::string why;
        (void)json::Parse(asset->Text(), &why);
        _error = why.empty() ? fmt::format("Scene asset '{0}' is not valid JSON.", _assetPath)
                             : fmt::format("Scene asset '{0}' is not valid JSON: {1}", _assetPath, why);
        return;
    }
    std::string error;
    if (!_world->LoadScene(_sceneName, *data, &error))
        _error = error.empty() ? fmt::format("Scene '{0}' could not be built.", _sceneName) : error;
}

} // namespace terminus
