// Rotating backups of the save store: checked copies, seven kept, a failed copy replacing none, and
// the newest good one restored.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestTempDir.h"
#include "platform/storage/KvStore.h"
#include "platform/storage/SaveBackups.h"
#include "platform/time/Time.h"

namespace fs = std::filesystem;

namespace terminus {
namespace {

// Each stamp in these tests is this instant, alone or moved by whole days, and it gives the file
// name save-20261225T142642.000Z.db.
const int64_t kStart = CivilToTicks(2026, 12, 25, 14, 26, 42);

void Exec(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// A store whose pages are all sound (the quick check passes) but whose key indexes are swapped
// between its two tables, which only the full integrity check finds.
void MakeIndexesMismatch(const std::string& file) {
    {
        // The inner block ends the store's life before the raw connection below opens the file.
        KvStore store;
        ASSERT_TRUE(store.Open(file)) << store.LastError();
        // One row in each table gives each index one entry. After the swap neither index holds the
        // key of its own table's row, which is what the full check reports.
        ASSERT_TRUE(store.Save("FrequentSaveData", "{\"CurrencyDict\":{}}"));
        ASSERT_TRUE(store.SetPref("device", 7));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Gives the root page as text, ready to be put into the SQL below. "0" stands for an index
    // that was not found, since pages are numbered from 1.
    auto rootOf = [&](const char* index) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?1", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, index, -1, SQLITE_STATIC);
        const int root = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
        sqlite3_finalize(s);
        return std::to_string(root);
    };
    // SQLite gives these names to the indexes it makes by itself behind a text primary key.
    const std::string kvRoot = rootOf("sqlite_autoindex_kv_1"), prefsRoot = rootOf("sqlite_autoindex_prefs_1");
    // Closed before the assertions, because a failed one returns at once and would leave the
    // connection open.
    sqlite3_close(db);
    ASSERT_NE(kvRoot, "0");
    ASSERT_NE(prefsRoot, "0");
    // writable_schema holds only for the connection that sets it, so it goes in one call with the
    // updates. Both page numbers were read beforehand, so the second update does not pick up what
    // the first one wrote: with roots 3 and 5, kv's index gets 5 and prefs' index gets 3.
    Exec(file,
         "PRAGMA writable_schema=ON;"
         "UPDATE sqlite_schema SET rootpage = " +
             prefsRoot +
             " WHERE name = 'sqlite_autoindex_kv_1';"
             "UPDATE sqlite_schema SET rootpage = " +
             kvRoot + " WHERE name = 'sqlite_autoindex_prefs_1';");
}

// Drops the folder and keeps the order, so that a list can be compared with plain names whatever
// the temporary folder is called.
std::vector<std::string> Names(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& p : paths) names.push_back(fs::path(p).filename().string());
    return names;
}

// Reads in binary, so that two files compare byte for byte. A file that can't be opened reads as
// an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The order of the members matters: the paths are built from dir, which must come first, and the
// store is destroyed before dir is. The save file lies beside the backups folder, not in it.
struct SaveBackupsTest : ::testing::Test {
    testing::TempDir dir;
    std::string savePath = (dir.path / "save.db").string();
    SaveBackups backups{(dir.path / "backups").string()};
    KvStore store;
    void SetUp() override { ASSERT_TRUE(store.Open(savePath)) << store.LastError(); }
};

TEST_F(SaveBackupsTest, EachBackupIsACheckedSingleFileCopyAndTheNewestSevenAreKept) {
    std::vector<std::string> made;
    // Nine copies a day apart are two more than are kept. Each holds another value of n, so a copy
    // can be told from its neighbours.
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(store.Save("FrequentSaveData", "{\"n\":" + std::to_string(i) + "}"));
        std::string error;
        const std::string path = backups.Make(store, kStart + i * kTicksPerDay, error);
        ASSERT_FALSE(path.empty()) << error;
        made.push_back(fs::path(path).filename().string());
    }
    EXPECT_EQ(made.front(), "save-20261225T142642.000Z.db");
    const std::vector<std::string> kept = backups.List();
    ASSERT_EQ(kept.size(), SaveBackups::kKept);
    // Counted from the back, this is made[8] down to made[2], so made[0] and made[1] are the ones
    // dropped.
    EXPECT_EQ(Names(kept), std::vector<std::string>(made.rbegin(), made.rbegin() + 7)) << "newest first, the two oldest gone";
    for (const auto& entry : fs::directory_iterator(backups.Folder()))
        EXPECT_EQ(entry.path().extension(), ".db") << "no journal, WAL or partial file beside the copies: " << entry.path();
    // Opened only after the folder was walked: a store runs in WAL mode, and opening one here can
    // put more files beside the copies.
    KvStore newest;
    ASSERT_TRUE(newest.Open(kept.front()));
    EXPECT_EQ(newest.Load("FrequentSaveData"), std::optional<std::string>("{\"n\":8}"));
}

TEST_F(SaveBackupsTest, ATakenOrEarlierStampGoesAfterTheNewest) {
    std::string error;
    // The name carries milliseconds, and a stamp that is not later than the newest becomes the
    // newest plus one: the repeated stamp gets .001, and the one a day earlier gets .002. Sorting
    // by name therefore still sorts by the order of making.
    ASSERT_FALSE(backups.Make(store, kStart, error).empty()) << error;
    ASSERT_FALSE(backups.Make(store, kStart, error).empty()) << error;
    ASSERT_FALSE(backups.Make(store, kStart - kTicksPerDay, error).empty()) << error; // clock set back
    EXPECT_EQ(Names(backups.List()),
              (std::vector<std::string>{"save-20261225T142642.002Z.db", "save-20261225T142642.001Z.db", "save-20261225T142642.000Z.db"}));
}

TEST_F(SaveBackupsTest, ACopyThatFailsItsCheckNeverReplacesAGoodOne) {
    ASSERT_TRUE(store.Save("FrequentSaveData", "{}"));
    std::string error;
    // Fills the folder to its limit, so that an eighth copy, if it were accepted, would push out
    // the oldest.
    for (int i = 0; i < 7; ++i) ASSERT_FALSE(backups.Make(store, kStart + i * kTicksPerDay, error).empty()) << error;
    const std::vector<std::string> before = backups.List();
    // Closed while the file is changed underneath, so that the store reads the swapped schema when
    // it opens again.
    store.Close();
    MakeIndexesMismatch(savePath);
    ASSERT_TRUE(store.Open(savePath));
    std::string detail;
    ASSERT_TRUE(store.QuickCheck(detail)) << "the fixture passes the quick check: " << detail;

    // This stamp is later than all seven, so an accepted copy would show up at the head of the
    // list.
    EXPECT_TRUE(backups.Make(store, kStart + 30 * kTicksPerDay, error).empty());
    EXPECT_NE(error.find("integrity check"), std::string::npos) << error;
    EXPECT_EQ(backups.List(), before);
    // Counts each entry in the folder, whatever its name, where List might pass over a leftover.
    EXPECT_EQ(std::distance(fs::directory_iterator(backups.Folder()), fs::directory_iterator()), 7) << "no partial copy is left";
}

TEST_F(SaveBackupsTest, CheckFileRefusesWhatIsNoSoundStore) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* finding;
    };
    // SQLite takes a file of zero length for an empty database, so the first case fails for its
    // missing tables. The second fails earlier, as its first bytes are not SQLite's header.
    const Case cases[] = {
        {"empty file", "", "holds no save store"},
        {"not a database", std::string(4096, 'x'), "not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path / "candidate.db";
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before the check reads it. Opening it again for the next case empties the file first.
        std::ofstream(file, std::ios::binary) << c.bytes;
        std::string detail;
        EXPECT_FALSE(KvStore::CheckFile(file.string(), detail));
        EXPECT_NE(detail.find(c.finding), std::string::npos) << detail;
    }
    const std::string mismatched = (dir.path / "mismatch.db").string();
    MakeIndexesMismatch(mismatched);
    std::string detail;
    EXPECT_FALSE(KvStore::CheckFile(mismatched, detail));
    EXPECT_NE(detail.find("missing from index"), std::string::npos) << detail;
    // The sound store is checked while it is still open, with a row in it, so the check has to
    // work beside a live connection.
    ASSERT_TRUE(store.Save("k", "v"));
    EXPECT_TRUE(KvStore::CheckFile(savePath, detail)) << detail;
}

TEST_F(SaveBackupsTest, RestoreTakesTheNewestGoodBackupAndLeavesADamagedOneInPlace) {
    std::string error;
    ASSERT_TRUE(store.Save("FrequentSaveData", "old"));
    ASSERT_FALSE(backups.Make(store, kStart, error).empty()) << error;
    ASSERT_TRUE(store.Save("FrequentSaveData", "good"));
    const std::string good = backups.Make(store, kStart + kTicksPerDay, error);
    ASSERT_FALSE(good.empty()) << error;
    store.Close();
    // Stamped a day after the good copy, this file comes first in line and has to be tried and
    // passed over.
    const fs::path damaged = fs::path(backups.Folder()) / SaveBackups::FileName(kStart + 2 * kTicksPerDay);
    std::ofstream(damaged, std::ios::binary) << std::string(4096, 'x');

    const std::string target = (dir.path / "restored.db").string();
    EXPECT_EQ(backups.RestoreNewest(target, error), good) << error;
    EXPECT_EQ(ReadFile(target), ReadFile(good));
    EXPECT_EQ(ReadFile(damaged), std::string(4096, 'x'));
    // The old copy, the good one and the damaged one: restoring deletes none of them.
    EXPECT_EQ(backups.List().size(), 3u);
}

TEST_F(SaveBackupsTest, RestoreWithNoGoodBackupSaysWhatItTried) {
    std::string error;
    EXPECT_TRUE(backups.RestoreNewest((dir.path / "restored.db").string(), error).empty());
    EXPECT_NE(error.find("no backup"), std::string::npos) << error;
    fs::create_directories(backups.Folder());
    // Writing nothing still creates the file, so this is an empty backup with a valid name.
    std::ofstream(fs::path(backups.Folder()) / SaveBackups::FileName(kStart), std::ios::binary) << "";
    EXPECT_TRUE(backups.RestoreNewest((dir.path / "restored.db").string(), error).empty());
    // The error pairs the name of the file tried with what the check found in it.
    EXPECT_NE(error.find("save-20261225T142642.000Z.db: the file holds no save store"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.path / "restored.db"));
}

} // namespace
} // namespace terminus
