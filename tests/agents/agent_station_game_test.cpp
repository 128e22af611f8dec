// The living station in the headless game: the agent station replaces the economy's stand-in;
// passengers and taxis come, pass security and pay, and once the bus is built they board it.
#include <gtest/gtest.h>

#include "TestTempDir.h"
#include "agents/AgentStation.h"
#include "agents/EntityCustomer.h"
#include "agents/EntityUtils.h"
#include "core/MyGameEntry.h"
#include "platform/time/Time.h"
#include "economy/TransportBuildingDataMgr.h"
#include "game/Game.h"
#include "world/BuildingUtils.h"
#include "world/ItemBase.h"
#include "world/ItemTransportation.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"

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
        EXPECT_LT(now - c->ShownAt(), 150.0) << "passenger " << c->Id() << " in " << c->CurFsmStateName() << " / "
                                             << c->CurIntentName() << ", vehicles waiting for repair: " << BuildingUtils::GetRepairItemCount();
    }
}

} // namespace
} // namespace terminus
