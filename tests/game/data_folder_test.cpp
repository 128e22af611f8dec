// The data folder as one process holds it: the lock, and damaged save files set aside at start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestTempDir.h"
#include "game/DataFolder.h"
#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"
#include "platform/storage/SaveBackups.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// The tests put a good, damaged or unreachable file at the save path, call OpenSaveFile, and check
// both the opened store and what is left in the folder. The fixed tick value passed in makes the
// name of the set-aside file predictable, and offsets from it order the backups by age. Stores
// used for preparation are closed by their block before the file is damaged or opened again.
constexpr int64_t kTicks = 638000000000000000;

// Sorted because directory_iterator gives the entries in no fixed order.
std::vector<std::string> FileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DataFolderTest, SecondLockOnTheFolderIsRefusedNamingTheHolder) {
    testing::TempDir dir;
    DataFolderLock first;
    std::string error;
    ASSERT_TRUE(first.Acquire(dir.str(), error)) << error;
    DataFolderLock second;
    // Both locks live in this one process, so the message names the test's own process id. Record
    // locks taken with fcntl belong to the process and would let the second one through.
    EXPECT_FALSE(second.Acquire(dir.str(), error));
    EXPECT_NE(error.find("in use by another Terminus (process " + std::to_string(::getpid()) + ")"), std::string::npos) << error;
    first.Release();
    EXPECT_TRUE(second.Acquire(dir.str(), error)) << error;
}

TEST(DataFolderTest, DamagedSaveFilesAreSetAsideAndAFreshStoreOpens) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // SQLite takes a zero-length file for a new database, so the empty file would open without
    // complaint unless it is looked for. The last case passes the length 16 so that the zero byte
    // ending the SQLite header is kept; 16 + 4080 bytes make 4096.
    const Case cases[] = {
        {"empty file", ""},
        {"not a database", std::string(4096, 'x')},
        {"damaged header", std::string("SQLite format 3\0", 16) + std::string(4080, '\x7f')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const std::string path = (dir.path / "save.db").string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        // SQLite looks for its write-ahead log under this name beside the database, so a leftover
        // log would meet the fresh file.
        std::ofstream(path + "-wal", std::ios::binary) << "wal";
        KvStore store;
        std::string error;
        ASSERT_TRUE(OpenSaveFile(store, path, kTicks, error)) << error;
        // A write shows that the fresh store is usable and not merely open.
        EXPECT_TRUE(store.Save("k", "v"));
        const std::string aside = "save.db.corrupt." + std::to_string(kTicks);
        const auto names = FileNames(dir.path);
        EXPECT_NE(std::find(names.begin(), names.end(), aside), names.end());
        std::ifstream wal(dir.path / "save.db-wal", std::ios::binary);
        // The fresh store may have a log of its own or none; a missing file reads as empty and
        // passes too. Only the old bytes are ruled out.
        EXPECT_NE(std::string(std::istreambuf_iterator<char>(wal), {}), "wal") << "the old log is not replayed into the fresh file";
        std::ifstream kept(dir.path / aside, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.bytes) << "the damaged file is kept as it was";
    }
}

TEST(DataFolderTest, GoodSaveFileIsOpenedAsItIs) {
    testing::TempDir dir;
    const std::string path = (dir.path / "save.db").string();
    {
        // The block closes this store, so the second one opens a finished file.
        KvStore store;
        ASSERT_TRUE(store.Open(path));
        ASSERT_TRUE(store.Save("wallet", "{}"));
    }
    KvStore store;
    std::string error;
    ASSERT_TRUE(OpenSaveFile(store, path, kTicks, error)) << error;
    // Comparing with an optional tells a missing key from a stored empty text.
    EXPECT_EQ(store.Load("wallet"), std::optional<std::string>("{}"));
    for (const auto& name : FileNames(dir.path)) EXPECT_EQ(name.find(".corrupt."), std::string::npos) << name;
}

TEST(DataFolderTest, DamagedSaveFileGoesOnFromTheNewestGoodBackup) {
    testing::TempDir dir;
    const std::string path = (dir.path / "save.db").string();
    // Uses the folder that belongs to the save path, the same place where the recovery looks.
    SaveBackups backups(BackupFolderFor(path));
    std::string error, good;
    {
        KvStore store;
        ASSERT_TRUE(store.Open(path));
        ASSERT_TRUE(store.Save("FrequentSaveData", "old"));
        ASSERT_FALSE(backups.Make(store, kTicks, error).empty()) << error;
        ASSERT_TRUE(store.Save("FrequentSaveData", "newest good"));
        // Two good backups with different contents show that the newer one is chosen: "old" at
        // kTicks, "newest good" 1000 ticks later.
        good = backups.Make(store, kTicks + 1000, error);
        ASSERT_FALSE(good.empty()) << error;
    }
    // The newest backup is damaged: it is passed over and left as it is.
    const fs::path damagedBackup = fs::path(backups.Folder()) / SaveBackups::FileName(kTicks + 100000);
    std::ofstream(damagedBackup, std::ios::binary) << std::string(4096, 'x');
    // Overwritten only after the block above has closed the store, so nothing writes to the file
    // after the damage.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(4096, 'y');

    // Starts after the preparation, so the error counts below belong to the opening alone.
    log::Capture capture;
    KvStore store;
    ASSERT_TRUE(OpenSaveFile(store, path, kTicks, error)) << error;
    EXPECT_EQ(store.Load("FrequentSaveData"), std::optional<std::string>("newest good"));
    EXPECT_EQ(capture.Count(log::Level::Error), 1);
    // Together with the total of one above, this proves that the single error is the one naming
    // the backup used.
    EXPECT_EQ(capture.Count(log::Level::Error, "goes on from the backup '" + good + "'"), 1);
    // The two good backups and the damaged one.
    EXPECT_EQ(backups.List().size(), 3u) << "no backup is deleted";
    std::ifstream kept(dir.path / ("save.db.corrupt." + std::to_string(kTicks)), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), std::string(4096, 'y'));
}

TEST(DataFolderTest, DamagedSaveFileWithNoGoodBackupStartsFreshSayingWhy) {
    testing::TempDir dir;
    const std::string path = (dir.path / "save.db").string();
    fs::create_directories(BackupFolderFor(path));
    const fs::path damagedBackup = fs::path(BackupFolderFor(path)) / SaveBackups::FileName(kTicks);
    std::ofstream(damagedBackup, std::ios::binary) << std::string(4096, 'x');
    // Creates a zero-length save file, which counts as damaged.
    std::ofstream(path, std::ios::binary) << "";

    log::Capture capture;
    KvStore store;
    std::string error;
    ASSERT_TRUE(OpenSaveFile(store, path, kTicks, error)) << error;
    // Neither the damaged save nor the damaged backup has put any record into the new store.
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_EQ(capture.Count(log::Level::Error), 1);
    EXPECT_EQ(capture.Count(log::Level::Error, "no backup passes its check"), 1);
    EXPECT_TRUE(fs::exists(damagedBackup));
}

TEST(DataFolderTest, UnreadableFolderIsAnErrorNotADamagedFile) {
    KvStore store;
    std::string error;
    // The folder does not exist, so there is no file to set aside and no place for a fresh one;
    // the call has to fail and name the path.
    EXPECT_FALSE(OpenSaveFile(store, "/nonexistent-folder/save.db", kTicks, error));
    EXPECT_NE(error.find("/nonexistent-folder/save.db"), std::string::npos) << error;
}

} // namespace
} // namespace terminus
