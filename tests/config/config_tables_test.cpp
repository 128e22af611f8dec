/*
 * Checks that configuration tables turn JSON arrays of rows into typed, keyed records, and that
 * bad content is refused with a message naming the row and field. Text goes through a table's
 * LoadConfig, and the tests then read the rows back through getters that return lists already
 * parsed from compact strings such as "1,10|2,20". Input comes from shared fixtures, from JSON
 * written inline for edge cases, and from the shipped asset files, whose fields are parsed a
 * second time and compared. Faults are tried both on concrete table types and through the type
 * registry by name. The reader for starting currency amounts is held to the same style of error
 * reporting.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "config/ConfigFixtures.h"
#include "config/ConfigTables.h"
#include "config/ConfigText.h"
#include "config/StartingWallet.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"

namespace terminus {
namespace {

using testing_config::FixtureTables;

// Uses EXPECT rather than ASSERT because a gtest ASSERT returns without a value and cannot compile
// in a function that returns the table. A failed load is therefore recorded with its message, and
// the caller still runs on with whatever table came back.
template <class T> T Load(const std::string& text) {
    T table;
    std::string error;
    EXPECT_TRUE(table.LoadConfig(text, &error)) << error;
    return table;
}

// Besides handing back the message, this checks that a refused text leaves no rows, so each caller
// tests that rule too. The table is fresh here; ReloadingReplacesRowsAndClearEmpties covers a
// failed load over existing rows.
template <class T> std::string LoadError(const std::string& text) {
    T table;
    std::string error;
    EXPECT_FALSE(table.LoadConfig(text, &error)) << text;
    EXPECT_TRUE(table.Rows().empty());
    return error;
}

// Pins the registry by content and by order: adding, removing, renaming or moving a table type
// makes the name list differ. Inside the loop, the name and the type_index are both compared with
// the object that create() really builds, so an entry wired to the wrong class fails as well.
TEST(ConfigTablesTest, TableTypesAreTheThirteenInDeclarationOrder) {
    std::vector<std::string> names;
    for (const ConfigTableType& t : AllConfigTableTypes()) {
        names.push_back(t.name);
        std::unique_ptr<ConfigData> made = t.create();
        EXPECT_EQ(std::string(made->TypeName()), t.name);
        EXPECT_EQ(std::type_index(typeid(*made)), t.type);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"GoodsConfig", "GuideConfig", "LoginConfig", "ManagerConfig", "ParkingConfigData", "SecurityConfig",
                                        "StoreConfig", "SupermarketConfig", "TaskConfig", "TaskGroupConfig", "TextConfig",
                                        "TransportBuildingConfig", "TransportUpgradeConfig"}));
}

// Fixtures are looked up by registered type name, so a newly registered table also needs a fixture
// under exactly that name.
TEST(ConfigTablesTest, EveryFixtureTableLoads) {
    for (const ConfigTableType& t : AllConfigTableTypes()) {
        std::unique_ptr<ConfigData> table = t.create();
        std::string error;
        EXPECT_TRUE(table->LoadConfig(FixtureTables().at(t.name), &error)) << t.name << ": " << error;
    }
}

TEST(ConfigTablesTest, GoodsSecuritySupermarketRowsParseTheirFields) {
    auto goods = Load<GoodsConfig>(FixtureTables().at("GoodsConfig"));
    const GoodsItemConfig* g = goods.FindRow(1);
    // Has to be an ASSERT: the lines below dereference g, and FindRow signals an unknown key with
    // a null pointer.
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, "咖啡");
    EXPECT_EQ(g->des, "咖啡描述");
    EXPECT_EQ(g->GetUpgradeInfo(), (std::vector<std::vector<int>>{{1, 10}, {2, 20}}));
    EXPECT_EQ(g->GetPriceInfo(), (std::vector<float>{1.5f, 2.0f}));

    auto security = Load<SecurityConfig>(FixtureTables().at("SecurityConfig"));
    const SecurityItemConfig& s = security.Rows().At(1);
    EXPECT_EQ(s.name, "Machine 1");
    EXPECT_EQ(s.GetUnlockCostInfo(), (std::vector<float>{100.5f}));
    EXPECT_EQ(s.GetUnlockCondition(), (std::vector<int>{1, 2}));
    EXPECT_EQ(s.GetUnlockReward(), (std::vector<int>{100, 5}));
    // Vector comparison uses exact float equality, not a tolerance, so the parser must round "1.1"
    // to the same float as the literal 1.1f.
    EXPECT_EQ(s.GetUpgradeCostInfo(), (std::vector<float>{10.0f, 1.1f}));
    EXPECT_EQ(s.GetUpgradeConditions(), (std::vector<std::vector<int>>{{1}, {2, 3}}));
    EXPECT_EQ(s.GetUpgradeRewards(), (std::vector<std::vector<float>>{{0.5f}, {1.5f, 2.0f}}));

    auto market = Load<SupermarketConfig>(FixtureTables().at("SupermarketConfig"));
    const SupermarketItemConfig& m = market.Rows().At(14);
    EXPECT_EQ(m.GetBuildInfo(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m.GetGoodsIds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(m.GetPaymentInfo(), (std::vector<float>{0.5f, 1.0f}));
}

TEST(ConfigTablesTest, GuideLoginStoreTaskAndTextRows) {
    auto guide = Load<GuideConfig>(FixtureTables().at("GuideConfig"));
    const GuideItemConfig& gd = guide.GuideItemConfigsDic().At(1);
    EXPECT_EQ(gd.completedStepIdx, 2);
    // Stops the test before steps[0] and steps[1] are indexed if the count is wrong.
    ASSERT_EQ(gd.steps.size(), 2u);
    EXPECT_EQ(gd.steps[0].guideType, "Click");
    EXPECT_EQ(gd.steps[0].data, (std::vector<std::string>{"UIView_Main", "a"}));
    EXPECT_TRUE(gd.steps[1].data.empty());

    auto login = Load<LoginConfig>(FixtureTables().at("LoginConfig"));
    EXPECT_EQ(login.LoginItemConfigsDic().At(1).GetRewards(), (std::vector<std::vector<int>>{{1, 100}, {2, 5}}));

    auto store = Load<StoreConfig>(FixtureTables().at("StoreConfig"));
    const StoreItemConfig& st = store.StoreItemConfigsDic().At(7);
    EXPECT_EQ(st.type, 3);
    EXPECT_EQ(st.purchaseLimit, 3);
    EXPECT_EQ(st.purchaseType, 2);
    EXPECT_FLOAT_EQ(st.price, 9.5f);
    // The {0} placeholder stays in the loaded text; filling it in is not part of loading.
    EXPECT_EQ(st.des, "每日限购{0}");
    EXPECT_EQ(st.GetGoods(), (std::vector<std::vector<int>>{{2, 100}}));

    auto tasks = Load<TaskConfig>(FixtureTables().at("TaskConfig"));
    EXPECT_EQ(tasks.TaskDic().Keys(), (std::vector<int>{1, 2}));
    EXPECT_EQ(tasks.TaskDic().At(2).GetInfo(), (std::vector<int>{2, 3, 5, 1, 20}));

    auto groups = Load<TaskGroupConfig>(FixtureTables().at("TaskGroupConfig"));
    EXPECT_EQ(groups.TaskGroupDic().At(1).GetTaskArr(), (std::vector<int>{1, 2}));
    EXPECT_EQ(groups.TaskGroupDic().At(1).GetReward(), (std::vector<int>{2, 30}));

    auto text = Load<TextConfig>(FixtureTables().at("TextConfig"));
    const TextItemConfig* t = text.TextDic().Find(std::string("公交站"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->en, "Bus");
    EXPECT_EQ(t->s_cn, "公交站");
    EXPECT_EQ(t->t_cn, "公車站");
    // An empty s_cn is returned as it is. The table does not fall back to the text of another
    // language.
    EXPECT_EQ(text.TextDic().At(std::string("只有英文")).s_cn, "");
}

TEST(ConfigTablesTest, TransportTablesKeepTableOrderAndKeys) {
    auto buildings = Load<TransportBuildingConfig>(
        R"([{"id":5,"name":"c"},{"id":2,"name":"a","ticketPriceInfo":"5,1.1","breakRate":"0.1,0.2|0.3","buyPlatform":"1,2"},{"id":3}])");
    // Keys come back in the order of the JSON array, 5, 2, 3, and not sorted. Code that walks the
    // rows sees the same order.
    EXPECT_EQ(buildings.Rows().Keys(), (std::vector<int>{5, 2, 3}));
    const TransportBuildingItemConfig& b = buildings.Rows().At(2);
    EXPECT_EQ(b.GetTicketPriceInfo(), (std::vector<float>{5.0f, 1.1f}));
    // The bar separates rows and the comma separates items, so "0.1,0.2|0.3" gives {0.1, 0.2} and
    // {0.3}. Rows may differ in length.
    EXPECT_EQ(b.GetBreakRateInfo(), (std::vector<std::vector<float>>{{0.1f, 0.2f}, {0.3f}}));
    EXPECT_EQ(b.GetUnlockPlatformInfo(), (std::vector<int>{1, 2}));
    // Absent fields read as empty lists.
    EXPECT_TRUE(buildings.Rows().At(3).GetSeatInfo().empty());
    EXPECT_TRUE(buildings.Rows().At(3).GetUpgradeConditions().empty());

    auto full = Load<TransportBuildingConfig>(FixtureTables().at("TransportBuildingConfig"));
    const TransportBuildingItemConfig& f = full.Rows().At(2);
    EXPECT_EQ(f.GetUnlockCostInfo(), (std::vector<int>{1, 100}));
    EXPECT_EQ(f.GetLevelStateInfo(), (std::vector<std::vector<float>>{{1, 2}, {3, 4}}));
    EXPECT_EQ(f.GetRepairRewardInfo(), (std::vector<int>{1, 50}));
    EXPECT_EQ(f.GetIntervalInfo(), (std::vector<float>{30.0f, 0.9f}));

    auto levels = Load<TransportUpgradeConfig>(FixtureTables().at("TransportUpgradeConfig"));
    const TransportUpgradeItemConfig& l = levels.Rows().At(1);
    EXPECT_EQ(l.GetCostInfo(), (std::vector<std::vector<int>>{{1, 1000}, {3, 20}}));
    EXPECT_EQ(l.GetConditionInfo(), (std::vector<std::vector<int>>{{2, 5}}));
    EXPECT_EQ(l.GetRewardInfo(), (std::vector<int>{2, 50}));
    // Rows of this table are keyed by their level, so Contains takes a level here and not an id.
    EXPECT_TRUE(levels.Rows().Contains(2));
}

TEST(ConfigTablesTest, ParkingKeepsOnlyTheFirstRowAndNeedsOne) {
    auto parking = Load<ParkingConfigData>(FixtureTables().at("ParkingConfigData"));
    ASSERT_NE(parking.FirstRow(), nullptr);
    // Only the first element is stored, but later ones are still validated: other tests in this
    // file expect errors for a bad field in element 1 and for a repeated id.
    EXPECT_EQ(parking.Rows().size(), 1u);
    EXPECT_EQ(parking.FirstRow()->name, "停车场");
    EXPECT_FLOAT_EQ(parking.FirstRow()->offlineTime, 7200.5f);
    const ParkingItemConfig& row = *parking.FirstRow();
    EXPECT_EQ(row.GetItemUpgradeInfos(EnumParkingItem::Taxi), (std::vector<std::vector<float>>{{10, 5}, {8, 6}}));
    EXPECT_EQ(row.GetItemUpgradeInfos(EnumParkingItem::Parking), (std::vector<std::vector<float>>{{1, 2}}));
    EXPECT_EQ(row.GetItemUpgradeInfos(EnumParkingItem::Subway), (std::vector<std::vector<float>>{{6, 1.5f}}));
    // The three items above each have a non-empty list, so 3 is none of them. A value without a
    // list must give an empty result rather than another item's numbers.
    EXPECT_TRUE(row.GetItemUpgradeInfos(static_cast<EnumParkingItem>(3)).empty());

    EXPECT_NE(LoadError<ParkingConfigData>("[]").find("no row"), std::string::npos);
    // Clear keeps the row: the lot's numbers are read for the whole run.
    parking.Clear();
    EXPECT_NE(parking.FirstRow(), nullptr);
}

TEST(ConfigTablesTest, ManagerListsAndSpeedUpCosts) {
    // Must exist before the tables load, since the content errors are logged during LoadConfig and
    // not when a getter is called.
    log::Capture capture;
    auto managers = Load<ManagerConfig>(FixtureTables().at("ManagerConfig"));
    const ManagerItemConfig& m = managers.ManagerItemConfigsDic().At(3);
    EXPECT_EQ(m.GetPosition(), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(m.targetBuilding, 2);
    EXPECT_EQ(m.effectType, 1);
    EXPECT_EQ(m.GetEffectLevelList(), (std::vector<std::vector<int>>{{10}, {20}}));
    // A zero amount is dropped; the row keeps only currency 3.
    EXPECT_EQ(m.GetSpeedUpCostList(), (std::vector<std::map<int, int>>{{{3, 10}}, {{5, 7}}}));
    // The capture keeps counting through the whole test. Establishing zero here means the errors
    // counted further down belong to the second table alone.
    EXPECT_EQ(capture.Count(log::Level::Error), 0);

    // Content errors are logged once, when the table loads, and the rows are still kept: a currency
    // outside the research currencies, and a row left empty.
    auto odd = Load<ManagerConfig>(R"([{"id":1,"speedUpCost":"1,5"},{"id":2,"speedUpCost":"3,0|4,2"},{"id":3,"speedUpCost":""}])");
    // Currency 1 is reported as an error, yet its pair stays in the list. Logging does not filter
    // the data.
    EXPECT_EQ(odd.Rows().At(1).GetSpeedUpCostList(), (std::vector<std::map<int, int>>{{{1, 5}}}));
    // In "3,0|4,2" the zero amount is dropped and leaves an empty map in first place, so {4, 2}
    // keeps its position as the second entry. Removing the empty entry would shift every later
    // one.
    EXPECT_EQ(odd.Rows().At(2).GetSpeedUpCostList(), (std::vector<std::map<int, int>>{{}, {{4, 2}}}));
    EXPECT_TRUE(odd.Rows().At(3).GetSpeedUpCostList().empty());
    EXPECT_EQ(capture.Count(log::Level::Error, "经理加速消耗货币类型配置错误：1,5"), 1);
    EXPECT_EQ(capture.Count(log::Level::Error, "经理加速消耗长度配置错误：3,0|4,2"), 1);
    // Two in total, one for id 1 and one for id 2. The empty text of id 3 therefore logs nothing,
    // and neither do the getter calls above.
    EXPECT_EQ(capture.Count(log::Level::Error), 2);
}

// What parsing a field's text gives (empty text gives nothing): the values the rows must hold.
bool ParseField(const std::string& text, std::vector<int>& out) { return configtext::ParseIntList(text, out); }
bool ParseField(const std::string& text, std::vector<float>& out) { return configtext::ParseFloatList(text, out); }
bool ParseField(const std::string& text, std::vector<std::vector<int>>& out) { return configtext::ParseIntRows(text, out); }
bool ParseField(const std::string& text, std::vector<std::vector<float>>& out) { return configtext::ParseFloatRows(text, out); }

// One encoded field and the operation that reads it: true when the operation gives what the text parses to.
template <class R> struct FieldCheck {
    // The key as spelled in the asset's JSON, used to fetch the raw text and to label a failure.
    const char* field;
    std::function<bool(const R& row, const std::string& text)> same;
};
// V is deduced from the getter's return type and selects the ParseField overload, so a getter must
// return a const reference to one of the four list types. Empty text skips the parser and compares
// the getter with an empty list. Text that does not parse counts as a mismatch.
template <class R, class V> FieldCheck<R> Field(const char* field, const V& (R::*get)() const) {
    return {field, [get](const R& row, const std::string& text) {
                V parsed;
                if (!text.empty() && !ParseField(text, parsed)) return false;
                return (row.*get)() == parsed;
            }};
}

// Every row of the shipped table T against the texts of its asset.
template <class T> void ExpectShippedFieldsParsed(const std::vector<FieldCheck<typename T::Row>>& fields) {
    // The file name is built from kTypeName, so an asset must be named after its table type. A
    // file that cannot be opened fails the test instead of skipping the table.
    std::ifstream in(std::string(TERMINUS_SOURCE_ASSETS) + "/Configs/" + T::kTypeName + ".json", std::ios::binary);
    ASSERT_TRUE(in) << T::kTypeName;
    std::stringstream text;
    text << in.rdbuf();
    T table = Load<T>(text.str());
    // The same text is parsed again as plain JSON, giving raw strings that have not passed through
    // the table's own row reading.
    std::optional<json::Value> rows = json::Parse(text.str());
    ASSERT_TRUE(rows && rows->is_array());
    // The loop pairs table row i with JSON element i, which needs equal counts and the same order.
    // It is an ASSERT because a shorter table would be indexed past its end. A table that stores
    // only its first element would fit only an asset with one row.
    ASSERT_EQ(table.Rows().size(), rows->size()) << T::kTypeName;
    for (size_t i = 0; i < rows->size(); ++i) {
        for (const FieldCheck<typename T::Row>& f : fields) {
            // A field absent from the element becomes empty text, for which the row has to hold an
            // empty list.
            const std::string raw = (*rows)[i].value(f.field, std::string());
            EXPECT_TRUE(f.same(table.Rows().Rows()[i], raw)) << T::kTypeName << " element " << i << " field " << f.field;
        }
    }
}

TEST(ConfigTablesTest, ShippedRowsHoldWhatTheirFieldTextsParseTo) {
    using B = TransportBuildingItemConfig;
    // Field names and getters are paired by hand and do not always match in name: "buyPlatform" is
    // read by GetUnlockPlatformInfo and "unlockConditions" by GetUnlockConditionInfo. When adding
    // a list field, add its pair here, or the shipped data for it goes unchecked by this test.
    ExpectShippedFieldsParsed<TransportBuildingConfig>({
        Field("unlockCostInfo", &B::GetUnlockCostInfo),
        Field("unlockConditions", &B::GetUnlockConditionInfo),
        Field("buyPlatform", &B::GetUnlockPlatformInfo),
        Field("repairReward", &B::GetRepairRewardInfo),
        Field("ticketPriceInfo", &B::GetTicketPriceInfo),
        Field("seatInfo", &B::GetSeatInfo),
        Field("intervalInfo", &B::GetIntervalInfo),
        Field("buyQueueInfo", &B::GetBuyQueueInfo),
        Field("upgradeConditions", &B::GetUpgradeConditions),
        Field("seatUpgradeConditions", &B::GetSeatUpgradeConditions),
        Field("intervalUpgradeConditions", &B::GetIntervalUpgradeConditions),
        Field("buyQueueUpgradeConditions", &B::GetBuyQueueUpgradeConditions),
        Field("levelStateInfo", &B::GetLevelStateInfo),
        Field("upgradeRewards", &B::GetUpgradeRewards),
        Field("seatUpgradeRewards", &B::GetSeatUpgradeRewards),
        Field("intervalUpgradeRewards", &B::GetIntervalUpgradeRewards),
        Field("buyQueueUpgradeRewards", &B::GetBuyQueueUpgradeRewards),
        Field("breakRate", &B::GetBreakRateInfo),
    });
    using S = SecurityItemConfig;
    ExpectShippedFieldsParsed<SecurityConfig>({
        Field("unlockCostInfo", &S::GetUnlockCostInfo),
        Field("unlockCondition", &S::GetUnlockCondition),
        Field("unlockReward", &S::GetUnlockReward),
        Field("upgradeCostInfo", &S::GetUpgradeCostInfo),
        Field("upgradeConditions", &S::GetUpgradeConditions),
        Field("upgradeRewards", &S::GetUpgradeRewards),
    });
    ExpectShippedFieldsParsed<GoodsConfig>(
        {Field("upgradeInfo", &GoodsItemConfig::GetUpgradeInfo), Field("priceInfo", &GoodsItemConfig::GetPriceInfo)});
    ExpectShippedFieldsParsed<SupermarketConfig>({Field("buildInfo", &SupermarketItemConfig::GetBuildInfo),
                                                  Field("goodsIds", &SupermarketItemConfig::GetGoodsIds),
                                                  Field("paymentInfo", &SupermarketItemConfig::GetPaymentInfo)});
    ExpectShippedFieldsParsed<TransportUpgradeConfig>({Field("costInfo", &TransportUpgradeItemConfig::GetCostInfo),
                                                       Field("conditionInfo", &TransportUpgradeItemConfig::GetConditionInfo),
                                                       Field("rewardInfo", &TransportUpgradeItemConfig::GetRewardInfo)});
    // The speedUpCost field is not listed because its getter yields maps of currency to amount,
    // and ParseField has no overload for those.
    ExpectShippedFieldsParsed<ManagerConfig>(
        {Field("position", &ManagerItemConfig::GetPosition), Field("effectLevel", &ManagerItemConfig::GetEffectLevelList)});
    ExpectShippedFieldsParsed<TaskConfig>({Field("info", &TaskItemConfig::GetInfo)});
    ExpectShippedFieldsParsed<TaskGroupConfig>(
        {Field("taskArr", &TaskGroupItemConfig::GetTaskArr), Field("reward", &TaskGroupItemConfig::GetReward)});
    ExpectShippedFieldsParsed<StoreConfig>({Field("goods", &StoreItemConfig::GetGoods)});
    ExpectShippedFieldsParsed<LoginConfig>({Field("rewards", &LoginItemConfig::GetRewards)});
}

TEST(ConfigTablesTest, KeysMatchExactlyFirstThenWithoutCaseAndUnknownKeysAreIgnored) {
    // In the first row "ID" fills id because there is no exact "id" key, while "name" beats "Name"
    // even though "Name" comes earlier. The unknown "extra" is skipped although it holds an array.
    // In the second row a null string field is accepted.
    auto goods = Load<GoodsConfig>(R"([{"ID":4,"Name":"upper","extra":[1,2],"name":"exact"},{"id":5,"des":null}])");
    EXPECT_EQ(goods.Rows().At(4).name, "exact");
    EXPECT_EQ(goods.Rows().At(5).des, "");
    // Integral floats are accepted for int fields.
    EXPECT_TRUE(Load<TaskConfig>(R"([{"id":2.0}])").Rows().Contains(2));
}

TEST(ConfigTablesTest, LoadFaultsNameTheElementAndField) {
    // The fragments are searched separately, so a message may change its wording between them as
    // long as it still names the element, the field and the cause.
    struct Case {
        const char* text;
        std::vector<std::string> fragments;
    };
    // Elements count from 0, and the id joins the label once it has been read: a bad name in the
    // second row gives "element 1 (id 7)", whereas a bad id gives only "element 0". In "1,2||3"
    // nothing stands between the two bars, which is an error and not an empty list. 9999999999 is
    // a whole number but exceeds the 32-bit maximum of 2147483647, so it must be refused and not
    // wrapped.
    const Case cases[] = {
        {R"([{"id":1},)", {"malformed JSON"}},
        {R"({"id":1})", {"expected a JSON array of rows", "object"}},
        {R"([{"id":1},5])", {"element 1", "expected a row object"}},
        {R"([{"id":"1"}])", {"element 0", "field 'id'", "expected an integer", "string"}},
        {R"([{"id":1.5}])", {"field 'id'", "expected an integer"}},
        {R"([{"id":1},{"id":7,"name":3}])", {"element 1 (id 7)", "field 'name'", "expected a string"}},
        {R"([{"id":7,"priceInfo":"1,x"}])", {"element 0 (id 7)", "field 'priceInfo'", "bad number 'x'"}},
        {R"([{"id":7,"upgradeInfo":"1,2||3"}])", {"field 'upgradeInfo'", "empty row"}},
        {R"([{"id":7,"upgradeInfo":[1,2]}])", {"field 'upgradeInfo'", "array"}},
        {R"([{"id":9999999999}])", {"field 'id'", "out of range"}},
        {R"([{"id":1},{"id":2},{"id":1}])", {"element 2 (id 1)", "duplicate key"}},
    };
    for (const Case& c : cases) {
        std::string error = LoadError<GoodsConfig>(c.text);
        for (const std::string& fragment : c.fragments) EXPECT_NE(error.find(fragment), std::string::npos) << c.text << " → " << error;
    }

    // The other row kinds report their own fields.
    EXPECT_NE(LoadError<TextConfig>(R"([{"key":"a","en":"x"},{"key":"a"}])").find("key \"a\""), std::string::npos);
    // The label uses the table's own key field, so it says "level 3" and not "id 3". The semicolon
    // is no separator, which leaves "2;50" as one bad number.
    EXPECT_NE(LoadError<TransportUpgradeConfig>(R"([{"level":3,"rewardInfo":"2;50"}])").find("element 0 (level 3), field 'rewardInfo'"),
              std::string::npos);
    // The text is read as currency and amount pairs, so in "3,10,2" the final 2 has no amount and
    // the load fails.
    EXPECT_NE(LoadError<ManagerConfig>(R"([{"id":1,"speedUpCost":"3,10,2"}])").find("field 'speedUpCost'"), std::string::npos);
    // The number 2 inside data is refused, not converted to a string. The message has to lead to
    // the nested place, through both the step index and the field.
    std::string guide = LoadError<GuideConfig>(R"([{"id":1,"steps":[{"guideType":"A","data":["x",2]}]}])");
    EXPECT_NE(guide.find("steps[0]"), std::string::npos) << guide;
    EXPECT_NE(guide.find("data"), std::string::npos) << guide;
    EXPECT_NE(LoadError<ParkingConfigData>(R"([{"id":1},{"id":2,"taxiValue":5}])").find("element 1"), std::string::npos);
}

// Picks the table by its registered name, which lets one list of cases cover many table types. It
// works through the ConfigData base and, unlike LoadError, does not check that the rows are empty.
std::string LoadErrorOf(const std::string& table, const std::string& text) {
    for (const ConfigTableType& t : AllConfigTableTypes())
        if (t.name == table) {
            std::unique_ptr<ConfigData> made = t.create();
            std::string error;
            EXPECT_FALSE(made->LoadConfig(text, &error)) << table << ": " << text;
            return error;
        }
    // ADD_FAILURE records the error without returning, which FAIL could not do in a function that
    // returns a string. A mistyped table name in a case thus shows up as a failure of its own.
    ADD_FAILURE() << "no table " << table;
    return {};
}

// What a designer's slip looks like at load: a table with no row, a row without its key, a repeated
// key, a negative cost, reward or price. Each fails the table naming row and field.
TEST(ConfigTablesTest, ContentFaultsFailTheTableNamingRowAndField) {
    for (const ConfigTableType& t : AllConfigTableTypes()) EXPECT_EQ(LoadErrorOf(t.name, "[]"), "the table has no row") << t.name;
    struct Case {
        const char* table;
        const char* text;
        const char* said;
    };
    // Elements count from 0, but items and rows inside a field count from 1: "1,-2" reports item
    // 2, and "0,0|1,-1100" reports item 2 of row 2. That second text also shows that zero amounts
    // pass, since the error falls on the later row. An id of 0 is a valid key; only an absent key
    // is refused, and then the label has no id to show.
    const Case cases[] = {
        {"GoodsConfig", R"([{"id":1},{"name":"x"}])", "element 1, field 'id': missing; every row needs it"},
        {"TextConfig", R"([{"en":"x"}])", "element 0, field 'key': missing"},
        {"TransportUpgradeConfig", R"([{"costInfo":"1,2"}])", "element 0, field 'level': missing"},
        {"ParkingConfigData", R"([{"name":"p"}])", "element 0, field 'id': missing"},
        {"ParkingConfigData", R"([{"id":1},{"id":1}])", "element 1 (id 1): duplicate key"},
        {"GoodsConfig", R"([{"id":1,"priceInfo":"1,-2"}])",
         "element 0 (id 1), field 'priceInfo': a cost, reward or price cannot be negative, got -2 (item 2)"},
        {"GoodsConfig", R"([{"id":1,"upgradeInfo":"0,0|1,-1100"}])",
         "field 'upgradeInfo': a cost, reward or price cannot be negative, got -1100 (item 2 of row 2)"},
        {"LoginConfig", R"([{"id":1,"rewards":"2,-20"}])", "field 'rewards'"},
        {"ManagerConfig", R"([{"id":1,"speedUpCost":"3,5|3,-5"}])",
         "field 'speedUpCost': a cost, reward or price cannot be negative, got -5"},
        {"ParkingConfigData", R"([{"id":1,"subwayValue":"8,0|10,-40"}])", "field 'subwayValue'"},
        {"SecurityConfig", R"([{"id":0,"upgradeRewards":"10,2|20,-2.5"}])",
         "element 0 (id 0), field 'upgradeRewards': a cost, reward or price cannot be negative, got -2.5 (item 2 of row 2)"},
        {"SecurityConfig", R"([{"id":0,"unlockCostInfo":"-1"}])", "field 'unlockCostInfo'"},
        {"StoreConfig", R"([{"id":1,"price":-30}])",
         "element 0 (id 1), field 'price': a cost, reward or price cannot be negative, got -30"},
        {"SupermarketConfig", R"([{"id":14,"paymentInfo":"-200"}])", "field 'paymentInfo'"},
        {"TaskGroupConfig", R"([{"id":1,"reward":"2,-10"}])", "field 'reward'"},
        {"TransportBuildingConfig", R"([{"id":2,"ticketPriceInfo":"30,-3"}])", "element 0 (id 2), field 'ticketPriceInfo'"},
        {"TransportBuildingConfig", R"([{"id":2,"repairReward":"80,-10"}])", "field 'repairReward'"},
        {"TransportBuildingConfig", R"([{"id":2,"seatUpgradeRewards":"5,2|10,-2"}])", "field 'seatUpgradeRewards'"},
        {"TransportUpgradeConfig", R"([{"level":2,"costInfo":"1,-200"}])", "element 0 (level 2), field 'costInfo'"},
    };
    for (const Case& c : cases) {
        const std::string error = LoadErrorOf(c.table, c.text);
        EXPECT_NE(error.find(c.said), std::string::npos) << c.table << " " << c.text << " → " << error;
    }
    // Conditions hold -1 for "any": they are no costs.
    auto security = Load<SecurityConfig>(R"([{"id":0,"unlockCondition":"1,2,-1,0","upgradeConditions":"11,1,20,-1,2"}])");
    // Reads the member directly: unlockCondition is itself the parsed list, not the source text,
    // and -1 is stored unchanged.
    EXPECT_EQ(security.Rows().At(0).unlockCondition, (std::vector<int>{1, 2, -1, 0}));
}

TEST(ConfigTablesTest, StartingWalletReadsAmountsAndNamesTheFirstFault) {
    std::map<int, float> amounts;
    std::string error;
    // Currency ids are JSON object keys, so they arrive as strings and are converted to integers.
    // An amount of 0 is valid and keeps its entry, as "10" shows.
    ASSERT_TRUE(ReadStartingWallet(R"({"currencyPatch":{"1":700,"2":50.5,"10":0}})", amounts, error)) << error;
    EXPECT_EQ(amounts, (std::map<int, float>{{1, 700.0f}, {2, 50.5f}, {10, 0.0f}}));
    struct Case {
        const char* text;
        const char* said;
    };
    // The negative key "-1" is refused as a currency id, and the quoted "50" is refused although
    // it looks like a number. 1e39 is a valid JSON number but lies above the largest float, about
    // 3.4e38, so it is reported instead of becoming infinity.
    const Case cases[] = {
        {R"({"currencyPatch":{"1":7)", "malformed JSON"},
        {R"([1,2])", "expected an object holding \"currencyPatch\", got a array"},
        {R"({"wallet":{}})", "field 'currencyPatch': missing"},
        {R"({"currencyPatch":[700]})", "field 'currencyPatch': expected an object of currency amounts, got a array"},
        {R"({"currencyPatch":{"1":7,"coins":5}})", "entry \"coins\", field 'currencyPatch': the key is no currency id"},
        {R"({"currencyPatch":{"-1":5}})", "entry \"-1\""},
        {R"({"currencyPatch":{"2":-50}})", "entry \"2\", field 'currencyPatch': expected an amount of 0 or more, got -50"},
        {R"({"currencyPatch":{"2":"50"}})", "got \"50\""},
        {R"({"currencyPatch":{"2":1e39}})", "got 1.0e+39"},
    };
    for (const Case& c : cases) {
        // Seeds an unrelated entry before each case. The emptiness check below then proves that a
        // failed read discards both old content and entries already accepted, such as "1":7 ahead
        // of the bad "coins" key.
        amounts = {{9, 1.0f}};
        EXPECT_FALSE(ReadStartingWallet(c.text, amounts, error)) << c.text;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.text << " → " << error;
        EXPECT_TRUE(amounts.empty()) << c.text;
    }
}

TEST(ConfigTablesTest, ReloadingReplacesRowsAndClearEmpties) {
    GoodsConfig goods;
    // The error pointer is optional: this test passes null for loads that succeed and for the one
    // that fails.
    ASSERT_TRUE(goods.LoadConfig(R"([{"id":1},{"id":2}])", nullptr));
    // Loads into the same object on purpose. Rows 1 and 2 must vanish, because a load replaces the
    // content and does not merge by key.
    ASSERT_TRUE(goods.LoadConfig(R"([{"id":3}])", nullptr));
    EXPECT_EQ(goods.Rows().Keys(), (std::vector<int>{3}));
    // A failed load leaves the table empty rather than half-filled.
    EXPECT_FALSE(goods.LoadConfig(R"([{"id":4},{"id":"x"}])", nullptr));
    // Row 4 was valid and came before the bad one, yet it is gone, and so is row 3 from the
    // previous load. A failed reload does not preserve the old data.
    EXPECT_TRUE(goods.Rows().empty());
    // The table stays usable after a failure, and it needs a row again so that the Clear below has
    // something to remove.
    ASSERT_TRUE(goods.LoadConfig(R"([{"id":1}])", nullptr));
    goods.Clear();
    EXPECT_TRUE(goods.Rows().empty());
}

} // namespace
} // namespace terminus
