/*
 * Exercises the manager rules: table parsing, recruiting, assigning, work and rest cycles,
 * upgrades, skips, and the effect a working manager has on its building. The fixture puts levels
 * and recruits straight into the save records, then calls InitAllData to build the managers from
 * them. Seconds drives the countdowns, while the recruit stamp follows a separate test clock, and
 * update events are counted once TakeUpdates delivers them. Refusals share one parameterised
 * table, in which each entry pairs a setup with an operation that can be asked about or carried
 * out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/GameEvents.h"
#include "economy/EconomyClock.h"
#include "economy/EconomyHooks.h"
#include "economy/EconomyStartup.h"
#include "economy/EconomyTestSupport.h"
#include "economy/ManagerDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/ManagerSaveData.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/time/Timers.h"

namespace terminus {
namespace {

using testing_economy::EconomyTest;
using State = EnumManagerState;

// Building 2 has three managers (one per effect type); building 3 (not built) one; building 4 one in
// tab 2. Levels: effect, next-level currency and amount, work seconds, rest seconds.
const char* kManagers = R"([
 {"id":1,"name":"经理1","position":"1,1,1","targetBuilding":2,"effectType":1,
  "effectLevel":"20,1,100,60,120|30,1,300,60,100|50,0,0,90,90","speedUpCost":"3,10|3,20;4,5|3,30"},
 {"id":2,"name":"经理2","position":"1,1,2","targetBuilding":2,"effectType":2,
  "effectLevel":"-20,3,10,30,60|-30,0,0,30,60","speedUpCost":"3,10;4,5|3,1"},
 {"id":3,"name":"经理3","position":"1,1,3","targetBuilding":2,"effectType":3,
  "effectLevel":"-10,2,5,30,60","speedUpCost":"5,2"},
 {"id":4,"name":"经理4","position":"1,2,1","targetBuilding":3,"effectType":1,
  "effectLevel":"10,1,50,10,20","speedUpCost":"4,3"},
 {"id":5,"name":"经理5","position":"2,1,1","targetBuilding":4,"effectType":1,
  "effectLevel":"10,1,50,10,20","speedUpCost":"4,3"}
])";

// Two managers of building 2 with the same effect type.
const char* kSameType = R"([
 {"id":1,"name":"经理1","position":"1,1,1","targetBuilding":2,"effectType":1,"effectLevel":"20,1,10,60,120|40,0,0,60,120","speedUpCost":"3,1|3,1"},
 {"id":2,"name":"经理2","position":"1,1,2","targetBuilding":2,"effectType":1,"effectLevel":"30,1,10,60,120|40,0,0,60,120","speedUpCost":"3,1|3,1"}
])";

// Adds the manager table and record to the economy fixture, with a list of the buildings whose
// character was spawned and a counter of update events. record stays null until Start has run, and
// Work, M and Snapshot depend on what Start sets up.
class ManagerTest : public EconomyTest {
protected:
    // Station level 3, building 2 built; `recruited` managers are in the record at level 1 (Idle).
    void Start(std::vector<int> recruited = {}, const char* managers = kManagers, int stationLevel = 3) {
        SetUpStation();
        AddTable<ManagerConfig>(managers);
        record = &AddRecord<ManagerSaveData>();
        record->InitSaveData();
        timer->InitSaveData();
        building->SetRoomLevel(2, 1);
        building->SetRoomLevel(20, stationLevel);
        // Levels and recruits have to be in the records before the InitAllData calls below, which
        // build the data items from them.
        for (int id : recruited) record->AddNewManager(id);
        ManagerHooks::Get().SpawnManagerCharacter = [this](int b) { spawned.push_back(b); };
        TransportBuildingDataMgr::instance().InitAllData();
        MyGameEntry::Event().Subscribe(Event::ManagerUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs&) { ++updates; });
        Mgr().InitAllData(); // as when the manager record has loaded
        TakeUpdates();
    }
    static ManagerDataMgr& Mgr() { return ManagerDataMgr::instance(); }
    // Looks the item up on each call instead of keeping a reference, so it is still right after
    // InitAllData has rebuilt the managers.
    static ManagerDataItem& M(int id) { return *Mgr().GetManagerDataItem(id); }
    static TransportBuildingDataItem& B(int id) { return *TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(id); }
    // Steps second by second, so work ending, rest starting and rest ending each happen at their
    // own tick even within one call.
    void Seconds(int n) {
        for (int i = 0; i < n; ++i) MyGameEntry::Timer().Update(1.0, 1.0);
    }
    // Events wait in a queue until Update delivers them, so the count is right only after that
    // call. Reading also resets it, and the next call reports what came later.
    int TakeUpdates() {
        MyGameEntry::Event().Update();
        const int n = updates;
        updates = 0;
        return n;
    }
    // Stored managers and every balance, for "nothing changed" checks.
    std::string Snapshot() const { return json::Dump(record->ToJson()) + json::Dump(wallet->ToJson()); }
    // Puts a recruited manager of building 2 to work.
    void Work(int id) {
        ASSERT_TRUE(Mgr().Assign(id).Ok());
        ASSERT_TRUE(Mgr().Activate(id).Ok());
    }

    ManagerSaveData* record = nullptr;
    std::vector<int> spawned;
    int updates = 0;
};

// Follows the position column into the tabs: its first number picks the tab, so managers 1 to 4
// put buildings 2 and 3 in tab 0 and manager 5, at 2,1,1, puts building 4 in tab 1. Empty slots
// hold -1, and a building absent from the table gets three of them.
TEST_F(ManagerTest, TableBuildsSlotsTabsAndLevelValues) {
    Start({1});
    EXPECT_EQ(Mgr().GetManagersByBuilding(2), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(Mgr().GetManagersByBuilding(3), (std::array<int, 3>{4, -1, -1}));
    EXPECT_EQ(Mgr().GetManagersByBuilding(9), (std::array<int, 3>{-1, -1, -1}));
    EXPECT_EQ(Mgr().ToggleArr()[0], (std::vector<int>{2, 3}));
    EXPECT_EQ(Mgr().ToggleArr()[1], (std::vector<int>{4}));
    EXPECT_TRUE(Mgr().ToggleArr()[2].empty());

    // The first entry of effectLevel, 20,1,100,60,120, gives level 1 its effect of 20, a price of
    // 100 coins, 60 seconds of work and 120 of rest. In speedUpCost a bar separates levels and a
    // semicolon separates currencies, so level 1 costs 10 of currency 3.
    const ManagerDataItem& m = M(1);
    EXPECT_EQ(m.Level, 1);
    EXPECT_EQ(m.MaxLevel, 3);
    EXPECT_EQ(m.State, State::Idle);
    EXPECT_EQ(m.Effect, 20);
    EXPECT_EQ(m.UnlockCost, (std::pair<EnumCurrency, int>{EnumCurrency::Coin, 100}));
    EXPECT_EQ(m.WorkTimeMax, 60);
    EXPECT_EQ(m.CdTimeMax, 120);
    EXPECT_EQ(m.SpeedUpCostDict, (std::map<int, int>{{3, 10}}));
    EXPECT_EQ(M(2).Level, 0); // not recruited
    EXPECT_EQ(M(2).GetEffectStr(), "0%");
    EXPECT_EQ(m.GetEffectStr(), "+20%");
}

// The working manager's effect reaches its building as a signed fraction through the building's
// effective values; in the cool-down the base values return.
TEST_F(ManagerTest, EffectsApplyAsSignedFractionsWhileWorking) {
    struct Case {
        int manager;
        EnumEffectType type;
        float fraction;
        float (*value)(const TransportBuildingDataItem&);
        float base;
    };
    const Case cases[] = {
        {1, EnumEffectType::AddTicketPrice, 0.2f, [](const TransportBuildingDataItem& b) { return b.GetTicketPriceWithAdd(); }, 1.5f},
        {2, EnumEffectType::ReduceTravelTime, -0.2f, [](const TransportBuildingDataItem& b) { return b.GetTravelTimeWithAdd(); }, 30.0f},
        {3, EnumEffectType::ReduceUpgradeCost, -0.1f, [](const TransportBuildingDataItem& b) { return b.GetUpgradeCostWithAdd(); }, 50.0f},
    };
    Start({1, 2, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manager);
        EXPECT_FLOAT_EQ(c.value(B(2)), c.base);
        Work(c.manager);
        EXPECT_FLOAT_EQ(Mgr().GetBuildingAdd(2, c.type), c.fraction);
        // Works out to 1.8 for the ticket price (1.5 times 1.2), 24 seconds for travel (30 times
        // 0.8) and 45 for the upgrade cost (50 times 0.9).
        EXPECT_FLOAT_EQ(c.value(B(2)), c.base * (1 + c.fraction));
        Seconds(M(c.manager).WorkTimeMax);
        EXPECT_EQ(M(c.manager).State, State::Cd);
        EXPECT_FLOAT_EQ(Mgr().GetBuildingAdd(2, c.type), 0.0f);
        EXPECT_FLOAT_EQ(c.value(B(2)), c.base);
        ASSERT_TRUE(Mgr().Unassign(c.manager).Ok());
    }
    // A 100 s interval with a -20 % manager at work is 80 s.
    B(2).ItemResultNums[static_cast<size_t>(EnumTransportItem::TravelTime)] = 100;
    // The level 1 rest of manager 2 lasts 60 seconds. Assigned before it ends, the manager would
    // go to Cd instead of ReadyToWork.
    Seconds(60); // manager 2 rests out of its IdleCd
    Work(2);
    EXPECT_FLOAT_EQ(B(2).GetTravelTimeWithAdd(), 80.0f);
}

TEST_F(ManagerTest, BuildingWithoutManagersHasNoEffectAndIsLogged) {
    Start();
    log::Capture capture;
    // Two different zeros are told apart here: building 7 has no managers and logs a warning,
    // while building 2 has managers of whom none is working.
    EXPECT_FLOAT_EQ(Mgr().GetBuildingAdd(7, EnumEffectType::AddTicketPrice), 0.0f);
    EXPECT_TRUE(capture.Contains("未找到建筑7的加成"));
    EXPECT_FLOAT_EQ(Mgr().GetBuildingAdd(2, EnumEffectType::AddTicketPrice), 0.0f); // managers, none working
}

TEST_F(ManagerTest, WorkAndCoolDownCycleRunsOnTheOneSecondTimer) {
    Start({1});
    ASSERT_TRUE(Mgr().Assign(1).Ok());
    EXPECT_EQ(M(1).State, State::ReadyToWork);
    Seconds(5); // nothing ticks while ready
    EXPECT_FLOAT_EQ(M(1).Timer, 0.0f);
    EXPECT_EQ(TakeUpdates(), 1); // the assignment only

    ASSERT_TRUE(Mgr().Activate(1).Ok());
    TakeUpdates();
    Seconds(59);
    EXPECT_EQ(M(1).State, State::Working);
    EXPECT_FLOAT_EQ(M(1).Timer, 59.0f);
    EXPECT_FLOAT_EQ(record->GetManagerData(1)->Timer, 59.0f);
    EXPECT_EQ(TakeUpdates(), 59); // one per ticking second
    Seconds(1);
    EXPECT_EQ(M(1).State, State::Cd);
    EXPECT_FLOAT_EQ(M(1).Timer, 0.0f);
    // The rest is 120 seconds, so tick 119 still finds Cd and tick 120 ends it. The manager then
    // waits in ReadyToWork; a new working period needs another Activate.
    Seconds(119);
    EXPECT_EQ(M(1).State, State::Cd);
    Seconds(1);
    EXPECT_EQ(M(1).State, State::ReadyToWork);
    EXPECT_EQ(record->GetManagerData(1)->State, static_cast<int>(State::ReadyToWork));
    TakeUpdates();
    Seconds(3);
    EXPECT_EQ(TakeUpdates(), 0);
}

TEST_F(ManagerTest, UnassignedRestContinuesWhenAssignedAgain) {
    Start({1});
    Work(1);
    Seconds(10);
    // Stopping after 10 of 60 seconds gives no discount: the rest begins at 0 and runs the whole
    // 120.
    ASSERT_TRUE(Mgr().Unassign(1).Ok());
    EXPECT_EQ(M(1).State, State::IdleCd);
    EXPECT_FLOAT_EQ(M(1).Timer, 0.0f); // a full rest starts
    EXPECT_FLOAT_EQ(Mgr().GetBuildingAdd(2, EnumEffectType::AddTicketPrice), 0.0f);
    Seconds(90);
    // Assigning turns IdleCd into Cd and keeps the 90 seconds already rested, leaving 30: 29 ticks
    // are too few and the next one finishes.
    ASSERT_TRUE(Mgr().Assign(1).Ok());
    EXPECT_EQ(M(1).State, State::Cd);
    EXPECT_FLOAT_EQ(M(1).Timer, 90.0f);
    Seconds(29);
    EXPECT_EQ(M(1).State, State::Cd);
    Seconds(1);
    EXPECT_EQ(M(1).State, State::ReadyToWork);

    // Left unassigned, the rest ends in Idle.
    ASSERT_TRUE(Mgr().Unassign(1).Ok());
    Seconds(120);
    EXPECT_EQ(M(1).State, State::Idle);
}

TEST_F(ManagerTest, AssigningAnotherUnassignsTheFirst) {
    Start({1, 2, 3});
    Work(1);
    // A building has one assigned manager. Giving the place to manager 2 unassigns manager 1,
    // whose interrupted work turns into a rest and whose effect ends at once.
    ASSERT_TRUE(Mgr().Assign(2).Ok());
    EXPECT_EQ(M(1).State, State::IdleCd);
    EXPECT_EQ(M(2).State, State::ReadyToWork);
    EXPECT_EQ(Mgr().GetAssignedManager(2), 2);
    EXPECT_EQ(Mgr().GetUnAssignedManagers(2), (std::vector<int>{1, 3}));
    EXPECT_FLOAT_EQ(Mgr().GetBuildingAdd(2, EnumEffectType::AddTicketPrice), 0.0f);
}

// One refused operation: prepare brings the fixture into the state, op runs either the Can check
// or the real call, and the remaining fields are the Outcome both must give. Refusals that are not
// about money expect currency Default and missing 0.
struct RefusalCase {
    const char* name;
    std::function<void(ManagerTest&)> prepare;
    // The operation, or with `query` its side-effect-free check.
    std::function<Outcome(bool query)> op;
    OutcomeKind kind;
    EnumCurrency currency;
    float missing;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// The using declarations make protected fixture members public, because the table's lambdas are
// not members. Their static_cast from ManagerTest is valid since prepare is called with a
// ManagerRefusalTest.
class ManagerRefusalTest : public ManagerTest, public ::testing::WithParamInterface<RefusalCase> {
public:
    using ManagerTest::clock;
    using ManagerTest::record;
    using ManagerTest::Seconds;
    using ManagerTest::SetBalance;
    using ManagerTest::Work;
};

void None(ManagerTest&) {}

const RefusalCase kRefusals[] = {
    {"ActivateIdle", None,
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanActivate(1) : m.Activate(1);
     },
     OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0},
    {"UnassignIdle", None,
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanUnassign(1) : m.Unassign(1);
     },
     OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0},
    {"AssignTwice", [](ManagerTest&) { ASSERT_TRUE(ManagerDataMgr::instance().Assign(1).Ok()); },
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanAssign(1) : m.Assign(1);
     },
     OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0},
    {"ActivateWorking", [](ManagerTest& t) { static_cast<ManagerRefusalTest&>(t).Work(1); },
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanActivate(1) : m.Activate(1);
     },
     OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0},
    {"SkipAfterTheRestEnded",
     [](ManagerTest& t) {
         auto& r = static_cast<ManagerRefusalTest&>(t);
         r.Work(1);
         // 60 seconds of work and 120 of rest leave the manager in ReadyToWork, with no rest left
         // to skip.
         r.Seconds(60 + 120);
     },
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanSpeedUp(1) : m.SpeedUp(1);
     },
     OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0},
    {"SkipWhileWorking", [](ManagerTest& t) { static_cast<ManagerRefusalTest&>(t).Work(1); },
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanSpeedUp(1) : m.SpeedUp(1);
     },
     OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0},
    {"AdSkipWhileReady", [](ManagerTest&) { ASSERT_TRUE(ManagerDataMgr::instance().Assign(1).Ok()); },
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanSpeedUpWithAd(1) : m.SpeedUpWithAd(1);
     },
     OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0},
    {"SkipShortOfTheSecondCurrency",
     [](ManagerTest& t) {
         auto& r = static_cast<ManagerRefusalTest&>(t);
         // Pays exactly for the step to level 2. Of the two currencies its skip costs, land
         // research is covered by the balance of 100 and maritime research is one short; the
         // refusal must not have taken the land research on the way.
         r.SetBalance(EnumCurrency::Coin, 100);
         ASSERT_TRUE(ManagerDataMgr::instance().Upgrade(1).Ok()); // level 2: 20 land and 5 maritime research
         r.Work(1);
         r.Seconds(60);
         r.SetBalance(EnumCurrency::MaritimeResearch, 4);
     },
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanSpeedUp(1) : m.SpeedUp(1);
     },
     OutcomeKind::NotEnoughCurrency, EnumCurrency::MaritimeResearch, 1},
    {"UpgradeShortOfCoins", [](ManagerTest& t) { static_cast<ManagerRefusalTest&>(t).SetBalance(EnumCurrency::Coin, 99.5f); },
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanUpgrade(1) : m.Upgrade(1);
     },
     OutcomeKind::NotEnoughCurrency, EnumCurrency::Coin, 0.5f},
    {"UpgradeAtTheTop",
     [](ManagerTest& t) {
         // 100 for level 2 and 300 for level 3, the last one, so the refusal comes from the cap
         // and not from the price.
         static_cast<ManagerRefusalTest&>(t).SetBalance(EnumCurrency::Coin, 400);
         ASSERT_TRUE(ManagerDataMgr::instance().Upgrade(1).Ok());
         ASSERT_TRUE(ManagerDataMgr::instance().Upgrade(1).Ok());
     },
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanUpgrade(1) : m.Upgrade(1);
     },
     OutcomeKind::AtCap, EnumCurrency::Default, 0},
    {"NotRecruited", None,
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanAssign(2) : m.Assign(2);
     },
     OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0},
    {"UnknownId", None,
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanUpgrade(99) : m.Upgrade(99);
     },
     OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0},
    {"BuildingNotBuilt", None,
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanAssign(4) : m.Assign(4);
     },
     OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0},
    {"RecruitForAnUnbuiltBuilding", None,
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         // Recruit takes a building id, where the other operations take a manager id.
         return q ? m.CanRecruit(3) : m.Recruit(3);
     },
     OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0},
    {"RecruitForABuildingWithoutManagers", None,
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanRecruit(8) : m.Recruit(8);
     },
     OutcomeKind::NotPossibleNow, EnumCurrency::Default, 0},
    {"PaidRecruitOneDiamondShort",
     [](ManagerTest& t) {
         auto& r = static_cast<ManagerRefusalTest&>(t);
         // A stamp one tick in the future is enough to rule out the free recruit, so the price of
         // 70 diamonds applies and 69 leave 1 missing.
         r.record->SetFreeRecruitTimeStamp(r.clock->LocalNowTicks() + 1);
         r.SetBalance(EnumCurrency::Diamond, 69);
     },
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanRecruit(2) : m.Recruit(2);
     },
     OutcomeKind::NotEnoughCurrency, EnumCurrency::Diamond, 1},
    {"RecruitWithNoneLeft",
     [](ManagerTest& t) {
         auto& r = static_cast<ManagerRefusalTest&>(t);
         r.record->AddNewManager(2);
         r.record->AddNewManager(3);
         // AddNewManager changes just the record; the item built earlier has to be recalculated
         // before it counts as recruited. With manager 1 that uses up building 2, the one built
         // building with managers, so a recruit for any building (-1) reports the cap.
         ManagerDataMgr::instance().GetManagerDataItem(2)->CalculateCommonData(false);
         ManagerDataMgr::instance().GetManagerDataItem(3)->CalculateCommonData(false);
     },
     [](bool q) {
         auto& m = ManagerDataMgr::instance();
         return q ? m.CanRecruit(-1) : m.Recruit(-1);
     },
     OutcomeKind::AtCap, EnumCurrency::Default, 0},
};

TEST_P(ManagerRefusalTest, ChangesNothing) {
    const RefusalCase& c = GetParam();
    Start({1, 4});
    // High balances keep refusals that concern state from being about money. They are set before
    // prepare, which lowers the one a case needs short.
    SetBalance(EnumCurrency::LandResearch, 100);
    SetBalance(EnumCurrency::MaritimeResearch, 100);
    SetBalance(EnumCurrency::Diamond, 500);
    c.prepare(*this);
    const std::string before = Snapshot();
    const State state1 = M(1).State;
    // The query runs first, so that it sees the same state as the real call and any stored change
    // it made would show in the comparison that follows.
    const Outcome asked = c.op(true);
    EXPECT_EQ(Snapshot(), before);
    const Outcome out = c.op(false);
    EXPECT_EQ(out.kind, c.kind) << out.reason;
    // The check foretells the refusal exactly.
    EXPECT_EQ(asked.kind, out.kind);
    EXPECT_EQ(asked.currency, out.currency);
    EXPECT_FLOAT_EQ(asked.amount, out.amount);
    EXPECT_EQ(asked.conditionText, out.conditionText);
    EXPECT_EQ(out.currency, c.currency);
    EXPECT_FLOAT_EQ(out.amount, c.missing);
    EXPECT_EQ(Snapshot(), before);
    // Snapshot reads the records; the built item keeps a state of its own, so it is compared
    // separately.
    EXPECT_EQ(M(1).State, state1);
}

// Test names must be unique and made of letters, digits and underscores, which limits the names in
// the table.
INSTANTIATE_TEST_SUITE_P(Manager, ManagerRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

TEST_F(ManagerTest, RecruitBeforeStationLevelThreeNamesTheCondition) {
    Start({}, kManagers, 2);
    EXPECT_FALSE(Mgr().IsUnlock());
    const std::string before = Snapshot();
    const Outcome out = Mgr().Recruit(2);
    EXPECT_EQ(out.kind, OutcomeKind::ConditionNotMet);
    EXPECT_EQ(out.conditionText, "Station <color=#FBEB4E>LV.3</color> required!");
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(spawned.empty());

    // The station upgrade makes managers available once and spawns the built buildings' characters.
    building->SetRoomLevel(20, 3);
    // The hook spawns a character for building 2 and none for the unbuilt building 3. Calling it
    // again below adds nothing to the list.
    EconomyHooks::Get().SetManagerUnLockState();
    EXPECT_TRUE(Mgr().IsUnlock());
    EXPECT_EQ(spawned, (std::vector<int>{2}));
    EconomyHooks::Get().SetManagerUnLockState();
    EXPECT_EQ(spawned, (std::vector<int>{2}));
}

TEST_F(ManagerTest, CharactersAndTimersBuiltDuringLoadingWaitForTheRunningGame) {
    // Has to precede Start, whose InitAllData would otherwise spawn the character at once.
    EconomyClock::Get().HoldUntilGameStarts(); // the records are loading; the world is not built
    Start({1});
    ASSERT_TRUE(Mgr().Assign(1).Ok());
    ASSERT_TRUE(Mgr().Activate(1).Ok());
    Seconds(5);
    EXPECT_TRUE(spawned.empty());
    EXPECT_FLOAT_EQ(M(1).Timer, 0);

    EconomyClock::Get().GameStarted();
    EXPECT_EQ(spawned, (std::vector<int>{2}));
    Seconds(5);
    EXPECT_FLOAT_EQ(M(1).Timer, 5);
}

TEST_F(ManagerTest, FreeRecruitEveryTwoHoursOtherwiseSeventyDiamonds) {
    Start();
    SetBalance(EnumCurrency::Diamond, 100);
    int id = -1;
    // -1 lets the recruit choose among the built buildings, and id receives the manager chosen.
    // The pick is not fixed, hence the range check below.
    Outcome out = Mgr().Recruit(-1, &id);
    ASSERT_TRUE(out.Ok()) << out.reason;
    EXPECT_EQ(out.currency, EnumCurrency::Default);
    ASSERT_TRUE(id >= 1 && id <= 3) << id; // only the built building's managers
    EXPECT_EQ(M(id).Level, 1);
    EXPECT_EQ(M(id).State, State::Idle);
    // Two hours in ticks of 100 nanoseconds: 7200 seconds times 10,000,000.
    EXPECT_EQ(record->GetFreeRecruitTimeStamp(), clock->LocalNowTicks() + 72'000'000'000LL);
    EXPECT_EQ(TakeUpdates(), 1);

    // The check names the price of the paid recruit and takes nothing.
    const Outcome asked = Mgr().CanRecruit(2);
    EXPECT_TRUE(asked.Ok());
    EXPECT_EQ(asked.currency, EnumCurrency::Diamond);
    EXPECT_FLOAT_EQ(asked.amount, 70.0f);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 100.0f);
    out = Mgr().Recruit(2, &id);
    ASSERT_TRUE(out.Ok());
    EXPECT_EQ(out.currency, EnumCurrency::Diamond);
    EXPECT_FLOAT_EQ(out.amount, 70.0f);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 30.0f);

    // Lands exactly on the stored stamp, and that already counts as free; the refusal case shows
    // that one tick earlier still costs diamonds.
    clock->AddSeconds(2 * 3600);
    out = Mgr().Recruit(2, &id);
    ASSERT_TRUE(out.Ok());
    EXPECT_EQ(out.currency, EnumCurrency::Default);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 30.0f);
    EXPECT_FALSE(Mgr().IsCanRecruit(2));
    EXPECT_TRUE(Mgr().GetRecruitList().empty());
    EXPECT_EQ(M(4).Level, 0); // building 3 is not built
}

TEST_F(ManagerTest, TutorialRecruitsManagerOneAndUpgradesOnceForFree) {
    Start();
    bool guide = true;
    // The stub keeps answering true for the manager guide to the end of the test, so the price
    // returning after one upgrade comes from the upgrade itself and not from the guide ending.
    EconomyHooks::Get().IsGuideRunning = [&guide](GuideId running) { return guide && running == GuideId::Manager; };
    int id = -1;
    ASSERT_TRUE(Mgr().Recruit(2, &id).Ok());
    EXPECT_EQ(id, 1);

    EXPECT_EQ(Mgr().GetUpgradePrice(1).second, 0);
    Outcome out = Mgr().Upgrade(1);
    ASSERT_TRUE(out.Ok());
    EXPECT_EQ(out.currency, EnumCurrency::Default);
    EXPECT_EQ(M(1).Level, 2);
    // The second upgrade costs its price again.
    EXPECT_EQ(Mgr().GetUpgradePrice(1).second, 300);
    out = Mgr().Upgrade(1);
    EXPECT_EQ(out.kind, OutcomeKind::NotEnoughCurrency);
    EXPECT_FLOAT_EQ(out.amount, 300.0f);
}

TEST_F(ManagerTest, UpgradePaysAndRaisesTheLevelValues) {
    Start({1});
    SetBalance(EnumCurrency::Coin, 150);
    EXPECT_TRUE(Mgr().CanManagerUpgrade(M(1)));
    EXPECT_TRUE(Mgr().IsRedPointTip());
    // The manager is at work before the upgrade, so the effect already applied has to be refreshed
    // from 0.2 to 0.3.
    Work(1);
    const Outcome out = Mgr().Upgrade(1);
    ASSERT_TRUE(out.Ok());
    EXPECT_EQ(out.currency, EnumCurrency::Coin);
    EXPECT_FLOAT_EQ(out.amount, 100.0f);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 50.0f);
    EXPECT_EQ(M(1).Level, 2);
    EXPECT_EQ(record->GetManagerData(1)->Level, 2);
    EXPECT_EQ(M(1).Effect, 30);
    EXPECT_EQ(M(1).CdTimeMax, 100);
    EXPECT_FLOAT_EQ(Mgr().GetBuildingAdd(2, EnumEffectType::AddTicketPrice), 0.3f); // the new level works at once
    EXPECT_FALSE(Mgr().CanManagerUpgrade(M(1))); // 300 coins needed
}

TEST_F(ManagerTest, SpeedUpPaysEveryCurrencyAndEndsTheRest) {
    Start({1, 2});
    SetBalance(EnumCurrency::LandResearch, 15);
    SetBalance(EnumCurrency::MaritimeResearch, 5);
    Work(2);
    // Level 1 of manager 2 works 30 seconds, so the rest has just begun. Skipping it costs 10 land
    // and 5 maritime research, which leaves 5 and 0 of the 15 and 5 held.
    Seconds(30);
    ASSERT_EQ(M(2).State, State::Cd);
    EXPECT_TRUE(Mgr().CanSpeedUp(2).Ok());
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::LandResearch), 15.0f);
    Outcome out = Mgr().SpeedUp(2);
    ASSERT_TRUE(out.Ok()) << out.reason;
    EXPECT_EQ(M(2).State, State::ReadyToWork);
    EXPECT_FLOAT_EQ(M(2).Timer, 0.0f);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::LandResearch), 5.0f);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::MaritimeResearch), 0.0f);

    // An unassigned rest ends in Idle; the ad skip takes nothing.
    ASSERT_TRUE(Mgr().Unassign(2).Ok());
    ASSERT_TRUE(Mgr().SpeedUpWithAd(2).Ok());
    EXPECT_EQ(M(2).State, State::Idle);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::LandResearch), 5.0f);
}

// With two managers of the same effect type, a change of the idle one never clears the working one's
// effect, and a restart keeps it.
TEST_F(ManagerTest, SameTypeManagersKeepTheWorkingOnesEffect) {
    Start({1, 2}, kSameType);
    SetBalance(EnumCurrency::Coin, 100);
    Work(1);
    // The step costs 10 coins and takes the idle manager 2 from 30 to 40; the building must still
    // show the 0.2 of manager 1.
    ASSERT_TRUE(Mgr().Upgrade(2).Ok());
    EXPECT_FLOAT_EQ(Mgr().GetBuildingAdd(2, EnumEffectType::AddTicketPrice), 0.2f);
    Mgr().InitAllData(); // as after a restart
    EXPECT_FLOAT_EQ(Mgr().GetBuildingAdd(2, EnumEffectType::AddTicketPrice), 0.2f);
    EXPECT_EQ(M(1).State, State::Working);
    // The countdown runs once per second after the rebuild too (the old timer is gone).
    const float before = M(1).Timer;
    Seconds(1);
    EXPECT_FLOAT_EQ(M(1).Timer, before + 1);
}

TEST_F(ManagerTest, HooksReachTheManagerOnlyOnceItsRecordHasLoaded) {
    // Start is not used here, because the hooks must be installed before the record exists and
    // finishes loading.
    SetUpStation();
    AddTable<ManagerConfig>(kManagers);
    EconomyStartup::InstallSaveHooks();
    log::Capture capture;
    // A building without managers: the manager, once reached, says so.
    EXPECT_FLOAT_EQ(EconomyHooks::Get().GetBuildingAdd(99, EnumEffectType::AddTicketPrice), 0.0f);
    ManagerSaveData& managers = AddRecord<ManagerSaveData>();
    managers.InitSaveData();
    EXPECT_FLOAT_EQ(EconomyHooks::Get().GetBuildingAdd(99, EnumEffectType::AddTicketPrice), 0.0f);
    EXPECT_EQ(capture.Count(log::Level::Warning, "未找到建筑99的加成"), 0) << "neutral until the record has loaded";
    EXPECT_FALSE(Mgr().IsDataBuilt());

    // LoadDone builds the manager data through the installed hooks. The same question then reaches
    // the manager, seen by its single warning for building 99.
    managers.LoadDone();
    EXPECT_TRUE(Mgr().IsDataBuilt());
    EXPECT_EQ(Mgr().GetManagersByBuilding(2), (std::array<int, 3>{1, 2, 3}));
    EXPECT_FLOAT_EQ(EconomyHooks::Get().GetBuildingAdd(99, EnumEffectType::AddTicketPrice), 0.0f);
    EXPECT_EQ(capture.Count(log::Level::Warning, "未找到建筑99的加成"), 1);
}

} // namespace
} // namespace terminus
