/*
 * Runs passengers, taxis and manager characters through a small built station and checks where
 * they go, what they pay and what they leave behind. A test builds the station first, then spawns
 * agents or takes over a queue, and steps simulated time until a condition holds or a time limit
 * runs out. Results are read from the agents themselves and from shared state: the flow counters,
 * the entity pool, the look pool, the coins and the queues' wish lists. Tests of looks put their
 * own model loader into the world hooks to count or delay loads. The manager tests use a second
 * fixture with its own manager table and record.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "AgentTestSupport.h"
#include "agents/CustomerStates.h"
#include "agents/EntityManager.h"
#include "agents/LookPool.h"
#include "config/Constant.h"
#include "core/Global.h"
#include "economy/ManagerDataMgr.h"
#include "persistence/ManagerSaveData.h"
#include "platform/path/PathFollower.h"
#include "world/BuildingCom.h"
#include "world/ItemPark.h"
#include <cmath>

using namespace terminus;
using namespace terminus::testing_agents;

namespace {

class AgentTest : public AgentWorld {};

// Follows one passenger through its life and records the intents it went through.
struct Life {
    // Intent names in the order they were entered; a name that stays the same from one check to
    // the next is stored once.
    std::vector<std::string> intents;
    // True when the passenger was gone before the time limit, false when the limit ran out first.
    bool hidden = false;
};
// Steps the world while sampling the passenger's intent at each check, and ends when the passenger
// is hidden or the seconds are used up. An intent that began and ended between two checks would
// not be recorded.
Life Follow(AgentWorld& w, EntityCustomer* c, float seconds) {
    Life life;
    // Hidden instances are reused under a new id, so the pointer alone can't tell this passenger
    // from the next one. A changed id counts as the end of this life.
    int id = c->Id();
    life.hidden = w.RunUntil(
        [&] {
            if (!c->IsShown() || c->Id() != id) return true;
            const std::string& name = c->CurIntentName();
            // Names are added on change only, so standing in Security for many frames gives one
            // entry. The empty name is skipped, as it stands for no current intent.
            if (!name.empty() && (life.intents.empty() || life.intents.back() != name)) life.intents.push_back(name);
            return false;
        },
        seconds);
    return life;
}

// Sends six passengers through one after another, each followed until hidden, so the change in
// coins and boarded count belongs to a single passenger.
TEST_F(AgentTest, PassengersWalkTheirPlanPayAndBoard) {
    Build(true, 1, true);
    const float ticket = Platform().useReward;
    // With a zero ticket price the sum checked below would hold even if no ticket were ever paid.
    ASSERT_GT(ticket, 0);
    int shopped = 0, skipped = 0;
    for (int i = 0; i < 6; ++i) {
        float before = Coins();
        int boardedBefore = bus->boarded;
        EntityCustomer* c = SpawnCustomer();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Object().Name(), "Role_" + std::to_string(c->Id()));
        Life life = Follow(*this, c, 180);
        ASSERT_TRUE(life.hidden) << "passenger " << i << " still in state " << c->CurFsmStateName() << " / " << c->CurIntentName();
        // The plan has three intents without shopping and four with it, so the length tells which
        // price to expect. A shopper pays 10 + 3 + 2 * ticket, a non-shopper 10 + 2 * ticket.
        bool shop = life.intents.size() == 4;
        (shop ? shopped : skipped) += 1;
        std::vector<std::string> expected = {"Security", "ToTransportation", "Leave"};
        // Shopping comes right after Security, ahead of the walk to the platform.
        if (shop) expected.insert(expected.begin() + 1, "Shopping");
        EXPECT_EQ(life.intents, expected);
        // Security fee, the shelf when shopping, and the ticket price twice at the platform.
        EXPECT_FLOAT_EQ(Coins() - before, 10 + (shop ? 3 : 0) + 2 * ticket);
        EXPECT_EQ(bus->boarded, boardedBefore + 1);
    }
    // Both kinds of plan must turn up among the six, or one of the two expected sequences would go
    // unchecked.
    EXPECT_GT(shopped, 0);
    EXPECT_GT(skipped, 0);
    EXPECT_EQ(EntityUtils::Flow().PassengersSpawned, 6);
    EXPECT_EQ(EntityUtils::Flow().PassengersBoarded, 6);
    EXPECT_EQ(EntityUtils::Flow().PassengersAngry, 0);
    EXPECT_EQ(AgentStation::PassengersNow(), 0);
    // A passenger must give back its queue place and its platform wish when it goes; a leftover
    // entry would block a place for later passengers.
    EXPECT_EQ(Machine().GetQueueCount(), 0);
    EXPECT_EQ(Platform().GetWishRoleCount(), 0);
}

// Without the supermarket the shopping intent must never be drawn, so four passengers in a row
// have the same three-step plan.
TEST_F(AgentTest, PassengerWithoutSupermarketNeverShops) {
    Build(true, 1, false);
    for (int i = 0; i < 4; ++i) {
        Life life = Follow(*this, SpawnCustomer(), 180);
        ASSERT_TRUE(life.hidden);
        EXPECT_EQ(life.intents, (std::vector<std::string>{"Security", "ToTransportation", "Leave"}));
    }
}

TEST_F(AgentTest, NoTicketCounterStrollsOnceRedrawsThenLeavesAngryThroughTheExit) {
    Build(true, 0); // the bus is not built: no ticket counter anywhere
    EntityCustomer* c = SpawnCustomer();
    ASSERT_TRUE(RunUntil([&] { return c->IsSecurityChecked(); }, 60));
    EXPECT_EQ(c->TagMask(), EntityRole::kTagSecured) << "behind security only tag 0 is walkable";
    ASSERT_TRUE(RunUntil([&] { return c->IsReadyIdle(); }, 10)) << "strolls once";
    EXPECT_TRUE(c->IsWaited());
    ASSERT_TRUE(RunUntil([&] { return c->CurFsmStateName() == "CustomerIdleState"; }, 30));
    // The clock is read on entering the idle state, so the time measured below leaves out the
    // stroll before it.
    double idleStart = MyGameEntry::Time().Time();
    ASSERT_TRUE(RunUntil([&] { return c->IsLeavingFromInside(); }, 30));
    double idle = MyGameEntry::Time().Time() - idleStart;
    // The wait before giving up is checked as a range, at least 5 s and at most 7.2 s, not as one
    // exact length.
    EXPECT_GE(idle, 5.0);
    EXPECT_LE(idle, 7.2);
    EXPECT_EQ(Count(EnumEmojiType::Angry), 1);
    ASSERT_TRUE(RunUntil([&] { return c->IsLeaving(); }, 30)) << "then on to a spawn point";
    EXPECT_EQ(Count(EnumEmojiType::Angry), 2) << "angry at the exit and again on the way out";
    ASSERT_TRUE(RunUntil([&] { return !c->IsShown(); }, 60));
    // The passenger shows the angry emoji twice but must be counted once, so the counter can't
    // simply follow the emojis.
    EXPECT_EQ(EntityUtils::Flow().PassengersAngry, 1) << "one angry passenger";
    EXPECT_EQ(EntityUtils::Flow().PassengersBoarded, 0);
}

// Builds the station without a security machine. The passenger can't be checked, so it has to give
// up outside.
TEST_F(AgentTest, NoSecurityMachineStrollsOutsideThenDisappearsWithoutCrossing) {
    Build(false, 1);
    EntityCustomer* c = SpawnCustomer();
    // Starts below any z the passenger can have here, so the first sample replaces it. Larger z
    // lies further into the station.
    float deepest = -100;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (!c->IsShown()) return true;
            // The maximum is taken over the whole walk, as the last position alone would miss a
            // passenger who crossed the line and came back.
            deepest = std::max(deepest, c->Object().Position().z);
            return false;
        },
        120));
    EXPECT_FALSE(c->IsSecurityChecked());
    EXPECT_LT(deepest, -6.5f) << "never walks past the security line";
    EXPECT_EQ(Count(EnumEmojiType::Angry), 1);
    EXPECT_EQ(EntityUtils::Flow().PassengersAngry, 1);
}

// Covers the case where no candidate is free: the pick may then fall back on a queue, but not on a
// plain item.
TEST_F(AgentTest, LastResortPickFindsNothingWithoutAPlainQueue) {
    Build();
    // The two children are ItemBase components and not queues, which makes them candidates the
    // last resort must pass over.
    SceneObject& room = Spawn(R"({"name": "Odd", "components": [{"type": "TestRoom", "fields": {"id": 16}}],
        "children": [{"name": "A", "components": [{"type": "ItemBase", "fields": {"id": 4}}]},
                     {"name": "B", "components": [{"type": "ItemBase", "fields": {"id": 4}}]}]})");
    EntityCustomer* c = SpawnCustomer();
    EntityCustomer* other = SpawnCustomer();
    std::vector<ItemBase*> items;
    for (const char* n : {"A", "B"}) {
        ItemBase* item = room.Find(n)->GetComponent<ItemBase>();
        item->AddWishUsedObjs(other);
        item->UseItem(other); // wished by someone and busy
        items.push_back(item);
    }
    EXPECT_EQ(c->PickTarget(items), nullptr) << "no plain queue among the candidates: nothing to draw from";
    // An empty candidate list gives null and not a failure, so callers have to handle a null
    // target.
    EXPECT_EQ(c->PickTarget({}), nullptr);

    // With a full plain queue among them, the last resort draws it.
    ItemQueue& m = Machine();
    // One user and three in line fill the queue, and the wish added after them makes it as taken
    // as items A and B. Being a queue is then what sets it apart from them.
    m.UseItem(other);
    for (int i = 0; i < 3; ++i) m.AddQueueRole(SpawnCustomer());
    m.AddWishUsedObjs(other);
    ASSERT_TRUE(m.IsQueueFull());
    items.push_back(&m);
    EXPECT_EQ(c->PickTarget(items), &m);
}

// A passenger who finds the security line full when close to it must stroll instead of joining.
// The line is filled by hand so that the decision can be run directly.
TEST_F(AgentTest, FullSecurityLineNearbySendsThePassengerToStroll) {
    Build();
    ItemQueue& m = Machine();
    EntityCustomer* holder = SpawnCustomer({0, 0, -12});
    // One passenger at the machine and three behind it make the line full; the check below guards
    // that count.
    m.UseItem(holder);
    for (int i = 0; i < 3; ++i) m.AddQueueRole(SpawnCustomer({5, 0, -12}));
    ASSERT_TRUE(m.IsQueueFull());
    EntityCustomer* c = SpawnCustomer({0, 0, -6.5f});
    c->SetPassedEnterStationPoint();
    // A reach this large makes the line count as near from where the passenger stands, so the full
    // line is noticed at once.
    c->checkPathDistance = 100;
    c->CreateIntent();
    c->MoveTo({0, 0, -6.5f}); // stands by the line's tail
    ASSERT_TRUE(c->RunIntent());
    EXPECT_TRUE(c->IsReadyIdle()) << "full line within reach: stroll outside";
    EXPECT_TRUE(c->IsWaited());
    // Turning away must leave no wish on the machine, or the passenger would go on holding a claim
    // while it strolls.
    EXPECT_FALSE(m.IsWishListed(c));
}

// Three taxis meet two bays: two park, the third waits, and it moves up when a bay is freed. The
// barrier gate is watched on the way.
TEST_F(AgentTest, TaxisQueueForBaysAndOpenTheGate) {
    Build();
    BuildParking();
    auto& com = Spawn(R"({"name": "BuildingCom", "components": [{"type": "BuildingCom"}]})");
    BuildingCom* gate = com.GetComponent<BuildingCom>();
    ASSERT_NE(gate, nullptr);
    std::vector<EntityTaxi*> taxis;
    for (int i = 0; i < 3; ++i) taxis.push_back(static_cast<EntityTaxi*>(EntityUtils::GenEntity(EnumEntity::Taxi, {})));
    EXPECT_EQ(EntityUtils::TaxiQueueList().size(), 3u);
    EXPECT_EQ(EntityUtils::Flow().TaxisSpawned, 3);
    bool gateOpened = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            // The result is collected with |= because the gate may have closed again by the time
            // the taxis are parked.
            gateOpened |= gate->IsBarrierGateOpen();
            return taxis[0]->State() == EntityTaxi::MoveState::EndPark && taxis[1]->State() == EntityTaxi::MoveState::EndPark &&
                taxis[2]->State() == EntityTaxi::MoveState::WaitPark;
        },
        30));
    EXPECT_TRUE(gateOpened);
    // Two parked taxis must hold different bays; sharing one would also end in EndPark and pass
    // the wait above.
    EXPECT_NE(taxis[0]->Park(), taxis[1]->Park());
    // A parked taxi leaves the queue list, so just the waiting one remains of the three.
    EXPECT_EQ(EntityUtils::TaxiQueueList(), (std::vector<EntityTaxi*>{taxis[2]})) << "the third waits at the end of the road";
    // Each taxi lets one passenger out 4 s after parking.
    int before = EntityUtils::Flow().PassengersSpawned;
    // The count rises by two and not three, as the third taxi is still waiting and lets nobody
    // out.
    ASSERT_TRUE(RunUntil([&] { return EntityUtils::Flow().PassengersSpawned == before + 2; }, 6));
    // The third takes the first bay freed when a taxi has backed out.
    ASSERT_TRUE(RunUntil([&] { return taxis[2]->State() == EntityTaxi::MoveState::Parking; }, 20));
    EXPECT_TRUE(EntityUtils::TaxiQueueList().empty());
    // The total drops from three to one once the first two are hidden; the third is still in the
    // station then.
    ASSERT_TRUE(RunUntil([&] { return EntityUtils::GetEntityTotalCount(EnumEntity::Taxi) == 1; }, 30))
        << "the first two drive off and vanish";
    EXPECT_TRUE(EntityUtils::TaxiLeavingList().empty());
    ASSERT_TRUE(RunUntil([&] { return !gate->IsBarrierGateOpen(); }, 3)) << "the gate closes after its second";
}

TEST_F(AgentTest, TaxiBringsTwoPassengersDuringTheBoost) {
    Build();
    BuildParking();
    // The boost adds to the usual one passenger of a taxi, so 1 + 1 gives the total of 2 checked
    // below.
    Global::Get().AdCustomerAdd = 1;
    auto* taxi = static_cast<EntityTaxi*>(EntityUtils::GenEntity(EnumEntity::Taxi, {}));
    EXPECT_EQ(taxi->CustomerTotal(), 2);
    ASSERT_TRUE(RunUntil([&] { return taxi->State() == EntityTaxi::MoveState::EndPark; }, 20));
    double parked = MyGameEntry::Time().Time();
    // Holds the seconds after parking at which each passenger got out. The loop below catches up
    // with the taxi's count, so two passengers leaving in the same frame would still give two
    // entries.
    std::vector<double> outAt;
    RunUntil(
        [&] {
            while (static_cast<int>(outAt.size()) < taxi->CustomerOff()) outAt.push_back(MyGameEntry::Time().Time() - parked);
            return taxi->State() == EntityTaxi::MoveState::BackingPark;
        },
        10);
    ASSERT_EQ(outAt.size(), 2u);
    // With two passengers the last one gets out at 4.0 s, as a single one does, and the other 0.3
    // s earlier. Backing out follows 4 s after that, at 8.0 s.
    EXPECT_NEAR(outAt[0], 3.7, 0.1);
    EXPECT_NEAR(outAt[1], 4.0, 0.1);
    EXPECT_NEAR(MyGameEntry::Time().Time() - parked, 8.0, 0.1) << "backs out at the off time + 4 s";
}

// Places two taxis by hand and asks whether one is ahead of the other, without letting them drive.
TEST_F(AgentTest, TaxiAheadMeansInFrontAndCloserThanTheGap) {
    Build();
    BuildParking();
    auto* a = static_cast<EntityTaxi*>(EntityUtils::GenEntity(EnumEntity::Taxi, {}));
    auto* b = static_cast<EntityTaxi*>(EntityUtils::GenEntity(EnumEntity::Taxi, {}));
    a->Object().SetPosition({0, 0, 0});
    // The rotation decides what counts as in front: facing +z, a positive z offset is ahead and a
    // negative one behind.
    a->Object().SetRotation(Quat::Identity()); // facing +z
    struct Case {
        Vec3 other;
        bool ahead;
    };
    // A taxi 3 in front is ahead, one 3 behind is not, and 4.6 in front is too far. With 3 to the
    // side, z = 0.1 counts as ahead while z = 0 does not, so being exactly level is excluded.
    for (const Case& k :
         {Case{{0, 0, 3}, true}, Case{{0, 0, -3}, false}, Case{{0, 0, 4.6f}, false}, Case{{3, 0, 0.1f}, true}, Case{{3, 0, 0}, false}}) {
        b->Object().SetPosition(k.other);
        EXPECT_EQ(a->IsAhead(*b), k.ahead) << k.other.x << "," << k.other.z;
    }
    EXPECT_FALSE(a->IsAhead(*a));
}

// Checks both ends of each range: 0 to 39 gives group 0, 40 to 79 group 1 and 80 to 99 group 2,
// which makes shares of 40, 40 and 20 in a hundred.
TEST(TaxiModelGroup, CumulativeRates) {
    EXPECT_EQ(EntityTaxi::ModelGroup(0), 0);
    EXPECT_EQ(EntityTaxi::ModelGroup(39), 0);
    EXPECT_EQ(EntityTaxi::ModelGroup(40), 1);
    EXPECT_EQ(EntityTaxi::ModelGroup(79), 1);
    EXPECT_EQ(EntityTaxi::ModelGroup(80), 2);
    EXPECT_EQ(EntityTaxi::ModelGroup(99), 2);
}

// A hidden passenger goes back to the pool and is shown again as a new one. The pointer stays the
// same, while the id, the name, the plan and the security flag must start afresh.
TEST_F(AgentTest, PoolingReusesHiddenAgentsWithNewIds) {
    Build();
    EntityCustomer* first = SpawnCustomer();
    EXPECT_EQ(first->Id(), 1);
    EXPECT_EQ(AgentStation::PassengersNow(), 1);
    EntityUtils::HideEntity(*first);
    EXPECT_EQ(AgentStation::PassengersNow(), 0);
    EXPECT_FALSE(first->Object().ActiveSelf());
    EntityCustomer* again = SpawnCustomer();
    EXPECT_EQ(again, first) << "the hidden instance is shown again";
    EXPECT_EQ(again->Id(), 2);
    EXPECT_EQ(again->Object().Name(), "Role_2");
    EXPECT_EQ(again->IntentIdx(), 1) << "a fresh plan: the security intent was taken at once";
    EXPECT_FALSE(again->IsSecurityChecked());
    // Counts instances made, not shows, so two shows of one instance give 1.
    EXPECT_EQ(EntityGroupService::Current().CreatedCount(), 1);

    // Idle instances are released once they have waited past the expire time.
    EntityUtils::HideEntity(*again);
    EXPECT_EQ(EntityGroupService::Current().FreeCount("Customer"), 1);
    // 124 steps of half a second pass 62 s, enough for the free instance to expire.
    for (int i = 0; i < 62 * 2; ++i) Step(0.5f);
    EXPECT_EQ(EntityGroupService::Current().FreeCount("Customer"), 0);
    EXPECT_NE(SpawnCustomer(), nullptr);
    // The second passenger instance had to be made because the expired one was released; reusing
    // it would have left the count at 1.
    EXPECT_EQ(EntityGroupService::Current().CreatedCount(), 2);
}

TEST_F(AgentTest, LookPathsAreMadeOncePerNameList) {
    using Config = Constant::Config;
    LookPool& pool = LookPool::Get();
    const auto& customers = pool.AssetPaths(Config::CustomerModelFolder, Config::CustomerNames);
    ASSERT_EQ(customers.size(), Config::CustomerNames.size());
    EXPECT_EQ(customers.back(), std::string(Config::CustomerModelFolder) + std::string(Config::CustomerNames.back()));
    // Compares addresses, not contents: a repeated call must return the stored list instead of
    // building an equal one.
    EXPECT_EQ(&pool.AssetPaths(Config::CustomerModelFolder, Config::CustomerNames), &customers);
    // Taxi groups share their folder: each list keeps its own paths.
    const auto& group0 = pool.AssetPaths(Config::TaxiModelFolder, Config::TaxiNames(0));
    // The first group's list is still held by reference here, so making the second must neither
    // move nor overwrite it.
    const auto& group1 = pool.AssetPaths(Config::TaxiModelFolder, Config::TaxiNames(1));
    ASSERT_EQ(group1.size(), Config::TaxiNames(1).size());
    EXPECT_EQ(group0.front(), std::string(Config::TaxiModelFolder) + std::string(Config::TaxiNames(0).front()));
    EXPECT_EQ(group1.front(), std::string(Config::TaxiModelFolder) + std::string(Config::TaxiNames(1).front()));
}

TEST_F(AgentTest, TaxiLooksAreKeptAcrossShowsSoEachModelLoadsOnce) {
    Build();
    BuildParking();
    std::map<std::string, int> loads;
    auto look = std::make_shared<const SceneTemplate>(*SceneTemplate::FromJson(*json::Parse(R"({"name": "Look"})")));
    // Counts the load and answers within the same call, so a taxi already wears its look when
    // GenEntity returns.
    WorldHooks::Get().LoadModel = [&](const std::string& asset, std::function<void(std::shared_ptr<const SceneTemplate>)> done) {
        ++loads[asset];
        done(look);
    };
    // Sixty shows are more than there are models to choose from, so looks must repeat and the
    // final total must stay below the number of shows.
    constexpr int kShows = 60;
    for (int i = 0; i < kShows; ++i) {
        auto* taxi = static_cast<EntityTaxi*>(EntityUtils::GenEntity(EnumEntity::Taxi, {}));
        ASSERT_NE(taxi, nullptr);
        ASSERT_NE(taxi->replaceObj.Get(), nullptr) << "show " << i << " wears a look";
        EXPECT_EQ(taxi->replaceObj.Get()->Parent(), &taxi->Object());
        // Hiding the taxi before the next one is shown frees its look, so no two taxis need the
        // same model at once.
        EntityUtils::HideEntity(*taxi);
    }
    int total = 0;
    for (auto& [asset, n] : loads) {
        EXPECT_EQ(n, 1) << asset << ": a look seen before is worn again, not loaded";
        total += n;
    }
    EXPECT_LT(total, kShows);
}

// A hidden passenger's look waits in the pool for whoever picks its asset next, and a look that must
// be made brings spares: over waves of passengers an asset loads only when more passengers wear it at
// once than looks of it were made before.
TEST_F(AgentTest, PassengerLooksLoadOnlyBeyondTheLooksMade) {
    Build();
    std::map<std::string, int> loads;
    auto look = std::make_shared<const SceneTemplate>(*SceneTemplate::FromJson(*json::Parse(R"({"name": "Look"})")));
    WorldHooks::Get().LoadModel = [&](const std::string& asset, std::function<void(std::shared_ptr<const SceneTemplate>)> done) {
        ++loads[asset];
        done(look);
    };
    LookPool& pool = LookPool::Get();
    int lastWaveLoads = 0;
    for (int wave = 0; wave < 6; ++wave) {
        SCOPED_TRACE(wave);
        // Snapshot of the looks made per asset before the wave, since spawning raises these counts
        // and the comparison below needs the old ones.
        std::map<std::string, size_t> madeBefore;
        for (std::string_view name : Constant::Config::CustomerNames) {
            const std::string asset = std::string(Constant::Config::CustomerModelFolder) + std::string(name);
            madeBefore[asset] = pool.Made(asset);
        }
        // The loads are counted per wave; the looks themselves stay in the pool from one wave to
        // the next.
        loads.clear();
        std::vector<EntityCustomer*> shown;
        std::map<std::string, size_t> wearing;
        for (int i = 0; i < 40; ++i) {
            EntityCustomer* c = SpawnCustomer();
            ASSERT_NE(c, nullptr);
            ASSERT_NE(c->replaceObj.Get(), nullptr) << "passenger " << i << " wears a look";
            ++wearing[c->LookAsset()];
            shown.push_back(c);
        }
        // If two looks of an asset existed, a load is right when three passengers wear it, but
        // wrong when two do.
        for (auto& [asset, n] : loads) EXPECT_GT(wearing[asset], madeBefore[asset]) << asset << " loaded with enough looks made";
        for (auto& [asset, n] : wearing) EXPECT_GE(pool.Made(asset), n) << asset;
        // Hidden after the checks, so that all forty wear their looks at the same time and none is
        // handed on within the wave.
        for (EntityCustomer* c : shown) EntityUtils::HideEntity(*c);
        lastWaveLoads = 0;
        for (auto& [asset, n] : loads) lastWaveLoads += n;
    }
    // Fewer than 10 loads for 40 passengers are accepted in the sixth wave, as the choice of looks
    // is random and a new peak for some asset can still occur.
    EXPECT_LT(lastWaveLoads, 40 / 4) << "the pool has grown past the waves";
}

// Warming makes one parked look of each listed asset, one load in flight at a time, and none for an
// asset that has looks already; the first wearer then loads nothing.
TEST_F(AgentTest, WarmingMakesOneLookOfEachAssetAheadOfItsWearers) {
    Build();
    // Keeps each request with its reply function, so the test decides when a load ends and can see
    // whether a second one starts before that.
    std::vector<std::pair<std::string, std::function<void(std::shared_ptr<const SceneTemplate>)>>> pending;
    WorldHooks::Get().LoadModel = [&](const std::string& asset, std::function<void(std::shared_ptr<const SceneTemplate>)> done) {
        pending.emplace_back(asset, std::move(done));
    };
    auto look = std::make_shared<const SceneTemplate>(*SceneTemplate::FromJson(*json::Parse(R"({"name": "Look"})")));
    LookPool& pool = LookPool::Get();
    SceneObject& worn = SceneWorld::Current().CreateObject("Worn");
    // Gives B a look before warming, so B must be missing from the loads recorded below.
    pool.Make("B", *look, worn); // B has a look already
    pool.Warm({"A", "B", "C"});
    std::vector<std::string> loaded;
    for (int frame = 0; frame < 10; ++frame) {
        Step(0.1f);
        ASSERT_LE(pending.size(), 1u) << "one load in flight";
        if (pending.empty()) continue;
        loaded.push_back(pending.front().first);
        // The reply is moved out and the list cleared before it is called; clearing afterwards
        // would lose any request made during the reply.
        auto reply = std::move(pending.front().second);
        pending.clear();
        reply(look);
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(pool.IsWarm());
    EXPECT_EQ(pool.Made("A"), 1u);
    EXPECT_EQ(pool.Made("C"), 1u);
    EXPECT_NE(pool.Take("A", worn), nullptr);
    // Warming parked a single look of A and the line above took it, so the second take finds
    // nothing.
    EXPECT_EQ(pool.Take("A", worn), nullptr);
}

// Counts path searches to see when MoveTo starts a new one: not for the point the walker stands
// on, and not for a target it already has.
TEST_F(AgentTest, WalkerGlidesOnTheSpotAndKeepsItsPathForTheSamePoint) {
    Build();
    EntityCustomer* c = SpawnCustomer({5, 0, 5});
    Vec3 here = c->Object().Position();
    int searches = c->PathSearchCount();
    c->MoveTo(here);
    EXPECT_EQ(c->PathSearchCount(), searches) << "already standing there: glide, no search";
    c->MoveTo({15, 0, 5});
    EXPECT_EQ(c->PathSearchCount(), searches + 1);
    c->MoveTo({15, 0, 5});
    EXPECT_EQ(c->PathSearchCount(), searches + 1) << "same point twice: the path is kept";
}

// Installs the real station and spawns through its own methods instead of the fixture's helper,
// with no parking or roads built.
TEST_F(AgentTest, StationSpawnsThroughTheRegistry) {
    Build();
    AgentStation& station = AgentStation::Install();
    EXPECT_EQ(&StationRuntimeSlot::Current(), &station);
    EXPECT_TRUE(station.ArePointsParsed());
    EXPECT_FALSE(station.IsScanning());
    station.SpawnCustomer();
    EXPECT_EQ(station.CustomerCount(), 1);
    auto* c = static_cast<EntityCustomer*>(EntityGroupService::Current().GetEntities("Customer").front());
    EXPECT_EQ(c->Object().Position().z, -20) << "at the random start point";
    station.SpawnTaxi();
    EXPECT_EQ(station.TaxiQueueCount(), 1);
    EXPECT_EQ(capture.Count(log::Level::Error, "TaxiStartPath"), 1) << "this station has no roads";
    Step();
    EXPECT_EQ(station.TaxiQueueCount(), 0) << "a taxi without a road goes away";
    EXPECT_EQ(AgentStation::Flow().PassengersSpawned, 1);
    EXPECT_EQ(AgentStation::Flow().TaxisSpawned, 1);
}

// Determinism: the same seed gives the same station.
std::string Trace(uint64_t seed) {
    // The fixture is used here as a plain object, outside the test framework, so SetUp has to be
    // called by hand.
    AgentWorld w;
    w.SetUp();
    w.Build(true, 1, true);
    // Seeded after Build, so random numbers drawn while building can't shift the sequence the
    // passengers get.
    MyGameEntry::Rand().Seed(seed);
    std::ostringstream out;
    for (int i = 0; i < 3; ++i) w.SpawnCustomer();
    // Runs 1200 frames and writes the positions at every thirtieth, 40 samples in all. The coins
    // and the boarded count are added at the end.
    for (int f = 0; f < 30 * 40; ++f) {
        w.Step();
        if (f % 30 == 0)
            for (EntityObjBase* e : EntityGroupService::Current().GetEntities("Customer")) {
                Vec3 p = e->Object().Position();
                out << e->Id() << ":" << p.x << "," << p.z << ";";
            }
    }
    out << "coins " << w.Coins() << " boarded " << EntityUtils::Flow().PassengersBoarded;
    return out.str();
}

TEST(AgentDeterminism, SameSeedSameStation) {
    std::string a = Trace(11);
    std::string b = Trace(11);
    EXPECT_EQ(a, b);
    // Without this check a trace that ignored the seed, or stayed empty of passengers, would pass
    // the comparison above.
    EXPECT_NE(a, Trace(12)) << "the trace depends on the seed";
}

} // namespace

namespace {

// Manager 1 works for the bus (shorter travel time), manager 5 for the rail.
const char* kManagers = R"([
 {"id":1,"name":"经理1","position":"1,1,1","targetBuilding":2,"effectType":2,
  "effectLevel":"-20,1,100,60,120|-30,0,0,60,100","speedUpCost":"3,10|3,20"},
 {"id":5,"name":"经理5","position":"2,1,1","targetBuilding":4,"effectType":1,
  "effectLevel":"10,1,50,60,20","speedUpCost":"4,3"}
])";

// Station with two managers owned but not assigned. Each test creates the characters itself and
// then assigns, activates or removes their manager.
class ManagerCharacterTest : public AgentWorld {
protected:
    void SetUp() override {
        AgentWorld::SetUp();
        AddTable<ManagerConfig>(kManagers);
        record = &AddRecord<ManagerSaveData>();
        record->InitSaveData();
        timer->InitSaveData();
        building->SetRoomLevel(4, 1);
        building->SetRoomLevel(20, 3);
        record->AddNewManager(1);
        record->AddNewManager(5);
        // Replaced by a function that does nothing, so no character appears by itself; one per
        // room is allowed, and the tests create their own.
        ManagerHooks::Get().SpawnManagerCharacter = [](int) {};
        // Notes the form and the room instead of opening a view, so a tap can be checked without
        // any interface.
        AgentHooks::Get().OpenForm = [this](const std::string& form, int room) { opened.emplace_back(form, room); };
        Build();
        ManagerDataMgr::instance().InitAllData(); // as when the manager record has loaded
    }
    static ManagerDataMgr& Mgr() { return ManagerDataMgr::instance(); }
    // Distance on the ground plane; the height is left out, so a point at another height still
    // counts as reached.
    static float Dist(const EntityManager* m, Vec3 p) {
        Vec3 q = m->Object().Position();
        return std::hypot(q.x - p.x, q.z - p.z);
    }
    ManagerSaveData* record = nullptr;
    // Forms requested through the hook, in order, each with its room id.
    std::vector<std::pair<std::string, int>> opened;
};

// The bus room's two patrol points, 6 apart along z, so being within 0.5 of one can't be mistaken
// for the other.
const Vec3 kMP0{25, 0, 10}, kMP1{25, 0, 16};

TEST_F(ManagerCharacterTest, PatrolsWhileWorkingAndReturnsToItsFirstPointWhenTheManagerLeaves) {
    EntityManager* m = EntityUtils::CreateRoleManagerEntity(EnumRoomID::ShortDistanceBus);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(EntityUtils::GetEntityManager(EnumRoomID::ShortDistanceBus), m);
    // A second request for the same room returns the existing character and logs an error instead
    // of making another.
    EXPECT_EQ(EntityUtils::CreateRoleManagerEntity(EnumRoomID::ShortDistanceBus), m) << "one character per room";
    EXPECT_EQ(capture.Count(log::Level::Error, "manager character already"), 1);
    // A room without an assigned manager still has a character, which shows the empty post and
    // stands at the first patrol point.
    EXPECT_EQ(m->ModelId(), EntityManager::kEmptyPost);
    EXPECT_LT(Dist(m, kMP0), 0.5f);
    EXPECT_FALSE(m->CanMove());

    ASSERT_TRUE(Mgr().Assign(1).Ok());
    // The character takes up a change of manager on its next update, so a step must pass before
    // its model is checked.
    Step();
    EXPECT_EQ(m->ModelId(), 1);
    EXPECT_FALSE(m->IsWorking());
    m->OnSelectUp(); // ready to work: the tap starts the work
    EXPECT_TRUE(opened.empty());
    Step();
    ASSERT_TRUE(m->IsWorking());
    EXPECT_TRUE(m->IsEffectShown()) << "shorter travel time shows the building effect";
    EXPECT_TRUE(m->CanMove());
    ASSERT_TRUE(RunUntil([&] { return m->CurPathIdx() == 1 && Dist(m, kMP1) < 0.5f; }, 10));
    ASSERT_TRUE(RunUntil([&] { return m->CurPathIdx() == 0 && Dist(m, kMP0) < 0.5f; }, 10)) << "the loop wraps";

    m->OnSelectUp(); // working: the tap opens the assignment view
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, int>>{{"UIView_ManagerAssign", 2}}));

    // Lets the character get more than 2 away from the first point; otherwise the check for its
    // return would hold without any move.
    RunUntil([&] { return Dist(m, kMP0) > 2; }, 5);
    ASSERT_TRUE(Mgr().Unassign(1).Ok());
    Step();
    EXPECT_EQ(m->ModelId(), EntityManager::kEmptyPost);
    EXPECT_FALSE(m->IsEffectShown());
    EXPECT_FALSE(m->CanMove());
    // Just one step has passed since the manager left, so the character is put back at the point
    // and does not walk there.
    EXPECT_LT(Dist(m, kMP0), 0.5f) << "back at patrol point 0";
}

// The rail room has no patrol points. Working must then leave the character in place, and so must
// the return when the manager is removed.
TEST_F(ManagerCharacterTest, RoomWithoutPatrolPointsKeepsItsCharacterWhereItStands) {
    EntityManager* m = EntityUtils::CreateRoleManagerEntity(EnumRoomID::Rail);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->PatrolPointCount(), 0u);
    Vec3 start = m->Object().Position();
    ASSERT_TRUE(Mgr().Assign(5).Ok());
    ASSERT_TRUE(Mgr().Activate(5).Ok());
    for (int i = 0; i < 60; ++i) Step();
    ASSERT_TRUE(m->IsWorking());
    EXPECT_LT(Dist(m, start), 1e-3f) << "no patrol without points";
    ASSERT_TRUE(Mgr().Unassign(5).Ok());
    Step();
    EXPECT_EQ(m->ModelId(), EntityManager::kEmptyPost);
    EXPECT_LT(Dist(m, start), 1e-3f) << "no patrol point 0 to go back to";
}

// A stand-in for someone already on the way to a platform.
struct Walker : ItemUser {
    // A walker counts here through its entry in the wish list alone, so its destination does not
    // matter.
    Vec3 Destination() const override { return {}; }
};

// A passenger who has finished checking in keeps the counter until a platform place is free, which
// also holds up the one behind it.
TEST_F(AgentTest, TicketCounterIsHeldWhilePlatformsAreFull) {
    Build();
    ItemQueue& ticket = Q(busObj, "Ticket");
    ItemQueue& platform = Platform();
    EntityCustomer* c = SpawnCustomer();
    EntityCustomer* next = SpawnCustomer({1, 0, -20});
    ASSERT_TRUE(RunUntil([&] { return ticket.IsMeUsed(c) || ticket.IsMeUsed(next); }, 90));
    // Either passenger may reach the counter first, so the roles are set by who holds it and not
    // by the order of spawning.
    EntityCustomer* user = ticket.IsMeUsed(c) ? c : next;
    EntityCustomer* other = user == c ? next : c;
    // Every platform place is taken while the passenger checks in.
    std::vector<std::unique_ptr<Walker>> walkers;
    while (BuildingUtils::IsExistEmptyPlatform(EnumRoomID::ShortDistanceBus)) {
        // The platform is given a bare pointer, so each walker is allocated on its own: its
        // address stays valid while the vector grows, and the vector keeps it alive.
        walkers.push_back(std::make_unique<Walker>());
        platform.AddWishUsedObjs(walkers.back().get());
    }
    ASSERT_TRUE(RunUntil([&] { return ticket.IsInQueue(other); }, 30)) << "the one behind waits in line";
    for (int i = 0; i < 30 * 15; ++i) Step();
    EXPECT_TRUE(ticket.IsMeUsed(user)) << "check-in time has passed, the counter is kept";
    EXPECT_EQ(user->CurFsmStateName(), "CustomerUseState");
    EXPECT_EQ(user->Intent()->GetTargetInfo()->ItemID(), EnumItemID::Checker);
    EXPECT_TRUE(ticket.IsInQueue(other));
    EXPECT_GE(Count(EnumEmojiType::Boring), 1) << "ten seconds in line";
    // Destroying the walker is what gives up its wished place; nothing else is called on the
    // platform.
    walkers.pop_back(); // a place frees up
    ASSERT_TRUE(RunUntil([&] { return !ticket.IsMeUsed(user); }, 10)) << "a free platform place lets it go";
    // Leaving the counter must mean moving on to the platform, and not giving up the ticket and
    // walking out.
    EXPECT_EQ(user->Intent()->GetTargetInfo()->ItemID(), EnumItemID::ShortBusPlatform);
}

} // namespace
