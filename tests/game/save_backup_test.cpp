// The save's backups in the game: one at the start, one after each day of play, and a damaged save
// at the start replaced by the newest good backup.
#include <gtest/gtest.h>

#include "TestServices.h"

#include <filesystem>
#include <fstream>

#include "TestTempDir.h"
#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "game/DataFolder.h"
#include "game/Game.h"
#include "game/SaveBackupSchedule.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"
#include "platform/storage/SaveBackups.h"
#include "platform/time/Time.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// Checks the save's backups at two levels: the schedule alone on a bare context with frames run by
// hand, then whole games started one after another on the same data folder. The schedule makes a
// backup when installed, from a store the tests have already opened and filled, and again at a
// frame end once a day of play has added up. Lists come newest first, so the front is the latest
// backup.
TEST(SaveBackupScheduleTest, BacksUpAtTheStartAndAfterEachDayOfPlay) {
    testing::TempDir dir;
    Context ctx;
    ContextScope scope(ctx);
    terminus::testing::BuildThroughGame(ctx);
    auto clock = std::make_unique<ManualWallClock>(CivilToTicks(2026, 12, 25, 8, 0, 0));
    // The service takes ownership of the clock, so the test keeps a reference to move it.
    ManualWallClock& wall = *clock;
    ctx.Get<WallClockService>().SetClock(std::move(clock));
    const std::string savePath = (dir.path / "save.db").string();
    ASSERT_TRUE(MyGameEntry::Storage().Open(savePath));
    // Without a record the store would count as empty and Install would make no backup.
    ASSERT_TRUE(MyGameEntry::Storage().Save("FrequentSaveData", "{}"));
    SaveBackups backups(BackupFolderFor(savePath));

    SaveBackupSchedule::Install(savePath);
    EXPECT_EQ(backups.List().size(), 1u) << "the start's backup";
    // Game time at any speed does not count, nor a day with the clock stopped, nor a day less an hour.
    FrameHooks::Get().Run(FramePhase::FrameEnd, 200000, 0);
    // 90000 real seconds are more than a day's 86400, but the game delta is 0, so they do not
    // count as play.
    FrameHooks::Get().Run(FramePhase::FrameEnd, 0, 90000);
    for (int hour = 0; hour < 23; ++hour) {
        wall.AddSeconds(3600);
        FrameHooks::Get().Run(FramePhase::FrameEnd, 1, 3600);
    }
    EXPECT_EQ(backups.List().size(), 1u);
    // 23 hours gave 82800 s; this one reaches exactly 86400, which is enough. The wall clock moved
    // along by the same 24 hours, and it gives the backup its name.
    wall.AddSeconds(3600);
    FrameHooks::Get().Run(FramePhase::FrameEnd, 1, 3600);
    ASSERT_EQ(backups.List().size(), 2u);
    EXPECT_EQ(fs::path(backups.List().front()).filename(), "save-20261226T080000.000Z.db");
}

TEST(SaveBackupScheduleTest, AnEmptyStoreIsNotBackedUp) {
    testing::TempDir dir;
    Context ctx;
    ContextScope scope(ctx);
    terminus::testing::BuildThroughGame(ctx);
    const std::string savePath = (dir.path / "save.db").string();
    ASSERT_TRUE(MyGameEntry::Storage().Open(savePath));
    SaveBackupSchedule::Install(savePath);
    EXPECT_TRUE(SaveBackups(BackupFolderFor(savePath)).List().empty());
}

float CoinsOf(Game& game) {
    // SaveComponent::Get takes no game, so this game's context has to be the current one.
    ContextScope scope(game.Ctx());
    return SaveComponent::Get().GetSaveData<FrequentSaveData>().GetCurrency(EnumCurrency::Coin);
}

TEST(SaveBackupGameTest, ADamagedSaveAtTheStartGoesOnFromTheNewestGoodBackup) {
    testing::TempDir dir;
    GameOptions options;
    options.dataDir = dir.str();
    std::string error;
    float coins = 0;
    {
        // Each block ends its game before the next one opens the same folder.
        Game first(options);
        ASSERT_TRUE(first.RunUntilGame(error)) << error;
        first.RunScriptStep([] { SaveComponent::Get().GetSaveData<FrequentSaveData>().AddCurrency(EnumCurrency::Coin, 12345); });
        coins = CoinsOf(first);
    }
    {
        Game second(options); // its start backs up what the first run left
        ASSERT_TRUE(second.RunUntilGame(error)) << error;
    }
    const std::vector<std::string> backups = SaveBackups((dir.path / "backups").string()).List();
    // The first run started with an empty store and so made no backup; this one is from the second
    // start.
    ASSERT_EQ(backups.size(), 1u);
    // Replaces the whole file, SQLite header included. The temporary stream closes at the end of
    // the statement, before the third game opens the file.
    std::ofstream(dir.path / "save.db", std::ios::binary | std::ios::trunc) << std::string(8192, '\x5a');

    // Set up before the game, so that messages from its start are counted.
    log::Capture capture;
    Game third(options);
    ASSERT_TRUE(third.RunUntilGame(error)) << error;
    EXPECT_FLOAT_EQ(CoinsOf(third), coins);
    // With the next check this proves that the only error logged is the one naming the backup.
    EXPECT_EQ(capture.Count(log::Level::Error), 1) << "said once";
    EXPECT_EQ(capture.Count(log::Level::Error, "goes on from the backup '" + backups.front() + "'"), 1);
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(dir.path))
        keptAside = keptAside || entry.path().filename().string().starts_with("save.db.corrupt.");
    EXPECT_TRUE(keptAside) << "the damaged file is kept";
}

} // namespace
} // namespace terminus
