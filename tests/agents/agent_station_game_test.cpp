// The living station in the headless game: the agent station replaces the economy's stand-in;
// passengers and taxis come, pass security and pay, and once the bus is built they board it.
#include <gtest/gtest.h>

#include "TestTempDir.h"
#include "agents/AgentStation.h"
#include "agents/EntityCustomer.h"
#include "agents/EntityUtils.h"
#include "core/MyGameEntry.h"
#include "economy/IncomeLedger.h"
#include "economy/TransportBuildingDataMgr.h"
#include "game/Game.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/time/Time.h"
#include "world/BuildingUtils.h"
#include "world/ItemBase.h"
#include "world/ItemTransportation.h"

namespace terminus {
namespace {

TEST(AgentStationGame, HeadlessStationSpawnsPassesSecurityAndBoardsTheBus) {
    terminus::testing::TempDir dir("terminus_agents");
    GameOptions o;
    o.dataDir = dir.str();
    o.seed = 3;
    Game game(o);
    std::string error;
    ASSERT_TRUE(game.Start(error)) << error;
    {
        ContextScope scope(game.Ctx());
        AgentStation::Install();
    }
    ASSERT_TRUE(game.RunSeconds(2, error)) << error;
    {
        ContextScope scope(game.Ctx());
        FrequentSaveData& wallet = SaveComponent::Get().GetSaveData<FrequentSaveData>();
        wallet.AddCurrency(EnumCurrency::Coin, 1e6f);
        wallet.AddCurrency(EnumCurrency::Diamond, 1e4f);
        TransportBuildingDataMgr& buildings = TransportBuildingDataMgr::instance();
        ASSERT_TRUE(buildings.Build(2).Ok());
        buildings.FinishBuildNow(2);
    }
    // A player who repairs every broken-down vehicle within a few seconds.
    for (int chunk = 0; chunk < 300 / 5; ++chunk) {
        ASSERT_TRUE(game.RunSeconds(5, error)) << error;
        ContextScope scope(game.Ctx());
        if (auto* v = dynamic_cast<ItemTransportation*>(BuildingUtils::GetRepairItemFirst())) {
            v->RepairOk();
        }
    }
    ContextScope scope(game.Ctx());
    const AgentFlow& flow = EntityUtils::Flow();
    EXPECT_GT(flow.PassengersSpawned, 10);
    EXPECT_GT(flow.TaxisSpawned, 0);
    EXPECT_GT(flow.PassengersBoarded, 0);
    EXPECT_LE(AgentStation::PassengersNow(), flow.PassengersSpawned);
    // Nobody is stuck: every passenger still around arrived within the last few minutes.
    double now = MyGameEntry::Time().Time();
    for (EntityObjBase* e : EntityGroupService::Current().GetEntities("Customer")) {
        auto* c = static_cast<EntityCustomer*>(e);
        EXPECT_LT(now - c->ShownAt(), 150.0) << "passenger " << c->Id() << " in " << c->CurFsmStateName() << " / " << c->CurIntentName()
                                             << ", vehicles waiting for repair: " << BuildingUtils::GetRepairItemCount();
    }
}

// An hour of the station with the short-distance bus and security, the player repairing breakdowns:
// security fees and tickets pay, most passengers board, and nobody stays for more than a few minutes.
TEST(AgentStationGame, AnHourOfTheBusStationEarnsAndKeepsPassengersMoving) {
    terminus::testing::TempDir dir("terminus_agents_hour");
    GameOptions o;
    o.dataDir = dir.str();
    o.seed = 1;
    o.speed = 60;
    Game game(o);
    std::string error;
    ASSERT_TRUE(game.Start(error)) << error;
    {
        ContextScope scope(game.Ctx());
        AgentStation::Install();
    }
    ASSERT_TRUE(game.RunSeconds(1, error)) << error;
    {
        ContextScope scope(game.Ctx());
        TransportBuildingDataMgr& buildings = TransportBuildingDataMgr::instance();
        ASSERT_TRUE(buildings.Build(2).Ok());
        buildings.FinishBuildNow(2);
    }
    double oldest = 0;
    for (int minute = 0; minute < 60; ++minute) {
        for (int chunk = 0; chunk < 12; ++chunk) {
            ASSERT_TRUE(game.RunSeconds(5, error)) << error;
            ContextScope scope(game.Ctx());
            if (auto* v = dynamic_cast<ItemTransportation*>(BuildingUtils::GetRepairItemFirst())) v->RepairOk();
        }
        ContextScope scope(game.Ctx());
        oldest = std::max(oldest, AgentStation::OldestPassengerSeconds());
    }
    ContextScope scope(game.Ctx());
    const AgentFlow& flow = EntityUtils::Flow();
    const IncomeLedger& coins = IncomeLedger::Get();
    EXPECT_GT(coins.Coins(IncomeSource::Security), 0);
    EXPECT_GT(coins.Coins(IncomeSource::Tickets), 0);
    EXPECT_GT(flow.PassengersSpawned, 300);
    EXPECT_GT(flow.PassengersBoarded, flow.PassengersAngry) << "most passengers board";
    EXPECT_LT(oldest, 300.0) << "a passenger stayed more than five minutes";
}

} // namespace
} // namespace terminus
