// The running-game loop: spawn timing, caps and interval updates, driven through a fake station.
#include <gtest/gtest.h>

#include "TestServices.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "core/StationRuntime.h"
#include "game/Procedures.h"
#include "platform/context/Context.h"

namespace terminus {
namespace {

// Drives ProcedureGame through its state machine against a station whose answers are plain fields
// and whose spawns are only counted. The fixture installs the fake before the state starts, tests
// set its fields, and Step runs frames so that the counters show when a timer fired. Rates are
// read at the start and again on matching events, so changing a rate field has no effect on the
// intervals until such an event is delivered.
class FakeStation : public StationRuntime {
public:
    float subwayPerMinute = 6; // one passenger every 10 s
    float taxiSeconds = 5;
    int customers = 0, taxisQueued = 0;
    int customerSpawns = 0, taxiSpawns = 0, initCalls = 0;
    bool scanning = false;
    float SubwayNumWithAdd() override { return subwayPerMinute; }
    float TaxiInterval() override { return taxiSeconds; }
    void InitBuildings() override { ++initCalls; }
    bool IsScanning() override { return scanning; }
    void SetAutoGraphUpdateInterval(float) override {}
    bool ArePointsParsed() override { return true; }
    void ParsePoints() override {}
    int CustomerCount() override { return customers; }
    int TaxiQueueCount() override { return taxisQueued; }
    void SpawnCustomer() override { ++customerSpawns; }
    void SpawnTaxi() override { ++taxiSpawns; }
    void PlayMainMusic() override {}
};

class ProcedureGameTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the context is current before the
    // services are built in it. The station goes into its slot before Start, because entering the
    // state already calls InitBuildings and reads the rates.
    ProcedureGameTest() : scope(ctx), services(ctx, BuildServices), fsm("test", nullptr) {
        auto owned = std::make_unique<FakeStation>();
        // The slot takes ownership below; this pointer only lets tests reach the fake.
        station = owned.get();
        ctx.Get<StationRuntimeSlot>().Set(std::move(owned));
        game = &fsm.AddState<ProcedureGame>();
        fsm.Start<ProcedureGame>();
    }
    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) fsm.Update(dt, dt);
    }
    Context ctx;
    ContextScope scope;
    testing::BuiltServices services;
    Fsm<ProcedureManager> fsm;
    FakeStation* station = nullptr;
    ProcedureGame* game = nullptr;
};

TEST_F(ProcedureGameTest, FirstUpdateSpawnsOneOfEachThenFollowsIntervals) {
    EXPECT_EQ(station->initCalls, 1);
    EXPECT_FLOAT_EQ(game->CustomerInterval(), 10);
    // The first update spawns whatever its length, and both timers count from zero after it.
    Step(0.001f);
    EXPECT_EQ(station->customerSpawns, 1);
    EXPECT_EQ(station->taxiSpawns, 1);
    Step(1, 5); // taxi timer at exactly 5: strict comparison waits one more frame
    EXPECT_EQ(station->taxiSpawns, 1);
    Step(1);
    EXPECT_EQ(station->taxiSpawns, 2);
    // The customer timer stands at 6 s here; five more bring it to 11, past its interval of 10.
    Step(1, 5);
    EXPECT_EQ(station->customerSpawns, 2);
}

TEST_F(ProcedureGameTest, CapsResetTheTimersWithoutSpawning) {
    station->customers = 500;
    station->taxisQueued = 10;
    // The forced first spawn is dropped at the cap, not put off: it does not turn up once the
    // counts fall.
    Step(0.001f);
    EXPECT_EQ(station->customerSpawns, 0);
    EXPECT_EQ(station->taxiSpawns, 0);
    Step(6); // timers pass their intervals and reset
    station->customers = 499;
    station->taxisQueued = 9;
    Step(1); // below the caps now, but the timers restarted: nothing yet
    EXPECT_EQ(station->customerSpawns, 0);
    EXPECT_EQ(station->taxiSpawns, 0);
    Step(5);
    EXPECT_EQ(station->taxiSpawns, 1);
    Step(5);
    EXPECT_EQ(station->customerSpawns, 1);
}

TEST_F(ProcedureGameTest, ScanningFramesDoNotAdvanceTheTimers) {
    station->scanning = true;
    // 300 s pass here, far over both intervals.
    Step(100, 3);
    EXPECT_EQ(station->customerSpawns + station->taxiSpawns, 0);
    station->scanning = false;
    Step(0.001f);
    EXPECT_EQ(station->customerSpawns, 1); // the forced first spawn comes after the scan
}

TEST_F(ProcedureGameTest, ParkingUpgradesRecomputeOnlyTheirInterval) {
    station->subwayPerMinute = 12;
    station->taxiSeconds = 3;
    auto fire = [](int room, int item) {
        MyGameEntry::Event().Fire(nullptr, Event::TransportItemUpdateEventArgs::Create(room, item));
        // Delivers the event now, so its handler has run before the expectations.
        MyGameEntry::Event().Update();
    };
    fire(1, static_cast<int>(EnumParkingItem::Parking));
    EXPECT_FLOAT_EQ(game->CustomerInterval(), 10);
    EXPECT_FLOAT_EQ(game->TaxiIntervalSeconds(), 5);
    fire(2, static_cast<int>(EnumParkingItem::Subway)); // another room
    EXPECT_FLOAT_EQ(game->CustomerInterval(), 10);
    // The rate of 12 a minute set above is picked up only now: 60 / 12 = 5 s.
    fire(1, static_cast<int>(EnumParkingItem::Subway));
    EXPECT_FLOAT_EQ(game->CustomerInterval(), 5);
    fire(1, static_cast<int>(EnumParkingItem::Taxi));
    EXPECT_FLOAT_EQ(game->TaxiIntervalSeconds(), 3);

    station->subwayPerMinute = 24; // the passenger boost doubles the rate
    // This event carries no room or item and makes the state read the passenger rate again: 60 /
    // 24 = 2.5 s.
    MyGameEntry::Event().Fire(nullptr, Event::CustomerAddEventArgs::Create());
    MyGameEntry::Event().Update();
    EXPECT_FLOAT_EQ(game->CustomerInterval(), 2.5f);
}

TEST_F(ProcedureGameTest, LeavingUnsubscribes) {
    EXPECT_EQ(MyGameEntry::Event().HandlerCount(Event::CustomerAddEventArgs::EventId()), 1u);
    // Shutting down leaves the state, which must drop its handler, or later events would still
    // reach a state that has ended.
    fsm.Shutdown();
    EXPECT_EQ(MyGameEntry::Event().HandlerCount(Event::CustomerAddEventArgs::EventId()), 0u);
}

} // namespace
} // namespace terminus
