#include "config/ConfigTables.h"

#include "config/ConfigManager.h"
#include "config/ConfigText.h"
#include "config/TextManager.h"
#include "platform/context/Context.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"

namespace terminus {
namespace {

// Parsers for stored field texts. Non-empty fields were checked when the table loaded, so a fault
// here means text that did not come from a loaded table; it is logged and yields an empty list.
std::vector<int> IntList(const std::string& text) {
    std::vector<int> out;
    std::string error;
    if (!text.empty() && !configtext::ParseIntList(text, out, &error)) log::Error("Config list is malformed: " + error);
    return out;
}
std::vector<float> FloatList(const std::string& text) {
    std::vector<float> out;
    std::string error;
    if (!text.empty() && !configtext::ParseFloatList(text, out, &error)) log::Error("Config list is malformed: " + error);
    return out;
}
std::vector<std::vector<int>> IntRows(const std::string& text) {
    std::vector<std::vector<int>> out;
    std::string error;
    if (!text.empty() && !configtext::ParseIntRows(text, out, &error)) log::Error("Config rows are malformed: " + error);
    return out;
}
std::vector<std::vector<float>> FloatRows(const std::string& text) {
    std::vector<std::vector<float>> out;
    std::string error;
    if (!text.empty() && !configtext::ParseFloatRows(text, out, &error)) log::Error("Config rows are malformed: " + error);
    return out;
}

template <class T> const T* LoadedTable() {
    Context* ctx = Context::TryCurrent();
    if (!ctx) return nullptr;
    ConfigDataComponent* store = ctx->Find<ConfigDataComponent>();
    return store ? store->FindConfigData<T>() : nullptr;
}

template <class T> const typename T::Map& StaticRows() {
    static const typename T::Map empty;
    const T* table = LoadedTable<T>();
    return table ? table->Rows() : empty;
}

void ReadIdKey(RowReader& r, int& id, const char* field = "id") {
    r.Int(field, id);
    r.SetKeyText(std::string(field) + " " + std::to_string(id));
}

template <class T> std::unique_ptr<ConfigData> Make() { return std::make_unique<T>(); }

} // namespace

// ---- rows ----

void GoodsItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.IntRows("upgradeInfo", upgradeInfo);
    r.FloatList("priceInfo", priceInfo);
    r.String("des", des);
}
std::vector<std::vector<int>> GoodsItemConfig::GetUpgradeInfo() const { return IntRows(upgradeInfo); }
std::vector<float> GoodsItemConfig::GetPriceInfo() const { return FloatList(priceInfo); }

void GuideItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.Int("completedStepIdx", completedStepIdx);
    const json::Value* stepsValue = r.Member("steps");
    if (!stepsValue) return;
    if (!stepsValue->is_array()) return r.Fail("steps", "expected an array of steps, got a " + JsonTypeName(*stepsValue));
    std::vector<GuideStepConfig> parsed;
    for (size_t i = 0; i < stepsValue->size(); ++i) {
        const json::Value& stepValue = (*stepsValue)[i];
        std::string field = "steps[" + std::to_string(i) + "]";
        if (!stepValue.is_object()) return r.Fail(field.c_str(), "expected a step object, got a " + JsonTypeName(stepValue));
        RowReader step(stepValue, i);
        GuideStepConfig config;
        step.String("guideType", config.guideType);
        step.StringArray("data", config.data);
        if (!step.Ok()) return r.Fail(field.c_str(), step.Error().substr(step.Error().find(", ") + 2));
        parsed.push_back(std::move(config));
    }
    steps = std::move(parsed);
}

void LoginItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.IntRows("rewards", rewards);
}
std::vector<std::vector<int>> LoginItemConfig::GetRewards() const { return IntRows(rewards); }

void ManagerItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.IntList("position", position);
    r.Int("targetBuilding", targetBuilding);
    r.Int("effectType", effectType);
    r.IntRows("effectLevel", effectLevel);
    r.PairRows("speedUpCost", speedUpCost);
}
std::vector<int> ManagerItemConfig::GetPosition() const { return IntList(position); }

void ParkingItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.String("des", des);
    r.FloatRows("taxiValue", taxiValue);
    r.FloatRows("parkingValue", parkingValue);
    r.FloatRows("subwayValue", subwayValue);
    r.Float("offlineTime", offlineTime);
}
std::vector<std::vector<float>> ParkingItemConfig::GetItemUpgradeInfos(const std::string& strInfo) { return FloatRows(strInfo); }

void SecurityItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.FloatList("unlockCostInfo", unlockCostInfo);
    r.IntList("unlockCondition", unlockCondition);
    r.IntList("unlockReward", unlockReward);
    r.FloatList("upgradeCostInfo", upgradeCostInfo);
    r.IntRows("upgradeConditions", upgradeConditions);
    r.FloatRows("upgradeRewards", upgradeRewards);
}
std::vector<float> SecurityItemConfig::GetUnlockCostInfo() const { return FloatList(unlockCostInfo); }
std::vector<int> SecurityItemConfig::GetUnlockCondition() const { return IntList(unlockCondition); }
std::vector<int> SecurityItemConfig::GetUnlockReward() const { return IntList(unlockReward); }
std::vector<float> SecurityItemConfig::GetUpgradeCostInfo() const { return FloatList(upgradeCostInfo); }
std::vector<std::vector<int>> SecurityItemConfig::GetUpgradeConditions() const { return IntRows(upgradeConditions); }
std::vector<std::vector<float>> SecurityItemConfig::GetUpgradeRewards() const { return FloatRows(upgradeRewards); }

void StoreItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.String("des", des);
    r.Int("type", type);
    r.IntRows("goods", goods);
    r.Int("purchaseLimit", purchaseLimit);
    r.Int("purchaseType", purchaseType);
    r.Float("price", price);
}
std::vector<std::vector<int>> StoreItemConfig::GetGoods() const { return IntRows(goods); }

void SupermarketItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("name", name);
    r.IntList("buildInfo", buildInfo);
    r.IntList("goodsIds", goodsIds);
    r.FloatList("paymentInfo", paymentInfo);
}
std::vector<int> SupermarketItemConfig::GetBuildInfo() const { return IntList(buildInfo); }
std::vector<int> SupermarketItemConfig::GetGoodsIds() const { return IntList(goodsIds); }
std::vector<float> SupermarketItemConfig::GetPaymentInfo() const { return FloatList(paymentInfo); }

void TaskItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.String("des", des);
    r.IntList("info", info);
}
std::vector<int> TaskItemConfig::GetInfo() const { return IntList(info); }

void TaskGroupItemConfig::Read(RowReader& r) {
    ReadIdKey(r, id);
    r.IntList("taskArr", taskArr);
    r.IntList("reward", reward);
}
std::vector<int> TaskGroupItemConfig::GetTaskArr() const { return IntList(taskArr); }
std::vector<int> TaskGroupItemConfig::GetReward() const { return IntList(reward); }

void TextItemConfig::Read(RowReader& r) {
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
}
std::vector<int> TransportBuildingItemConfig::GetUnlockCostInfo() const { return IntList(unlockCostInfo); }
std::vector<int> TransportBuildingItemConfig::GetUnlockConditionInfo() const { return IntList(unlockConditions); }
std::vector<int> TransportBuildingItemConfig::GetUnlockPlatformInfo() const { return IntList(buyPlatform); }
std::vector<int> TransportBuildingItemConfig::GetRepairRewardInfo() const { return IntList(repairReward); }
std::vector<float> TransportBuildingItemConfig::GetTicketPriceInfo() const { return FloatList(ticketPriceInfo); }
std::vector<float> TransportBuildingItemConfig::GetSeatInfo() const { return FloatList(seatInfo); }
std::vector<float> TransportBuildingItemConfig::GetIntervalInfo() const { return FloatList(intervalInfo); }
std::vector<float> TransportBuildingItemConfig::GetBuyQueueInfo() const { return FloatList(buyQueueInfo); }
std::vector<std::vector<int>> TransportBuildingItemConfig::GetUpgradeConditions() const { return IntRows(upgradeConditions); }
std::vector<std::vector<int>> TransportBuildingItemConfig::GetSeatUpgradeConditions() const { return IntRows(seatUpgradeConditions); }
std::vector<std::vector<int>> TransportBuildingItemConfig::GetIntervalUpgradeConditions() const { return IntRows(intervalUpgradeConditions); }
std::vector<std::vector<int>> TransportBuildingItemConfig::GetBuyQueueUpgradeConditions() const { return IntRows(buyQueueUpgradeConditions); }
std::vector<std::vector<float>> TransportBuildingItemConfig::GetLevelStateInfo() const { return FloatRows(levelStateInfo); }
std::vector<std::vector<float>> TransportBuildingItemConfig::GetUpgradeRewards() const { return FloatRows(upgradeRewards); }
std::vector<std::vector<float>> TransportBuildingItemConfig::GetSeatUpgradeRewards() const { return FloatRows(seatUpgradeRewards); }
std::vector<std::vector<float>> TransportBuildingItemConfig::GetIntervalUpgradeRewards() const { return FloatRows(intervalUpgradeRewards); }
std::vector<std::vector<float>> TransportBuildingItemConfig::GetBuyQueueUpgradeRewards() const { return FloatRows(buyQueueUpgradeRewards); }
std::vector<std::vector<float>> TransportBuildingItemConfig::GetBreakRateInfo() const { return FloatRows(breakRate); }

void TransportUpgradeItemConfig::Read(RowReader& r) {
    ReadIdKey(r, level, "level");
    r.IntRows("costInfo", costInfo);
    r.IntRows("conditionInfo", conditionInfo);
    r.IntList("rewardInfo", rewardInfo);
}
std::vector<std::vector<int>> TransportUpgradeItemConfig::GetCostInfo() const { return IntRows(costInfo); }
std::vector<std::vector<int>> TransportUpgradeItemConfig::GetConditionInfo() const { return IntRows(conditionInfo); }
std::vector<int> TransportUpgradeItemConfig::GetRewardInfo() const { return IntList(rewardInfo); }

// ---- tables ----

const GoodsConfig::Map& GoodsConfig::GoodsItemConfigsDic() { return StaticRows<GoodsConfig>(); }
const SecurityConfig::Map& SecurityConfig::SecurityItemConfigsDic() { return StaticRows<SecurityConfig>(); }
const SupermarketConfig::Map& SupermarketConfig::SupermarketItemConfigsDic() { return StaticRows<SupermarketConfig>(); }
const TransportBuildingConfig::Map& TransportBuildingConfig::TransportBuildingConfigsDic() { return StaticRows<TransportBuildingConfig>(); }
const TransportUpgradeConfig::Map& TransportUpgradeConfig::TransportBuildingConfigsDic() { return StaticRows<TransportUpgradeConfig>(); }

const ParkingItemConfig& ParkingConfigData::ParkingItemConfig() {
    static const terminus::ParkingItemConfig none;
    const ParkingConfigData* table = LoadedTable<ParkingConfigData>();
    const terminus::ParkingItemConfig* row = table ? table->FirstRow() : nullptr;
    return row ? *row : none;
}

bool ParkingConfigData::LoadConfig(std::string_view text, std::string* error) {
    // Every element is checked; only the first is kept.
    _rows.clear();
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
        if (i == 0) {
            const auto key = row.Key();
            _rows.Add(key, std::move(row));
        }
    }
    if (_rows.empty()) {
        if (error) *error = "the table has no row";
        return false;
    }
    return true;
}

std::vector<std::vector<int>> ManagerConfig::GetEffectLevelList(const std::string& effectLevel, int /*id*/) { return IntRows(effectLevel); }

std::vector<std::map<int, int>> ManagerConfig::GetSpeedUpCostList(const std::string& speedUpCost) {
    std::vector<std::map<int, int>> result;
    std::vector<std::vector<std::pair<int, int>>> rows;
    std::string error;
    if (speedUpCost.empty()) return result;
    if (!configtext::ParsePairRows(speedUpCost, rows, &error)) {
        log::Error("Config rows are malformed: " + error);
        return result;
    }
    for (const auto& row : rows) {
        std::map<int, int> costs;
        for (auto [currency, amount] : row) {
            if (currency < 3 || currency > 5) log::Error("经理加速消耗货币类型配置错误：" + speedUpCost);
            if (amount > 0) costs[currency] = amount;
        }
        if (costs.empty()) log::Error("经理加速消耗长度配置错误：" + speedUpCost);
        result.push_back(std::move(costs));
    }
    return result;
}

std::string TransportBuildingConfig::GetTransportBuildingName(int id) {
    const TransportBuildingItemConfig* row = TransportBuildingConfigsDic().Find(id);
    return row ? TextManager::instance().GetText(row->name) : std::string();
}

std::string TransportBuildingConfig::GetTransportBuildingDes(int id) {
    const TransportBuildingItemConfig* row = TransportBuildingConfigsDic().Find(id);
    return row ? TextManager::instance().GetText(row->des) : std::string();
}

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
