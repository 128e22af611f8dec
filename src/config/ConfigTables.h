#pragma once
// The thirteen configuration tables and their rows. Each table is the JSON asset "Configs/<Table>", an
// array of row objects whose keys are the row's field names. List-like fields are kept as their text
// and parsed by the Get... operations, which return a fresh list on every call (empty for empty text).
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

#include "platform/json/Json.h"
#include "config/ConfigData.h"
#include "config/ConfigTable.h"

namespace terminus {

// A table of rows of R keyed by K; LoadConfig adds the rows in array order and fails on a duplicate key.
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

struct GoodsItemConfig {
    int id = 0;
    std::string name;
    std::string upgradeInfo; // int rows
    std::string priceInfo;   // float list
    std::string des;

    void Read(RowReader& r);
    int Key() const { return id; }
    std::vector<std::vector<int>> GetUpgradeInfo() const;
    std::vector<float> GetPriceInfo() const;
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
    std::string rewards; // int rows: (currency, amount)

    void Read(RowReader& r);
    int Key() const { return id; }
    std::vector<std::vector<int>> GetRewards() const;
};

struct ManagerItemConfig {
    int id = 0;
    std::string name;
    std::string position; // int list
    int targetBuilding = 0;
    int effectType = 0;
    std::string effectLevel; // int rows
    std::string speedUpCost; // pair rows

    void Read(RowReader& r);
    int Key() const { return id; }
    std::vector<int> GetPosition() const;
};

struct ParkingItemConfig {
    int id = 0;
    std::string name;
    std::string des;
    std::string taxiValue;    // float rows
    std::string parkingValue; // float rows
    std::string subwayValue;  // float rows
    float offlineTime = 0;

    void Read(RowReader& r);
    int Key() const { return id; }
    // Any of the three track fields as float rows.
    static std::vector<std::vector<float>> GetItemUpgradeInfos(const std::string& strInfo);
};

struct SecurityItemConfig {
    int id = 0;
    std::string name;
    std::string unlockCostInfo;    // float list
    std::string unlockCondition;   // int list
    std::string unlockReward;      // int list
    std::string upgradeCostInfo;   // float list
    std::string upgradeConditions; // int rows
    std::string upgradeRewards;    // float rows

    void Read(RowReader& r);
    int Key() const { return id; }
    std::vector<float> GetUnlockCostInfo() const;
    std::vector<int> GetUnlockCondition() const;
    std::vector<int> GetUnlockReward() const;
    std::vector<float> GetUpgradeCostInfo() const;
    std::vector<std::vector<int>> GetUpgradeConditions() const;
    std::vector<std::vector<float>> GetUpgradeRewards() const;
};

struct StoreItemConfig {
    int id = 0;
    std::string name;
    std::string des;
    int type = 0;         // EnumStoreItemType
    std::string goods;    // int rows
    int purchaseLimit = 0;
    int purchaseType = 0; // 2 Diamond, 3 Free, 4 Ad
    float price = 0;

    void Read(RowReader& r);
    int Key() const { return id; }
    std::vector<std::vector<int>> GetGoods() const;
};

struct SupermarketItemConfig {
    int id = 0;
    std::string name;
    std::string buildInfo;   // int list
    std::string goodsIds;    // int list
    std::string paymentInfo; // float list

    void Read(RowReader& r);
    int Key() const { return id; }
    std::vector<int> GetBuildInfo() const;
    std::vector<int> GetGoodsIds() const;
    std::vector<float> GetPaymentInfo() const;
};

struct TaskItemConfig {
    int id = 0;
    std::string des;
    std::string info; // int list

    void Read(RowReader& r);
    int Key() const { return id; }
    std::vector<int> GetInfo() const;
};

struct TaskGroupItemConfig {
    int id = 0;
    std::string taskArr; // int list
    std::string reward;  // int list

    void Read(RowReader& r);
    int Key() const { return id; }
    std::vector<int> GetTaskArr() const;
    std::vector<int> GetReward() const;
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
    std::string unlockCostInfo;            // int list
    std::string unlockConditions;          // int list
    std::string ticketPriceInfo;           // float list
    std::string levelStateInfo;            // float rows
    std::string upgradeConditions;         // int rows
    std::string upgradeRewards;            // float rows
    std::string seatInfo;                  // float list
    std::string seatUpgradeConditions;     // int rows
    std::string seatUpgradeRewards;        // float rows
    std::string intervalInfo;              // float list
    std::string intervalUpgradeConditions; // int rows
    std::string intervalUpgradeRewards;    // float rows
    std::string buyQueueInfo;              // float list
    std::string buyQueueUpgradeConditions; // int rows
    std::string buyQueueUpgradeRewards;    // float rows
    std::string buyPlatform;               // int list
    std::string breakRate;                 // float rows
    std::string repairReward;              // int list

    void Read(RowReader& r);
    int Key() const { return id; }
    std::vector<int> GetUnlockCostInfo() const;
    std::vector<int> GetUnlockConditionInfo() const;
    std::vector<int> GetUnlockPlatformInfo() const;
    std::vector<int> GetRepairRewardInfo() const;
    std::vector<float> GetTicketPriceInfo() const;
    std::vector<float> GetSeatInfo() const;
    std::vector<float> GetIntervalInfo() const;
    std::vector<float> GetBuyQueueInfo() const;
    std::vector<std::vector<int>> GetUpgradeConditions() const;
    std::vector<std::vector<int>> GetSeatUpgradeConditions() const;
    std::vector<std::vector<int>> GetIntervalUpgradeConditions() const;
    std::vector<std::vector<int>> GetBuyQueueUpgradeConditions() const;
    std::vector<std::vector<float>> GetLevelStateInfo() const;
    std::vector<std::vector<float>> GetUpgradeRewards() const;
    std::vector<std::vector<float>> GetSeatUpgradeRewards() const;
    std::vector<std::vector<float>> GetIntervalUpgradeRewards() const;
    std::vector<std::vector<float>> GetBuyQueueUpgradeRewards() const;
    std::vector<std::vector<float>> GetBreakRateInfo() const;
};

struct TransportUpgradeItemConfig {
    int level = 0;
    std::string costInfo;      // int rows
    std::string conditionInfo; // int rows
    std::string rewardInfo;    // int list: currency, amount

    void Read(RowReader& r);
    int Key() const { return level; }
    std::vector<std::vector<int>> GetCostInfo() const;
    std::vector<std::vector<int>> GetConditionInfo() const;
    std::vector<int> GetRewardInfo() const;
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
    // effectLevel as int rows (id is not used).
    static std::vector<std::vector<int>> GetEffectLevelList(const std::string& effectLevel, int id);
    // speedUpCost as one map currency → amount per row; amounts of 0 or less are dropped. Currencies
    // outside 3..5 and rows left empty are logged as content errors and still returned.
    static std::vector<std::map<int, int>> GetSpeedUpCostList(const std::string& speedUpCost);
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
    return true;
}

} // namespace terminus
