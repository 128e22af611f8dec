/*
 * Exercises the station's rooms, queues, areas, item models, role intents and transport scenery in
 * a live scene world, using small JSON scenes. WorldTest prepares the station and registers the
 * component types; BusRoom then stores a room level, loads the table data and spawns the room,
 * because the room takes its level from the saved record. Fake agents and a fake vehicle drive the
 * items, while WorldHooks callbacks let a test answer model loads, guide queries, panel requests
 * and navigation graph changes itself. Misuse is checked by counting captured log messages, so
 * rewording one of those messages breaks the tests. SceneryTest extends the same fixture but
 * delays spawning until a test has written its saved levels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../economy/EconomyTestSupport.h"
#include "economy/TransportBuildingDataMgr.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "world/BuildingCom.h"
#include "world/BuildingUtils.h"
#include "world/ItemPark.h"
#include "world/ItemQueue.h"
#include "world/PublicPoints.h"
#include "world/RoomBase.h"
#include "world/WorldComponents.h"

using namespace terminus;

namespace {

// Minimal item user whose destination and readiness are plain fields, so a test can place it
// without any movement code.
struct Agent : ItemUser {
    Vec3 dest;
    bool ready = false;
    Vec3 Destination() const override { return dest; }
    bool IsReadyUseItem() const override { return ready; }
};

// Vehicle whose willingness to board is switched by the test and which counts the passengers
// handed to it.
struct FakeVehicle : ItemNormal, IPlatformVehicle {
    bool canBoard = true;
    int boarded = 0;
    bool IsCanOnPassenger() const override { return canBoard; }
    void AddPassenger() override { ++boarded; }
};

// Bus station (room 2): a ticket counter whose line has 6 standing points, two platforms each with 3
// standing points, items as direct children of the room.
constexpr const char* kBusRoom = R"({
 "name": "Room_2", "components": [{"type": "RoomMultiTransport", "fields": {"id": 2,
    "ticketQueue": {"ref": "Ticket"}, "platformQueues": [{"ref": "P0"}, {"ref": "P1"}]}}],
 "children": [
  {"name": "Ticket", "components": [{"type": "ItemQueue", "fields": {"id": 3, "isTicketOffice": true,
      "isCanChangeMaxLength": true, "queueParent": {"ref": "Line"}, "usedPoint": {"ref": "Use"}}}],
   "children": [{"name": "Use"}, {"name": "Line", "children": [
      {"name": "c0", "transform": {"position": [0, 0, 0]}}, {"name": "c1", "transform": {"position": [5, 0, 0]}}]}]},
  {"name": "P0", "components": [{"type": "ItemQueue", "fields": {"id": 5, "waitForUse": 2, "queueParent": {"ref": "Line"}}}],
   "children": [{"name": "Line", "children": [{"name": "a"}, {"name": "b", "transform": {"position": [0, 0, 2]}}]}]},
  {"name": "P1", "components": [{"type": "ItemQueue", "fields": {"id": 5, "waitForUse": 2, "queueParent": {"ref": "Line"}}}],
   "children": [{"name": "Line", "children": [{"name": "a"}, {"name": "b", "transform": {"position": [0, 0, 2]}}]}]}
 ]})";

// Shared fixture. GoogleTest builds a new one for each test, so captured log counts start afresh
// and cover only that test.
class WorldTest : public testing_economy::EconomyTest {
protected:
    WorldTest() : EconomyTest(terminus::testing::BuildThroughWorld) {}
    SceneWorld& world = SceneWorld::Current();
    log::Capture capture;

    void SetUp() override {
        SetUpStation();
        // Component types must be registered before Spawn, because the JSON scenes refer to them
        // by type name.
        RegisterPhysicsComponents(ComponentRegistry::Current());
        RegisterWorldComponents(ComponentRegistry::Current());
    }

    // Parses a JSON scene, instantiates it in the current world and returns the root object, which
    // the world keeps. A parse failure is reported with the parser's own message.
    SceneObject& Spawn(const char* text) {
        std::string error;
        auto t = SceneTemplate::FromJson(json::Value::parse(text), &error);
        EXPECT_TRUE(t.has_value()) << error;
        SceneObject& o = world.Instantiate(*t);
        // One update with zero elapsed time lets the new components go through a frame without
        // advancing any timer.
        world.Update(0.0f, 0.0f);
        return o;
    }

    // Spawns the bus station at the given saved level, where 0 means not built. The level is
    // written first, then the table data is loaded from it, and only then is the room created, so
    // both see the same level.
    RoomMultiTransport& BusRoom(int level) {
        building->SetRoomLevel(2, level);
        TransportBuildingDataMgr::instance().InitAllData();
        SceneObject& o = Spawn(kBusRoom);
        auto* room = o.GetComponent<RoomMultiTransport>();
        EXPECT_NE(room, nullptr);
        // Spawning may already have initialised the room; the check keeps InitData from running
        // twice.
        if (!room->IsInitialized()) room->InitData();
        return *room;
    }
    // Finds a queue by object name below the room. The result is dereferenced directly, so the
    // name must exist and carry an ItemQueue.
    ItemQueue& Q(RoomBase& room, const char* name) { return *room.Object().Find(name)->GetComponent<ItemQueue>(); }
};

// A segment is cut into as many whole steps as fit, and the steps are then stretched to end
// exactly on the corner. Length 3.5 at spacing 1 gives 3 steps of about 1.167, hence 4 points with
// the start.
TEST(QueuePoints, CornersSplitIntoEvenSteps) {
    auto pts = ItemQueue::BuildQueuePoints({{0, 0, 0}, {3.5f, 0, 0}}, 1);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_NEAR(pts[1].x, 3.5f / 3, 1e-5);
    EXPECT_NEAR(pts[2].x, 7.0f / 3, 1e-5);
    EXPECT_FLOAT_EQ(pts[3].x, 3.5f);
    // Length 0.5 holds no whole step, so only the starting corner remains.
    EXPECT_EQ(ItemQueue::BuildQueuePoints({{0, 0, 0}, {0.5f, 0, 0}}, 1).size(), 1u) << "a short segment adds nothing";
}

// The number of columns is the size divided by the spacing, rounded down: 2.2 / 0.5 gives 4,
// centred as offsets -0.75 to 0.75. The depth 0.4 is less than one spacing but still yields a
// single row, on the centre line z = 5.
TEST(AreaGrid, CentredGridOverTheBounds) {
    auto pts = ItemArea::BuildGrid(Bounds({10, 0, 5}, {2.2f, 1, 0.4f}), 0.5f);
    ASSERT_EQ(pts.size(), 4u);
    const float xs[] = {-0.75f, -0.25f, 0.25f, 0.75f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(pts[i].x - 10, xs[i], 1e-5);
        EXPECT_NEAR(pts[i].z, 5, 1e-5);
        // Height comes from the centre of the bounds, not from their bottom, which would be -0.5.
        EXPECT_EQ(pts[i].y, 0);
    }
}

TEST_F(WorldTest, RoomUnlocksFromTheSaveRecordAndRegistersItems) {
    RoomMultiTransport& room = BusRoom(3); // level 3 opens two platforms
    EXPECT_EQ(BuildingUtils::GetRoom(EnumRoomID::ShortDistanceBus), &room);
    EXPECT_EQ(room.Level, 3);
    EXPECT_EQ(room.Object().Layer(), "Buildings");
    ItemQueue& ticket = Q(room, "Ticket");
    EXPECT_TRUE(ticket.IsBuilt());
    EXPECT_EQ(room.GetTicketOfficeQueue(), &ticket);
    // The corners are 5 apart, which gives 5 steps and 6 standing points. That is the room the
    // layout offers; the usable length below comes from the table and is only 3.
    EXPECT_EQ(ticket.QueuePoints().size(), 6u);
    auto* data = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(2);
    EXPECT_EQ(ticket.curMaxQueueLength, static_cast<int>(data->ItemResultNums[1])) << "Queue track value of the table";
    EXPECT_EQ(ticket.curMaxQueueLength, 3);
    EXPECT_FLOAT_EQ(ticket.useDuration, data->GetQueueTimeWithAdd());
    EXPECT_TRUE(Q(room, "P0").IsBuilt());
    EXPECT_TRUE(Q(room, "P1").IsBuilt());
    // Passengers pay on the platform, so its reward per use is the ticket price including bonuses.
    EXPECT_FLOAT_EQ(Q(room, "P0").useReward, TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(2)->GetTicketPriceWithAdd());
    EXPECT_EQ(BuildingUtils::GetValidItemsInRoom(EnumRoomID::ShortDistanceBus, EnumItemID::ShortBusPlatform).size(), 2u);
}

// At level 0 the room object still exists and initialises, but lookups skip its unbuilt items: the
// ticket counter comes back as null and the platform list is empty.
TEST_F(WorldTest, UnbuiltRoomHasNoTicketCounterAndPlatformsStayClosed) {
    RoomMultiTransport& room = BusRoom(0);
    EXPECT_EQ(room.GetTicketOfficeQueue(), nullptr);
    EXPECT_TRUE(BuildingUtils::GetValidItemsInRoom(EnumRoomID::ShortDistanceBus, EnumItemID::ShortBusPlatform).empty());
}

// Follows three agents through the whole cycle: wish, join, serve, move up, leave. Level 1 allows
// a line of 3.
TEST_F(WorldTest, QueueJoinLeaveAndAdvanceInOrder) {
    ItemQueue& q = Q(BusRoom(1), "Ticket");
    Agent a, b, c;
    for (Agent* x : {&a, &b, &c}) q.AddWishUsedObjs(x);
    EXPECT_EQ(q.GetLeftEmptyQueueCount(), 0) << "walking agents count against the line (capacity 3)";
    Vec3 pa = q.AddQueueRole(&a);
    Vec3 pb = q.AddQueueRole(&b);
    q.AddQueueRole(&c);
    EXPECT_EQ(pa, q.QueuePoints()[0]);
    EXPECT_EQ(pb, q.QueuePoints()[1]);
    // The fallback is the last point of the layout, the sixth here, and not the third one that the
    // limit of 3 would suggest.
    EXPECT_EQ(q.GetLastQueuePoint(), q.QueuePoints().back()) << "a full line gives its last point";
    // Joining twice is refused with a zero vector and one logged error, and the agent keeps its
    // place.
    EXPECT_EQ(q.AddQueueRole(&a), Vec3::Zero());
    EXPECT_EQ(capture.Count(log::Level::Error, "角色已经加入到排队队列"), 1);

    EXPECT_TRUE(q.IsFirstQueue(&a));
    EXPECT_TRUE(q.IsCanUse(&a));
    EXPECT_FALSE(q.IsCanUse(&b)) << "only the head is served";
    // Hand-over from line to counter: the agent drops its wish, occupies the counter and then
    // leaves the line, which moves the others up by one point.
    q.RemoveWillUseObj(&a);
    q.UseItem(&a);
    q.RemoveQueueRole(&a);
    EXPECT_TRUE(q.IsFirstQueue(&b));
    EXPECT_EQ(q.GetQueuePos(&b), q.QueuePoints()[0]) << "those behind move up";
    EXPECT_EQ(q.GetQueuePos(&c), q.QueuePoints()[1]);
    // Two agents in line plus the one at the counter make 3.
    EXPECT_EQ(q.GetQueueCount(), 3);
    EXPECT_EQ(q.LabelText(), "3/3");
    EXPECT_FALSE(q.IsCanUse(&b)) << "the counter is busy";
    // Ending the use frees the counter, and only now can the new head be served.
    q.EndUseItem(&a);
    EXPECT_TRUE(q.IsCanUse(&b));
    // The agent left the line earlier, so a second removal finds nothing and is logged.
    q.RemoveQueueRole(&a);
    EXPECT_EQ(capture.Count(log::Level::Error, "移除排队角色错误"), 1);
}

TEST_F(WorldTest, FullLineCountsTheUserAtTheCounter) {
    ItemQueue& q = Q(BusRoom(1), "Ticket");
    // Owned through pointers so that one agent can be destroyed while it is still queued.
    std::vector<std::unique_ptr<Agent>> agents;
    for (int i = 0; i < 3; ++i) agents.push_back(std::make_unique<Agent>());
    // This agent goes straight to the counter without joining the line; with two more queued, the
    // limit of 3 is reached.
    q.UseItem(agents[0].get());
    for (int i = 1; i < 3; ++i) q.AddQueueRole(agents[static_cast<size_t>(i)].get());
    EXPECT_TRUE(q.IsQueueFull());
    EXPECT_EQ(q.GetQueueCount(), 3);
    EXPECT_EQ(q.LabelText(), "3/3");
    agents.pop_back(); // an agent that dies leaves the line
    // One agent at the counter and one in line make 2 of 3, so there is room again. The queue must
    // not hold on to a destroyed user.
    EXPECT_FALSE(q.IsQueueFull());
}

// A platform serves the head of its line only while a registered vehicle accepts passengers.
TEST_F(WorldTest, BoardingPaysIntoTheWalletAndCountsThePassenger) {
    RoomMultiTransport& room = BusRoom(1);
    ItemQueue& p = Q(room, "P0");
    SceneObject& vObj = world.CreateObject("Bus", &room.Object());
    auto& bus = vObj.AddComponent<FakeVehicle>();
    p.RegisterTransportation(&bus);
    Agent a;
    p.AddQueueRole(&a);
    bus.canBoard = false;
    EXPECT_FALSE(p.IsCanUse(&a)) << "waits for a vehicle that takes passengers";
    bus.canBoard = true;
    ASSERT_TRUE(p.IsCanUse(&a));
    p.UseItem(&a);
    p.RemoveQueueRole(&a);
    // The balance is read after UseItem, so the difference below is exactly what EndUseItem pays.
    float before = Balance(EnumCurrency::Coin);
    p.EndUseItem(&a);
    EXPECT_EQ(bus.boarded, 1);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin) - before, p.useReward);
    EXPECT_GT(p.useReward, 0);

    // The ticket counter is not set up to wait for a vehicle, so registering one only produces a
    // warning.
    Q(room, "Ticket").RegisterTransportation(&bus);
    EXPECT_EQ(capture.Count(log::Level::Warning, "类型不是等待交通工具"), 1);
}

TEST_F(WorldTest, EmptyPlatformCountsBuiltPlatformsOnly) {
    RoomMultiTransport& room = BusRoom(1); // one platform open, the second not built
    ItemQueue& p0 = Q(room, "P0");
    ASSERT_FALSE(Q(room, "P1").IsBuilt());
    EXPECT_TRUE(BuildingUtils::IsExistEmptyPlatform(EnumRoomID::ShortDistanceBus));
    Agent a, b, c;
    // Three wishes use up the three standing points of P0 before anyone has arrived.
    for (Agent* x : {&a, &b, &c}) p0.AddWishUsedObjs(x);
    EXPECT_EQ(p0.GetLeftEmptyQueueCount(), 0);
    EXPECT_FALSE(BuildingUtils::IsExistEmptyPlatform(EnumRoomID::ShortDistanceBus)) << "the unbuilt platform has no room";
    // No security room was spawned; a missing room counts as having no empty platform.
    EXPECT_FALSE(BuildingUtils::IsExistEmptyPlatform(EnumRoomID::Security));
}

// Rooms with space in the ticket line are preferred. When none has space, the draw falls back to
// all transport rooms instead of returning null; with a single room spawned, the result is
// predictable.
TEST_F(WorldTest, ShortestLineRoomFallsBackToAllTransportRooms) {
    RoomMultiTransport& room = BusRoom(1);
    EXPECT_EQ(BuildingUtils::GetMinQueueLengthRoom(), &room);
    ItemQueue& t = Q(room, "Ticket");
    std::vector<std::unique_ptr<Agent>> agents;
    for (int i = 0; i < 3; ++i) {
        agents.push_back(std::make_unique<Agent>());
        t.AddWishUsedObjs(agents.back().get());
    }
    EXPECT_EQ(BuildingUtils::GetMinQueueLengthRoom(), &room) << "full everywhere: drawn from all rooms";
}

TEST_F(WorldTest, ItemLookupByIndexLogsWhenMissing) {
    RoomMultiTransport& room = BusRoom(1);
    EXPECT_EQ(room.GetItem(0), &Q(room, "Ticket"));
    // An index beyond the items gives null and logs the index that was asked for.
    EXPECT_EQ(room.GetItem(7), nullptr);
    EXPECT_EQ(capture.Count(log::Level::Error, "没有找到该物品 : 7"), 1);
}

// A second user is refused while the first stays in place, and only the current user may end the
// use. Wishing twice keeps a single entry.
TEST_F(WorldTest, UseAndWishListMisuseIsLoggedAndIgnored) {
    SceneObject& o = world.CreateObject("Machine");
    auto& item = o.AddComponent<ItemBase>();
    item.SetGrade(1, false);
    Agent a, b;
    item.UseItem(&a);
    item.UseItem(&b);
    EXPECT_TRUE(item.IsMeUsed(&a));
    EXPECT_EQ(capture.Count(log::Level::Error, "有人正在使用"), 1);
    item.EndUseItem(&b);
    EXPECT_EQ(capture.Count(log::Level::Error, "结束使用物品错误"), 1);
    item.AddWishUsedObjs(&b);
    item.AddWishUsedObjs(&b);
    EXPECT_EQ(item.GetWishRoleCount(), 1);
    item.SetGrade(3, false);
    EXPECT_EQ(item.Grade(), 1) << "above maxGrade is ignored";
}

// A collider 1.2 wide at spacing 0.5 gives 2 points, fewer than maxCount 5, so the points are the
// tighter limit.
TEST_F(WorldTest, AreaAcceptsOnlyWhileAPointIsFree) {
    SceneObject& o = Spawn(R"({"name": "Shelf", "components": [{"type": "ItemArea", "fields": {"id": 4, "space": 0.5,
        "maxCount": 5, "usedPoint": {"ref": "Use"}}}], "children": [{"name": "Use", "children": [{"name": "Box",
        "components": [{"type": "BoxCollider", "fields": {"size": [1.2, 1, 0.4]}}]}]}]})");
    auto& area = *o.GetComponent<ItemArea>();
    area.InitData(nullptr);
    area.SetGrade(1, false);
    ASSERT_EQ(area.AllPoints().size(), 2u);
    Agent a, b, c;
    a.dest = area.GetUsedPoint();
    area.UseItem(&a);
    // With the first point occupied, the next request must return the other one.
    b.dest = area.GetUsedPoint();
    EXPECT_NE(b.dest, a.dest) << "a free point is handed out";
    ASSERT_TRUE(area.IsCanUse(&b));
    area.UseItem(&b);
    // This agent aims at no grid point, and both points are occupied: 2 users are below the
    // maximum of 5, yet it is turned away.
    c.dest = {9, 9, 9};
    EXPECT_FALSE(area.IsCanUse(&c)) << "every point is taken although maxCount allows more";
}

// Model loads are asynchronous, so a reply for an earlier grade can arrive after the one for the
// current grade. It must be ignored, or the item would show an outdated model.
TEST_F(WorldTest, StaleModelRepliesAreDropped) {
    // Collects requested names and completion callbacks in request order, which lets the test
    // reply in any order it likes.
    std::vector<std::pair<std::string, std::function<void(std::shared_ptr<const SceneTemplate>)>>> pending;
    WorldHooks::Get().LoadModel = [&pending](const std::string& name, auto done) { pending.emplace_back(name, done); };
    SceneObject& o = Spawn(R"({"name": "Counter", "components": [{"type": "ItemNormal", "fields": {"id": 6,
        "isHaveShowObj": true, "tempModelName": "BUS", "placePoint": {"ref": "."}}}]})");
    auto& item = *o.GetComponent<ItemNormal>();
    item.InitData(nullptr);
    item.SetGrade(1, false);
    item.SetGrade(2, false);
    ASSERT_EQ(pending.size(), 2u);
    // The asset path is made from the item id, the model name and the grade.
    EXPECT_EQ(pending[0].first, "Buildings/Items/Item_6/BUS_1");
    EXPECT_EQ(pending[1].first, "Buildings/Items/Item_6/BUS_2");
    auto model = [](const char* n) {
        return std::make_shared<const SceneTemplate>(
            *SceneTemplate::FromJson(json::Value::parse(std::string(R"({"name": ")") + n + "\"}")));
    };
    // The newer request, for grade 2, is answered first.
    pending[1].second(model("Grade2"));
    pending[0].second(model("Grade1")); // arrives late
    ASSERT_NE(item.ItemObj(), nullptr);
    EXPECT_EQ(item.ItemObj()->Name(), "Grade2(Clone)");
    // Trains are an exception: level 3 is passed in, but the path gets no grade suffix.
    EXPECT_EQ(BuildingUtils::ItemAssetName(EnumItemID::Train, "T", 3), "Buildings/Items/Item_10/T");
}

// Steps run from the highest priority to the lowest, and CompleteCurStep moves the cursor on.
TEST_F(WorldTest, IntentsOrderStepsByPriority) {
    auto shop = RoleIntent::Create(EnumIntent::Shopping, false);
    ASSERT_NE(shop->GetTargetInfo(), nullptr);
    EXPECT_EQ(shop->GetTargetInfo()->ItemID(), EnumItemID::Shelves);
    shop->CompleteCurStep();
    EXPECT_EQ(shop->GetTargetInfo()->ItemID(), EnumItemID::Cashier);
    EXPECT_FALSE(shop->IsCompleted());
    shop->CompleteCurStep();
    EXPECT_TRUE(shop->IsCompleted());
    EXPECT_EQ(shop->GetTargetInfo()->ItemID(), EnumItemID::Cashier) << "the cursor stays on the last step";

    auto idle = RoleIntent::Create(EnumIntent::Idle, false);
    idle->Add(TargetInfo::Create(EnumRoomID::Security, EnumItemID::SecurityMachine, 100));
    idle->Add(TargetInfo::Create(EnumRoomID::Security, EnumItemID::Checker, 99));
    // Same priority as the first step but added last: it goes behind that step and ahead of the
    // 99, so equal priorities keep their insertion order.
    idle->Add(TargetInfo::Create(EnumRoomID::Security, EnumItemID::Cashier, 100));
    auto steps = idle->Steps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0]->ItemID(), EnumItemID::SecurityMachine);
    EXPECT_EQ(steps[1]->ItemID(), EnumItemID::Cashier);
    EXPECT_EQ(steps[2]->ItemID(), EnumItemID::Checker);
    // Release takes ownership, so the intents must not be used after this point.
    RoleIntent::Release(std::move(shop));
    RoleIntent::Release(std::move(idle));
}

TEST_F(WorldTest, ToTransportationTargetsTheDrawnRoom) {
    // The spawned bus station is the only transport room to draw from, which makes the platform
    // step predictable.
    BusRoom(1);
    auto intent = RoleIntent::Create(EnumIntent::ToTransportation, true);
    auto steps = intent->Steps();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0]->ItemID(), EnumItemID::Checker);
    EXPECT_EQ(steps[1]->ItemID(), EnumItemID::ShortBusPlatform);
    RoleIntent::Release(std::move(intent));
}

// A tap is blocked only when a guide is running and that guide is Repair or Manager; other guides
// let the panel open.
TEST_F(WorldTest, TappingARoomOpensItsPanelUnlessTheRepairOrManagerGuideRuns) {
    RoomMultiTransport& room = BusRoom(1);
    std::vector<std::string> opened;
    WorldHooks::Get().OpenForm = [&opened](const std::string& form, int) { opened.push_back(form); };
    WorldHooks::Get().IsGuideRunning = [] { return true; };
    const struct {
        GuideId guide;
        bool opens;
    } cases[] = {
        {GuideId::ShortDistanceBusBuild, true}, {GuideId::SuperMarketBuild, true}, {GuideId::Repair, false}, {GuideId::Manager, false}};
    for (const auto& c : cases) {
        opened.clear();
        // The hook is replaced on each pass, so it reports the guide of the current case.
        WorldHooks::Get().RunningGuide = [&c] { return c.guide; };
        room.OnSelectUp();
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{"UIPopup_TransportBuilding"} : std::vector<std::string>{})
            << static_cast<int>(c.guide);
    }
    // No guide running: the manager guide's id left in the record does not block the tap.
    WorldHooks::Get().IsGuideRunning = [] { return false; };
    WorldHooks::Get().RunningGuide = [] { return GuideId::Manager; };
    opened.clear();
    room.OnSelectUp();
    EXPECT_EQ(opened, std::vector<std::string>{"UIPopup_TransportBuilding"});
}

// Centre 10 and radius 4 give x = 12 and z = 8. Simply scaling the pair (1, 0) by 4 and adding it
// would give 14 and 10; the result is shifted by -2 on both axes.
TEST(IdleOffset, CandidatesLieInTheShiftedDisc) {
    Vec3 c = PublicPoints::OffsetCandidate({10, 0, 10}, 4, 1, 0);
    EXPECT_FLOAT_EQ(c.x, 12);
    EXPECT_FLOAT_EQ(c.z, 8);
}

// Scenery of the transport areas.
class SceneryTest : public WorldTest {
protected:
    BuildingCom* com = nullptr;
    std::vector<int> graphs;
    void SetUp() override {
        // The base setup must run first, since it registers the component types.
        WorldTest::SetUp();
        WorldHooks::Get().SetNavGraph = [this](int g) { graphs.push_back(g); };
        std::string fields, children;
        // Each scenery name becomes both a reference field and a child object of that name, so the
        // references resolve. The comma left after each entry is closed off by the ship rails
        // appended below.
        for (const std::string& n : BuildingCom::SceneryNames()) {
            fields += "\"" + n + "\": {\"ref\": \"" + n + "\"},";
            children += "{\"name\": \"" + n + "\"},";
        }
        fields += R"("shipQueueList": [{"ref": "r0"}, {"ref": "r1"}, {"ref": "r2"}, {"ref": "r3"}])";
        children += R"({"name": "r0"}, {"name": "r1"}, {"name": "r2"}, {"name": "r3"})";
        text = "{\"name\": \"BuildingCom\", \"components\": [{\"type\": \"BuildingCom\", \"fields\": {" + fields + "}}], \"children\": [" +
            children + "]}";
    }
    std::string text;
    bool Shown(const char* n) { return com->Scenery(n)->ActiveSelf(); }
    // Kept apart from SetUp so that a test can write saved levels first; InitBuildings then
    // arranges the scenery from them.
    void Make() {
        TransportBuildingDataMgr::instance().InitAllData();
        com = Spawn(text.c_str()).GetComponent<BuildingCom>();
        ASSERT_NE(com, nullptr);
        com->InitBuildings();
    }
};

TEST_F(SceneryTest, SavedRailAndCoachShowTheirAreasAndGraphOne) {
    building->SetRoomLevel(3, 1);
    building->SetRoomLevel(4, 1);
    Make();
    for (auto* n : {"trainGround2", "trainUpgrade", "BusGround2", "shipAreaDoor", "longBusChecker"}) EXPECT_TRUE(Shown(n)) << n;
    for (auto* n : {"hallDoor", "trainGround1", "BusGround1", "trainGroundBuilding"}) EXPECT_FALSE(Shown(n)) << n;
    // Two saved rooms still lead to a single graph request, made for the combined state.
    EXPECT_EQ(graphs, std::vector<int>{1});
}

// Visibility must follow from the set of finished buildings, not from the order in which they
// finish.
TEST_F(SceneryTest, SceneryDoesNotDependOnCompletionOrder) {
    Make();
    EXPECT_EQ(graphs, std::vector<int>{0});
    // While the plane area is under construction, its building site is shown and the jet's ground
    // is hidden.
    com->ShowBuildingAni(EnumRoomID::Plane);
    EXPECT_TRUE(Shown("PlaneGroundBuilding"));
    EXPECT_FALSE(Shown("RegionalJetGround1"));
    com->OnBuildingUnlock(EnumRoomID::Plane);
    com->OnBuildingUnlock(EnumRoomID::RegionalJet); // the jet finishes after the plane
    EXPECT_FALSE(Shown("RegionalJetGround1")) << "the plane's built area keeps the jet's ground hidden";
    EXPECT_TRUE(Shown("PlaneGround2"));
    EXPECT_FALSE(Shown("PlaneGroundBuilding"));
    com->OnBuildingUnlock(EnumRoomID::Ship);
    com->OnBuildingUnlock(EnumRoomID::LongDistanceBus); // the coach after the ship: the door stays hidden
    EXPECT_FALSE(Shown("shipAreaDoor"));
    // Initialisation asks for graph 0, and the four unlocks together add just one change, to graph
    // 1.
    EXPECT_EQ(graphs, (std::vector<int>{0, 1}));
}

TEST_F(SceneryTest, QueueRailFollowsTheSavedLevel) {
    building->SetRoomItemLevel(6, 1, 3);
    Make();
    auto rails = com->GetTargetList(EnumRoomID::Ship);
    ASSERT_EQ(rails.size(), 4u);
    // Saved level 3 shows the rail at index 2, one less than the level, and hides the other three.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rails[i]->ActiveSelf(), i == 2) << i;
    EXPECT_TRUE(com->GetTargetList(EnumRoomID::Security).empty());
    com->SetManagerEffectState(EnumRoomID::Rail, true);
    // The generated scene has no manager effect for this room, so the request ends in one logged
    // error.
    EXPECT_EQ(capture.Count(log::Level::Error, "里没找到经理特效"), 1);
}

} // namespace
