#pragma once
// The thirteen configuration tables and their rows. Each table is the JSON asset "Configs/<Table>", an
// array of row objects whose keys are the row's field names. List-like fields are texts in the asset,
// parsed once when the table loads (empty text gives an empty list); a malformed one fails the load.
//
// Six tables (Goods, Parking, Security, Supermarket, TransportBuilding, TransportUpgrade) are read
// through static accessors that reach the table loaded in the current context (empty when not loaded);
// the other seven through ConfigDataComponent::GetConfigData<T>() and their row map.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "config/ConfigData.h"
#include "config/ConfigTable.h"
#include "core/Enums.h"
#include "platform/json/Json.h"

namespace terminus {

// A table of rows of R keyed by K; LoadConfig adds the rows in array order and fails on a duplicate or
// missing key and on a table with no row.
template <class K, class R> class KeyedConfig : public ConfigData {
public:
    using Key = K;
    using Row = R;
    using Map = ConfigTable<K, R>;

    bool LoadConfig(std::string_view text, std::string* error) override;
    void Clear() override { _rows.clear(); }
    const Map& Rows() const { return _rows; }
    template <class Q> const R* FindRow(const Q& key) const { return _rows.Find(key); }

protected:
    Map _rows;
};

// ---- rows ----
// List and row fields hold the values parsed from their texts (ConfigText.h); the Get... operations
// return them.

struct GoodsItemConfig {
    int id = 0;
    std::string name;
    std::vector<std::vector<int>> upgradeInfo;
    std::vector<float> priceInfo;
    std::string des;

    void Read(RowReader& r);
    int Key() const { return id; }
    const std::vector<std::vector<int>>& GetUpgradeInfo() const { return upgradeInfo; }
    const std::vector<float>& GetPriceInfo() const { return priceInfo; }
};

struct GuideStepConfig {
    std::string guideType;
    std::vector<std::string> data;
};

struct GuideItemConfig {
    int id = 0;
    int completedStepIdx = 0;
    std::vector<GuideStepConfig> steps;

    void Read(RowReader& r);
    int Key() const { return id; }
};

struct LoginItemConfig {
    int id = 0;
    std::string name;
    std::vector<std::vector<int>> rewards; // (currency, amount) per row

    void Read(RowReader& r);
    int Key() const { return id; }
    const std::vector<std::vector<int>>& GetRewards() const { return rewards; }
};

struct ManagerItemConfig {
    int id = 0;
    std::string name;
    std::vector<int> position; // tab, row, slot
    int targetBuilding = 0;
    int effectType = 0;
    std::vector<std::vector<int>> effectLevel; // one row per level
    // One map currency → amount per level, from pair rows ("3,10;4,5|5,1"). Amounts of 0 or less are
    // dropped; currencies outside 3..5 and rows left empty are logged as content errors when the table
    // loads, and still kept.
    std::vector<std::map<int, int>> speedUpCost;

    void Read(RowReader& r);
    int Key() const { return id; }
    const std::vector<int>& GetPosition() const { return position; }
    const std::vector<std::vector<int>>& GetEffectLevelList() const { return effectLevel; }
    const std::vector<std::map<int, int>>& GetSpeedUpCostList() const { return speedUpCost; }
};

struct ParkingItemConfig {
    int id = 0;
    std::string name;
    std::string des;
    // One row per level of each track.
    std::vector<std::vector<float>> taxiValue;
    std::vector<std::vector<float>> parkingValue;
    std::vector<std::vector<float>> subwayValue;
    float offlineTime = 0;

    void Read(RowReader& r);
    int Key() const { return id; }
    // The rows of one track (empty for a value outside the enumeration).
    const std::vector<std::vector<float>>& GetItemUpgradeInfos(EnumParkingItem track) const;
};

struct SecurityItemConfig {
    int id = 0;
    std::string name;
    std::vector<float> unlockCostInfo;
    std::vector<int> unlockCondition;
    std::vector<int> unlockReward;
    std::vector<float> upgradeCostInfo;
    std::vector<std::vector<int>> upgradeConditions;
    std::vector<std::vector<float>> upgradeRewards;

    void Read(RowReader& r);
    int Key() const { return id; }
    const std::vector<float>& GetUnlockCostInfo() const { return unlockCostInfo; }
    const std::vector<int>& GetUnlockCondition() const { return unlockCondition; }
    const std::vector<int>& GetUnlockReward() const { return unlockReward; }
    const std::vector<float>& GetUpgradeCostInfo() const { return upgradeCostInfo; }
    const std::vector<std::vector<int>>& GetUpgradeConditions() const { return upgradeConditions; }
    const std::vector<std::vector<float>>& GetUpgradeRewards() const { return upgradeRewards; }
};

struct StoreItemConfig {
    int id = 0;
    std::string name;
    std::string des;
    int type = 0; // EnumStoreItemType
    std::vector<std::vector<int>> goods;
    int purchaseLimit = 0;
    int purchaseType = 0; // 2 Diamond, 3 Free, 4 Ad
    float price = 0;

    void Read(RowReader& r);
    int Key() const { return id; }
    const std::vector<std::vector<int>>& GetGoods() const { return goods; }
};

struct SupermarketItemConfig {
    int id = 0;
    std::string name;
    std::vector<int> buildInfo;
    std::vector<int> goodsIds;
    std::vector<float> paymentInfo;

    void Read(RowReader& r);
    int Key() const { return id; }
    const std::vector<int>& GetBuildInfo() const { return buildInfo; }
    const std::vector<int>& GetGoodsIds() const { return goodsIds; }
    const std::vector<float>& GetPaymentInfo() const { return paymentInfo; }
};

struct TaskItemConfig {
    int id = 0;
    std::string des;
    std::vector<int> info;

    void Read(RowReader& r);
    int Key() const { return id; }
    const std::vector<int>& GetInfo() const { return info; }
};

struct TaskGroupItemConfig {
    int id = 0;
    std::vector<int> taskArr;
    std::vector<int> reward;

    void Read(RowReader& r);
    int Key() const { return id; }
    const std::vector<int>& GetTaskArr() const { return taskArr; }
    const std::vector<int>& GetReward() const { return reward; }
};

struct TextItemConfig {
    std::string key;
    std::string en;
    std::string s_cn;
    std::string t_cn;

    void Read(RowReader& r);
    const std::string& Key() const { return key; }
};

struct TransportBuildingItemConfig {
    int id = 0;
    std::string name;
    std::string des;
    std::vector<int> unlockCostInfo;
    std::vector<int> unlockConditions;
    std::vector<float> ticketPriceInfo;
    std::vector<std::vector<float>> levelStateInfo;
    std::vector<std::vector<int>> upgradeConditions;
    std::vector<std::vector<float>> upgradeRewards;
    std::vector<float> seatInfo;
    std::vector<std::vector<int>> seatUpgradeConditions;
    std::vector<std::vector<float>> seatUpgradeRewards;
    std::vector<float> intervalInfo;
    std::vector<std::vector<int>> intervalUpgradeConditions;
    std::vector<std::vector<float>> intervalUpgradeRewards;
    std::vector<float> buyQueueInfo;
    std::vector<std::vector<int>> buyQueueUpgradeConditions;
    std::vector<std::vector<float>> buyQueueUpgradeRewards;
    std::vector<int> buyPlatform;
    std::vector<std::vector<float>> breakRate;
    std::vector<int> repairReward;

    void Read(RowReader& r);
    int Key() const { return id; }
    const std::vector<int>& GetUnlockCostInfo() const { return unlockCostInfo; }
    const std::vector<int>& GetUnlockConditionInfo() const { return unlockConditions; }
    const std::vector<int>& GetUnlockPlatformInfo() const { return buyPlatform; }
    const std::vector<int>& GetRepairRewardInfo() const { return repairReward; }
    const std::vector<float>& GetTicketPriceInfo() const { return ticketPriceInfo; }
    const std::vector<float>& GetSeatInfo() const { return seatInfo; }
    const std::vector<float>& GetIntervalInfo() const { return intervalInfo; }
    const std::vector<float>& GetBuyQueueInfo() const { return buyQueueInfo; }
    const std::vector<std::vector<int>>& GetUpgradeConditions() const { return upgradeConditions; }
    const std::vector<std::vector<int>>& GetSeatUpgradeConditions() const { return seatUpgradeConditions; }
    const std::vector<std::vector<int>>& GetIntervalUpgradeConditions() const { return intervalUpgradeConditions; }
    const std::vector<std::vector<int>>& GetBuyQueueUpgradeConditions() const { return buyQueueUpgradeConditions; }
    const std::vector<std::vector<float>>& GetLevelStateInfo() const { return levelStateInfo; }
    const std::vector<std::vector<float>>& GetUpgradeRewards() const { return upgradeRewards; }
    const std::vector<std::vector<float>>& GetSeatUpgradeRewards() const { return seatUpgradeRewards; }
    const std::vector<std::vector<float>>& GetIntervalUpgradeRewards() const { return intervalUpgradeRewards; }
    const std::vector<std::vector<float>>& GetBuyQueueUpgradeRewards() const { return buyQueueUpgradeRewards; }
    const std::vector<std::vector<float>>& GetBreakRateInfo() const { return breakRate; }
};

struct TransportUpgradeItemConfig {
    int level = 0;
    std::vector<std::vector<int>> costInfo;
    std::vector<std::vector<int>> conditionInfo;
    std::vector<int> rewardInfo; // currency, amount

    void Read(RowReader& r);
    int Key() const { return level; }
    const std::vector<std::vector<int>>& GetCostInfo() const { return costInfo; }
    const std::vector<std::vector<int>>& GetConditionInfo() const { return conditionInfo; }
    const std::vector<int>& GetRewardInfo() const { return rewardInfo; }
};

// ---- tables, in declaration order ----

class GoodsConfig : public KeyedConfig<int, GoodsItemConfig> {
public:
    static constexpr const char* kTypeName = "GoodsConfig";
    const char* TypeName() const override { return kTypeName; }
    static const Map& GoodsItemConfigsDic();
};

class GuideConfig : public KeyedConfig<int, GuideItemConfig> {
public:
    static constexpr const char* kTypeName = "GuideConfig";
    const char* TypeName() const override { return kTypeName; }
    const Map& GuideItemConfigsDic() const { return _rows; }
};

class LoginConfig : public KeyedConfig<int, LoginItemConfig> {
public:
    static constexpr const char* kTypeName = "LoginConfig";
    const char* TypeName() const override { return kTypeName; }
    const Map& LoginItemConfigsDic() const { return _rows; }
};

class ManagerConfig : public KeyedConfig<int, ManagerItemConfig> {
public:
    static constexpr const char* kTypeName = "ManagerConfig";
    const char* TypeName() const override { return kTypeName; }
    const Map& ManagerItemConfigsDic() const { return _rows; }
};

// The parking lot's single row: the first element of the array (later elements are checked, then
// ignored). An empty array is a load fault.
class ParkingConfigData : public KeyedConfig<int, ParkingItemConfig> {
public:
    static constexpr const char* kTypeName = "ParkingConfigData";
    const char* TypeName() const override { return kTypeName; }
    bool LoadConfig(std::string_view text, std::string* error) override;
    void Clear() override {}
    // The loaded row of the current context (a default row when the table is not loaded).
    static const terminus::ParkingItemConfig& ParkingItemConfig();
    const terminus::ParkingItemConfig* FirstRow() const { return _rows.empty() ? nullptr : &_rows.Rows().front(); }
};

class SecurityConfig : public KeyedConfig<int, SecurityItemConfig> {
public:
    static constexpr const char* kTypeName = "SecurityConfig";
    const char* TypeName() const override { return kTypeName; }
    static const Map& SecurityItemConfigsDic();
};

class StoreConfig : public KeyedConfig<int, StoreItemConfig> {
public:
    static constexpr const char* kTypeName = "StoreConfig";
    const char* TypeName() const override { return kTypeName; }
    const Map& StoreItemConfigsDic() const { return _rows; }
};

class SupermarketConfig : public KeyedConfig<int, SupermarketItemConfig> {
public:
    static constexpr const char* kTypeName = "SupermarketConfig";
    const char* TypeName() const override { return kTypeName; }
    static const Map& SupermarketItemConfigsDic();
};

class TaskConfig : public KeyedConfig<int, TaskItemConfig> {
public:
    static constexpr const char* kTypeName = "TaskConfig";
    const char* TypeName() const override { return kTypeName; }
    const Map& TaskDic() const { return _rows; }
};

class TaskGroupConfig : public KeyedConfig<int, TaskGroupItemConfig> {
public:
    static constexpr const char* kTypeName = "TaskGroupConfig";
    const char* TypeName() const override { return kTypeName; }
    const Map& TaskGroupDic() const { return _rows; }
};

class TextConfig : public KeyedConfig<std::string, TextItemConfig> {
public:
    static constexpr const char* kTypeName = "TextConfig";
    const char* TypeName() const override { return kTypeName; }
    const Map& TextDic() const { return _rows; }
};

class TransportBuildingConfig : public KeyedConfig<int, TransportBuildingItemConfig> {
public:
    static constexpr const char* kTypeName = "TransportBuildingConfig";
    const char* TypeName() const override { return kTypeName; }
    // Table order is the order in which buildings are created.
    static const Map& TransportBuildingConfigsDic();
    // Localized name and description of a building's row (empty for an id with no row).
    static std::string GetTransportBuildingName(int id);
    static std::string GetTransportBuildingDes(int id);
};

// Station levels, keyed by level (the map keeps the name it has in the game's code).
class TransportUpgradeConfig : public KeyedConfig<int, TransportUpgradeItemConfig> {
public:
    static constexpr const char* kTypeName = "TransportUpgradeConfig";
    const char* TypeName() const override { return kTypeName; }
    static const Map& TransportBuildingConfigsDic();
};

// The table classes in declaration order (the order PreLoadAllConfig requests them).
struct ConfigTableType {
    std::type_index type;
    const char* name;
    std::unique_ptr<ConfigData> (*create)();
};
const std::vector<ConfigTableType>& AllConfigTableTypes();

// ---- template implementation ----

template <class K, class R> bool KeyedConfig<K, R>::LoadConfig(std::string_view text, std::string* error) {
    _rows.clear();
    json::Value rows;
    if (!ParseConfigRows(text, rows, error)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        RowReader reader(rows[i], i);
        R row;
        row.Read(reader);
        if (!reader.Ok()) {
            if (error) *error = reader.Error();
            _rows.clear();
            return false;
        }
        K key = row.Key();
        if (!_rows.Add(key, std::move(row))) {
            if (error) *error = reader.Where() + ": duplicate key";
            _rows.clear();
            return false;
        }
    }
    if (_rows.empty()) {
        if (error) *error = "the table has no row";
        return false;
    }
    return true;
}

} // namespace terminus
