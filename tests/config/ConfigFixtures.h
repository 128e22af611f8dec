/*
 * Supplies valid JSON texts for the configuration tables and a disposable asset root to hold them.
 * The texts are keyed by table name, and the folder class stores each one under `Configs` with
 * that name, where the asset system can be pointed at it. Tests write all the tables first and
 * then overwrite or remove some, so the faults they look for are the only ones present. They also
 * rely on the number of tables and rows here, so a changed text can alter what they expect.
 */
#pragma once
// Small table texts and a temporary asset folder for the configuration tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace terminus::testing_config {

// One small valid text per table class.
inline const std::map<std::string, std::string>& FixtureTables() {
    // Built on the first call and shared from then on, so a test that needs other content writes
    // it to its folder and leaves the map alone. Some rows hold little more than an id or a level,
    // which makes absent fields part of the valid input.
    static const std::map<std::string, std::string> tables = {
        {"GoodsConfig", R"([{"id":1,"name":"咖啡","upgradeInfo":"1,10|2,20","priceInfo":"1.5,2","des":"咖啡描述"}])"},
        {"GuideConfig",
         R"([{"id":1,"completedStepIdx":2,"steps":[{"guideType":"Click","data":["UIView_Main","a"]},{"guideType":"Wait","data":[]}]}])"},
        {"LoginConfig", R"([{"id":1,"name":"第一天","rewards":"1,100|2,5"}])"},
        {"ManagerConfig",
         R"([{"id":3,"name":"经理3","position":"2,1,3","targetBuilding":2,"effectType":1,"effectLevel":"10|20","speedUpCost":"3,10;4,0|5,7"}])"},
        {"ParkingConfigData",
         R"([{"id":1,"name":"停车场","des":"停车场描述","taxiValue":"10,5|8,6","parkingValue":"1,2","subwayValue":"6,1.5","offlineTime":7200.5},{"id":2,"name":"second"}])"},
        {"SecurityConfig",
         R"([{"id":1,"name":"Machine 1","unlockCostInfo":"100.5","unlockCondition":"1,2","unlockReward":"100,5","upgradeCostInfo":"10,1.1","upgradeConditions":"1|2,3","upgradeRewards":"0.5|1.5,2"}])"},
        {"StoreConfig",
         R"([{"id":7,"name":"钻石","des":"每日限购{0}","type":3,"goods":"2,100","purchaseLimit":3,"purchaseType":2,"price":9.5}])"},
        {"SupermarketConfig", R"([{"id":14,"name":"超市","buildInfo":"1,2,3","goodsIds":"1,2","paymentInfo":"0.5,1"}])"},
        {"TaskConfig", R"([{"id":1,"des":"任务1","info":"1,2,1,10"},{"id":2,"des":"任务2","info":"2,3,5,1,20"}])"},
        {"TaskGroupConfig", R"([{"id":1,"taskArr":"1,2","reward":"2,30"}])"},
        {"TextConfig",
         R"([{"key":"公交站","en":"Bus","s_cn":"公交站","t_cn":"公車站"},{"key":"公交站描述","en":"Short trips","s_cn":"短途","t_cn":"短途車"},{"key":"只有英文","en":"Only English"},{"key":"技能描述1","en":"Ticket +{0}%","s_cn":"票价+{0}%","t_cn":"票價+{0}%"}])"},
        {"TransportBuildingConfig",
         R"([{"id":2,"name":"公交站","des":"公交站描述","unlockCostInfo":"1,100","unlockConditions":"1,1","ticketPriceInfo":"5,1.1","levelStateInfo":"1,2|3,4","upgradeConditions":"1,2|3,4","upgradeRewards":"1.5|2","seatInfo":"4,1","seatUpgradeConditions":"1","seatUpgradeRewards":"1","intervalInfo":"30,0.9","intervalUpgradeConditions":"1","intervalUpgradeRewards":"1","buyQueueInfo":"5,1","buyQueueUpgradeConditions":"1","buyQueueUpgradeRewards":"1","buyPlatform":"1,2","breakRate":"0.1,0.2|0.3","repairReward":"1,50"},{"id":3,"name":"长途站"}])"},
        {"TransportUpgradeConfig", R"([{"level":1,"costInfo":"1,1000|3,20","conditionInfo":"2,5","rewardInfo":"2,50"},{"level":2}])"},
    };
    return tables;
}

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempAssetFolder {
public:
    TempAssetFolder() {
        // The name joins process, suite and test, so test processes running side by side do not
        // meet. Two of these objects alive in one test would share a path, and the second would
        // wipe the first. There is no current test info outside a running test, so create them
        // inside one.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("terminus_config_") + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name();
        // Names of parameterised tests contain "/", which would turn the one folder into nested
        // ones.
        for (char& c : name)
            if (c == '/') c = '_';
        _root = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(_root);
        std::filesystem::create_directories(_root / "Configs");
    }
    ~TempAssetFolder() {
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }
    std::string Root() const { return _root.string(); }
    void WriteTable(const std::string& table, const std::string& text) const {
        // An existing table is replaced. The unnamed stream closes at the end of the statement, so
        // the file is complete on return.
        std::ofstream(_root / "Configs" / (table + ".json"), std::ios::binary) << text;
    }
    void RemoveTable(const std::string& table) const { std::filesystem::remove(_root / "Configs" / (table + ".json")); }
    void WriteAll() const {
        for (const auto& [table, text] : FixtureTables()) WriteTable(table, text);
    }

private:
    std::filesystem::path _root;
};

} // namespace terminus::testing_config
