/*
 * Binds the station's items, rooms and helper components to the type and field names used in scene
 * data. Registration hands out a binder for a C++ type; shared templates add the common item or
 * room fields, then the type adds its own. Plain values and single references bind through member
 * pointers, while lists and structured data bind through setter functions that return false to
 * reject a value. List setters only store paths, which are resolved later, once the owner's tree
 * is placed. The strings must match the scene data exactly, so renaming one means changing the
 * scenes that use it.
 */
#include "world/WorldComponents.h"

#include "platform/scene/ComponentRegistry.h"
#include "world/BuildingCom.h"
#include "world/ItemPark.h"
#include "world/ItemQueue.h"
#include "world/ItemTransportation.h"
#include "world/PublicPoints.h"
#include "world/RoomBase.h"

namespace terminus {

namespace {
// Wraps a list member as a field setter. The lambda keeps only the member pointer and passes on
// the result of SetPaths: [{"ref": "P0"}, {"ref": "P1"}] is stored as two paths, while ["P0"] is
// rejected and the earlier list stays.
template <class T, class C> auto List(RefList<C> T::*member) {
    return [member](T& t, const json::Value& v) { return (t.*member).SetPaths(v); };
}

// Member pointers of a base class, bound on a derived type.
template <class M, class T> M T::*As(M T::*m) { return m; }

// For an inherited member, &T::id is a pointer into the class that declares it, so As converts it
// and the binder sees a member of T itself. The decltype spells out the member's type because T,
// the second template argument, has to be given explicitly.
template <class T> void ItemBaseFields(ComponentRegistry::Binder<T>& b) {
    b.Field("id", As<decltype(T::id), T>(&T::id))
        .Ref("usedPoint", As<decltype(T::usedPoint), T>(&T::usedPoint))
        .Field("useDuration", As<decltype(T::useDuration), T>(&T::useDuration))
        .Field("useReward", As<decltype(T::useReward), T>(&T::useReward))
        .Field("maxGrade", As<decltype(T::maxGrade), T>(&T::maxGrade));
}

// Adds the base set itself, so a caller needs just this one call. Calling ItemBaseFields as well
// would bind the same names twice.
template <class T> void ItemNormalFields(ComponentRegistry::Binder<T>& b) {
    ItemBaseFields(b);
    b.Field("isHaveShowObj", As<decltype(T::isHaveShowObj), T>(&T::isHaveShowObj))
        .Ref("placePoint", As<decltype(T::placePoint), T>(&T::placePoint))
        .Ref("itemObj", As<decltype(T::itemObj), T>(&T::itemObj))
        .Field("initShowGrade", As<decltype(T::initShowGrade), T>(&T::initShowGrade))
        .Field("tempModelName", As<decltype(T::tempModelName), T>(&T::tempModelName));
}

// The list field needs both helpers: As first turns the pointer into one on T, and List then
// deduces T from it, so its setter takes the derived room that the binder works on.
template <class T> void RoomBaseFields(ComponentRegistry::Binder<T>& b) {
    b.Field("isNeedReplace", As<decltype(T::isNeedReplace), T>(&T::isNeedReplace))
        .Field("id", As<decltype(T::id), T>(&T::id))
        .Ref("placePoint", As<decltype(T::placePoint), T>(&T::placePoint))
        .Ref("buildMarkObj", As<decltype(T::buildMarkObj), T>(&T::buildMarkObj))
        .Field("unlockedShowObjs", List(As<decltype(T::unlockedShowObjs), T>(&T::unlockedShowObjs)))
        .Ref("buildingObj", As<decltype(T::buildingObj), T>(&T::buildingObj))
        .Field("tempModelName", As<decltype(T::tempModelName), T>(&T::tempModelName))
        .Ref("focusPoint", As<decltype(T::focusPoint), T>(&T::focusPoint));
}
} // namespace

// Each block keeps its own binder, passed by reference to the shared templates. Types without a
// shared field set chain directly on the result of Register.
void RegisterWorldComponents(ComponentRegistry& r) {
    {
        auto b = r.Register<ItemBase>("ItemBase");
        ItemBaseFields(b);
    }
    {
        auto b = r.Register<ItemArea>("ItemArea");
        ItemBaseFields(b);
        b.Field("space", &ItemArea::space).Field("maxCount", &ItemArea::maxCount);
    }
    {
        auto b = r.Register<ItemNormal>("ItemNormal");
        ItemNormalFields(b);
    }
    {
        auto b = r.Register<ItemQueue>("ItemQueue");
        ItemNormalFields(b);
        b.Ref("queueParent", &ItemQueue::queueParent)
            .Field("queueInterval", &ItemQueue::queueInterval)
            .Field("queueCount", &ItemQueue::queueCount)
            .Field("waitForUse", &ItemQueue::waitForUse)
            .Field("waitForItemID", &ItemQueue::waitForItemID)
            .Field("isTicketOffice", &ItemQueue::isTicketOffice)
            .Ref("platformModel", &ItemQueue::platformModel)
            .Field("isCanChangeMaxLength", &ItemQueue::isCanChangeMaxLength);
    }
    {
        auto b = r.Register<ItemPark>("ItemPark");
        ItemBaseFields(b);
        b.Ref("enterPath", &ItemPark::enterPath).Ref("leavePath", &ItemPark::leavePath);
    }
    {
        auto b = r.Register<ItemTransportation>("ItemTransportation");
        ItemNormalFields(b);
        b.Ref("move", &ItemTransportation::move)
            .Ref("enterPath", &ItemTransportation::enterPath)
            .Ref("leavePath", &ItemTransportation::leavePath)
            .Field("dependPlatforms", List(&ItemTransportation::dependPlatforms))
            .Ref("nextArrivalModel", &ItemTransportation::nextArrivalModel)
            .Ref("nextArrivalTime", &ItemTransportation::nextArrivalTime)
            .Ref("changeModelEffect", &ItemTransportation::changeModelEffect)
            .Ref("breakDownEffect", &ItemTransportation::breakDownEffect)
            .Field("startDelay", &ItemTransportation::startDelay)
            .Field("maxWaitDuration", &ItemTransportation::maxWaitDuration);
    }
    r.Register<CombineTrain>("CombineTrain").Field("itemId", &CombineTrain::itemId);
    r.Register<IncomeMark>("IncomeMark").Field("RoomId", &IncomeMark::RoomId);
    r.Register<LobbySeat>("LobbySeat")
        .Ref("lv2ShowObjs", &LobbySeat::lv2ShowObjs)
        .Ref("lv1NavCut", &LobbySeat::lv1NavCut)
        .Ref("lv2NavCut", &LobbySeat::lv2NavCut);
    r.Register<QueuePoint>("QueuePoint")
        .Field("QueuePointGroups", List(&QueuePoint::QueuePointGroups))
        .Field("QueueSpace", &QueuePoint::QueueSpace);
    r.Register<NavMeshCutTool>("NavMeshCutTool").Field("MeshCuts", List(&NavMeshCutTool::MeshCuts));

    {
        auto b = r.Register<RoomMultiTransport>("RoomMultiTransport");
        RoomBaseFields(b);
        b.Ref("ticketQueue", &RoomMultiTransport::ticketQueue)
            .Field("platformQueues", List(&RoomMultiTransport::platformQueues))
            .Field("transportationItems", List(&RoomMultiTransport::transportationItems))
            .Ref("buildingName", &RoomMultiTransport::buildingName);
    }
    {
        auto b = r.Register<RoomLvOneByOne>("RoomLvOneByOne");
        RoomBaseFields(b);
        b.Ref("checkerItem", &RoomLvOneByOne::checkerItem)
            .Field("canUpgradeItems", List(&RoomLvOneByOne::canUpgradeItems))
            .Ref("incomeMark", &RoomLvOneByOne::incomeMark);
    }
    {
        auto b = r.Register<RoomLvAll>("RoomLvAll");
        RoomBaseFields(b);
        b.Field("initLv", &RoomLvAll::initLv).Field("tempMaxLv", &RoomLvAll::tempMaxLv);
    }
    r.Register<Reception>("Reception").Ref("tip", &Reception::tip);

    // The manager paths are nested data, so PublicPoints parses them itself: the setter hands over
    // raw JSON such as [{"roomID": 2, "pointList": [...]}] and returns its verdict.
    r.Register<PublicPoints>("PublicPoints")
        .Field("customerStartPoints", List(&PublicPoints::customerStartPoints))
        .Field("customerIdlePoints", List(&PublicPoints::customerIdlePoints))
        .Field("outsideIdlePoints", List(&PublicPoints::outsideIdlePoints))
        .Field("insideLeavePoint", List(&PublicPoints::insideLeavePoint))
        .Ref("enterStationPoint", &PublicPoints::enterStationPoint)
        .Field("idlePointRange", &PublicPoints::idlePointRange)
        .Field("managerPathList", [](PublicPoints& p, const json::Value& v) { return p.SetManagerPathList(v); });

    // Held in a variable because the loops below add fields whose names are computed.
    auto com = r.Register<BuildingCom>("BuildingCom");
    // One reference field per scenery name, so a name added to SceneryNames becomes settable with
    // no change here. The lambda copies the name, as the setter can run long after the loop has
    // ended.
    for (const std::string& name : BuildingCom::SceneryNames())
        com.Ref(name, [name](BuildingCom& c, SceneObject& target) {
            // A handle reads as null once its object dies, which a plain pointer would not.
            // Setting the same name again replaces the target.
            c.scenery[name] = ObjectHandle<SceneObject>(target);
            return true;
        });
    // Both bounds are included and each number between them is cast to a room id, so the transport
    // rooms have to stay consecutive in the enum. Each room gets a list field of its own, under
    // the same path rules as List.
    for (int id = kFirstTransportRoom; id <= kLastTransportRoom; ++id) {
        auto room = static_cast<EnumRoomID>(id);
        com.Field(BuildingCom::QueueListName(room),
                  [room](BuildingCom& c, const json::Value& v) { return c.queueLists[room].SetPaths(v); });
    }
    // Takes a flat array of whole numbers; an empty array is accepted and clears the list.
    com.Field("mapGraphsData",
              [](BuildingCom& c, const json::Value& v) {
                  if (!v.is_array()) return false;
                  std::vector<int> g;
                  for (auto& e : v) {
                      // One wrong element rejects the whole value: for [0, 1, "2"] the loop stops
                      // at the string.
                      if (!e.is_number_integer()) return false;
                      g.push_back(e.get<int>());
                  }
                  // Assigned only after every element has passed, so a rejected value leaves the
                  // previous list as it was.
                  c.mapGraphsData = std::move(g);
                  return true;
              })
        .Ref("barrierGateAnim", &BuildingCom::barrierGateAnim)
        .Field("managerEffects", [](BuildingCom& c, const json::Value& v) { return c.SetManagerEffects(v); })
        .Field("areaSounds", [](BuildingCom& c, const json::Value& v) { return c.SetAreaSounds(v); });
}

} // namespace terminus
