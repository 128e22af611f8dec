/*
 * Keeps models that no agent wears, so that a later agent can put one on without loading or
 * instantiating it. Looks wait per asset under an inactive root object; Take hands one out, Give
 * brings it back, and Make builds one after a load, with spares. Warm sets a plan of looks to
 * prepare, and repeated calls to WarmStep work through it, one load at a time.
 */
#include "agents/LookPool.h"

#include <algorithm>

#include "platform/context/Context.h"
#include "platform/scene/SceneWorld.h"
#include "world/WorldSupport.h"

namespace terminus {

LookPool& LookPool::Get() { return Context::Current().Get<LookPool>(); }

SceneObject* LookPool::Root() {
    if (SceneObject* r = _root.Get(); r && !r->IsDestroying()) return r;
    // A new root: the looks of the scene that held the last one went with it.
    _parked.clear();
    _made.clear();
    SceneObject& r = SceneWorld::Current().CreateObject("LookPool");
    r.SetActive(false);
    _root.Reset(&r);
    return &r;
}

// Hands out the look parked last. Entries whose object has died are dropped on the way, and null
// tells the caller to load the model.
SceneObject* LookPool::Take(const std::string& asset, SceneObject& parent) {
    auto it = _parked.find(asset);
    if (it == _parked.end()) return nullptr;
    auto& list = it->second;
    while (!list.empty()) {
        SceneObject* look = list.back().Get();
        list.pop_back();
        if (!look || look->IsDestroying()) continue;
        look->SetParent(&parent, false);
        return look;
    }
    return nullptr;
}

// The cache key is the addresses of folder and names, not their text, so callers must pass tables
// that stay in place unchanged. The two are joined without a separator.
const std::vector<std::string>& LookPool::AssetPaths(std::string_view folder, std::span<const std::string_view> names) {
    auto [it, made] = _paths.try_emplace({folder.data(), names.data()});
    if (made) {
        it->second.reserve(names.size());
        for (std::string_view n : names) it->second.emplace_back(std::string(folder).append(n));
    }
    return it->second;
}

std::vector<ObjectHandle<SceneObject>>& LookPool::Parked(const std::string& asset) {
    auto [it, added] = _parked.try_emplace(asset);
    if (added) it->second.reserve(kMaxPerAsset); // parking never grows the list
    return it->second;
}

// One string for the whole run, so pointers that start out on it stay valid.
const std::string& LookPool::NoAsset() {
    static const std::string none;
    return none;
}

void LookPool::Give(const std::string& asset, SceneObject& look) {
    auto& list = Parked(asset);
    std::erase_if(list, [](const ObjectHandle<SceneObject>& h) { return !h.Get(); });
    if (list.size() >= kMaxPerAsset || look.IsDestroying()) {
        // A look over the limit is destroyed and taken off the count, which WarmStep compares with
        // its plan.
        if (auto made = _made.find(asset); made != _made.end() && made->second > 0) --made->second;
        look.Destroy();
        return;
    }
    look.SetParent(Root(), false);
    list.emplace_back(&look);
}

SceneObject& LookPool::Make(const std::string& asset, const SceneTemplate& tmpl, SceneObject& parent) {
    // Root comes first: it may clear both maps, which would invalidate the references taken below.
    SceneObject* root = Root();
    size_t& made = _made[asset];
    auto& list = Parked(asset);
    // Spares grow by about a quarter of the looks made: successive calls add 0, 1, 1 and 2,
    // bringing the count to 1, 3, 5 and 8. The size check keeps the unsigned subtraction from
    // wrapping.
    const size_t spares = std::min((made + 3) / 4, kMaxPerAsset > list.size() ? kMaxPerAsset - list.size() : 0);
    SceneWorld& world = SceneWorld::Current();
    for (size_t i = 0; i < spares; ++i) list.emplace_back(&world.Instantiate(tmpl, root));
    made += spares + 1;
    return world.Instantiate(tmpl, &parent);
}

size_t LookPool::Made(const std::string& asset) const {
    auto it = _made.find(asset);
    return it == _made.end() ? 0 : it->second;
}

void LookPool::Warm(std::vector<std::string> assets) {
    std::vector<std::pair<std::string, size_t>> looks;
    looks.reserve(assets.size());
    for (std::string& a : assets) looks.emplace_back(std::move(a), 1);
    Warm(std::move(looks));
}

// Replaces the plan and starts it over. A load already running still finishes, with its own copy
// of asset and count.
void LookPool::Warm(std::vector<std::pair<std::string, size_t>> looks) {
    _warm = std::move(looks);
    _warmNext = 0;
}

void LookPool::WarmStep() {
    if (_warmLoading) return;
    while (_warmNext < _warm.size() && Made(_warm[_warmNext].first) >= _warm[_warmNext].second) ++_warmNext;
    if (_warmNext >= _warm.size()) return;
    auto& load = WorldHooks::Get().LoadModel;
    if (!load) return;
    // Set before the call, since a loader that answers at once clears it in the callback.
    _warmLoading = true;
    std::weak_ptr<LookPool*> self = _self;
    // The index moves on before the result is known, so a failed load is not retried under this
    // plan.
    const auto& [asset, wanted] = _warm[_warmNext++];
    load(asset, [self, asset, wanted](std::shared_ptr<const SceneTemplate> tmpl) {
        auto pool = self.lock();
        if (!pool) return;
        LookPool& p = **pool;
        p._warmLoading = false;
        if (!tmpl) return;
        SceneObject* root = p.Root();
        auto& parked = p.Parked(asset);
        size_t& made = p._made[asset];
        // Only the shortfall is made: with 3 wanted and 1 made, two are added, fewer if the parked
        // list fills up.
        for (; made < wanted && parked.size() < kMaxPerAsset; ++made) parked.emplace_back(&SceneWorld::Current().Instantiate(*tmpl, root));
    });
}

} // namespace terminus
