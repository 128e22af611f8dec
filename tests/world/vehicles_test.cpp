/*
 * Runs vehicles through their cycle of stored, entering, waiting and leaving in a small scene
 * built from JSON, and checks times, passengers, breakdowns, models, sounds and board texts on the
 * way. SetUp registers the component types and replaces the world hooks with recorders; Build then
 * creates the room and sets the pointers that the helpers use, so it has to come before them. Run
 * and RunUntil advance the time, scene first and timers second. Further tests assemble trains from
 * parts and tap the income mark of a shop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../economy/EconomyTestSupport.h"
#include "core/MyGameEntry.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "platform/anim/Animator.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/input/Finger.h"
#include "platform/input/Selectable.h"
#include "platform/log/Log.h"
#include "platform/path/Path.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/random/Random.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "world/BuildingUtils.h"
#include "world/ItemQueue.h"
#include "world/ItemTransportation.h"
#include "world/RoomBase.h"
#include "world/WorldComponents.h"

using namespace terminus;
using State = ItemTransportation::State;

namespace {

// `ready` decides whether the agent counts as on its way to the platform. It starts false, so an
// agent in the wish list does not hold the vehicle until a test sets it.
struct Agent : ItemUser {
    bool ready = false;
    Vec3 Destination() const override { return {}; }
    bool IsReadyUseItem() const override { return ready; }
};

// Bus station (room 2) with one platform served by one vehicle. The vehicle drives in over 10 m and
// out over `leaveLength` m at 5 m/s (2 s in, leaveLength / 5 s out), starts 5 s after the platform
// opens and waits at most 10 s.
std::string BusRoomJson(int vehicleKind, float leaveLength, bool withBoardModel) {
    // Doubled braces are literal JSON braces for fmt. {0} is the vehicle's id, {1} the end of the
    // leave path, and {2} either the board model's field or nothing; that field brings its own
    // comma, so the JSON stays valid without it.
    return fmt::format(R"({{
 "name": "Room_2", "components": [{{"type": "RoomMultiTransport", "fields": {{"id": 2,
    "ticketQueue": {{"ref": "Ticket"}}, "platformQueues": [{{"ref": "P0"}}], "transportationItems": [{{"ref": "V"}}]}}}}],
 "children": [
  {{"name": "Ticket", "components": [{{"type": "ItemQueue", "fields": {{"id": 3, "isTicketOffice": true,
      "isCanChangeMaxLength": true, "queueParent": {{"ref": "Line"}}}}}}],
   "children": [{{"name": "Line", "children": [{{"name": "a"}}, {{"name": "b", "transform": {{"position": [5, 0, 0]}}}}]}}]}},
  {{"name": "P0", "components": [{{"type": "ItemQueue", "fields": {{"id": 5, "waitForUse": 2, "queueParent": {{"ref": "Line"}},
      "usedPoint": {{"ref": "Use"}}}}}}],
   "children": [{{"name": "Use"}}, {{"name": "Line", "children": [{{"name": "a"}}, {{"name": "b", "transform": {{"position": [0, 0, 3]}}}}]}}]}},
  {{"name": "V", "components": [{{"type": "ItemTransportation", "fields": {{"id": {0}, "maxGrade": 3, "isHaveShowObj": true,
      "placePoint": {{"ref": "Move/PP"}}, "tempModelName": "CAR", "move": {{"ref": "Move"}}, "enterPath": {{"ref": "Enter"}},
      "leavePath": {{"ref": "Leave"}}, "dependPlatforms": [{{"ref": "../P0"}}], {2}
      "nextArrivalTime": {{"ref": "BoardText"}}, "breakDownEffect": {{"ref": "Move/Broken"}},
      "changeModelEffect": {{"ref": "Change"}}, "startDelay": 5, "maxWaitDuration": 10}}}}],
   "children": [
    {{"name": "Enter", "components": [{{"type": "Path", "fields": {{"points": [[0, 0, -10], [0, 0, 0]]}}}}]}},
    {{"name": "Leave", "components": [{{"type": "Path", "fields": {{"points": [[0, 0, 0], [0, 0, {1}]]}}}}]}},
    {{"name": "Move", "components": [{{"type": "PathFollower", "fields": {{"speed": 5}}}}],
     "children": [{{"name": "PP"}}, {{"name": "Broken", "active": false}}]}},
    {{"name": "Board", "active": false}},
    {{"name": "BoardText", "active": false, "components": [{{"type": "TextMesh"}}]}},
    {{"name": "Change", "active": false}}
   ]}}
 ]}})",
                       vehicleKind, leaveLength, withBoardModel ? R"("nextArrivalModel": {"ref": "Board"},)" : "");
}

// A vehicle model with a collider (and, for the helicopter, its three animation states).
constexpr const char* kModel = R"({"name": "Model", "components": [{"type": "Animator", "fields": {
    "states": [{"name": "ZSFJ_FX", "loop": true}, {"name": "ZSFJ_QF"}, {"name": "ZSFJ_JL", "loop": true}], "defaultState": "ZSFJ_JL"}}],
  "children": [{"name": "Collider", "components": [{"type": "BoxCollider"}]}]})";
// Installing this model leaves the vehicle without a collider to tap.
constexpr const char* kModelWithoutCollider = R"({"name": "Bare"})";

// The shared pointer is the form in which the load hooks hand a model over, so one parsed template
// can serve many installs.
std::shared_ptr<const SceneTemplate> Template(const char* text) {
    std::string error;
    auto t = SceneTemplate::FromJson(json::Value::parse(text), &error);
    EXPECT_TRUE(t.has_value()) << error;
    return std::make_shared<const SceneTemplate>(std::move(*t));
}

// Hooks write what the world asks for into the members below, and tests compare those with what
// they expect. The hooks capture `this`, so they are valid for the life of the fixture.
class VehicleTest : public testing_economy::EconomyTest {
protected:
    VehicleTest() : EconomyTest(terminus::testing::BuildThroughWorld) {}
    // Initialised after the base constructor has built the services, which is why the current
    // world can be fetched here.
    SceneWorld& world = SceneWorld::Current();
    // Collects log lines, so that a test can count the breakdown message.
    log::Capture capture;
    std::shared_ptr<const SceneTemplate> model;
    std::vector<std::string> loads;
    std::vector<std::string> sounds;
    std::map<const void*, float> rings; // live waiting rings by vehicle
    std::map<const void*, std::string> boardedLabels; // live boarded labels by vehicle
    std::function<void()> repairTip; // completion action of the last repair label
    std::vector<const ItemBase*> freedTips; // vehicles whose repair label was freed
    // Null until Build has run. The scene owns the room and the vehicle, and the data manager owns
    // the data; after the vehicle is destroyed `bus` must not be followed.
    RoomMultiTransport* room = nullptr;
    ItemTransportation* bus = nullptr;
    TransportBuildingDataItem* data = nullptr;

    void SetUp() override {
        SetUpStation();
        // The table is replaced before the language is initialised, so that the board finds the
        // word "Next" that the tests expect.
        ConfigDataComponent::Current().Manager().RemoveData<TextConfig>();
        AddTable<TextConfig>(R"([{"key":"下一班文本","en":"Next"}])");
        TextManager::instance().InitLanguageType(LanguageType::English);
        // Templates name their components by type, so the types have to be registered before a
        // scene is instantiated.
        auto& reg = ComponentRegistry::Current();
        RegisterPhysicsComponents(reg);
        RegisterPathComponents(reg);
        RegisterAnimComponents(reg);
        RegisterRenderComponents(reg);
        RegisterWorldComponents(reg);
        model = Template(kModel);
        auto& h = WorldHooks::Get();
        // Completes within the call, so a model is in place as soon as it is asked for. It reads
        // `model` at that moment; a test changes the next model by assigning the member.
        h.LoadModel = [this](const std::string& name, std::function<void(std::shared_ptr<const SceneTemplate>)> done) {
            loads.push_back(name);
            done(model);
        };
        h.PlaySound = [this](std::string_view s, const Vec3&) { sounds.emplace_back(s); };
        // A negative progress means that the ring is freed, so `rings` holds just the rings still
        // showing.
        h.ShowVehicleCountdown = [this](const void* key, SceneObject*, float progress) {
            if (progress < 0) rings.erase(key);
            else rings[key] = progress;
        };
        // An empty text frees the label, in the same way.
        h.SetGetInPeopleLabel = [this](const void* key, SceneObject*, const std::string& text) {
            if (text.empty()) boardedLabels.erase(key);
            else boardedLabels[key] = text;
        };
        // The action is kept after it has been used, which lets a test complete the same repair
        // twice.
        h.ShowRepairTip = [this](ItemBase&, SceneObject*, std::function<void()> ok) { repairTip = std::move(ok); };
        h.FreeRepairTip = [this](ItemBase& v) { freedTips.push_back(&v); };
    }

    // Level 1 opens the platform. `interval`: the TravelTime track value (0 keeps the table's).
    void Build(int vehicleKind = 6, float interval = 0, float leaveLength = 20, bool boardModel = true) {
        // The level has to be set before InitAllData, which prepares the building's data from it.
        building->SetRoomLevel(2, 1);
        TransportBuildingDataMgr::instance().InitAllData();
        data = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(2);
        ASSERT_NE(data, nullptr);
        // Rules out random breakdowns; tests that want one raise the rate after Build.
        data->BreakRate = 0;
        // Written before the room is instantiated, so the vehicle starts with this interval
        // instead of seeing a later change.
        if (interval > 0) data->ItemResultNums[static_cast<size_t>(EnumTransportItem::TravelTime)] = interval;
        std::string error;
        auto t = SceneTemplate::FromJson(json::Value::parse(BusRoomJson(vehicleKind, leaveLength, boardModel)), &error);
        ASSERT_TRUE(t.has_value()) << error;
        SceneObject& o = world.Instantiate(*t);
        // An update of zero length lets the new components do their first update without moving
        // the clock.
        world.Update(0.0f, 0.0f);
        room = o.GetComponent<RoomMultiTransport>();
        ASSERT_NE(room, nullptr);
        // The room may have initialised itself during the update; a second InitData is avoided.
        if (!room->IsInitialized()) room->InitData();
        bus = o.Find("V")->GetComponent<ItemTransportation>();
        ASSERT_NE(bus, nullptr);
    }

    // Changes the capacity as an upgrade would. With 0 seats a waiting vehicle counts as full with
    // nobody aboard and leaves at its next update.
    void SetSeats(float seats) {
        data->ItemResultNums[static_cast<size_t>(EnumTransportItem::Seat)] = seats;
        bus->OnUpdateItemsData();
    }

    // Game time in frames of `frame` seconds: scene (path follower) then timers, as the game loop does.
    void Run(double seconds, double frame = 1.0 / 60) {
        // The small margin keeps rounding in the summed frame times from adding a frame: six steps
        // of 1/60 may add up to slightly less than 0.1. A duration that is no multiple of the
        // frame is rounded up to whole frames.
        for (double t = 0; t < seconds - 1e-9; t += frame) {
            world.Update(static_cast<float>(frame), static_cast<float>(frame));
            MyGameEntry::Timer().Update(frame, frame);
            // Objects destroyed during a frame go away at its end, so the next frame does not meet
            // them.
            world.FlushDestroyed();
        }
    }
    // Runs until the vehicle is in `s` (at most `limit` seconds); the time it took.
    double RunUntil(State s, double limit = 200, double frame = 1.0 / 60) {
        // Returns 0 at once if the vehicle is already in `s`. To reach the next arrival, a test
        // must first run to another state. Missing the limit is a non-fatal failure, so the test
        // goes on.
        double t = 0;
        while (bus->GetState() != s && t < limit) {
            Run(frame, frame);
            t += frame;
        }
        EXPECT_EQ(bus->GetState(), s) << "not reached within " << limit << " s";
        return t;
    }
    // Ask again after a grade change: the vehicle may hold another model by then.
    SceneObject* Model() const { return bus->ItemObj(); }
    ItemQueue& Platform() const { return *room->Object().Find("P0")->GetComponent<ItemQueue>(); }
    std::string BoardText() const { return room->Object().Find("V/BoardText")->GetComponent<TextMesh>()->Text(); }
};

TEST_F(VehicleTest, OpensWithThePlatformAndRunsTheWholeCycle) {
    Build();
    const float interval = data->GetTravelTimeWithAdd();
    const float seats = data->ItemResultNums[0];
    // The paths are 10 m and 20 m long at 5 m/s, which gives 2 s in and 4 s out.
    EXPECT_FLOAT_EQ(bus->enterMoveTime, 2);
    EXPECT_FLOAT_EQ(bus->leaveMoveTime, 4);
    EXPECT_FLOAT_EQ(bus->maxCapacity, seats);
    EXPECT_FLOAT_EQ(bus->startInterval, interval);
    EXPECT_EQ(loads, std::vector<std::string>{"Buildings/Items/Item_6/CAR_1"});
    ASSERT_NE(Model(), nullptr);
    EXPECT_FALSE(Model()->ActiveSelf()) << "stored out of sight";
    EXPECT_TRUE(bus->IsCanStart());
    EXPECT_EQ(bus->GetState(), State::Null);
    EXPECT_FLOAT_EQ(bus->Timer(), 3) << "start delay minus the entry drive";
    EXPECT_TRUE(bus->IsBoardCounting());
    // The board counts to the arrival, 5 s away, while Timer() counts to the start of the drive, 3
    // s away.
    EXPECT_EQ(BoardText(), "<size=95>Next</size> <color=#3BCC33>5s</color>");
    EXPECT_EQ(Platform().RegisteredTransportation(), bus) << "a built platform is registered on the first update";
    // The extra 0.05 s ends the run between two 0.1 s updates, so the shown second does not depend
    // on rounding.
    Run(1.05);
    EXPECT_EQ(BoardText(), "<size=95>Next</size> <color=#3BCC33>4s</color>");

    double toEnter = RunUntil(State::Enter);
    // The tolerance covers one 0.1 s update and one frame of 1/60 s.
    EXPECT_NEAR(1.05 + toEnter, 3.0, 0.12);
    EXPECT_TRUE(Model()->ActiveSelf());
    EXPECT_TRUE(bus->IsStart());
    EXPECT_FALSE(bus->IsCanOnPassenger()) << "not while driving in";

    double drive = RunUntil(State::Wait);
    EXPECT_NEAR(drive, 2.0, 0.05);
    EXPECT_TRUE(bus->IsCanOnPassenger());
    EXPECT_FALSE(bus->IsBoardCounting());
    EXPECT_FALSE(room->Object().Find("V/BoardText")->ActiveSelf());
    ASSERT_EQ(rings.count(bus), 1u);
    EXPECT_EQ(boardedLabels[bus], fmt::format("0/{0}", seats));

    // Full: leaves at the next 0.1 s update, long before the longest wait.
    SetSeats(2);
    // 3.2 s of waiting is far below the longest wait of 10 s, so the departure that follows can
    // only come from the full vehicle.
    Run(3.2);
    bus->AddPassenger();
    bus->AddPassenger();
    EXPECT_EQ(boardedLabels[bus], "2/2") << "seats print in their shortest form";
    EXPECT_FALSE(bus->IsCanOnPassenger());
    // Filling the last seat does not change the state by itself; the next update notices it.
    EXPECT_EQ(bus->GetState(), State::Wait);
    Run(0.1);
    EXPECT_EQ(bus->GetState(), State::Leave);
    EXPECT_EQ(rings.count(bus), 0u) << "overlays are freed at departure";
    EXPECT_EQ(boardedLabels.count(bus), 0u);
    EXPECT_TRUE(bus->IsBoardCounting());
    // The board starts again from the whole interval at the moment of departure.
    EXPECT_FLOAT_EQ(bus->NextLeftTime(), interval);
    EXPECT_EQ(VehicleFlowStats::Get().departures, 1);
    EXPECT_EQ(CountTasks(EnumTask::TransportedPassengers), 2u);

    // Out, stored, back: a departure to the next arrival takes the interval.
    double out = RunUntil(State::Null);
    EXPECT_NEAR(out, 4.0, 0.05);
    EXPECT_FALSE(Model()->ActiveSelf());
    EXPECT_EQ(bus->curPassengerCount, 0);
    // The interval runs from departure to arrival. Once the vehicle is stored, the 4 s out are
    // spent and the 2 s in are reserved, so interval - 6 is left.
    EXPECT_NEAR(bus->Timer(), interval - 6, 0.15);
    double stored = RunUntil(State::Enter);
    // The drive in starts 2 s before the interval is over, so the vehicle arrives on time.
    EXPECT_NEAR(out + stored, interval - 2, 0.15);
    double in = RunUntil(State::Wait);
    EXPECT_NEAR(out + stored + in, interval, 0.15);
}

TEST_F(VehicleTest, LeavesWhenTheWaitEndsButNotWhileAPassengerIsOnTheWay) {
    Build();
    RunUntil(State::Wait);
    Agent walking;
    walking.ready = true;
    // The wish list holds those sent to the platform who have not joined its queue yet.
    Platform().AddWishUsedObjs(&walking);
    Run(10.5);
    EXPECT_EQ(bus->GetState(), State::Wait) << "a passenger sent to the platform holds the vehicle";
    EXPECT_GE(bus->WaitTimer(), 10.4f);
    // The wait has run past 10 s, but the ring stops at full.
    EXPECT_FLOAT_EQ(rings[bus], 1.0f);
    // The agent stays in the wish list; it is its readiness that held the vehicle, not its entry.
    walking.ready = false;
    Run(0.1);
    EXPECT_EQ(bus->GetState(), State::Leave);

    // A whole new cycle with the agent no longer ready, so the wait can be measured from its
    // start.
    RunUntil(State::Wait);
    double waited = RunUntil(State::Leave);
    EXPECT_NEAR(waited, 10.0, 0.12) << "nobody on the way: the longest wait";
}

TEST_F(VehicleTest, BoardingThroughThePlatformPaysTheTicketAndCountsThePassenger) {
    Build();
    RunUntil(State::Wait);
    ItemQueue& p = Platform();
    Agent a;
    // Follows a passenger through the platform in order: sent, queued, allowed to use, taken off
    // the wish list, boarding, out of the queue, finished.
    p.AddWishUsedObjs(&a);
    p.AddQueueRole(&a);
    ASSERT_TRUE(p.IsCanUse(&a));
    p.RemoveWillUseObj(&a);
    p.UseItem(&a);
    p.RemoveQueueRole(&a);
    // Read just before the boarding ends, because EndUseItem is the step that must pay the ticket
    // and count the passenger.
    const float before = Balance(EnumCurrency::Coin);
    p.EndUseItem(&a);
    EXPECT_EQ(bus->curPassengerCount, 1);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin) - before, data->GetTicketPriceWithAdd());
    ASSERT_EQ(CountTasks(EnumTask::TransportedPassengers), 1u);
    // Element 0 of a recorded task is its kind and element 2 its target, here building 2.
    for (const auto& t : tasks) {
        if (std::get<0>(t) == static_cast<int>(EnumTask::TransportedPassengers)) {
            EXPECT_EQ(std::get<2>(t), 2) << "counted for the building";
        }
    }

    // A passenger whose boarding ends as the vehicle leaves still counts; the count resets when stored.
    SetSeats(1);
    Run(0.1);
    EXPECT_EQ(bus->GetState(), State::Leave);
    RunUntil(State::Null);
    EXPECT_EQ(bus->curPassengerCount, 0);
}

TEST_F(VehicleTest, IntervalReductionShortensAStoredCountdownOnlyDownwards) {
    Build(6, 60);
    EXPECT_FLOAT_EQ(bus->LastInterval(), 60);
    RunUntil(State::Wait);
    RunUntil(State::Leave);
    RunUntil(State::Null);
    // 60 s less 4 s out and 2 s in.
    EXPECT_NEAR(bus->Timer(), 54, 0.1);
    Run(24);
    ASSERT_NEAR(bus->Timer(), 30, 0.1);
    // The board's countdown is noted as well, because a shorter interval has to move both by the
    // same amount.
    const float board = bus->NextLeftTime();

    auto setInterval = [&](float v) {
        data->ItemResultNums[static_cast<size_t>(EnumTransportItem::TravelTime)] = v;
        bus->OnUpdateItemsData();
    };
    setInterval(48); // a manager shortens the interval by 12 s
    // 60 - 48 = 12 s are taken off the running countdown: 30 becomes 18.
    EXPECT_NEAR(bus->Timer(), 18, 0.1);
    EXPECT_FLOAT_EQ(bus->NextLeftTime(), board - 12);
    EXPECT_FLOAT_EQ(bus->LastInterval(), 48);

    setInterval(60); // the manager leaves: the running countdown stays
    EXPECT_NEAR(bus->Timer(), 18, 0.1);
    EXPECT_FLOAT_EQ(bus->LastInterval(), 48) << "a longer interval is not taken as the reference";
    // Just 0.005 s below the reference of 48, so the countdown stays.
    setInterval(47.995f);
    EXPECT_NEAR(bus->Timer(), 18, 0.1) << "changes of 0.01 s or less are ignored";

    RunUntil(State::Wait);
    RunUntil(State::Leave);
    RunUntil(State::Null);
    EXPECT_NEAR(bus->Timer(), 47.995f - 6, 0.1) << "the next stored period uses the current interval";
    // Brings the countdown to 5 s, less than the cut that follows.
    Run(bus->Timer() - 5);
    ASSERT_NEAR(bus->Timer(), 5, 0.1);
    setInterval(30); // 18 s shorter than the reference, with 5 s left: down to 0, not below
    EXPECT_FLOAT_EQ(bus->Timer(), 0);
    // With nothing left on the countdown, the next update starts the drive.
    Run(0.1);
    EXPECT_EQ(bus->GetState(), State::Enter);
}

TEST_F(VehicleTest, UpdatesOnAFixedTenthOfASecondWhateverTheFrameRate) {
    Build();
    ASSERT_FLOAT_EQ(bus->Timer(), 3);
    // Frame ends fall half-way between updates, so each frame's count of 0.1 s updates is exact.
    Run(0.05, 0.05);
    EXPECT_FLOAT_EQ(bus->Timer(), 3);
    // Time from the start is 2.05 s after this run, then 2.55 s and 2.75 s. That makes 20, 25 and
    // 27 updates in all, and the timer of 3 s falls to 1.0, 0.5 and 0.3.
    Run(2.0, 1.0); // two one-second frames: twenty updates of 0.1 s, not two of 1 s
    EXPECT_NEAR(bus->Timer(), 1.0, 1e-4);
    Run(0.5, 1.0 / 60); // thirty frames: five updates
    EXPECT_NEAR(bus->Timer(), 0.5, 1e-4);
    Run(0.2, 0.2);
    EXPECT_NEAR(bus->Timer(), 0.3, 1e-4);
    EXPECT_EQ(bus->GetState(), State::Null);
}

TEST_F(VehicleTest, BreaksDownOnArrivalAndWaitsForTheRepair) {
    Build();
    // At 100 each arrival breaks down, which makes the test independent of the random numbers.
    data->BreakRate = 100;
    RunUntil(State::Wait);
    EXPECT_TRUE(bus->IsBrokenDown());
    EXPECT_FALSE(bus->IsCanOnPassenger());
    EXPECT_EQ(BuildingUtils::GetRepairItemCount(), 1);
    EXPECT_EQ(BuildingUtils::GetRepairItemFirst(), bus);
    ASSERT_NE(bus->ModelBoxCollider(), nullptr);
    EXPECT_TRUE(bus->ModelBoxCollider()->Enabled()) << "the broken vehicle can be tapped";
    EXPECT_TRUE(room->Object().Find("V/Move/Broken")->ActiveSelf());
    EXPECT_EQ(capture.Count(log::Level::Info, "交通工具ShortBus需要维修"), 1);
    ASSERT_TRUE(repairTip);
    EXPECT_EQ(VehicleFlowStats::Get().breakdowns, 1);

    // Three times the longest wait. The wait timer must stand still as well, or the vehicle would
    // leave the moment it is repaired.
    Run(30);
    EXPECT_EQ(bus->GetState(), State::Wait) << "never leaves while broken";
    EXPECT_FLOAT_EQ(bus->WaitTimer(), 0);

    const float coins = Balance(EnumCurrency::Coin), diamonds = Balance(EnumCurrency::Diamond);
    repairTip();
    EXPECT_FALSE(bus->IsBrokenDown());
    EXPECT_FALSE(bus->ModelBoxCollider()->Enabled());
    EXPECT_FALSE(room->Object().Find("V/Move/Broken")->ActiveSelf());
    // The reward is drawn as either coins or diamonds, so the changes of both balances are added.
    EXPECT_GT(Balance(EnumCurrency::Coin) - coins + Balance(EnumCurrency::Diamond) - diamonds, 0) << "a reward was paid";
    EXPECT_EQ(CountTasks(EnumTask::RepairTransport), 1u);
    EXPECT_EQ(BuildingUtils::GetRepairItemCount(), 0);
    EXPECT_TRUE(bus->IsCanOnPassenger());

    // The label's action can arrive late; the repair must be counted and paid once.
    repairTip(); // a second completion: nothing more
    EXPECT_EQ(CountTasks(EnumTask::RepairTransport), 1u);
    double waited = RunUntil(State::Leave);
    EXPECT_NEAR(waited, 10.0, 0.12) << "the wait resumes where it stopped";
}

TEST_F(VehicleTest, TheRepairLabelIsFreedWhenTheBreakdownEndsHoweverItEnds) {
    Build();
    data->BreakRate = 100;
    // Kept as a pointer value to compare with; it is not followed, so it still serves after the
    // vehicle is destroyed.
    const std::vector<const ItemBase*> once{bus};
    // The case that destroys the vehicle has to stay last, because the others need `bus`.
    struct Way {
        const char* name;
        std::function<void()> end;
    } ways[] = {
        {"repaired on the label", [&] { repairTip(); }},
        {"repaired by a script or a manager", [&] { bus->RepairOk(); }},
        {"the vehicle gone",
         [&] {
             bus->Object().Destroy();
             world.FlushDestroyed();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        RunUntil(State::Wait);
        ASSERT_TRUE(bus->IsBrokenDown());
        EXPECT_TRUE(freedTips.empty()) << "the label shows while broken";
        way.end();
        EXPECT_EQ(freedTips, once);
        freedTips.clear();
        // After the last case `bus` points to a destroyed object, so the steps below are skipped.
        if (std::string(way.name) != "the vehicle gone") {
            bus->RepairOk(); // a repair of a vehicle that is not broken frees nothing
            EXPECT_TRUE(freedTips.empty());
            // Leaving the Wait state makes the next round's RunUntil(Wait) a new arrival with a
            // new breakdown.
            RunUntil(State::Leave);
        }
    }
}

// A second generator with the same seed makes the same draws as the game and so predicts the
// reward. Both must draw in the same order: first the breakdown roll, then the reward.
TEST_F(VehicleTest, RepairRewardDrawIsDeterministicForASeed) {
    Build();
    data->BreakRate = 100;
    // The setting reads as a limit of 30 for the draw, a coin reward of five ticket prices,
    // rounded up, and a reward of 2 diamonds.
    const int coinReward = static_cast<int>(std::ceil(data->TicketPrice * 5)); // repairReward "30,5,2"
    bool sawCoin = false, sawDiamond = false;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        // Seeding during the drive in makes the breakdown roll on arrival the first draw after the
        // seed. Another draw from the shared generator before it would shift the prediction.
        RunUntil(State::Enter);
        MyGameEntry::Rand().Seed(seed);
        Random expected(seed);
        // The value is dropped; the call just moves the generator past the roll that the game
        // makes.
        expected.RangeF(0, 100); // the break-down roll
        // Draws of 0 to 30 pay coins, higher ones diamonds.
        const bool diamond = expected.Range(0, 100) > 30;
        RunUntil(State::Wait);
        ASSERT_TRUE(bus->IsBrokenDown());
        const float coins = Balance(EnumCurrency::Coin), diamonds = Balance(EnumCurrency::Diamond);
        bus->RepairOk();
        if (diamond) {
            EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond) - diamonds, 2) << "seed " << seed;
            EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), coins);
        } else {
            EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin) - coins, static_cast<float>(coinReward)) << "seed " << seed;
            EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), diamonds);
        }
        (diamond ? sawDiamond : sawCoin) = true;
        // The repaired vehicle would otherwise wait up to 10 s for passengers in each round.
        SetSeats(0); // leave at once
        RunUntil(State::Null);
        // Seats are restored while the vehicle is stored, ready for the next seed.
        SetSeats(4);
    }
    EXPECT_TRUE(sawCoin && sawDiamond) << "the seeds cover both rewards";
}

TEST_F(VehicleTest, NoBreakdownDuringTheTutorialOrWithoutAChance) {
    Build();
    data->BreakRate = 100;
    // A running guide must win even over a breakdown rate of 100.
    WorldHooks::Get().IsGuideRunning = [] { return true; };
    RunUntil(State::Wait);
    EXPECT_FALSE(bus->IsBrokenDown());
    WorldHooks::Get().IsGuideRunning = nullptr;
    data->BreakRate = 0;
    for (int i = 0; i < 5; ++i) {
        SetSeats(0);
        RunUntil(State::Wait);
        EXPECT_FALSE(bus->IsBrokenDown());
    }
    const float coins = Balance(EnumCurrency::Coin);
    bus->RepairOk();
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), coins) << "repairing a sound vehicle does nothing";
    EXPECT_EQ(CountTasks(EnumTask::RepairTransport), 0u);
    EXPECT_EQ(BuildingUtils::GetRepairItemCount(), 0);
}

TEST_F(VehicleTest, ModelReinstallDropsTheOldColliderAndTakesTheNewOne) {
    Build();
    BoxCollider* first = bus->ModelBoxCollider();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->Enabled());
    // The handle turns false when its object is destroyed; the raw pointer would give no sign of
    // it.
    ObjectHandle<BoxCollider> firstHandle(first);

    // With false the new model is installed at once; with true it comes after the change effect.
    bus->SetGrade(2, false); // a new model arrives
    world.FlushDestroyed(); // the old one is destroyed at the end of the frame
    EXPECT_FALSE(firstHandle) << "the old model is gone";
    BoxCollider* second = bus->ModelBoxCollider();
    ASSERT_NE(second, nullptr);
    // The collider must belong to the new model; one left over from the old model would dangle
    // once that is destroyed.
    EXPECT_TRUE(second->Object().IsChildOf(*Model()));
    EXPECT_FALSE(second->Enabled());

    data->BreakRate = 100;
    RunUntil(State::Wait);
    ASSERT_TRUE(bus->IsBrokenDown());
    EXPECT_TRUE(second->Enabled());

    // A model installed while broken down is tappable at once; a model without a collider is skipped.
    bus->SetGrade(3, false);
    world.FlushDestroyed();
    ASSERT_NE(bus->ModelBoxCollider(), nullptr);
    EXPECT_NE(bus->ModelBoxCollider(), second);
    EXPECT_TRUE(bus->ModelBoxCollider()->Enabled());
    EXPECT_TRUE(Model()->ActiveSelf()) << "the vehicle is out: its new model shows";
    // The load hook hands out this template at the next grade change.
    model = Template(kModelWithoutCollider);
    bus->SetGrade(2, false);
    world.FlushDestroyed();
    EXPECT_EQ(bus->ModelBoxCollider(), nullptr);
    // The repair has to work without a collider to switch off.
    bus->RepairOk();
    EXPECT_FALSE(bus->IsBrokenDown());
}

TEST_F(VehicleTest, NewStageWhileOutSwapsTheModelHalfASecondLater) {
    Build();
    RunUntil(State::Wait);
    SceneObject* before = Model();
    // The effect and its sound start at once, while the old model stays in place underneath.
    bus->SetGrade(2, true);
    EXPECT_TRUE(room->Object().Find("V/Change")->ActiveSelf());
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "TransportChangeModel"), 1);
    EXPECT_EQ(Model(), before);
    // The two checks, after 0.45 s and 0.55 s, enclose the half second.
    Run(0.45);
    EXPECT_EQ(Model(), before);
    Run(0.1);
    EXPECT_NE(Model(), before);
    EXPECT_EQ(loads.back(), "Buildings/Items/Item_6/CAR_2");
}

TEST_F(VehicleTest, HelicopterAnimationsFollowTheCycle) {
    // 60 m at 5 m/s. The default 20 m takes 4 s, too short to see the change of animation that
    // comes 5 s after the departure.
    Build(19, 0, 60); // a 12 s climb out
    RunUntil(State::Enter);
    Animator* anim = bus->GetTransportAnimator();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->CurrentState(), "ZSFJ_FX");
    RunUntil(State::Wait);
    EXPECT_EQ(anim->CurrentState(), "ZSFJ_JL");
    SetSeats(0);
    Run(0.1);
    ASSERT_EQ(bus->GetState(), State::Leave);
    EXPECT_EQ(anim->CurrentState(), "ZSFJ_QF");
    // With the 0.1 s above, at most 5 s have passed since the departure; the next 0.2 s cross the
    // change.
    Run(4.9);
    EXPECT_EQ(anim->CurrentState(), "ZSFJ_QF");
    Run(0.2);
    EXPECT_EQ(anim->CurrentState(), "ZSFJ_FX");
}

TEST_F(VehicleTest, SoundsAndBoardTextPerKind) {
    struct Case {
        EnumItemID id;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {EnumItemID::ShortBus, "", ""},           {EnumItemID::Train, "TrainIn", "TrainOut"}, {EnumItemID::HighTrain, "HighTrainIn", ""},
        {EnumItemID::Ship, "", "ShipOut"},        {EnumItemID::OceanLiner, "", "ShipOut"},    {EnumItemID::Balloon, "", "BalloonOut"},
        {EnumItemID::Jet, "PlaneIn", "PlaneOut"}, {EnumItemID::Plane, "PlaneIn", "PlaneOut"}, {EnumItemID::Rocket, "Rocket", "Rocket"},
        {EnumItemID::Helicopter, "", ""}};
    // Both functions are static and look at the kind alone, so no vehicle is built for the table.
    for (const Case& c : cases) {
        EXPECT_STREQ(ItemTransportation::ArrivalSound(c.id), c.in) << static_cast<int>(c.id);
        EXPECT_STREQ(ItemTransportation::DepartureSound(c.id), c.out) << static_cast<int>(c.id);
    }
    // The number is the start delay of 5 s, shown before any time has passed.
    Build(6, 0, 20, false);
    EXPECT_EQ(BoardText(), "5") << "without a board model only the number";
}

TEST_F(VehicleTest, UnbuiltPlatformsNeverStartTheVehicle) {
    // Build would set level 1 and open the platform, so its steps are repeated here with level 0.
    building->SetRoomLevel(2, 0);
    TransportBuildingDataMgr::instance().InitAllData();
    std::string error;
    auto t = SceneTemplate::FromJson(json::Value::parse(BusRoomJson(6, 20, true)), &error);
    ASSERT_TRUE(t.has_value()) << error;
    SceneObject& o = world.Instantiate(*t);
    world.Update(0.0f, 0.0f);
    auto* r = o.GetComponent<RoomMultiTransport>();
    if (!r->IsInitialized()) r->InitData();
    room = r;
    bus = o.Find("V")->GetComponent<ItemTransportation>();
    // Six times the start delay: a vehicle that could start would have driven in by now.
    Run(30);
    EXPECT_FALSE(bus->IsCanStart());
    EXPECT_EQ(bus->GetState(), State::Null);
    EXPECT_EQ(Platform().RegisteredTransportation(), nullptr);
}

// ---------------------------------------------------------------- train assembly

class CombineTrainTest : public VehicleTest {
protected:
    // Names in the order asked for, which shows that a part used twice is loaded once.
    std::vector<std::string> partLoads;
    void SetUp() override {
        VehicleTest::SetUp();
        WorldHooks::Get().LoadModelNow = [this](const std::string& name) -> std::shared_ptr<const SceneTemplate> {
            partLoads.push_back(name);
            return Template(name.ends_with("_TOP") ? R"({"name": "Top"})" : R"({"name": "Body"})");
        };
    }
    // Skips parts that are already marked for destruction, since they stay among the children
    // until the end of the frame.
    std::vector<std::pair<std::string, Vec3>> Parts(const SceneObject& o) {
        std::vector<std::pair<std::string, Vec3>> out;
        for (SceneObject* c : o.Children())
            if (!c->IsDestroying()) out.emplace_back(c->Name(), c->LocalPosition());
        return out;
    }
};

TEST_F(CombineTrainTest, HighSpeedTrainHasAReversedHeadBehindItsCarriages) {
    SceneObject& o = world.CreateObject("Train");
    auto& train = o.AddComponent<CombineTrain>();
    train.itemId = EnumItemID::HighTrain;
    // Grade 3 selects the parts, and two open platforms give two carriages. The head and the first
    // carriage share the origin and each later part lies 10 further back, so the rear head is at
    // -20.
    train.CombineWhole(3, 2);
    EXPECT_EQ(partLoads,
              (std::vector<std::string>{"Buildings/Items/Item_12/KEYUN_LO_GT_3_TOP", "Buildings/Items/Item_12/KEYUN_LO_GT_3_BODY"}));
    auto parts = Parts(o);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], std::make_pair(std::string("Top(Clone)"), Vec3{0, 0, 0}));
    EXPECT_EQ(parts[1], std::make_pair(std::string("Body(Clone)"), Vec3{0, 0, 0}));
    EXPECT_EQ(parts[2], std::make_pair(std::string("Body(Clone)"), Vec3{0, 0, -10}));
    EXPECT_EQ(parts[3], std::make_pair(std::string("Top(Clone)"), Vec3{0, 0, -20}));
    EXPECT_NEAR(Quat::Angle(o.Children()[3]->LocalRotation(), Quat::Identity()), 180, 1e-3);

    train.CombineWhole(3, 6); // six open platforms: four carriages, rebuilt rather than stacked
    world.FlushDestroyed();
    EXPECT_EQ(train.GetBodyCount(), 4);
    parts = Parts(o);
    ASSERT_EQ(parts.size(), 6u);
    // Six platforms give four carriages, so the rear head moves to -4 × 10.
    EXPECT_EQ(parts[5].second, (Vec3{0, 0, -40}));
    // The six parts of the former call stay as they were.
    train.CombineWhole(0, 3);
    world.FlushDestroyed();
    EXPECT_EQ(Parts(o).size(), 6u) << "grade 0 builds nothing";
}

TEST_F(CombineTrainTest, TrainModelIsAssembledWhenInstalled) {
    constexpr const char* kTrainModel = R"({"name": "KEYUN_LO_TRAIN", "components": [{"type": "CombineTrain", "fields": {"itemId": 10}}]})";
    // Set before Build, because the vehicle loads its model while it is being initialised.
    model = Template(kTrainModel);
    Build(10);
    EXPECT_EQ(loads, std::vector<std::string>{"Buildings/Items/Item_10/CAR"}) << "train models load without the grade";
    ASSERT_NE(Model(), nullptr);
    auto parts = Parts(*Model());
    ASSERT_EQ(parts.size(), 2u) << "a head and one carriage per open platform (level 1: one)";
    EXPECT_EQ(parts[0].first, "Top(Clone)");
    EXPECT_EQ(partLoads.front(), "Buildings/Items/Item_10/KEYUN_LO_TRAIN_1_TOP");
}

// Uses VehicleTest and not CombineTrainTest, whose hook would supply made-up parts instead of the
// packaged ones.
TEST_F(VehicleTest, TrainPartsLoadFromTheBuiltInAssets) {
    // The asset root has to be set before CombineWhole asks for the parts.
    MyGameEntry::Assets().SetRoot(TERMINUS_SOURCE_ASSETS);
    SceneObject& o = world.CreateObject("Train");
    auto& train = o.AddComponent<CombineTrain>();
    train.itemId = EnumItemID::HighTrain;
    train.CombineWhole(1, 2);
    EXPECT_EQ(o.ChildCount(), 4u) << "head, two carriages and the rear head from the packaged parts";
}

// ---------------------------------------------------------------- income mark

TEST_F(VehicleTest, IncomeMarkTapCollectsTheShopIncome) {
    // The shop, its goods and the 30 coins waiting there must all be in place before InitAllData
    // reads them.
    AddTable<SupermarketConfig>(R"([{"id":15,"name":"咖啡","buildInfo":"2,40,10,0,0","goodsIds":"201"}])");
    AddTable<GoodsConfig>(R"([{"id":201,"upgradeInfo":"0,30,0,0|0,60,0,0","priceInfo":"10,25.5"}])");
    building->SetRoomItemLevel(15, 201, 1);
    building->SetUnclaimedIncome(15, 30);
    SupermarketDataMgr::instance().InitAllData();
    int ads = 0;
    WorldHooks::Get().ShowInterstitialAd = [&ads] { ++ads; };

    SceneObject& o =
        world.Instantiate(*Template(R"({"name": "IncomeMark", "components": [{"type": "IncomeMark", "fields": {"RoomId": 15}}]})"));
    // The first update, of zero length, comes before the tap detector is looked up, since the mark
    // adds it by itself.
    world.Update(0.0f, 0.0f);
    auto* tap = o.GetComponent<Selectable>();
    ASSERT_NE(tap, nullptr) << "the mark brings its own tap detector";
    const float before = Balance(EnumCurrency::Coin);
    Finger finger;
    finger.isDown = false;
    // Raises the event directly, so the test needs neither a camera nor a hit on a collider.
    tap->OnSelectUp.Invoke(finger);
    EXPECT_FALSE(o.ActiveSelf());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin) - before, 30);
    // The paid income must also be cleared in the shop, or a second tap could collect it again.
    EXPECT_EQ(SupermarketDataMgr::instance().GetShopDataItem(15)->UnclaimedIncome(), 0);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "GetIncome"), 1);
    EXPECT_EQ(ads, 1);
}

} // namespace
