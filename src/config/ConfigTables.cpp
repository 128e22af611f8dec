/*
 * Defines how each table's rows are read from JSON and how game code reaches the loaded rows. A
 * row's Read() takes its key first, so that later faults can name it, then the other fields, then
 * checks costs and rewards for negative values. The static accessors look the table up through the
 * current context on each call and fall back to empty data when it is not loaded.
 * AllConfigTableTypes() ties each table class to its name and factory, which is what ConfigManager
 * loads from.
 */
#include "config/ConfigTables.h"

#include <set>

#include "config/ConfigManager.h"
#include "config/TextManager.h"
#include "platform/context/Context.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"

namespace terminus {
namespace {

// Null when there is no current context, no ConfigDataComponent in it, or no loaded table of class
// T, so the static accessors can be called before loading without an exception.
template <class T> const T* LoadedTable() {
    Context* ctx = Context::TryCurrent();
    if (!ctx) return nullptr;
    ConfigDataComponent* store = ctx->Find<ConfigDataComponent>();
    return store ? store->FindConfigData<T>() : nullptr;
}

// The fallback is one shared empty map per table class, so a reference can be returned in either
// case. A reference to real rows lasts only as long as the table, so ask again rather than keep it
// across a Shutdown().
template <class T> const typename T::Map& StaticRows() {
    static const typename T::Map empty;
    const T* table = LoadedTable<T>();
    return table ? table->Rows() : empty;
}

// Reads the integer key and makes it part of later fault messages: row 2 with id 7 is then named
// "element 2 (id 7)". A fault in the key itself is worded before SetKeyText() runs and names only
// the element.
void ReadIdKey(RowReader& r, int& id, const char* field = "id") {
    if (!r.Require(field)) return;
    r.Int(field, id);
    r.SetKeyText(std::string(field) + " " + std::to_string(id));
}

// The speed-up cost pair rows as one map currency → amount per row. `written` is the field's text,
// named in the content errors.
std::vector<std::map<int, int>> SpeedUpCostMaps(const std::vector<std::vector<std::pair<int, int>>>& rows, const std::string& written) {
    // Keeps one map per input row, in order, so an index into the result is also an index into the
    // rows. A row with the amounts 50 and 0 for two currencies gives a map with the 50 alone; if a
    // currency appears twice, its last positive amount wins.
    std::vector<std::map<int, int>> result;
    for (const auto& row : rows) {
        std::map<int, int> costs;
        for (auto [currency, amount] : row) {
            // An unexpected currency is logged but not refused: its amount still enters the map
            // and the table still loads.
            if (currency < ToInt(EnumCurrency::LandResearch) || currency > ToInt(EnumCurrency::AirfreightResearch))
                log::Error("经理加速消耗货币类型配置错误：" + written);
            if (amount > 0) costs[currency] = amount;
        }
        // Also reached when all amounts of the row were zero, as those are left out above. The
        // empty map is pushed all the same to keep later rows at their index.
        if (costs.empty()) log::Error("经理加速消耗长度配置错误：" + written);
        result.push_back(std::move(costs));
    }
    return result;
}

// Gives every table class a factory with the same plain signature, so its address can stand in the
// list of table types.
template <class T> std::unique_ptr<ConfigData> Make() { return std::make_unique<T>(); }

} // namespace

// ---- rows ----

void GoodsItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.IntRows("upgradeInfo", upgradeInfo);
    r.FloatList("priceInfo", priceInfo);
    r.String("des", des);
    // The negative checks come last in each Read() because they test the parsed members, not the
    // JSON. No Ok() test is needed in between, as a later fault cannot replace the first.
    r.NotNegative("upgradeInfo", upgradeInfo);
    r.NotNegative("priceInfo", priceInfo);
}

void GuideItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.Int("completedStepIdx", completedStepIdx);
    const json::Value* stepsValue = r.Member("steps");
    // A row without steps keeps the list it had, and is no fault.
    if (!stepsValue) return;
    if (!stepsValue->is_array()) return r.Fail("steps", "expected an array of steps, got a " + JsonTypeName(*stepsValue));
    std::vector<GuideStepConfig> parsed;
    for (size_t i = 0; i < stepsValue->size(); ++i) {
        const json::Value& stepValue = (*stepsValue)[i];
        std::string field = "steps[" + std::to_string(i) + "]";
        if (!stepValue.is_object()) return r.Fail(field.c_str(), "expected a step object, got a " + JsonTypeName(stepValue));
        // Each step gets its own reader, whose faults stay in it until they are passed on to the
        // row's reader below.
        RowReader step(stepValue, i);
        GuideStepConfig config;
        step.String("guideType", config.guideType);
        step.StringArray("data", config.data);
        // Cuts the step's own "element 1, " off its message, as the field name already carries the
        // index. No key text is set on `step`, so the first ", " is the one after the element
        // number. For step 1 with a number in `data` the row reports: field 'steps[1]': field
        // 'data': expected an array of strings, got a number.
        if (!step.Ok()) return r.Fail(field.c_str(), step.Error().substr(step.Error().find(", ") + 2));
        parsed.push_back(std::move(config));
    }
    // Assigned only after all steps have parsed, so a fault in a late step does not leave a
    // shortened guide behind.
    steps = std::move(parsed);
}

void LoginItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.IntRows("rewards", rewards);
    r.NotNegative("rewards", rewards);
}

void ManagerItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.IntList("position", position);
    r.Int("targetBuilding", targetBuilding);
    r.Int("effectType", effectType);
    r.IntRows("effectLevel", effectLevel);
    std::vector<std::vector<std::pair<int, int>>> costRows;
    r.PairRows("speedUpCost", costRows);
    // NotNegative() has no overload for pairs, so they are checked here. It has to happen before
    // SpeedUpCostMaps(), which drops amounts that are not positive and would hide a negative one.
    for (const auto& row : costRows)
        for (auto [currency, amount] : row)
            if (amount < 0) return r.Fail("speedUpCost", "a cost, reward or price cannot be negative, got " + std::to_string(amount));
    // costRows is non-empty only after PairRows() has parsed a string field, so Member() cannot be
    // null here and get<std::string>() fits the value. With no rows, speedUpCost keeps what it
    // held.
    if (!costRows.empty()) speedUpCost = SpeedUpCostMaps(costRows, r.Member("speedUpCost")->get<std::string>());
}

void ParkingItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.String("des", des);
    r.FloatRows("taxiValue", taxiValue);
    r.FloatRows("parkingValue", parkingValue);
    r.FloatRows("subwayValue", subwayValue);
    r.Float("offlineTime", offlineTime);
    // The three value tracks are checked, but offlineTime is not: a negative one is read as it
    // stands.
    r.NotNegative("taxiValue", taxiValue);
    r.NotNegative("parkingValue", parkingValue);
    r.NotNegative("subwayValue", subwayValue);
}
// Picks the upgrade rows of one track by reference into this row. A value outside the three cases,
// such as a cast integer, gets the shared empty list.
const std::vector<std::vector<float>>& ParkingItemConfig::GetItemUpgradeInfos(EnumParkingItem track) const {
    static const std::vector<std::vector<float>> none;
    switch (track) {
    case EnumParkingItem::Taxi: return taxiValue;
    case EnumParkingItem::Parking: return parkingValue;
    case EnumParkingItem::Subway: return subwayValue;
    }
    return none;
}

void SecurityItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.FloatList("unlockCostInfo", unlockCostInfo);
    r.IntList("unlockCondition", unlockCondition);
    r.IntList("unlockReward", unlockReward);
    r.FloatList("upgradeCostInfo", upgradeCostInfo);
    r.IntRows("upgradeConditions", upgradeConditions);
    r.FloatRows("upgradeRewards", upgradeRewards);
    // Costs and rewards are checked, the two condition fields are not, so a condition may hold a
    // negative number.
    r.NotNegative("unlockCostInfo", unlockCostInfo);
    r.NotNegative("unlockReward", unlockReward);
    r.NotNegative("upgradeCostInfo", upgradeCostInfo);
    r.NotNegative("upgradeRewards", upgradeRewards);
}

void StoreItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.String("des", des);
    r.Int("type", type);
    r.IntRows("goods", goods);
    r.Int("purchaseLimit", purchaseLimit);
    r.Int("purchaseType", purchaseType);
    r.Float("price", price);
    r.NotNegative("price", price);
}

void SupermarketItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.IntList("buildInfo", buildInfo);
    r.IntList("goodsIds", goodsIds);
    r.FloatList("paymentInfo", paymentInfo);
    r.NotNegative("buildInfo", buildInfo);
    r.NotNegative("paymentInfo", paymentInfo);
}

void TaskItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("des", des);
    r.IntList("info", info);
}

void TaskGroupItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.IntList("taskArr", taskArr);
    r.IntList("reward", reward);
    r.NotNegative("reward", reward);
}

void TextItemConfig::Read(RowReader& r) {
    // This row is keyed by text, so it does by hand what ReadIdKey() does for integers. The key is
    // quoted in messages, as in: element 2 (key "abc").
    if (!r.Require("key")) return;
    r.String("key", key);
    r.SetKeyText("key \"" + key + "\"");
    r.String("en", en);
    r.String("s_cn", s_cn);
    r.String("t_cn", t_cn);
}

void TransportBuildingItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.String("des", des);
    r.IntList("unlockCostInfo", unlockCostInfo);
    r.IntList("unlockConditions", unlockConditions);
    r.FloatList("ticketPriceInfo", ticketPriceInfo);
    r.FloatRows("levelStateInfo", levelStateInfo);
    r.IntRows("upgradeConditions", upgradeConditions);
    r.FloatRows("upgradeRewards", upgradeRewards);
    r.FloatList("seatInfo", seatInfo);
    r.IntRows("seatUpgradeConditions", seatUpgradeConditions);
    r.FloatRows("seatUpgradeRewards", seatUpgradeRewards);
    r.FloatList("intervalInfo", intervalInfo);
    r.IntRows("intervalUpgradeConditions", intervalUpgradeConditions);
    r.FloatRows("intervalUpgradeRewards", intervalUpgradeRewards);
    r.FloatList("buyQueueInfo", buyQueueInfo);
    r.IntRows("buyQueueUpgradeConditions", buyQueueUpgradeConditions);
    r.FloatRows("buyQueueUpgradeRewards", buyQueueUpgradeRewards);
    r.IntList("buyPlatform", buyPlatform);
    r.FloatRows("breakRate", breakRate);
    r.IntList("repairReward", repairReward);
    // Only costs, prices and rewards are covered. Conditions, seatInfo, intervalInfo,
    // buyQueueInfo, buyPlatform and breakRate are taken with any sign, so code using them cannot
    // count on values of zero or more.
    r.NotNegative("unlockCostInfo", unlockCostInfo);
    r.NotNegative("ticketPriceInfo", ticketPriceInfo);
    r.NotNegative("upgradeRewards", upgradeRewards);
    r.NotNegative("seatUpgradeRewards", seatUpgradeRewards);
    r.NotNegative("intervalUpgradeRewards", intervalUpgradeRewards);
    r.NotNegative("buyQueueUpgradeRewards", buyQueueUpgradeRewards);
    r.NotNegative("repairReward", repairReward);
}

void TransportUpgradeItemConfig::Read(RowReader& r) {
    // These rows are keyed by "level" instead of "id", and their faults read "level 3"
    // accordingly.
    ReadIdKey(r, level, "level");
    r.IntRows("costInfo", costInfo);
    r.IntRows("conditionInfo", conditionInfo);
    r.IntList("rewardInfo", rewardInfo);
    r.NotNegative("costInfo", costInfo);
    r.NotNegative("rewardInfo", rewardInfo);
}

// ---- tables ----

const GoodsConfig::Map& GoodsConfig::GoodsItemConfigsDic() { return StaticRows<GoodsConfig>(); }
const SecurityConfig::Map& SecurityConfig::SecurityItemConfigsDic() { return StaticRows<SecurityConfig>(); }
const SupermarketConfig::Map& SupermarketConfig::SupermarketItemConfigsDic() { return StaticRows<SupermarketConfig>(); }
const TransportBuildingConfig::Map& TransportBuildingConfig::TransportBuildingConfigsDic() { return StaticRows<TransportBuildingConfig>(); }
// Has the same name as the accessor of TransportBuildingConfig but returns the upgrade rows; the
// class in front decides which table is meant.
const TransportUpgradeConfig::Map& TransportUpgradeConfig::TransportBuildingConfigsDic() { return StaticRows<TransportUpgradeConfig>(); }

const ParkingItemConfig& ParkingConfigData::ParkingItemConfig() {
    // Inside this class the plain name means the static function, so the row type needs its
    // namespace in front. This default row is what callers get while no table is loaded.
    static const terminus::ParkingItemConfig none;
    const ParkingConfigData* table = LoadedTable<ParkingConfigData>();
    const terminus::ParkingItemConfig* row = table ? table->FirstRow() : nullptr;
    return row ? *row : none;
}

bool ParkingConfigData::LoadConfig(std::string_view text, std::string* error) {
    // Every element is checked (a repeated id too); only the first is kept.
    _rows.clear();
    // Needed beside _rows because _rows holds the first row only and could not reveal a repeat
    // among the others. With ids 1, 2, 1 the load fails with "element 2 (id 1): duplicate key",
    // and the row already kept is cleared again.
    std::set<int> ids;
    json::Value rows;
    if (!ParseConfigRows(text, rows, error)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        RowReader reader(rows[i], i);
        terminus::ParkingItemConfig row;
        row.Read(reader);
        if (!reader.Ok()) {
            if (error) *error = reader.Error();
            _rows.clear();
            return false;
        }
        if (!ids.insert(row.Key()).second) {
            if (error) *error = reader.Where() + ": duplicate key";
            _rows.clear();
            return false;
        }
        if (i == 0) {
            // The key is taken out first: within one call, the row could be moved from before
            // Key() is evaluated.
            const auto key = row.Key();
            _rows.Add(key, std::move(row));
        }
    }
    // An empty JSON array parses without a fault and skips the loop, so it is turned away here.
    if (_rows.empty()) {
        if (error) *error = "the table has no row";
        return false;
    }
    return true;
}

std::string TransportBuildingConfig::GetTransportBuildingName(int id) {
    const TransportBuildingItemConfig* row = TransportBuildingConfigsDic().Find(id);
    // The row's name is a text key that TextManager resolves. An unknown id, or a table not yet
    // loaded, gives an empty string without touching TextManager.
    return row ? TextManager::instance().GetText(row->name) : std::string();
}

std::string TransportBuildingConfig::GetTransportBuildingDes(int id) {
    const TransportBuildingItemConfig* row = TransportBuildingConfigsDic().Find(id);
    return row ? TextManager::instance().GetText(row->des) : std::string();
}

// ConfigManager requests tables in this order and handles answers that arrive together in it, so
// it also shapes the order of LoadErrors(). A table class left out is never preloaded. The three
// parts of an entry must name the same class, since look-ups cast by the type given here. The list
// is static because pending requests point into it.
const std::vector<ConfigTableType>& AllConfigTableTypes() {
    static const std::vector<ConfigTableType> types = {
        {typeid(GoodsConfig), GoodsConfig::kTypeName, &Make<GoodsConfig>},
        {typeid(GuideConfig), GuideConfig::kTypeName, &Make<GuideConfig>},
        {typeid(LoginConfig), LoginConfig::kTypeName, &Make<LoginConfig>},
        {typeid(ManagerConfig), ManagerConfig::kTypeName, &Make<ManagerConfig>},
        {typeid(ParkingConfigData), ParkingConfigData::kTypeName, &Make<ParkingConfigData>},
        {typeid(SecurityConfig), SecurityConfig::kTypeName, &Make<SecurityConfig>},
        {typeid(StoreConfig), StoreConfig::kTypeName, &Make<StoreConfig>},
        {typeid(SupermarketConfig), SupermarketConfig::kTypeName, &Make<SupermarketConfig>},
        {typeid(TaskConfig), TaskConfig::kTypeName, &Make<TaskConfig>},
        {typeid(TaskGroupConfig), TaskGroupConfig::kTypeName, &Make<TaskGroupConfig>},
        {typeid(TextConfig), TextConfig::kTypeName, &Make<TextConfig>},
        {typeid(TransportBuildingConfig), TransportBuildingConfig::kTypeName, &Make<TransportBuildingConfig>},
        {typeid(TransportUpgradeConfig), TransportUpgradeConfig::kTypeName, &Make<TransportUpgradeConfig>},
    };
    return types;
}

} // namespace terminus
