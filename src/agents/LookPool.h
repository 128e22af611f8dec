#pragma once
// Models (looks) of entities that hid, kept by asset and handed to the next entity that picks the same
// asset: a pooled passenger shown again with a look seen before costs no load and no instantiation.
// Parked looks wait, inactive, under one root object of the active scene.
#include <map>
#include <string>
#include <vector>

#include "platform/scene/SceneObject.h"

namespace terminus {

class LookPool {
public:
    static LookPool& Get();
    // A parked look of `asset`, moved under `parent` (its local placement kept), or nullptr.
    SceneObject* Take(const std::string& asset, SceneObject& parent);
    // Parks `look` for a later Take of `asset`; beyond kMaxPerAsset it is destroyed instead.
    void Give(const std::string& asset, SceneObject& look);

    static constexpr size_t kMaxPerAsset = 64;

private:
    SceneObject* Root();
    ObjectHandle<SceneObject> _root;
    std::map<std::string, std::vector<ObjectHandle<SceneObject>>, std::less<>> _parked;
};

} // namespace terminus
