#pragma once
// Models (looks) of entities that hid, kept by asset and handed to the next entity that picks the same
// asset: a pooled passenger shown again with a look seen before costs no load and no instantiation.
// Parked looks wait, inactive, under one root object of the active scene. A look that has to be made
// brings spares along (a quarter of the asset's looks so far, rounded up), so the pool grows ahead of the number
// of passengers wearing one asset at once and the station soon stops making looks.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/SceneObject.h"

namespace terminus {
class SceneTemplate;
}

namespace terminus {

class LookPool {
public:
    static LookPool& Get();
    // A parked look of `asset`, moved under `parent` (its local placement kept), or nullptr.
    SceneObject* Take(const std::string& asset, SceneObject& parent);
    // Parks `look` for a later Take of `asset`; beyond kMaxPerAsset it is destroyed instead.
    void Give(const std::string& asset, SceneObject& look);
    // A new look of `asset` from its template under `parent`, with its spares parked.
    SceneObject& Make(const std::string& asset, const SceneTemplate& tmpl, SceneObject& parent);
    // Looks of `asset` made and not destroyed by the pool (worn or parked).
    size_t Made(const std::string& asset) const;
    // Queues one look of each asset to be made ahead of its first wearer, so an asset picked rarely
    // (a taxi model of a few percent) is not loaded in the middle of play. WarmStep makes them one at
    // a time (a load in flight at most), skipping assets already made.
    void Warm(std::vector<std::string> assets);
    // The same with a number of looks per asset: an asset worn by several entities at once at the
    // station's fullest gets that many made (in the frame its template arrives).
    void Warm(std::vector<std::pair<std::string, size_t>> looks);
    void WarmStep();
    bool IsWarm() const { return _warmNext >= _warm.size() && !_warmLoading; }

    // The asset paths `folder` + name of a list of names, made at the first call for that list and
    // kept for the run: an entity holds the path it picked by pointer.
    const std::vector<std::string>& AssetPaths(std::string_view folder, std::span<const std::string_view> names);
    // The empty path (no look picked yet).
    static const std::string& NoAsset();

    static constexpr size_t kMaxPerAsset = 64;

private:
    SceneObject* Root();
    std::vector<ObjectHandle<SceneObject>>& Parked(const std::string& asset);
    ObjectHandle<SceneObject> _root;
    std::map<std::string, std::vector<ObjectHandle<SceneObject>>, std::less<>> _parked;
    std::map<std::string, size_t, std::less<>> _made;
    std::map<std::pair<const void*, const void*>, std::vector<std::string>> _paths; // by the folder's and the names' storage
    std::vector<std::pair<std::string, size_t>> _warm; // asset, looks wanted
    size_t _warmNext = 0;
    bool _warmLoading = false;
    std::shared_ptr<LookPool*> _self = std::make_shared<LookPool*>(this); // what a load's reply finds the pool by
};

} // namespace terminus
