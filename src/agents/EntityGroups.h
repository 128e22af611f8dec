#pragma once
// Entity groups: named pools of agent instances. Showing an entity reuses a hidden instance of its
// group (or makes a new shell object with the logic component), runs the init hook on first use and
// the show hook with the user data; hiding deactivates the instance and keeps it for the next show.
// Hidden instances beyond the group's capacity are released at once; idle ones older than the expire
// time are released at the group's auto-release checks. The frame update steps the navigation world,
// then lets every shown entity follow its walker and run its own update.
#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "agents/EntityObjBase.h"
#include "platform/context/Context.h"

namespace terminus {

using EntityFactory = std::function<EntityObjBase&(SceneObject& shell)>;

struct EntityGroupSettings {
    float autoReleaseInterval = 60;
    int capacity = 100;
    float expireTime = 60;
    int priority = 100;
};

class EntityGroupService {
public:
    static EntityGroupService& Current() { return Context::Current().Get<EntityGroupService>(); }
    EntityGroupService();
    ~EntityGroupService();
    EntityGroupService(const EntityGroupService&) = delete;
    EntityGroupService& operator=(const EntityGroupService&) = delete;

    bool HasEntityGroup(const std::string& name) const { return _groups.count(name) != 0; }
    bool AddEntityGroup(const std::string& name, float autoReleaseInterval, int capacity, float expireTime, int priority);

    // Shows entity `id` of `kind` in the group; nullptr when the group does not exist.
    EntityObjBase* ShowEntity(int id, EnumEntity kind, const EntityFactory& factory, const std::string& assetName,
                              const std::string& groupName, const std::any& userData);
    void HideEntity(EntityObjBase& entity);

    // Shown entities of the group, in show order.
    std::vector<EntityObjBase*> GetEntities(const std::string& groupName) const;
    int ShownCount(const std::string& groupName) const;
    // Hidden instances kept for reuse.
    int FreeCount(const std::string& groupName) const;
    // Instances made so far (shells created).
    int CreatedCount() const { return _created; }

    // One frame: navigation step, walker following, entity updates, auto-release checks.
    void Update(float dt);
    // Installs Update in the frame loop's entity phase (once).
    void InstallFrameHook();

private:
    struct Instance {
        ObjectHandle<EntityObjBase> entity;
        double hiddenAt = 0;
    };
    struct Group {
        EntityGroupSettings settings;
        std::vector<ObjectHandle<EntityObjBase>> shown;
        std::vector<Instance> free;
        double nextRelease = 0;
    };
    SceneObject& Root();
    void Release(EntityObjBase& e);
    void ReleaseExpired(Group& g, double now);

    std::map<std::string, Group> _groups;
    ObjectHandle<SceneObject> _root;
    std::vector<ObjectHandle<EntityObjBase>> _scratch;
    int _created = 0;
    bool _hooked = false;
};

} // namespace terminus
