#pragma once
// The station's building manager in the scene: the scenery of the eleven transport areas, the queue
// rails, the navigation map choice, the parking barrier gate, the manager effects and the ambient area
// sounds. The scenery of every area is computed in one place (ApplyScenery) from the set of built and
// building transport buildings, so it is right whatever order buildings finish in.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "core/MonoSingleton.h"
#include "platform/time/Timers.h"
#include "world/WorldSupport.h"

namespace terminus {

struct ManagerEffectObj {
    EnumRoomID roomID = EnumRoomID::None;
    ObjectHandle<SceneObject> effect;
};

struct AreaSoundObj {
    ObjectHandle<SceneObject> point;
    std::string soundName;
};

class BuildingCom : public MonoSingleton<BuildingCom> {
public:
    // Every named scenery object the areas switch.
    static const std::vector<std::string>& SceneryNames();
    // Queue-rail list field names, by transport room id 2..12.
    static const char* QueueListName(EnumRoomID room);

    std::map<std::string, ObjectHandle<SceneObject>> scenery;
    std::map<EnumRoomID, RefList<SceneObject>> queueLists;
    std::vector<int> mapGraphsData{0, 1};
    ObjectHandle<SceneObject> barrierGateAnim;
    std::vector<ManagerEffectObj> managerEffects;
    std::vector<AreaSoundObj> areaSounds;

    SceneObject* Scenery(const std::string& name) const;

    void InitBuildings();
    void InitialState();
    void InitMap();
    void InitManagerEffects();
    void InitAreaAudio();
    void OnBuildingUnlock(EnumRoomID room);
    void ShowBuildingAni(EnumRoomID room);
    void UpdateBuildingQueue(EnumRoomID room);
    // Shows the scenery for the current built / building sets (and picks the navigation map).
    void ApplyScenery();
    void DoUpdateMapGraph(int idx);
    int LoadedGraph() const { return _loadedGraph; }
    void PlayBarrierGateAnim();
    bool IsBarrierGateOpen() const { return _isBarrierGateOpen; }
    void SetManagerEffectState(EnumRoomID roomId, bool isShow);
    std::vector<SceneObject*> GetTargetList(EnumRoomID room) const;

    void Init() override;

    // Authored lists of managerEffects / areaSounds (elements' references are resolved in Init).
    bool SetManagerEffects(const json::Value& v);
    bool SetAreaSounds(const json::Value& v);

protected:
    void OnDestroy() override;

private:
    bool IsBuilt(EnumRoomID room) const;
    bool IsBuilding(EnumRoomID room) const;
    void SetShown(const std::string& name, bool shown);
    void ResolveAuthoredLists();

    std::set<EnumRoomID> _unlocked;
    std::set<EnumRoomID> _building;
    int _loadedGraph = -1;
    bool _isBarrierGateOpen = false;
    int _barrierGateOpenTimers = 0;
    std::map<EnumRoomID, ObjectHandle<SceneObject>> _managerEffectDic;
    std::vector<std::pair<EnumRoomID, std::string>> _effectPaths;
    std::vector<std::pair<std::string, std::string>> _soundPaths;
    bool _subscribed = false;
    TimerOwner _timerOwner;
};

} // namespace terminus
