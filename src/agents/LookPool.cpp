#include "agents/LookPool.h"

#include "platform/context/Context.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {

LookPool& LookPool::Get() { return Context::Current().Get<LookPool>(); }

SceneObject* LookPool::Root() {
    if (SceneObject* r = _root.Get(); r && !r->IsDestroying()) return r;
    SceneObject& r = SceneWorld::Current().CreateObject("LookPool");
    r.SetActive(false);
    _root.Reset(&r);
    return &r;
}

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

void LookPool::Give(const std::string& asset, SceneObject& look) {
    auto& list = _parked[asset];
    std::erase_if(list, [](const ObjectHandle<SceneObject>& h) { return !h.Get(); });
    if (list.size() >= kMaxPerAsset || look.IsDestroying()) {
        look.Destroy();
        return;
    }
    look.SetParent(Root(), false);
    list.emplace_back(&look);
}

} // namespace terminus
