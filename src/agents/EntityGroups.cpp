/*
 * Recycles agent instances in named groups and drives the shown ones each frame. ShowEntity moves
 * an instance from a group's free list to its shown list, or has the factory make one; HideEntity
 * moves it back or destroys it. Both lists hold handles, so an instance whose object died reads as
 * null and is dropped when met. Groups must be added before anything can be shown in them, and
 * Update has to run for agents to move and for idle instances to age out.
 */
#include "agents/EntityGroups.h"

#include <algorithm>

#include "agents/LookPool.h"
#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "platform/log/Log.h"
#include "platform/nav/NavWorld.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/SceneWorld.h"
#include "platform/time/Time.h"

namespace terminus {

EntityGroupService::EntityGroupService() { _scratch.reserve(1024); }

EntityGroupService::~EntityGroupService() = default;

void EntityGroupService::InstallFrameHook() {
    if (_hooked) return;
    _hooked = true;
    // The hook finds the service through the context, so it never outlives it.
    FrameHooks::Get().Add(FramePhase::Entity, this, [](float dt, float) {
        if (auto* service = Context::Current().Find<EntityGroupService>()) service->Update(dt);
    });
}

// An existing group keeps its settings: a second add under the same name changes nothing and
// returns false.
bool EntityGroupService::AddEntityGroup(const std::string& name, float autoReleaseInterval, int capacity, float expireTime, int priority) {
    if (HasEntityGroup(name)) return false;
    Group& g = _groups[name];
    g.settings = {autoReleaseInterval, capacity, expireTime, priority};
    g.shown.reserve(static_cast<size_t>(std::max(capacity, 16)));
    g.free.reserve(static_cast<size_t>(std::max(capacity, 16)));
    g.nextRelease = MyGameEntry::Time().Time() + autoReleaseInterval;
    return true;
}

SceneObject& EntityGroupService::Root() {
    if (SceneObject* r = _root.Get()) return *r;
    SceneObject& r = SceneWorld::Current().CreateObject("Entities");
    _root.Reset(&r);
    return r;
}

EntityObjBase* EntityGroupService::ShowEntity(int id, EnumEntity kind, const EntityFactory& factory, const std::string& assetName,
                                              const std::string& groupName, const std::any& userData) {
    auto it = _groups.find(groupName);
    if (it == _groups.end()) {
        log::Error("Entity group '" + groupName + "' does not exist.");
        return nullptr;
    }
    Group& g = it->second;
    EntityObjBase* e = nullptr;
    // Takes the most recently hidden instance first, so the oldest ones stay at the front and can
    // expire. Dead handles are discarded on the way, and the loop ends empty-handed if nothing
    // alive remains.
    while (!g.free.empty() && !e) {
        e = g.free.back().entity.Get();
        g.free.pop_back();
    }
    if (!e) {
        SceneObject& shell = SceneWorld::Current().CreateObject(assetName, &Root());
        // Every agent stands on a soft shadow the size of its look.
        shell.AddComponent<ContactShadow>();
        e = &factory(shell);
        ++_created;
    }
    e->_id = id;
    e->_kind = kind;
    e->_shown = true;
    e->_shownAt = MyGameEntry::Time().Time();
    e->Object().SetActive(true);
    g.shown.emplace_back(e);
    // The instance is already active and listed as shown when its hooks run, and OnInit comes
    // before the first OnShow.
    if (!e->_initialised) {
        e->_initialised = true;
        e->OnInit(userData);
    }
    e->OnShow(userData);
    return e;
}

void EntityGroupService::HideEntity(EntityObjBase& entity) {
    if (!entity._shown) return;
    for (auto& [name, g] : _groups) {
        auto pos = std::find_if(g.shown.begin(), g.shown.end(), [&](const auto& h) { return h.Get() == &entity; });
        if (pos == g.shown.end()) continue;
        g.shown.erase(pos);
        // Cleared before OnHide, so a hook that hides the same entity again returns at the top.
        entity._shown = false;
        entity.OnHide();
        entity.Object().SetActive(false);
        // With a capacity of 2 and two instances already free, a third one hidden is destroyed
        // instead of kept.
        if (static_cast<int>(g.free.size()) >= g.settings.capacity) Release(entity);
        else g.free.push_back({ObjectHandle<EntityObjBase>(&entity), MyGameEntry::Time().Time()});
        return;
    }
    entity._shown = false;
}

void EntityGroupService::Release(EntityObjBase& e) {
    e.OnRecycle();
    e.Object().Destroy();
}

void EntityGroupService::ReleaseExpired(Group& g, double now) {
    for (size_t i = 0; i < g.free.size();) {
        EntityObjBase* e = g.free[i].entity.Get();
        // With the default 60 s interval and expiry, an instance hidden at 10 s is 50 s old at the
        // check at 60 s and stays; the check at 120 s releases it.
        if (!e || now - g.free[i].hiddenAt >= g.settings.expireTime) {
            if (e) Release(*e);
            g.free.erase(g.free.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

std::vector<EntityObjBase*> EntityGroupService::GetEntities(const std::string& groupName) const {
    std::vector<EntityObjBase*> out;
    auto it = _groups.find(groupName);
    if (it == _groups.end()) return out;
    // Dead handles are purged only in Update, so they can still be listed here and must be
    // skipped.
    for (auto& h : it->second.shown)
        if (EntityObjBase* e = h.Get()) out.push_back(e);
    return out;
}

int EntityGroupService::ShownCount(const std::string& groupName) const {
    auto it = _groups.find(groupName);
    if (it == _groups.end()) return 0;
    int n = 0;
    for (auto& h : it->second.shown) n += h.Get() != nullptr;
    return n;
}

int EntityGroupService::FreeCount(const std::string& groupName) const {
    auto it = _groups.find(groupName);
    return it == _groups.end() ? 0 : static_cast<int>(it->second.free.size());
}

void EntityGroupService::Update(float dt) {
    if (auto* nav = Context::Current().Find<nav::NavWorld>()) nav->Step(dt);
    if (auto* looks = Context::Current().Find<LookPool>()) looks->WarmStep();
    _scratch.clear();
    for (auto& [name, g] : _groups) {
        // Instances whose objects died with their scene leave the group.
        std::erase_if(g.shown, [](const auto& h) { return !h.Get(); });
        // The passes below walk this copy, because an entity's update may show or hide others and
        // so change the group lists. An entity shown during the passes gets its first update next
        // frame.
        for (auto& h : g.shown) _scratch.push_back(h);
    }
    for (auto& h : _scratch)
        if (EntityObjBase* e = h.Get(); e && e->IsShown()) e->AfterNavStep(dt);
    // A separate pass, so every entity has its new position before the first one makes decisions.
    // IsShown is tested again because an earlier update may have hidden this one.
    for (auto& h : _scratch)
        if (EntityObjBase* e = h.Get(); e && e->IsShown()) e->OnUpdate(dt);
    double now = MyGameEntry::Time().Time();
    for (auto& [name, g] : _groups) {
        if (now < g.nextRelease) continue;
        g.nextRelease = now + g.settings.autoReleaseInterval;
        ReleaseExpired(g, now);
    }
}

} // namespace terminus
