// The shipped tables against the real formulas: a headless game on a fresh save loads assets/Configs,
// then every facility is walked through all its levels by the economy managers themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "core/MyGameEntry.h"
#include "economy/GoodsDataItem.h"
#include "economy/ManagerDataItem.h"
#include "economy/ManagerDataMgr.h"
#include "economy/ParkingDataItem.h"
#include "economy/ParkingDataMgr.h"
#include "economy/SecurityDataItem.h"
#include "economy/SecurityDataMgr.h"
#include "economy/ShopDataItem.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportBuildingDataItem.h"
#include "economy/TransportBuildingDataMgr.h"
#include "economy/TransportUpgradeDataItem.h"
#include "economy/TransportUpgradeDataMgr.h"
#include "game/Game.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/SaveComponent.h"
#include "tasks/TaskUtils.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

constexpr double kInt32Range = 2147483648.0; // 2^31
constexpr int kSecurityRoom = 13;
constexpr int kStationRoom = 20;
constexpr int kParkingRoom = 1;

// Accepts 0 up to but not including 2147483647, so a cost clamped at INT_MAX fails together with
// NaN, infinity and negative values. Taking a double lets int and float costs share the test;
// INT_MAX held in a float rounds up to 2147483648 and fails as well.
bool CostFits(double cost) { return std::isfinite(cost) && cost >= 0 && cost < kInt32Range - 1; } // INT_MAX is the saturated value

// Boots a Game of its own for each test, because the tests force levels into the data items and
// the record, and those changes must not reach the next test. ReachableLevel and ExpectReachable
// turn conditions from different tables into one question: does the target exist, and can its
// level be reached?
class ShippedContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers in the name keep test processes running at the same time out of each
        // other's save directory.
        dir = fs::temp_directory_path() / ("terminus-content-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
        GameOptions options;
        options.assetsDir = TERMINUS_SOURCE_ASSETS;
        options.dataDir = dir.string();
        game = std::make_unique<Game>(options);
        std::string error;
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so the
        // directory is cleaned up in that case too.
        ASSERT_TRUE(game->RunUntilGame(error)) << error;
    }
    void TearDown() override {
        // game is null when SetUp stopped before creating it. Quitting and destroying the game
        // come before the removal, so it is no longer using the directory when the files go.
        if (game) game->Quit();
        game.reset();
        std::error_code ec;
        // This overload reports trouble through ec instead of throwing, so a file that cannot be
        // deleted does not fail the test.
        fs::remove_all(dir, ec);
    }

    static BuildingSaveData& Building() { return SaveComponent::Get().GetSaveData<BuildingSaveData>(); }

    // The highest level a condition on (room, track) can ever find; -1 for a room or track that does not exist.
    static int ReachableLevel(int room, int track) {
        // Rooms 2 to 12 are the eleven transport buildings, the count the first test asserts.
        // Track -1 asks for the level of the room itself, here and in the branches below.
        if (room >= 2 && room <= 12) {
            TransportBuildingDataItem* b = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(room);
            if (!b) return -1;
            if (track == -1) return b->MaxLevel;
            if (track == static_cast<int>(EnumTransportItem::QueueTime)) return 1; // follows nothing: stays at its start level
            // Must come before the array access: a negative track cast to size_t would become a
            // huge index.
            if (track < 0 || track >= TransportBuildingDataItem::kItemCount) return -1;
            return b->ItemMaxLevels[static_cast<size_t>(track)];
        }
        if (room == kSecurityRoom) {
            SecurityDataMgr& security = SecurityDataMgr::instance();
            if (track == -1) return security.GetTotalNum(); // the room level counts built machines
            const SecurityDataItem* m = security.GetSecurityDataItem(track);
            return m ? m->MaxLevel() : -1;
        }
        if (room >= 14 && room <= 19) {
            ShopDataItem* shop = SupermarketDataMgr::instance().GetShopDataItem(room);
            if (!shop) return -1;
            if (track == -1) return shop->MaxLevel();
            // The cashier has its own cap and is answered before the goods look-up, which covers
            // the remaining tracks of the shop.
            if (track == kCashierItemId) return ShopDataItem::kCashierMaxLevel;
            return SupermarketDataMgr::instance().GetGoodsDataItem(room, track) ? GoodsDataItem::kMaxLevel : -1;
        }
        if (room == kStationRoom && track == -1) return TransportUpgradeDataMgr::instance().MaxLevel;
        // With 0 as the top, a condition on the parking lot passes only if it asks for level 0 or
        // lower. Tracks of the station room other than -1 also end here and get -1.
        return room == kParkingRoom ? 0 : -1; // the look-ups answer 0 for the parking lot
    }

    // A level condition (type, room, track, level); other types never block.
    static void ExpectReachable(const std::vector<int>& condition, size_t first, const std::string& where) {
        // first is the index where the condition starts: the building and track upgrade conditions
        // have one element ahead of it and pass 1, the other callers pass 0. With first 0, {1, 5,
        // 0, 10} asks for level 10 on track 0 of room 5. A list too short to hold four values
        // counts as no condition and passes.
        if (condition.size() < first + 4 || condition[first] != 1) return;
        const int room = condition[first + 1], track = condition[first + 2], level = condition[first + 3];
        const int top = ReachableLevel(room, track);
        // A missing target returns -1, so it fails here with its own message instead of looking
        // merely like a level set too high.
        EXPECT_GE(top, 0) << where << ": room " << room << " track " << track << " does not exist";
        EXPECT_LE(level, top) << where << ": room " << room << " track " << track << " needs level " << level;
    }

    fs::path dir;
    std::unique_ptr<Game> game;
};

TEST_F(ShippedContentTest, TransportBuildingsStayInRangeAndTheirConditionsCanBeMet) {
    TransportBuildingDataMgr& mgr = TransportBuildingDataMgr::instance();
    ASSERT_EQ(TransportBuildingConfig::TransportBuildingConfigsDic().size(), 11u);
    for (const TransportBuildingItemConfig& row : TransportBuildingConfig::TransportBuildingConfigsDic()) {
        TransportBuildingDataItem& b = *mgr.GetTransportBuildingDataItem(row.id);
        const std::string name = "building " + std::to_string(b.Id);
        ASSERT_GE(b.MaxLevel, 1) << name;
        EXPECT_TRUE(CostFits(b.UnlockCostInfo.second)) << name;
        EXPECT_GE(b.UnlockNeedTime, 0) << name;
        for (int level = 1; level <= b.MaxLevel; ++level) {
            // The level is set by hand rather than bought, so the derived values must be
            // recalculated before the expectations read them.
            b.Level = level;
            b.CalculateLevelState();
            b.CalculateTicketPrice();
            b.CalculateUpgradeCost();
            EXPECT_GT(b.TicketPrice, 0) << name << " level " << level;
            // At the top level there is no next upgrade, so its cost is left unchecked.
            if (level < b.MaxLevel) {
                EXPECT_TRUE(CostFits(b.UpgradeCost)) << name << " level " << level << " costs " << b.UpgradeCost;
            }
            ExpectReachable(b.GetUpgradeToNextCondition(), 1, name + " level " + std::to_string(level));
        }
        // Seats, queue and travel time; QueueTime is left out because it stays at its start level.
        for (int track : {0, 1, 2}) {
            const int top = b.ItemMaxLevels[static_cast<size_t>(track)];
            ASSERT_GE(top, 1) << name << " track " << track;
            for (int level = 1; level <= top; ++level) {
                b.ItemLevels[static_cast<size_t>(track)] = level;
                b.CalculateTransportItemResult(track);
                b.CalculateTransportItemCost(track);
                if (level < top) {
                    EXPECT_TRUE(CostFits(b.ItemUpgradeCost[static_cast<size_t>(track)]))
                        << name << " track " << track << " level " << level;
                }
                ExpectReachable(b.GetUpgradeItemCondition(track), 1,
                                name + " track " + std::to_string(track) + " level " + std::to_string(level));
            }
        }
        // Seats and queue places at the top, and the times (departure interval, check-in) still above 0.
        for (float value : b.ItemResultNums) EXPECT_GT(value, 0) << name;
        ExpectReachable(row.GetUnlockConditionInfo(), 0, name + " unlock");
    }
}

// Unlike the building test, this one writes levels into the save record and rebuilds the managers
// from it, so the path from record to data item is exercised as well.
TEST_F(ShippedContentTest, SecurityParkingAndShopsStayInRangeAtEveryLevel) {
    BuildingSaveData& record = Building();
    SecurityDataMgr& security = SecurityDataMgr::instance();
    ASSERT_GE(security.GetTotalNum(), 2);
    ASSERT_FALSE(SupermarketDataMgr::instance().Shops().empty());
    int securityTop = 0;
    for (const SecurityItemConfig& row : SecurityConfig::SecurityItemConfigsDic())
        securityTop = std::max(securityTop, security.GetSecurityDataItem(row.id)->MaxLevel());
    for (int level = 1; level <= securityTop; ++level) {
        // The machines climb together, each held at its own cap: with caps 3 and 5, level 5 stores
        // 3 and 5.
        for (const SecurityItemConfig& row : SecurityConfig::SecurityItemConfigsDic())
            record.SetRoomItemLevel(kSecurityRoom, row.id, std::min(level, security.GetSecurityDataItem(row.id)->MaxLevel()));
        // The rebuild must follow the writes, because it carries the stored levels into the items;
        // the items are then looked up afresh.
        security.InitAllData();
        for (const SecurityItemConfig& row : SecurityConfig::SecurityItemConfigsDic()) {
            const SecurityDataItem& m = *security.GetSecurityDataItem(row.id);
            const std::string name = "machine " + std::to_string(m.Id()) + " level " + std::to_string(m.Level());
            EXPECT_TRUE(CostFits(m.UnlockCost())) << name;
            if (m.Level() < m.MaxLevel()) {
                EXPECT_TRUE(CostFits(m.UpgradeCost())) << name << " costs " << m.UpgradeCost();
            }
            EXPECT_GT(m.CheckTime(), 0) << name;
            ExpectReachable(m.GetUpgradeCondition(m.Level()), 0, name);
        }
    }
    for (const SecurityItemConfig& row : SecurityConfig::SecurityItemConfigsDic())
        ExpectReachable(row.GetUnlockCondition(), 0, "machine " + std::to_string(row.id) + " unlock");

    ParkingDataMgr& parking = ParkingDataMgr::instance();
    for (int track = 0; track < 3; ++track) {
        const int top = parking.GetParkingDataItem(track)->MaxLevel();
        ASSERT_GE(top, 1) << "parking track " << track;
        for (int level = 1; level <= top; ++level) {
            record.SetRoomItemLevel(kParkingRoom, track, level);
            parking.InitAllData();
            const ParkingDataItem& item = *parking.GetParkingDataItem(track);
            if (level < top) {
                EXPECT_TRUE(CostFits(item.UpgradeCost())) << "parking track " << track << " level " << level;
            }
            EXPECT_GT(item.ItemResultNum(), 0) << "parking track " << track << " level " << level; // taxi interval, bays, subway rate
        }
    }

    SupermarketDataMgr& market = SupermarketDataMgr::instance();
    // Goods follow the cashier's level up to their own cap. Cashier levels are stored for each
    // shop, but the cashier's cost and time are checked just for supermarkets.
    for (int level = 1; level <= ShopDataItem::kCashierMaxLevel; ++level) {
        for (const auto& shop : market.Shops()) {
            record.SetRoomItemLevel(shop->RoomId(), kCashierItemId, level);
            for (int goods : shop->GoodsIds()) record.SetRoomItemLevel(shop->RoomId(), goods, std::min(level, GoodsDataItem::kMaxLevel));
        }
        market.InitAllData();
        for (const auto& shop : market.Shops()) {
            const std::string name = "shop " + std::to_string(shop->RoomId()) + " level " + std::to_string(level);
            EXPECT_TRUE(CostFits(shop->BuildCostInfo().second)) << name;
            if (shop->IsSupermarket()) {
                if (level < ShopDataItem::kCashierMaxLevel) {
                    EXPECT_TRUE(CostFits(shop->CashierUpgradeCost())) << name;
                }
                EXPECT_GT(shop->CashierTime(), 0) << name;
            }
            for (const auto& goods : shop->GoodsDataItems()) {
                EXPECT_GT(goods->Price(), 0) << name << " goods " << goods->GoodsId();
                if (goods->Level() < GoodsDataItem::kMaxLevel) {
                    EXPECT_TRUE(CostFits(goods->UpgradeCost())) << name << " goods " << goods->GoodsId();
                }
            }
        }
    }
}

TEST_F(ShippedContentTest, StationLevelsAndManagersFitTheBuildings) {
    TransportUpgradeDataMgr& station = TransportUpgradeDataMgr::instance();
    ASSERT_GE(station.MaxLevel, 2);
    for (int level = 2; level <= station.MaxLevel; ++level) {
        const TransportUpgradeDataItem* item = station.GetTransportUpgradeDataItem(level);
        ASSERT_NE(item, nullptr) << "station level " << level << " has no row";
        for (const StationUpgradeConditionItem& c : item->ConditionItemList) {
            // A Security condition names a machine, so NeedId becomes the track of room 13; other
            // kinds name the room itself. NeedId 2 with NeedLv 4 becomes {1, 13, 2, 4} in the
            // first case and {1, 2, -1, 4} in the second.
            const int room = c.ConditionType == StationUpgradeConditionType::Security ? kSecurityRoom : c.NeedId;
            const int track = c.ConditionType == StationUpgradeConditionType::Security ? c.NeedId : -1;
            ExpectReachable({1, room, track, c.NeedLv}, 0, "station level " + std::to_string(level));
        }
    }

    ManagerDataMgr& managers = ManagerDataMgr::instance();
    ASSERT_FALSE(managers.GetManagerBuildings().empty());
    for (int building : managers.GetManagerBuildings()) {
        EXPECT_GE(ReachableLevel(building, -1), 1) << "managers serve room " << building << ", which cannot be built";
        std::set<EnumEffectType> effects;
        for (int id : managers.GetManagersByBuilding(building)) {
            const ManagerDataItem* manager = managers.GetManagerDataItem(id);
            if (!manager) continue; // an empty slot
            // insert reports false for an effect already in the set, so two managers of one
            // building may not share an effect type.
            EXPECT_TRUE(effects.insert(manager->EffectType).second)
                << "room " << building << " has two managers with effect " << static_cast<int>(manager->EffectType);
        }
    }
}

TEST_F(ShippedContentTest, EveryTaskTargetCanBeReached) {
    const TaskConfig& tasks = ConfigDataComponent::Current().GetConfigData<TaskConfig>();
    ASSERT_GT(tasks.TaskDic().size(), 0u);
    for (const TaskItemConfig& row : tasks.TaskDic()) {
        const std::vector<int> info = row.GetInfo();
        const std::string name = "task " + std::to_string(row.id);
        // Guards the switch below, which reads info[1] to info[3] without further size checks.
        ASSERT_GE(info.size(), 4u) << name;
        const auto kind = static_cast<EnumTask>(info[0]);
        // Wraps a task target as a level condition; the leading 1 marks the kind that
        // ExpectReachable checks.
        auto need = [&](int room, int track, int level) { ExpectReachable({1, room, track, level}, 0, name); };
        switch (kind) {
        case EnumTask::TransportItemLevel: { // target item 1 level, 2 Seat, 3 TravelTime, 4 Queue
            static const std::map<int, int> kTrack{{1, -1}, {2, 0}, {3, 2}, {4, 1}};
            ASSERT_TRUE(kTrack.count(info[2])) << name;
            need(info[1], kTrack.at(info[2]), info[3]);
            break;
        }
        case EnumTask::ParkingItemLevel:
            ASSERT_TRUE(info[2] >= 1 && info[2] <= 3) << name;
            // Asks the parking manager directly, because ReachableLevel answers 0 for the parking
            // room whatever the track. The table counts tracks from 1, the manager from 0.
            EXPECT_LE(info[3], ParkingDataMgr::instance().GetParkingDataItem(info[2] - 1)->MaxLevel()) << name;
            break;
        case EnumTask::TransportLevel: EXPECT_LE(info[2], TransportUpgradeDataMgr::instance().MaxLevel) << name; break;
        case EnumTask::BuildSecurity: EXPECT_NE(SecurityDataMgr::instance().GetSecurityDataItem(info[2] - 1), nullptr) << name; break;
        case EnumTask::UpgradeSecurity: need(kSecurityRoom, info[2] - 1, info[3]); break;
        case EnumTask::TransportedPassengers: need(info[1], -1, 1); break;
        // Room 14 is a shop to ReachableLevel but is not accepted as an income target.
        case EnumTask::GainShopIncome: EXPECT_TRUE(info[1] >= 15 && info[1] <= 19 && ReachableLevel(info[1], -1) >= 1) << name; break;
        case EnumTask::UnlockGoods: need(info[1], info[2], 1); break;
        case EnumTask::UpgradeGoods: need(info[1], info[2], info[3]); break;
        case EnumTask::UnlockShop: need(info[1], -1, 1); break;
        case EnumTask::BuildTransport: need(info[1], -1, 1); break;
        case EnumTask::RepairTransport:
        case EnumTask::SupermarketPassengers:
        // These kinds have no level to reach, so a positive count is enough.
        case EnumTask::AdCount: EXPECT_GT(info[1], 0) << name; break;
        default: ADD_FAILURE() << name << " has the unknown kind " << info[0];
        }
    }
}

} // namespace
} // namespace terminus
