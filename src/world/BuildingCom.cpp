/*
 * Turns the state of the transport rooms into what is visible and audible in the station.
 * SetManagerEffects and SetAreaSounds only store paths; Init resolves them to scene objects and
 * subscribes to the building events, so it has to run before InitBuildings. After that, an unlock
 * or a started construction changes just the sets _unlocked and _building and calls ApplyScenery,
 * which works the whole scene out again. Navigation, animation and looping sounds go through
 * WorldHooks, whose functions may be unset and are tested before each use.
 */
#include "world/BuildingCom.h"

#include <fmt/format.h>

#include "core/Events.h"
#include "core/MyGameEntry.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/log/Log.h"
#include "platform/time/Timers.h"

namespace terminus {

namespace {
// One row of names per area. A null name means that the area has no such object and its switch is
// skipped, as for the upgrade of the long-distance bus.
struct AreaScenery {
    EnumRoomID room;
    const char* notBuilt; // hidden when built or building
    const char* construction; // shown while building
    const char* built; // shown when built, hidden while building
    const char* upgrade; // shown when built
};

// Row order matters because RegionalJetGround1 is in two rows. With both areas built, the
// RegionalJet row shows it and the Plane row then hides it, so Plane has to stay below
// RegionalJet. ShortDistanceBus has no row, as none of its scenery is switched.
constexpr AreaScenery kAreas[] = {
    {EnumRoomID::LongDistanceBus, "BusGround1", "BusGroundBuilding", "BusGround2", nullptr},
    {EnumRoomID::Rail, "trainGround1", "trainGroundBuilding", "trainGround2", "trainUpgrade"},
    {EnumRoomID::HighRail, "HighRailGround1", "HighRailGroundBuilding", "HighRailGround2", "HighRailUpgrade"},
    {EnumRoomID::Ship, "ShipGround1", "ShipGroundBuilding", "ShipGround2", "ShipUpgrade"},
    {EnumRoomID::OceanLiner, "OceanLinerGround1", "OceanLinerGroundBuilding", "OceanLinerGround2", "OceanLinerUpgrade"},
    {EnumRoomID::Helicopter, "HelicopterGround1", "HelicopterGroundBuilding", "HelicopterGround2", "HelicopterUpgrade"},
    {EnumRoomID::Balloon, "BalloonGround1", "BalloonGroundBuilding", "BalloonGround2", "BalloonUpgrade"},
    {EnumRoomID::RegionalJet, "RegionalJetGround0", "RegionalJetGroundBuilding", "RegionalJetGround1", "RegionalUpgrade"},
    {EnumRoomID::Plane, "RegionalJetGround1", "PlaneGroundBuilding", "PlaneGround2", "PlaneUpgrade"},
    {EnumRoomID::Rocket, "RocketGround0", "RocketGroundBuilding", "RocketGround1", "RocketUpgrade"},
};

// Together with kHiddenAtStart this is the scene with nothing built. The construction objects are
// in neither list, because ApplyScenery sets them for every row on each pass.
constexpr const char* kShownAtStart[] = {"BusGround1",    "trainGround1",       "hallDoor",          "HighRailGround1", "trainFence",
                                         "ShipGround1",   "OceanLinerGround1",  "HelicopterGround1", "HelicopterDoor",  "BalloonGround1",
                                         "planeAreaDoor", "RegionalJetGround0", "RocketGround0"};
constexpr const char* kHiddenAtStart[] = {
    "BusGround2",        "longBusChecker", "trainGround2",   "trainUpgrade",       "HighRailGround2",   "HighRailUpgrade",
    "shipAreaDoor",      "ShipGround2",    "ShipUpgrade",    "OceanLinerGround2",  "OceanLinerUpgrade", "HelicopterGround2",
    "HelicopterUpgrade", "BalloonGround2", "BalloonUpgrade", "RegionalJetGround1", "PlaneGround2",      "RegionalUpgrade",
    "PlaneUpgrade",      "RocketGround1",  "RocketUpgrade"};

// Indexed by room id minus kFirstTransportRoom, so the order must follow the room ids. With 2 as
// the first id, room 4 gives index 2, which is trainList.
constexpr const char* kQueueLists[] = {"shortBusList",      "longBusList",         "trainList",           "highTrainList",
                                       "shipQueueList",     "oceanLinerQueueList", "helicopterQueueList", "balloonQueueList",
                                       "regionalQueueList", "planeQueueList",      "rocketQueueList"};

const TransportBuildingDataItem* Data(EnumRoomID room) {
    return TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(static_cast<int>(room));
}
} // namespace

const std::vector<std::string>& BuildingCom::SceneryNames() {
    // Filled on the first call and shared by later ones. The helper drops null names and repeats,
    // so RegionalJetGround1 is listed once although two rows use it.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        auto add = [&n](const char* s) {
            if (s && std::find(n.begin(), n.end(), s) == n.end()) n.emplace_back(s);
        };
        for (auto& a : kAreas) {
            add(a.notBuilt);
            add(a.construction);
            add(a.built);
            add(a.upgrade);
        }
        // These objects are switched by name inside ApplyScenery and have no column in kAreas, so
        // another object of that sort has to be added here by hand.
        for (auto* s : {"hallDoor", "trainFence", "shipAreaDoor", "HelicopterDoor", "planeAreaDoor", "longBusChecker"}) add(s);
        return n;
    }();
    return names;
}

const char* BuildingCom::QueueListName(EnumRoomID room) {
    int i = static_cast<int>(room);
    return IsTransportRoom(i) ? kQueueLists[i - kFirstTransportRoom] : nullptr;
}

// A null result covers both an unknown name and a handle that no longer has an object, which lets
// SetShown pass over either one.
SceneObject* BuildingCom::Scenery(const std::string& name) const {
    auto it = scenery.find(name);
    return it == scenery.end() ? nullptr : it->second.Get();
}

void BuildingCom::SetShown(const std::string& name, bool shown) {
    if (SceneObject* o = Scenery(name)) o->SetActive(shown);
}

// All or nothing: entries are gathered in a local list and moved into _effectPaths only at the
// end, so one bad entry returns false and leaves the earlier list as it was.
bool BuildingCom::SetManagerEffects(const json::Value& v) {
    if (!v.is_array()) return false;
    std::vector<std::pair<EnumRoomID, std::string>> paths;
    for (auto& e : v) {
        if (!e.is_object() || !e.contains("roomID") || !e["roomID"].is_number_integer()) return false;
        std::string path;
        // The effect may be left out, which keeps the room with an empty path, but one that is
        // present and is not a reference rejects the list.
        if (auto it = e.find("effect"); it != e.end() && !IsReferenceValue(*it, &path)) return false;
        paths.emplace_back(static_cast<EnumRoomID>(e["roomID"].get<int>()), path);
    }
    _effectPaths = std::move(paths);
    return true;
}

// Takes the list whole or not at all, like SetManagerEffects, but here both the point and the
// sound name are required.
bool BuildingCom::SetAreaSounds(const json::Value& v) {
    if (!v.is_array()) return false;
    std::vector<std::pair<std::string, std::string>> paths;
    for (auto& e : v) {
        if (!e.is_object()) return false;
        std::string path;
        if (auto it = e.find("point"); it == e.end() || !IsReferenceValue(*it, &path)) return false;
        auto s = e.find("soundName");
        if (s == e.end() || !s->is_string()) return false;
        paths.emplace_back(path, s->get<std::string>());
    }
    _soundPaths = std::move(paths);
    return true;
}

// Turns the stored paths into handles, appending to the public lists. A path that finds nothing is
// logged and its entry is kept with an empty handle, which later steps skip. The path lists are
// cleared afterwards, so a second Init does not append the same entries again.
void BuildingCom::ResolveAuthoredLists() {
    for (auto& [room, list] : queueLists) list.Resolve(Object(), QueueListName(room) ? QueueListName(room) : "queueList");
    for (auto& [room, path] : _effectPaths) {
        ManagerEffectObj e{room, {}};
        if (!path.empty()) {
            if (SceneObject* o = Object().Resolve(path)) e.effect.Reset(o);
            else LogContentError(fmt::format("Manager effect '{0}' of room {1} finds nothing.", path, static_cast<int>(room)));
        }
        managerEffects.push_back(e);
    }
    _effectPaths.clear();
    for (auto& [path, sound] : _soundPaths) {
        AreaSoundObj s;
        if (SceneObject* o = Object().Resolve(path)) s.point.Reset(o);
        else LogContentError(fmt::format("Area sound point '{0}' finds nothing.", path));
        s.soundName = sound;
        areaSounds.push_back(s);
    }
    _soundPaths.clear();
}

void BuildingCom::Init() {
    ResolveAuthoredLists();
    // Without this guard a repeated Init would add the handlers again and each event would be
    // handled twice.
    if (_subscribed) return;
    _subscribed = true;
    EventManager::Get().OnBuildingUnlock.AddEventHandler(this, [this](EnumRoomID r) { OnBuildingUnlock(r); });
    EventManager::Get().OnBuildingQueueListChange.AddEventHandler(this, [this](EnumRoomID r) { UpdateBuildingQueue(r); });
}

// The handlers capture this, so they are removed before the object goes away. Each loop is
// released with the same element address that InitAreaAudio passed, so areaSounds must not grow or
// be reordered in between.
void BuildingCom::OnDestroy() {
    EventManager::Get().OnBuildingUnlock.RemoveEventHandler(this);
    EventManager::Get().OnBuildingQueueListChange.RemoveEventHandler(this);
    for (size_t i = 0; i < areaSounds.size(); ++i)
        if (auto& hold = WorldHooks::Get().HoldLoopSound) hold(&areaSounds[i], areaSounds[i].soundName, Vec3::Zero(), false);
    MonoSingleton<BuildingCom>::OnDestroy();
}

void BuildingCom::InitBuildings() {
    InitialState();
    InitMap();
    InitManagerEffects();
    InitAreaAudio();
}

void BuildingCom::InitialState() {
    for (auto* n : kShownAtStart) SetShown(n, true);
    for (auto* n : kHiddenAtStart) SetShown(n, false);
}

// Either source is enough: an unlock event seen by this object, or a level above 0 in the building
// data. A room without a data item counts as not built unless it was unlocked here.
bool BuildingCom::IsBuilt(EnumRoomID room) const {
    if (_unlocked.count(room)) return true;
    const auto* d = Data(room);
    return d && d->Level > 0;
}

bool BuildingCom::IsBuilding(EnumRoomID room) const {
    // Built wins over building, so a leftover entry in _building or remaining build time cannot
    // bring the construction scenery back.
    if (IsBuilt(room)) return false;
    if (_building.count(room)) return true;
    const auto* d = Data(room);
    return d && d->LeftBuildTime > 0;
}

void BuildingCom::ApplyScenery() {
    // Starting from the unbuilt scene each time means that a row only has to state its
    // differences, and nothing from an earlier pass lingers.
    InitialState();
    // Ascending room order: a later area's switch wins over an earlier one's where they share an
    // object (the plane over the regional jet's ground, the ship over the long-distance bus's door).
    for (const AreaScenery& a : kAreas) {
        bool built = IsBuilt(a.room);
        bool building = !built && IsBuilding(a.room);
        if (a.construction) SetShown(a.construction, building);
        // An untouched area must not switch anything more, or it would undo an earlier row: an
        // unbuilt plane leaves RegionalJetGround1 as the regional jet's row set it.
        if (!built && !building) continue;
        if (a.notBuilt) SetShown(a.notBuilt, false);
        if (a.built) SetShown(a.built, built);
        if (!built) continue;
        if (a.upgrade) SetShown(a.upgrade, true);
        switch (a.room) {
        case EnumRoomID::LongDistanceBus:
            SetShown("shipAreaDoor", true);
            SetShown("longBusChecker", true);
            break;
        case EnumRoomID::Rail: SetShown("hallDoor", false); break;
        case EnumRoomID::HighRail: SetShown("trainFence", false); break;
        case EnumRoomID::Ship: SetShown("shipAreaDoor", false); break;
        case EnumRoomID::Helicopter: SetShown("HelicopterDoor", false); break;
        case EnumRoomID::RegionalJet: SetShown("planeAreaDoor", false); break;
        default: break;
        }
    }
    // Graph 1 is used once the long-distance bus is built, graph 0 before. _loadedGraph starts at
    // -1, so the first pass requests a graph and later passes do so only on a change.
    int graph = IsBuilt(EnumRoomID::LongDistanceBus) ? 1 : 0;
    if (graph != _loadedGraph) DoUpdateMapGraph(graph);
}

void BuildingCom::InitMap() {
    ApplyScenery();
    for (int id = kFirstTransportRoom; id <= kLastTransportRoom; ++id) UpdateBuildingQueue(static_cast<EnumRoomID>(id));
}

// The short-distance bus is ignored because it has no scenery row. Moving the room from _building
// to _unlocked before ApplyScenery makes the pass show the finished ground.
void BuildingCom::OnBuildingUnlock(EnumRoomID room) {
    if (!IsTransportRoom(static_cast<int>(room)) || room == EnumRoomID::ShortDistanceBus) return;
    _unlocked.insert(room);
    _building.erase(room);
    ApplyScenery();
}

// Accepts ids 3 to 12, the transport rooms that have scenery. The room stays in _building until
// OnBuildingUnlock removes it; for a room already built this only redraws.
void BuildingCom::ShowBuildingAni(EnumRoomID room) {
    int i = static_cast<int>(room);
    if (i < 3 || i > 12) return;
    if (!IsBuilt(room)) _building.insert(room);
    ApplyScenery();
}

void BuildingCom::DoUpdateMapGraph(int idx) {
    // An index outside mapGraphsData leaves _loadedGraph unchanged, so the next ApplyScenery tries
    // again.
    if (idx < 0 || idx >= static_cast<int>(mapGraphsData.size())) return;
    _loadedGraph = idx;
    if (auto& set = WorldHooks::Get().SetNavGraph) set(mapGraphsData[static_cast<size_t>(idx)]);
}

std::vector<SceneObject*> BuildingCom::GetTargetList(EnumRoomID room) const {
    auto it = queueLists.find(room);
    return it == queueLists.end() ? std::vector<SceneObject*>{} : it->second.Items();
}

// Hides all rails of the room, then shows the one for the saved queue level. Level 3 with four
// rails shows index 2; level 0, no save data or a level beyond the list shows none.
void BuildingCom::UpdateBuildingQueue(EnumRoomID room) {
    auto rails = GetTargetList(room);
    for (SceneObject* o : rails) o->SetActive(false);
    auto* building = SaveComponent::Get().FindSaveData<BuildingSaveData>();
    int level = building ? building->GetRoomItemLevel(static_cast<int>(room), static_cast<int>(EnumTransportItem::Queue)) : 0;
    if (level > 0 && static_cast<int>(rails.size()) >= level) rails[static_cast<size_t>(level - 1)]->SetActive(true);
}

// Each call keeps the gate open for another second. Calls at 0 s and 0.6 s open it once: the timer
// at 1.0 s lowers the count from 2 to 1 and returns, and the one at 1.6 s reaches 0 and closes it.
void BuildingCom::PlayBarrierGateAnim() {
    auto& anim = WorldHooks::Get().PlayAnimation;
    if (!_isBarrierGateOpen) {
        _isBarrierGateOpen = true;
        if (SceneObject* gate = barrierGateAnim.Get(); gate && anim) anim(*gate, "DZ_Open");
    }
    _barrierGateOpenTimers += 1;
    MyGameEntry::Timer().After(
        _timerOwner, 1.0,
        [this] {
            _barrierGateOpenTimers -= 1;
            if (_barrierGateOpenTimers > 0) return;
            _isBarrierGateOpen = false;
            // The hook and the gate are fetched again because either may have changed during the
            // second of waiting.
            auto& a = WorldHooks::Get().PlayAnimation;
            if (SceneObject* gate = barrierGateAnim.Get(); gate && a) a(*gate, "DZ_Close");
        },
        true);
}

// The first entry of a room is the one SetManagerEffectState can reach. Effects of further entries
// for that room are hidden here too and stay out of the dictionary.
void BuildingCom::InitManagerEffects() {
    _managerEffectDic.clear();
    for (auto& e : managerEffects) {
        if (!_managerEffectDic.count(e.roomID)) _managerEffectDic[e.roomID] = e.effect;
        if (SceneObject* o = e.effect.Get()) o->SetActive(false);
    }
}

void BuildingCom::SetManagerEffectState(EnumRoomID roomId, bool isShow) {
    auto it = _managerEffectDic.find(roomId);
    // A room with no entry is logged as an error, whereas an entry whose effect handle is empty is
    // passed over silently.
    if (it == _managerEffectDic.end()) {
        log::Error(fmt::format("建筑{0}里没找到经理特效", static_cast<int>(roomId)));
        return;
    }
    if (SceneObject* o = it->second.Get()) o->SetActive(isShow);
}

void BuildingCom::InitAreaAudio() {
    auto& hold = WorldHooks::Get().HoldLoopSound;
    if (!hold) return;
    // The element's address identifies the loop to the hook, hence the loop by reference; a copy
    // would give an address that OnDestroy could not repeat.
    for (auto& s : areaSounds)
        if (SceneObject* p = s.point.Get()) hold(&s, s.soundName, p->Position(), true);
}

} // namespace terminus
