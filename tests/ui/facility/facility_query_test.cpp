// Every facility operation of the scripted player against its query: in each state the query changes
// no save record and answers what the operation then does.
#include "FacilityUiFixture.h"

#include <functional>

#include "economy/ParkingDataMgr.h"
#include "economy/SecurityDataMgr.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportUpgradeDataMgr.h"

namespace terminus::testing {
namespace {

// Pairs each operation with its query as callables, so that one loop can check transport
// buildings, the station, parking, security machines and shops alike. A state maker first puts the
// managers' shared data into shape, then the operations run one after another on that same data. A
// success can change what later entries meet, so the order of the list is part of the test. The
// query runs directly before its operation, with no frame advanced between them, so both start
// from the same data.
struct Op {
    std::string name;
    std::function<Outcome()> query, run;
};

// The closures outlive this function. Capturing a reference such as tb by reference binds to the
// manager it refers to, not to the local name, while id, track, room and goods are copied because
// the loop variables are gone by the time a closure runs.
std::vector<Op> Operations() {
    auto& tb = TransportBuildingDataMgr::instance();
    auto& park = ParkingDataMgr::instance();
    auto& sec = SecurityDataMgr::instance();
    auto& shops = SupermarketDataMgr::instance();
    auto& station = TransportUpgradeDataMgr::instance();
    std::vector<Op> ops;
    for (int id : {2, 3}) {
        ops.push_back({"Build " + std::to_string(id), [&tb, id] { return tb.CheckBuild(id); }, [&tb, id] { return tb.Build(id); }});
        // Comes after Build for the same id, so a build that has just started can be finished
        // here, and the level and track upgrades that follow can then meet a finished building.
        ops.push_back({"FinishBuildNow " + std::to_string(id), [&tb, id] { return tb.CheckFinishBuildNow(id); },
                       [&tb, id] { return tb.FinishBuildNow(id); }});
        ops.push_back({"UpgradeLevel " + std::to_string(id), [&tb, id] { return tb.CheckUpgradeLevel(id); },
                       [&tb, id] { return tb.UpgradeLevel(id); }});
        // Tries track 3 too, one more than the tracks 0 to 2 that the "at cap" state fills.
        for (int track = 0; track < 4; ++track)
            ops.push_back({"UpgradeItem " + std::to_string(id) + " " + std::to_string(track),
                           [&tb, id, track] { return tb.CheckUpgradeItem(id, track); },
                           [&tb, id, track] { return tb.UpgradeItem(id, track); }});
    }
    ops.push_back(
        {"UpgradeStation", [&station] { return station.CheckUpgradeStation(); }, [&station] { return station.UpgradeStation(); }});
    for (int track = 0; track < 3; ++track)
        ops.push_back({"UpgradeParking " + std::to_string(track), [&park, track] { return park.CheckUpgradeItem(track); },
                       [&park, track] { return park.UpgradeItem(track); }});
    for (int id : {0, 1, 2, 9}) {
        ops.push_back({"BuyMachine " + std::to_string(id), [&sec, id] { return sec.CheckBuyMachine(id); },
                       [&sec, id] { return sec.BuyMachine(id); }});
        ops.push_back({"UpgradeMachine " + std::to_string(id), [&sec, id] { return sec.CheckUpgradeMachine(id); },
                       [&sec, id] { return sec.UpgradeMachine(id); }});
        ops.push_back({"FinishMachineNow " + std::to_string(id), [&sec, id] { return sec.CheckFinishBuildNow(id); },
                       [&sec, id] { return sec.FinishBuildNow(id); }});
    }
    for (int room : {14, 17, 18, 99}) {
        ops.push_back({"BuildShop " + std::to_string(room), [&shops, room] { return shops.CheckBuildShop(room); },
                       [&shops, room] { return shops.BuildShop(room); }});
        ops.push_back({"FinishShopNow " + std::to_string(room), [&shops, room] { return shops.CheckFinishBuildNow(room); },
                       [&shops, room] { return shops.FinishBuildNow(room); }});
        ops.push_back({"CollectIncome " + std::to_string(room), [&shops, room] { return shops.CheckCollectIncome(room); },
                       [&shops, room] { return shops.CollectIncome(room); }});
    }
    // The room number is the goods number without its last two digits: 1401 / 100 gives 14, 1701
    // gives 17 and 9999 gives 99, which are rooms tried above as well.
    for (int goods : {1401, 1402, 1701, 9999})
        ops.push_back({"UpgradeGoods " + std::to_string(goods), [&shops, goods] { return shops.CheckUpgradeGoods(goods / 100, goods); },
                       [&shops, goods] { return shops.UpgradeGoods(goods / 100, goods); }});
    ops.push_back({"UpgradeCashier", [&shops] { return shops.CheckUpgradeCashier(); }, [&shops] { return shops.UpgradeCashier(); }});
    return ops;
}

struct State {
    const char* name;
    std::function<void(FacilityUi&)> make;
};

// Also the first step of the states about caps, conditions and running builds, so that a lack of
// these currencies doesn't hide the answer they are after.
void Rich(FacilityUi& t) {
    for (EnumCurrency c : {EnumCurrency::Coin, EnumCurrency::Diamond, EnumCurrency::LandResearch, EnumCurrency::MaritimeResearch,
                           EnumCurrency::AirfreightResearch})
        t.SetBalance(c, 1e9f);
}

const State kStates[] = {
    {"fresh", [](FacilityUi&) {}},
    {"rich", Rich},
    {"poor",
     [](FacilityUi& t) {
         t.BuildNow(2);
         SupermarketDataMgr::instance().BuildShop(14);
         SupermarketDataMgr::instance().FinishBuildNow(14);
         // Emptied last: the shop goes through its normal build and finish calls first, and with
         // the balances already at zero those could be refused.
         for (EnumCurrency c : {EnumCurrency::Coin, EnumCurrency::Diamond, EnumCurrency::LandResearch}) t.SetBalance(c, 0);
     }},
    {"building",
     [](FacilityUi& t) {
         Rich(t);
         TransportBuildingDataMgr::instance().Build(2);
         SupermarketDataMgr::instance().BuildShop(17);
         // Has to follow Rich, which would set the diamonds back to 1e9.
         t.SetBalance(EnumCurrency::Diamond, 3); // some finishes are affordable, others not
     }},
    {"at cap",
     [](FacilityUi& t) {
         Rich(t);
         t.BuildNow(2);
         // Levels are raised directly on the data here and below, not through the Upgrade
         // operations under test; each loop ends when the object itself reports its cap.
         auto& bus = t.Building(2);
         while (!bus.IsMaxLevel()) bus.AddBuildingLevel();
         for (int track = 0; track < 3; ++track)
             while (!bus.IsItemMaxLevel(track)) bus.AddItemLevel(track);
         for (int track = 0; track < 3; ++track)
             while (!ParkingDataMgr::instance().GetParkingDataItem(track)->IsMaxLevel())
                 ParkingDataMgr::instance().GetParkingDataItem(track)->AddLevel();
         auto* machine = SecurityDataMgr::instance().GetSecurityDataItem(0);
         while (!machine->IsMaxLevel()) machine->AddLevel();
         auto& station = TransportUpgradeDataMgr::instance();
         while (!station.IsMaxLevel()) station.DoUpgradeLevel();
     }},
    {"condition unmet",
     [](FacilityUi& t) {
         Rich(t);
         t.BuildNow(2); // level 1: the next levels and buildings ask for more
         SecurityDataMgr::instance().GetSecurityDataItem(0)->AddLevel();
     }},
};

class FacilityQueryTest : public FacilityUi, public ::testing::WithParamInterface<State> {};

TEST_P(FacilityQueryTest, QueriesChangeNothingAndAgreeWithTheOperation) {
    GetParam().make(*this);
    std::map<OutcomeKind, int> kinds;
    for (const Op& op : Operations()) {
        // Taken anew for each operation, since earlier ones that succeeded may have moved the
        // records.
        const std::string before = Records();
        const Outcome asked = op.query();
        EXPECT_EQ(Records(), before) << op.name << ": the query changed a record";
        const Outcome done = op.run();
        // The std::string on one side makes this a comparison of text, not of pointers, and a
        // mismatch prints both outcome names.
        EXPECT_EQ(OutcomeName(asked.kind), std::string(OutcomeName(done.kind))) << op.name << " (" << done.reason << ")";
        EXPECT_EQ(static_cast<int>(asked.currency), static_cast<int>(done.currency)) << op.name;
        EXPECT_FLOAT_EQ(asked.amount, done.amount) << op.name;
        EXPECT_EQ(asked.conditionText, done.conditionText) << op.name;
        // A success is expected to change records, so Done is left out; for the rest, the snapshot
        // from before the query must still match.
        if (done.kind != OutcomeKind::Done) {
            EXPECT_EQ(Records(), before) << op.name << ": a refused operation changed a record";
        }
        ++kinds[done.kind];
    }
    // Each state reaches the answers it is made for.
    const std::string state = GetParam().name;
    const std::map<std::string, OutcomeKind> expected = {{"poor", OutcomeKind::NotEnoughCurrency},
                                                         {"at cap", OutcomeKind::AtCap},
                                                         {"condition unmet", OutcomeKind::ConditionNotMet},
                                                         {"rich", OutcomeKind::Done},
                                                         {"building", OutcomeKind::Done}};
    if (auto it = expected.find(state); it != expected.end()) {
        // Without this, a state could drift until it no longer produced its answer while the
        // comparisons above still passed. Indexing the map adds a zero for a kind that didn't come
        // up, so the check then fails cleanly. "fresh" has no entry and makes no demand.
        EXPECT_GT(kinds[it->second], 0) << state;
    }
}

// googletest takes letters, digits and underscores in a parameter name, so spaces are replaced:
// "condition unmet" becomes condition_unmet. The names must stay distinct after that.
INSTANTIATE_TEST_SUITE_P(States, FacilityQueryTest, ::testing::ValuesIn(kStates), [](const ::testing::TestParamInfo<State>& p) {
    std::string n = p.param.name;
    for (char& c : n)
        if (c == ' ') c = '_';
    return n;
});

} // namespace
} // namespace terminus::testing
