// A game started on records stored in their text form shows the levels, prices and timers that the
// formulas give for them, and a stored construction counts down from the running game's start.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "TestServices.h"
#include "config/ConfigTables.h"
#include "core/Events.h"
#include "core/MyGameEntry.h"
#include "economy/TransportBuildingDataItem.h"
#include "economy/TransportBuildingDataMgr.h"
#include "game/Game.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/TimerSaveData.h"
#include "platform/storage/KvStore.h"
#include "platform/time/Time.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// Two decimals, halves to even, from the single-precision product widened to double.
double R2(float product) { return std::nearbyint(static_cast<double>(product) * 100.0) / 100.0; }

// Every room empty except: bus (2) at level 3 with its Seat track at 2, the coach (3) under
// construction with 5 s left, one security machine, the station at level 1.
std::string StoredBuildings() {
    std::string rooms;
    for (int id = 1; id <= 20; ++id) {
        std::string room;
        if (id == 2)
            room =
                R"({"_level":3,"_leftBuildTime":0,"_unclaimedIncome":0,"_items":[{"_id":0,"_level":2,"_leftBuildTime":0},{"_id":1,"_level":1,"_leftBuildTime":0},{"_id":2,"_level":1,"_leftBuildTime":0},{"_id":3,"_level":1,"_leftBuildTime":0}]})";
        else if (id == 3)
            room =
                R"({"_level":0,"_leftBuildTime":5,"_unclaimedIncome":0,"_items":[{"_id":0,"_level":1,"_leftBuildTime":0},{"_id":1,"_level":1,"_leftBuildTime":0},{"_id":2,"_level":1,"_leftBuildTime":0},{"_id":3,"_level":1,"_leftBuildTime":0}]})";
        else if (id == 13)
            room = R"({"_level":1,"_leftBuildTime":0,"_unclaimedIncome":0,"_items":[{"_id":0,"_level":1,"_leftBuildTime":0}]})";
        else if (id == 20) room = R"({"_level":1,"_leftBuildTime":0,"_unclaimedIncome":0,"_items":[]})";
        else room = R"({"_level":0,"_leftBuildTime":0,"_unclaimedIncome":0,"_items":[]})";
        rooms += (rooms.empty() ? "" : ",") + ("\"" + std::to_string(id) + "\":" + room);
    }
    return "{\"BuildingSaveDataDic\":{" + rooms + "}}";
}

// The clock record as the game writes it, with the offline stamp `secondsAgo` before now.
std::string StoredTimer(double secondsAgo) {
    Context ctx;
    ContextScope scope(ctx);
    testing::BuildThroughPersistence(ctx);
    TimerSaveData timer;
    timer.InitSaveData();
    const int64_t then = MyGameEntry::Wall().UtcNowTicks() - static_cast<int64_t>(secondsAgo * kTicksPerSecond);
    timer.SetOfflineTime(std::to_string(PackLocalDate(then)));
    return json::Dump(timer.ToJson());
}

class RestoreTest : public ::testing::Test {
protected:
    void SetUp() override { Start(5, 0); }
    // Stores the records (the coach with `coachLeft` seconds of construction; the stamp `awaySeconds`
    // ago when above 0) and runs the game up to the running game.
    void Start(int coachLeft, double awaySeconds) {
        if (game) TearDown();
        std::random_device rd;
        dir = fs::temp_directory_path() / ("terminus-restore-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
        KvStore store;
        ASSERT_TRUE(store.Open((dir / "save.db").string())) << store.LastError();
        std::string buildings = StoredBuildings();
        const std::string five = R"("_level":0,"_leftBuildTime":5)";
        buildings.replace(buildings.find(five), five.size(), R"("_level":0,"_leftBuildTime":)" + std::to_string(coachLeft));
        ASSERT_TRUE(store.Save("BuildingSaveData", buildings));
        if (awaySeconds > 0) {
            ASSERT_TRUE(store.Save("TimerSaveData", StoredTimer(awaySeconds)));
        }
        ASSERT_TRUE(
            store.Save("FrequentSaveData",
                       R"({"CurrencyDict":{"1":150.0,"2":0.0,"3":0.0,"4":0.0,"5":0.0,"10":0.0,"100":0.0,"101":0.0,"201":0.0,"202":0.0}})"));
        store.Close();
        GameOptions options;
        options.assetsDir = TERMINUS_SOURCE_ASSETS;
        options.dataDir = dir.string();
        game = std::make_unique<Game>(options);
        std::string error;
        ASSERT_TRUE(game->RunUntilGame(error)) << error;
    }
    void TearDown() override {
        if (game) game->Quit();
        game.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::unique_ptr<Game> game;
};

TEST_F(RestoreTest, StoredLevelsGiveTheFormulaPricesAndCosts) {
    const TransportBuildingItemConfig& row = *TransportBuildingConfig::TransportBuildingConfigsDic().Find(2);
    const std::vector<float> ticket = row.GetTicketPriceInfo();
    const std::vector<float> seat = row.GetSeatInfo();
    const std::vector<std::vector<float>> stages = row.GetLevelStateInfo();
    ASSERT_GT(stages.front()[0], 3.0f) << "level 3 is expected in the first stage";

    const TransportBuildingDataItem& bus = *TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(2);
    EXPECT_EQ(bus.Level, 3);
    EXPECT_EQ(bus.LevelState, 1);
    EXPECT_EQ(bus.BuildingStatus, SecurityItemStatus::Unlocked);
    EXPECT_DOUBLE_EQ(bus.TicketPrice, static_cast<float>(R2(stages[0][1] * (ticket[1] + ticket[2] * 2.0f))));
    EXPECT_DOUBLE_EQ(bus.UpgradeCost, static_cast<float>(R2(stages[0][2] * (ticket[0] * 3.0f))));
    EXPECT_EQ(bus.ItemLevels[0], 2);
    EXPECT_FLOAT_EQ(bus.ItemResultNums[0], seat[1] + seat[2]);
    EXPECT_FLOAT_EQ(bus.ItemUpgradeCost[0], std::ceil(seat[0] * std::pow(seat[4], 1.0f)));

    json::Value summary = game->Summary();
    EXPECT_EQ(summary["buildings"]["2"], 3);
    EXPECT_EQ(summary["buildings"]["3"], 0);
    EXPECT_EQ(summary["station_level"], 1);
    EXPECT_FLOAT_EQ(summary["currencies"]["1"].get<float>(), 150.0f);
}

TEST_F(RestoreTest, StoredConstructionCountsDownFromTheGameStartAndCompletesOnce) {
    TransportBuildingDataItem& coach = *TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(3);
    // Loading and the scene change took more than a second of game time; none of it was counted.
    EXPECT_EQ(coach.BuildingStatus, SecurityItemStatus::Unlocking);
    EXPECT_EQ(coach.LeftBuildTime, 5);
    int unlocks = 0;
    EventManager::Get().OnBuildingUnlock.AddEventHandler(this, [&unlocks](EnumRoomID id) { unlocks += id == EnumRoomID::LongDistanceBus; });

    std::string error;
    ASSERT_TRUE(game->RunSeconds(3.05, error)) << error;
    EXPECT_EQ(coach.LeftBuildTime, 2);
    EXPECT_EQ(SaveComponent::Get().GetSaveData<BuildingSaveData>().GetRoomData(3)->GetLeftBuildTime(), 2);

    ASSERT_TRUE(game->RunSeconds(10, error)) << error;
    EXPECT_EQ(coach.Level, 1);
    EXPECT_EQ(coach.LeftBuildTime, 0);
    EXPECT_EQ(coach.BuildingStatus, SecurityItemStatus::Unlocked);
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(SaveComponent::Get().GetSaveData<BuildingSaveData>().GetRoomLevel(3), 1);
    EventManager::Get().OnBuildingUnlock.RemoveEventHandler(this);
}

TEST_F(RestoreTest, TimeAwayShortensTheStoredConstructionOnceAtTheStart) {
    Start(3 * 3600, 10 * 3600); // 3 h left, 10 h away: the valid 2 h come off
    TransportBuildingDataItem& coach = *TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(3);
    EXPECT_EQ(coach.LeftBuildTime, 3600);
    std::string error;
    ASSERT_TRUE(game->RunSeconds(2.05, error)) << error;
    EXPECT_EQ(coach.LeftBuildTime, 3598);

    Start(3600, 10 * 3600); // 1 h left: kept at 1 s and finished by the first tick
    TransportBuildingDataItem& built = *TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(3);
    EXPECT_EQ(built.LeftBuildTime, 1);
    ASSERT_TRUE(game->RunSeconds(1.05, error)) << error;
    EXPECT_EQ(built.Level, 1);
}

} // namespace
} // namespace terminus
