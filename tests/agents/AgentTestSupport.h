#pragma once
// A small station for agent tests: a walkable floor (the outside strip is tag 1), a security room with
// one machine and its line, the short-distance bus with a ticket counter and a platform served by a
// stand-in vehicle, an optional supermarket shelf, a parking lot with two bays and the taxi roads, the
// walk points, and a frame step that runs what the game loop runs for agents.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../economy/EconomyTestSupport.h"
#include "agents/AgentHooks.h"
#include "agents/AgentStation.h"
#include "agents/EntityCustomer.h"
#include "agents/EntityGroups.h"
#include "agents/EntityTaxi.h"
#include "agents/EntityUtils.h"
#include "economy/TransportBuildingDataMgr.h"
#include "platform/log/Log.h"
#include "platform/nav/NavWorld.h"
#include "platform/path/Path.h"
#include "platform/physics/Physics.h"
#include "platform/random/Random.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"
#include "platform/tween/TweenService.h"
#include "world/BuildingUtils.h"
#include "world/ItemQueue.h"
#include "world/PublicPoints.h"
#include "world/RoomBase.h"
#include "world/WorldComponents.h"

namespace terminus::testing_agents {

// A room whose items are all built at grade 1 (no economy behind it).
struct TestRoom : RoomBase {
    // Each item gets its room first and its grade second. Handles whose item has died are skipped.
    void InitData() override {
        for (auto& h : _items)
            if (ItemBase* item = h.Get()) {
                item->InitData(this);
                item->SetGrade(builtGrade, false);
            }
    }
    int builtGrade = 1;
};

// The vehicle at the platform: takes passengers while `canBoard`.
struct FakeVehicle : ItemNormal, IPlatformVehicle {
    // Tests change this to open or close boarding. AddPassenger does not consult it and counts
    // every call.
    bool canBoard = true;
    int boarded = 0;
    bool IsCanOnPassenger() const override { return canBoard; }
    void AddPassenger() override { ++boarded; }
};

// The %GRADE% mark is a bare token, so this text is not valid JSON until Build replaces it with 0
// or 1. The line runs away from the machine, from z -3 to z -6, with the use point ahead of it at
// z -2.
inline const char* kSecurityRoom =
    R"({"name": "Security", "components": [{"type": "TestRoom", "fields": {"id": 13, "builtGrade": %GRADE%}}],
 "children": [
  {"name": "M0", "components": [{"type": "ItemQueue", "fields": {"id": 2, "useDuration": 2, "useReward": 10,
      "queueParent": {"ref": "Line"}, "usedPoint": {"ref": "Use"}}}],
   "children": [{"name": "Use", "transform": {"position": [0, 0, -2]}}, {"name": "Line", "children": [
      {"name": "c0", "transform": {"position": [0, 0, -3]}}, {"name": "c1", "transform": {"position": [0, 0, -6]}}]}]}
 ]})";

// Positions are relative to the parent: with the room at x 10 and P1 shifted by 4, the platforms'
// use points lie at x 10 and x 14. Both platforms have id 5, the value in the counter's
// waitForItemID. Names such as Use and Line can repeat because each item resolves its references
// from its own object.
inline const char* kBusRoom = R"({"name": "Bus", "transform": {"position": [10, 0, 0]},
 "components": [{"type": "RoomMultiTransport", "fields": {"id": 2,
    "ticketQueue": {"ref": "Ticket"}, "platformQueues": [{"ref": "P0"}, {"ref": "P1"}]}}],
 "children": [
  {"name": "Ticket", "components": [{"type": "ItemQueue", "fields": {"id": 3, "isTicketOffice": true, "isCanChangeMaxLength": true,
      "waitForUse": 1, "waitForItemID": 5, "queueParent": {"ref": "Line"}, "usedPoint": {"ref": "Use"}}}],
   "children": [{"name": "Use", "transform": {"position": [0, 0, 10]}}, {"name": "Line", "children": [
      {"name": "c0", "transform": {"position": [0, 0, 9]}}, {"name": "c1", "transform": {"position": [0, 0, 4]}}]}]},
  {"name": "P0", "components": [{"type": "ItemQueue", "fields": {"id": 5, "waitForUse": 2, "useDuration": 1,
      "queueParent": {"ref": "Line"}, "usedPoint": {"ref": "Use"}}}],
   "children": [{"name": "Use", "transform": {"position": [0, 0, 20]}}, {"name": "Line", "children": [
      {"name": "a", "transform": {"position": [0, 0, 19]}}, {"name": "b", "transform": {"position": [0, 0, 16]}}]}]},
  {"name": "P1", "transform": {"position": [4, 0, 0]}, "components": [{"type": "ItemQueue", "fields": {"id": 5, "waitForUse": 2,
      "queueParent": {"ref": "Line"}, "usedPoint": {"ref": "Use"}}}],
   "children": [{"name": "Use", "transform": {"position": [0, 0, 20]}}, {"name": "Line", "children": [
      {"name": "a", "transform": {"position": [0, 0, 19]}}, {"name": "b", "transform": {"position": [0, 0, 17]}}]}]}
 ]})";

inline const char* kSupermarket = R"({"name": "Market", "transform": {"position": [-12, 0, 8]},
 "components": [{"type": "TestRoom", "fields": {"id": 14}}],
 "children": [
  {"name": "Shelf", "components": [{"type": "ItemArea", "fields": {"id": 4, "useDuration": 1, "useReward": 3, "space": 1,
      "usedPoint": {"ref": "Use"}}}],
   "children": [{"name": "Use", "children": [{"name": "Area", "components": [{"type": "BoxCollider", "fields": {"size": [2, 1, 2]}}]}]}]}
 ]})";

// Within a bay the leave path starts where the enter path ends, for Bay0 at (-16, 0, -21). Both
// enter paths start at (-20, 0, -25), the end of TaxiStartPath in BuildParking, so these points
// have to move together.
inline const char* kParking = R"({"name": "Parking", "components": [{"type": "TestRoom", "fields": {"id": 1}}],
 "children": [
  {"name": "Bay0", "components": [{"type": "ItemPark", "fields": {"id": 1, "enterPath": {"ref": "In"}, "leavePath": {"ref": "Out"}}}],
   "children": [{"name": "In", "components": [{"type": "Path", "fields": {"points": [[-20, 0, -25], [-16, 0, -21]]}}]},
                {"name": "Out", "components": [{"type": "Path", "fields": {"points": [[-16, 0, -21], [-16, 0, -24]]}}]}]},
  {"name": "Bay1", "components": [{"type": "ItemPark", "fields": {"id": 1, "enterPath": {"ref": "In"}, "leavePath": {"ref": "Out"}}}],
   "children": [{"name": "In", "components": [{"type": "Path", "fields": {"points": [[-20, 0, -25], [-12, 0, -21]]}}]},
                {"name": "Out", "components": [{"type": "Path", "fields": {"points": [[-12, 0, -21], [-12, 0, -24]]}}]}]}
 ]})";

// S0, O0 and E lie in the outside strip, at z -20, -15 and -9; the other points are inside. L0 is
// listed twice, which gives the list two entries for one object. The manager path is for room 2,
// the id of the bus room.
inline const char* kPoints = R"({"name": "Points", "components": [{"type": "PublicPoints", "fields": {
   "customerStartPoints": [{"ref": "S0"}], "customerIdlePoints": [{"ref": "H0"}], "outsideIdlePoints": [{"ref": "O0"}],
   "insideLeavePoint": [{"ref": "L0"}, {"ref": "L0"}], "enterStationPoint": {"ref": "E"}, "idlePointRange": 1,
   "managerPathList": [{"roomID": 2, "pointList": [{"ref": "MP0"}, {"ref": "MP1"}]}]}}],
 "children": [
  {"name": "S0", "transform": {"position": [0, 0, -20]}}, {"name": "H0", "transform": {"position": [20, 0, 4]}},
  {"name": "O0", "transform": {"position": [-10, 0, -15]}}, {"name": "L0", "transform": {"position": [-15, 0, 2]}},
  {"name": "E", "transform": {"position": [0, 0, -9]}},
  {"name": "MP0", "transform": {"position": [25, 0, 10]}}, {"name": "MP1", "transform": {"position": [25, 0, 16]}}
 ]})";

class AgentWorld : public testing_economy::EconomyTest {
public:
    static constexpr float kDt = 1.0f / 30.0f;

    AgentWorld() : EconomyTest(testing::BuildThroughAgents) {}

    SceneWorld& world = SceneWorld::Current();
    log::Capture capture;
    std::vector<EnumEmojiType> emojis;
    FakeVehicle* bus = nullptr;
    SceneObject* securityRoom = nullptr;
    SceneObject* busObj = nullptr;

    void SetUp() override {
        SetUpStation();
        ComponentRegistry& reg = ComponentRegistry::Current();
        RegisterPhysicsComponents(reg);
        RegisterWorldComponents(reg);
        RegisterPathComponents(reg);
        // Naming the type converts the inherited member's pointer into one on TestRoom, the job As
        // does for the real rooms.
        EnumRoomID TestRoom::*idField = &TestRoom::id;
        reg.Register<TestRoom>("TestRoom").Field("id", idField).Field("builtGrade", &TestRoom::builtGrade);
        // Empties the default loader, so no model is requested through this hook unless a test
        // sets its own.
        WorldHooks::Get().LoadModel = nullptr;
        AgentHooks::Get().ShowEmojiHud = [this](EnumEmojiType t, SceneObject&) { emojis.push_back(t); };
        nav::BuildSettings settings;
        settings.cellSize = 0.2f;
        auto& nav = ctx.Make<nav::NavWorld>(settings);
        nav::GraphData floor;
        floor.shapes.push_back(nav::WalkableShape::Box(-30, -30, 30, 30, 0, 0));
        floor.shapes.push_back(nav::WalkableShape::Box(-30, -30, 30, -7, 0, 1)); // outside: tag 1
        auto status = nav.Load({floor});
        ASSERT_TRUE(status.ok) << status.message;
        // A fixed seed makes the random choices repeat from run to run.
        MyGameEntry::Rand().Seed(7);
    }

    // The zero-length update gives the world a pass over the new tree without any game time going
    // by.
    SceneObject& Spawn(const std::string& text) {
        std::string error;
        auto t = SceneTemplate::FromJson(json::Value::parse(text), &error);
        EXPECT_TRUE(t.has_value()) << error;
        SceneObject& o = world.Instantiate(*t);
        world.Update(0.0f, 0.0f);
        return o;
    }

    // The station: security machine built (or not), the bus at `busLevel`, optional supermarket.
    void Build(bool securityBuilt = true, int busLevel = 1, bool supermarket = false) {
        // Levels are set before the transport data is initialised and before any room is spawned.
        // The ids 2 and 14 are those in the bus and supermarket scenes.
        building->SetRoomLevel(2, busLevel);
        if (supermarket) building->SetRoomLevel(14, 1);
        TransportBuildingDataMgr::instance().InitAllData();
        std::string security = kSecurityRoom;
        // 7 is the length of %GRADE%, so exactly the mark is replaced.
        security.replace(security.find("%GRADE%"), 7, securityBuilt ? "1" : "0");
        securityRoom = &Spawn(security);
        SceneObject& busRoom = Spawn(kBusRoom);
        busObj = &busRoom;
        if (supermarket) Spawn(kSupermarket);
        Spawn(kPoints);
        PublicPoints::Instance()->ParsePoint();
        SceneObject& v = world.CreateObject("Vehicle", &busRoom);
        bus = &v.AddComponent<FakeVehicle>();
        // Platform finds P0 through busObj, so the bus room has to be stored by now. P1 gets no
        // vehicle.
        Platform().RegisterTransportation(bus);
    }
    void BuildParking() {
        Spawn(kParking);
        // The road in ends at the bays' common entry point; the road out starts at x -14, between
        // the bay exits at x -16 and x -12.
        PathRegistry::Current().Register("TaxiStartPath", PathShape({{-40, 0, -25}, {-20, 0, -25}}));
        PathRegistry::Current().Register("TaxiLeavePath", PathShape({{-14, 0, -25}, {20, 0, -25}}));
    }

    // Both lookups are dereferenced directly, so the room has to be spawned and the path has to
    // name an object with an ItemQueue.
    static ItemQueue& Q(SceneObject* room, const char* path) { return *room->Find(path)->GetComponent<ItemQueue>(); }
    ItemQueue& Platform() { return Q(busObj, "P0"); }
    ItemQueue& Machine() { return Q(securityRoom, "M0"); }

    // The clock moves first, so the updates after it run at the new time. Destroyed objects are
    // flushed last, once the other updates of the frame are done.
    void Step(float dt = kDt) {
        MyGameEntry::Time().Advance(dt);
        world.Update(dt, dt);
        EntityGroupService::Current().Update(dt);
        MyGameEntry::Event().Update();
        MyGameEntry::Timer().Update(dt, dt);
        TweenService::Current().Update(dt, dt);
        world.FlushDestroyed();
    }
    // Steps until `done` holds or `seconds` of game time have passed; returns whether it held.
    template <class F> bool RunUntil(F done, float seconds) {
        // The condition is tested before each step and once more after the last, so a change made
        // by the final step still counts. With 0.05 seconds, t takes the values 0 and about 0.033,
        // which makes two steps; with 0 seconds nothing moves and `done` is asked once.
        for (float t = 0; t < seconds; t += kDt) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // The default position is that of S0. The cast relies on GenEntity making an EntityCustomer
    // for the Customer kind.
    EntityCustomer* SpawnCustomer(const Vec3& at = {0, 0, -20}) {
        return static_cast<EntityCustomer*>(EntityUtils::GenEntity(EnumEntity::Customer, at));
    }
    float Coins() const { return Balance(EnumCurrency::Coin); }
    int Count(EnumEmojiType t) const { return static_cast<int>(std::count(emojis.begin(), emojis.end(), t)); }

    // gtest declares TestBody pure virtual; the empty body lets AgentWorld be created on its own,
    // and TEST_F overrides it.
    void TestBody() override {}
};

} // namespace terminus::testing_agents
