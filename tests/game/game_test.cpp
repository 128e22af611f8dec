// The headless game end to end: start-up chain, summary, restart on the same save, clear start errors.
#include <gtest/gtest.h>

#include "RefusingSaveHelper.h"
#include "TestTempDir.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "agents/AgentStation.h"
#include "core/MyGameEntry.h"
#include "economy/ParkingDataItem.h"
#include "economy/ParkingDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "game/Game.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/SaveManager.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// Every test runs a Game on its own temporary data folder and reads the outcome from Summary, from
// the game's error text or from the managers. Code that reaches the managers directly does so
// under a ContextScope for that game, or inside RunScriptStep. Quit makes the final save, and a
// second Game on the same folder is created only after the first is destroyed. This TempDir offers
// the base's path field as a function.
struct TempDir : terminus::testing::TempDir {
    TempDir() : terminus::testing::TempDir("terminus_game") {}
    fs::path path() const { return terminus::testing::TempDir::path; }
};

// Everything but the data folder keeps its default, the seed included; the test of equal summaries
// relies on that.
GameOptions OptionsFor(const TempDir& dir) {
    GameOptions o;
    o.dataDir = dir.str();
    return o;
}

TEST(GameTest, HeadlessRunReachesTheRunningGameAndReportsTheStation) {
    TempDir dir;
    Game game(OptionsFor(dir));
    std::string error;
    ASSERT_TRUE(game.Start(error)) << error;
    ASSERT_TRUE(game.RunSeconds(5, error)) << error;
    EXPECT_EQ(game.ProcedureName(), "ProcedureGame");
    // Time advances in whole frames, so the total may miss the target by up to one frame.
    EXPECT_NEAR(game.GameSeconds(), 5.0, 1.0 / 60);
    json::Value s = game.Summary();
    EXPECT_EQ(s["procedure"], "ProcedureGame");
    for (const char* id : {"1", "2", "3", "4", "5", "10"}) EXPECT_TRUE(s["currencies"].contains(id)) << id;
    for (int id = 2; id <= 12; ++id) EXPECT_TRUE(s["buildings"].contains(std::to_string(id))) << id;
    EXPECT_GE(s["station_level"].get<int>(), 1);
    game.Quit();
    // Takes a new summary after Quit, because the one above was made before the final save.
    EXPECT_GT(game.Summary()["records_saved"].get<int>(), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "save.db"));
}

using testing::RefusingSaveHelper;

TEST(GameTest, FinalStateThatCannotBeSavedIsReportedNotSummarisedAsStored) {
    TempDir dir;
    Game game(OptionsFor(dir));
    std::string error;
    ASSERT_TRUE(game.RunSeconds(2, error)) << error;
    EXPECT_EQ(game.FinalSaveFailure(), "");
    game.RunScriptStep([] {
        // Swapped in only after two good seconds, so the start-up saves succeed and the refusals
        // begin here.
        SaveComponent::Get().SetSaveHelper(std::make_unique<RefusingSaveHelper>());
        // Marks a record as changed, so that the final save has something for the helper to
        // refuse.
        SaveComponent::Get().GetSaveData<FrequentSaveData>().SetDataChange();
    });
    game.Quit();
    // This is the text of the helper's LastError, so the store's own reason reaches the caller
    // unchanged.
    EXPECT_EQ(game.FinalSaveFailure(), "database or disk is full");
}

TEST(GameTest, SecondRunStartsFromWhatTheFirstSaved) {
    TempDir dir;
    float coins = 0;
    {
        Game game(OptionsFor(dir));
        std::string error;
        ASSERT_TRUE(game.RunSeconds(2, error)) << error;
        ContextScope scope(game.Ctx());
        auto& wallet = SaveComponent::Get().GetSaveData<FrequentSaveData>();
        wallet.AddCurrency(EnumCurrency::Coin, 12345);
        // Read back instead of computed, since the wallet also holds the starting money and
        // whatever two seconds of play brought.
        coins = wallet.GetCurrency(EnumCurrency::Coin);
        game.Quit();
    }
    // The block above has destroyed the first game, which frees the data folder for this one.
    Game again(OptionsFor(dir));
    std::string error;
    // Runs only until the game is reached, which keeps income from play out of the comparison.
    ASSERT_TRUE(again.RunUntilGame(error)) << error;
    EXPECT_FLOAT_EQ(again.Summary()["currencies"]["1"].get<float>(), coins);
}

TEST(GameTest, ArrivalsFollowTheParkingRates) {
    TempDir dir;
    Game game(OptionsFor(dir));
    std::string error;
    ASSERT_TRUE(game.RunSeconds(120, error)) << error;
    ContextScope scope(game.Ctx());
    // The two figures have opposite senses: this one is passengers per minute, the taxi's is
    // seconds per taxi.
    float perMinute = ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Subway)->GetSubwayNumWithAdd();
    float taxiSeconds = ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Taxi)->ItemResultNum();
    // Both are divisors below, so a zero must end the test here.
    ASSERT_GT(perMinute, 0);
    ASSERT_GT(taxiSeconds, 0);
    // One of each at once, then one per interval (each timer restarts after its spawn).
    // The clock of the running game starts before the station scan ends; allow for the scan frames.
    // Every taxi brings one passenger (two during the passenger boost, which is off here).
    const double taxis = AgentStation::Flow().TaxisSpawned;
    EXPECT_NEAR(taxis, 1 + 120 / taxiSeconds, 2.0);
    // For example, 6 per minute is one every 10 s, so 1 + 12 = 13 by subway; a taxi every 20 s
    // adds 1 + 6 = 7, making 20 in all.
    EXPECT_NEAR(AgentStation::Flow().PassengersSpawned, 1 + 120 / (60 / perMinute) + taxis, 2.0);
}

TEST(GameTest, PassengersBoardAndPayOnceABuildingRuns) {
    TempDir dir;
    Game game(OptionsFor(dir));
    std::string error;
    ASSERT_TRUE(game.RunUntilGame(error)) << error;
    {
        // The scope covers only the direct call to the manager and is closed before the game runs
        // on.
        ContextScope scope(game.Ctx());
        ASSERT_TRUE(TransportBuildingDataMgr::instance().Build(2).Ok());
    }
    ASSERT_TRUE(game.RunSeconds(600, error)) << error;
    json::Value s = game.Summary();
    const json::Value& flow = s["flow"];
    EXPECT_GT(flow["passengers_boarded"].get<int>(), 0) << s.dump();
    EXPECT_GT(flow["departures"].get<int>(), 0) << s.dump();
    // Boarded passengers and those still in the station are separate groups, so their sum cannot
    // exceed the arrivals. It may be smaller, as some can be in neither group.
    EXPECT_LE(flow["passengers_boarded"].get<int>() + flow["passengers_now"].get<int>(), flow["passengers_spawned"].get<int>());
    EXPECT_GT(s["coins_earned"]["tickets"].get<double>(), 0) << s.dump();
    EXPECT_GT(s["coins_earned"]["security"].get<double>(), 0) << s.dump();
}

TEST(GameTest, SameSeedGivesTheSameSummary) {
    // Two folders, so that the second run does not start from the first one's save.
    TempDir a, b;
    auto run = [](const TempDir& dir) {
        Game game(OptionsFor(dir));
        std::string error;
        EXPECT_TRUE(game.RunSeconds(30, error)) << error;
        json::Value s = game.Summary();
        // Left out of the comparison because it counts writes to the store, not the state of the
        // station.
        s.erase("records_saved");
        return json::Dump(s);
    };
    // Compares the dumped text, so every remaining field has to match exactly, with no tolerance
    // for floats.
    EXPECT_EQ(run(a), run(b));
}

TEST(GameTest, StartErrorsAreClearMessages) {
    TempDir dir;
    {
        GameOptions o = OptionsFor(dir);
        o.assetsDir = (dir.path() / "no-such-assets").string();
        Game game(o);
        std::string error;
        EXPECT_FALSE(game.Start(error));
        EXPECT_NE(error.find("asset folder"), std::string::npos) << error;
    }
    {
        // An asset folder without the tables: the start-up stops with the table's name.
        fs::create_directories(dir.path() / "empty-assets");
        GameOptions o = OptionsFor(dir);
        o.assetsDir = (dir.path() / "empty-assets").string();
        Game game(o);
        std::string error;
        // The folder exists, so the check of the first case passes and the failure comes later,
        // when the tables are loaded.
        EXPECT_FALSE(game.RunSeconds(1, error));
        EXPECT_NE(error.find("Config"), std::string::npos) << error;
    }
    {
        // A plain file stands where a parent folder is needed, so creating the data folder fails
        // whatever rights the test runs with.
        std::ofstream(dir.path() / "a-file") << "x";
        GameOptions o = OptionsFor(dir);
        o.dataDir = (dir.path() / "a-file" / "sub").string();
        Game game(o);
        std::string error;
        EXPECT_FALSE(game.Start(error));
        EXPECT_NE(error.find("data folder"), std::string::npos) << error;
    }
}

} // namespace
} // namespace terminus
