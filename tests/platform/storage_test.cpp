/*
 * Runs KvStore on real files and on in-memory databases, covering text records, integer prefs,
 * batches, writes queued for a writer thread, and files it must refuse. Each test gets a folder of
 * its own from the fixture, opens a store there and checks the result through the store, through a
 * reopened one or through a second raw SQLite connection. Failures come back as false, no value or
 * the caller's fallback, with the reason in LastError. Once StartWriteBehind has succeeded on an
 * open store, Save only queues, so a failed write shows up in TakeWriteOutcome, and a test calls
 * Flush first when it needs the queue written.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/storage/KvStore.h"

using namespace terminus;
namespace fs = std::filesystem;

namespace {

// scope and services are built from ctx in the order declared and destroyed in reverse, so ctx
// outlives both.
struct StorageTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    fs::path dir;
    std::string file;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test and process id together keep tests that run at the same time out of each
        // other's folders.
        dir = fs::path(TERMINUS_TEST_BINARY_DIR) / "test-tmp" /
            (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left, so that each test
        // starts without a save file.
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "save.db").string();
    }
    // The test body has returned by now, so stores that were its locals are already closed when
    // the folder goes.
    void TearDown() override { fs::remove_all(dir); }

    // Runs SQL on the file through a second, plain connection.
    void RawExec(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        // SQLite allocated the text, so it is freed by SQLite's own function, and only after the
        // check above has printed it. Freeing null does nothing.
        sqlite3_free(msg);
        sqlite3_close(db);
    }
    // Returns the first column of the first row, or an empty string if the statement can't be
    // prepared or gives no row.
    std::string RawPragma(const char* pragma) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* s = nullptr;
        std::string out;
        // The text belongs to the statement, so it is copied into out before the statement is
        // finalized. If preparing fails, s stays null, which finalize accepts.
        if (sqlite3_prepare_v2(db, pragma, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
};

TEST_F(StorageTest, ValuesAndPrefsPersistAcrossReopen) {
    {
        // The block destroys this store, so what is read below has to come from the file.
        KvStore store;
        ASSERT_TRUE(store.Open(file)) << store.LastError();
        EXPECT_TRUE(store.Save("FrequentSaveData", "{\"CurrencyDict\":{\"1\":150.0}}"));
        EXPECT_TRUE(store.Save("TimerSaveData", "{}"));
        EXPECT_TRUE(store.Save("TimerSaveData", "{\"LoginCount\":2}")); // overwrite
        EXPECT_TRUE(store.SetPref("IsSaveDate", 0));
    }
    KvStore store;
    ASSERT_TRUE(store.Open(file)) << store.LastError();
    EXPECT_EQ(store.Load("FrequentSaveData"), "{\"CurrencyDict\":{\"1\":150.0}}");
    EXPECT_EQ(store.Load("TimerSaveData"), "{\"LoginCount\":2}");
    // The key saved twice is listed once: a second save replaces the row.
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"FrequentSaveData", "TimerSaveData"}));
    // The fallback 1 differs from the stored 0, so a lost pref would show.
    EXPECT_EQ(store.GetPref("IsSaveDate", 1), 0);
    // WAL mode is recorded in the file itself, which is why another connection can see it.
    EXPECT_EQ(RawPragma("PRAGMA journal_mode"), "wal");
}

TEST_F(StorageTest, MissingAndDeletedKeys) {
    KvStore store;
    ASSERT_TRUE(store.Open(file));
    EXPECT_FALSE(store.Exists("A"));
    // Load tells the two cases apart: no value for an absent key, an empty string for a key stored
    // empty.
    EXPECT_FALSE(store.Load("A").has_value());
    EXPECT_TRUE(store.LastError().empty()); // absent is not an error
    ASSERT_TRUE(store.Save("A", ""));
    EXPECT_TRUE(store.Exists("A"));
    EXPECT_EQ(store.Load("A"), ""); // an empty value is still a value
    EXPECT_TRUE(store.Delete("A"));
    EXPECT_FALSE(store.Exists("A"));
    EXPECT_TRUE(store.Delete("A")); // deleting nothing is fine
}

TEST_F(StorageTest, KeysAndValuesAreDataNotSql) {
    KvStore store;
    ASSERT_TRUE(store.Open(file));
    // Put between quotes in a statement's text, x' would end the literal and the rest would run as
    // SQL. The loads below show that the table and its other row survive.
    const std::string evilKey = "x'); DROP TABLE kv; --\"";
    const std::string evilValue = "it's \"quoted\" '); DELETE FROM kv; --";
    // The length is given because the text has a zero byte: without it the string would end after
    // "a". The last byte, 0xFF, is not valid UTF-8 and must come back unchanged too.
    const std::string binaryish("a\0b\xFF", 4);
    ASSERT_TRUE(store.Save("Other", "kept"));
    ASSERT_TRUE(store.Save(evilKey, evilValue));
    ASSERT_TRUE(store.Save("bin", binaryish));
    ASSERT_TRUE(store.SetPref(evilKey, 7));
    EXPECT_EQ(store.Load(evilKey), evilValue);
    EXPECT_EQ(store.Load("bin"), binaryish);
    EXPECT_EQ(store.Load("Other"), "kept");
    EXPECT_EQ(store.GetPref(evilKey, 0), 7);
    // Other, the odd key and bin. The pref stored under the same odd key is not counted among the
    // records.
    EXPECT_EQ(store.Keys().size(), 3u);
}

TEST_F(StorageTest, SaveManyIsAllOrNothing) {
    KvStore store;
    ASSERT_TRUE(store.Open(file));
    ASSERT_TRUE(store.Save("A", "old"));
    // A second connection makes one key refuse writes.
    RawExec("CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'Bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // RAISE(ABORT) undoes only the statement that hit the trigger, so A and B, written before Bad,
    // would stay if the batch did not roll back the whole transaction. C comes after Bad and must
    // not be reached.
    EXPECT_FALSE(store.SaveMany({{"A", "new"}, {"B", "new"}, {"Bad", "x"}, {"C", "new"}}));
    EXPECT_NE(store.LastError().find("refused"), std::string::npos) << store.LastError();
    EXPECT_EQ(store.Load("A"), "old");
    EXPECT_FALSE(store.Exists("B"));
    EXPECT_FALSE(store.Exists("C"));
    // The failed batch left no open transaction behind.
    EXPECT_TRUE(store.SaveMany({{"A", "new"}, {"B", "new"}, {"A", "newest"}}));
    // An empty batch counts as a success.
    EXPECT_TRUE(store.SaveMany({}));
    // A connection sees its own uncommitted rows, so only closing and opening again proves that
    // the batch was committed.
    store.Close();
    ASSERT_TRUE(store.Open(file));
    // A stood twice in the batch; entries are applied in order and the last one wins.
    EXPECT_EQ(store.Load("A"), "newest");
    EXPECT_EQ(store.Load("B"), "new");
}

TEST_F(StorageTest, PrefsDefaultUntilSet) {
    KvStore store;
    ASSERT_TRUE(store.Open(":memory:"));
    EXPECT_FALSE(store.HasPref("IsSaveDate"));
    EXPECT_EQ(store.GetPref("IsSaveDate", 1), 1);
    ASSERT_TRUE(store.SetPref("IsSaveDate", 0));
    EXPECT_TRUE(store.HasPref("IsSaveDate"));
    // A stored 0 is a value and beats the fallback.
    EXPECT_EQ(store.GetPref("IsSaveDate", 1), 0);
    // The lowest 64-bit value shows that prefs are not narrowed or passed through a floating-point
    // number on the way.
    ASSERT_TRUE(store.SetPref("IsSaveDate", INT64_MIN));
    EXPECT_EQ(store.GetPref("IsSaveDate", 1), INT64_MIN);
    EXPECT_FALSE(store.Exists("IsSaveDate")); // prefs and records are apart
}

TEST_F(StorageTest, WritesBehindLandOnTheFileAndReadsSeeThem) {
    {
        KvStore store;
        ASSERT_TRUE(store.Open(file));
        ASSERT_TRUE(store.StartWriteBehind()) << store.LastError();
        EXPECT_TRUE(store.WritesBehind());
        // 100 saves on four keys: FrequentSaveData 50 times, and Timer0 to Timer2 in turn. Timer2
        // last gets 47, the highest i below 50 that leaves 2 when divided by 3.
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(store.Save("FrequentSaveData", "{\"n\":" + std::to_string(i) + "}"));
            EXPECT_TRUE(store.Save("Timer" + std::to_string(i % 3), std::to_string(i)));
        }
        EXPECT_EQ(store.Load("FrequentSaveData"), "{\"n\":49}") << "a read sees the last value saved";
        EXPECT_EQ(store.Keys(), (std::vector<std::string>{"FrequentSaveData", "Timer0", "Timer1", "Timer2"}));
        size_t written = 0;
        std::vector<std::pair<std::string, std::string>> failed;
        store.TakeWriteOutcome(written, failed);
        // Only bounds can be checked, since the timing of the two threads decides how many waiting
        // values are replaced: 4 if each key is written once, 100 if none is replaced.
        EXPECT_GE(written, 4u);
        EXPECT_LE(written, 100u) << "a value replaced while waiting is not written";
        EXPECT_TRUE(failed.empty());
        EXPECT_TRUE(store.Save("TimerSaveData", "last"));
        // The delete has to count after the saves of Timer1 made before it, or a late write would
        // bring the key back.
        EXPECT_TRUE(store.Delete("Timer1"));
        EXPECT_TRUE(store.Save("GuideSaveDate", "queued at close"));
        EXPECT_TRUE(store.Exists("GuideSaveDate"));
    }
    KvStore again;
    ASSERT_TRUE(again.Open(file));
    EXPECT_EQ(again.Load("TimerSaveData"), "last");
    EXPECT_EQ(again.Load("GuideSaveDate"), "queued at close") << "closing writes what is queued";
    EXPECT_FALSE(again.Exists("Timer1"));
    EXPECT_EQ(again.Load("Timer2"), "47");
}

TEST_F(StorageTest, ReadsLeaveNoSnapshotThatBlocksTheNextPreferenceWrite) {
    KvStore store;
    ASSERT_TRUE(store.Open(file));
    ASSERT_TRUE(store.StartWriteBehind());
    ASSERT_TRUE(store.Save("A", "1"));
    // Waits until A is in the file, so that the loop starts with an empty queue.
    store.Flush();
    // Reads of every kind on the game's connection, then a commit by the writer thread, then a
    // preference written on the game's connection: it must not find the database locked.
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(store.Exists("Missing"));
        EXPECT_FALSE(store.Load("Missing").has_value());
        EXPECT_EQ(store.GetPref("NoPref", 7), 7);
        // A statement left standing on a row keeps its read snapshot. In WAL mode a connection
        // with a snapshot older than another connection's commit can't start writing, so SetPref
        // below would fail as locked.
        EXPECT_TRUE(store.Exists("A")); // a row found: the read that stayed open before
        ASSERT_TRUE(store.Save("B", std::to_string(round)));
        store.Flush();
        EXPECT_TRUE(store.SetPref("WindowWidth", 1280 + round)) << store.LastError() << ": " << store.LastCause();
    }
    // From the last round: 1280 + 2.
    EXPECT_EQ(store.GetPref("WindowWidth", 0), 1282);
}

TEST_F(StorageTest, AWriteBehindThatFailsIsReportedWithItsKeyAndCause) {
    KvStore store;
    ASSERT_TRUE(store.Open(file));
    ASSERT_TRUE(store.StartWriteBehind());
    // Takes the table away behind the open store, so the save is accepted into the queue and fails
    // only when the writer thread runs it.
    RawExec("DROP TABLE kv");
    EXPECT_TRUE(store.Save("BuildingSaveData", "{}")) << "queued";
    store.Flush();
    size_t written = 0;
    std::vector<std::pair<std::string, std::string>> failed;
    store.TakeWriteOutcome(written, failed);
    EXPECT_EQ(written, 0u);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].first, "BuildingSaveData");
    EXPECT_NE(failed[0].second.find("no such table"), std::string::npos) << failed[0].second;
    // The vector still holds the entry from the first call, so this also shows that old contents
    // are replaced, not added to.
    store.TakeWriteOutcome(written, failed);
    EXPECT_TRUE(failed.empty()) << "each outcome is told once";

    // An in-memory database belongs to the connection that opened it, so no second one could write
    // to it. The refusal leaves the store usable, with saves made directly.
    KvStore memory;
    ASSERT_TRUE(memory.Open(":memory:"));
    EXPECT_FALSE(memory.StartWriteBehind()) << "no file to write behind";
    EXPECT_TRUE(memory.Save("A", "1"));
    EXPECT_EQ(memory.Load("A"), "1");
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(StorageTest, AFileOfAnotherShapeIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* sql;
        const char* said;
    };
    // The cases are a foreign table, kv with other columns, kv without its primary key, and a
    // correct kv beside a prefs table whose value may be null. The last one shows that the check
    // goes on past the first table.
    const Case cases[] = {
        {"CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes(body) VALUES('b')",
         "the table 'notes', which is no part of a save store"},
        {"CREATE TABLE kv(id INTEGER, data BLOB); INSERT INTO kv VALUES(1, 'b')",
         "its table kv has the columns (id INTEGER, data BLOB), not (key TEXT PRIMARY KEY"},
        {"CREATE TABLE kv(key TEXT, value TEXT NOT NULL)", "its table kv has the columns (key TEXT, value TEXT NOT NULL)"},
        {"CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL); CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT)",
         "its table prefs has the columns (key TEXT PRIMARY KEY, value TEXT)"},
    };
    for (const Case& c : cases) {
        fs::remove(file);
        RawExec(c.sql);
        const std::string before = FileBytes(file);
        KvStore store;
        EXPECT_FALSE(store.Open(file)) << c.sql;
        EXPECT_NE(store.LastError().find("no save store of this game"), std::string::npos) << store.LastError();
        EXPECT_NE(store.LastError().find(c.said), std::string::npos) << store.LastError();
        EXPECT_FALSE(store.OpenFoundDamagedFile()) << "not damaged: it is kept where it is";
        // Switching to WAL mode rewrites the file's header, so equal bytes show that the shape is
        // checked before the store changes that mode or makes tables.
        EXPECT_EQ(FileBytes(file), before) << "nothing written: " << c.sql;
        EXPECT_FALSE(fs::exists(file + "-wal")) << c.sql;
    }
    // Our tables, one of them still missing: the store opens and makes it.
    fs::remove(file);
    // The additional index shows that only foreign tables or columns lead to a refusal, not an
    // index on a known table.
    RawExec("CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL); CREATE INDEX byValue ON kv(value)");
    KvStore store;
    ASSERT_TRUE(store.Open(file)) << store.LastError();
    EXPECT_TRUE(store.SetPref("p", 3));
}

// Run below a file-size limit, a write that passes it fails as an error naming the limit instead of
// ending the process by SIGXFSZ, and the store writes again once there is room.
TEST_F(StorageTest, AWritePastTheFileSizeLimitFailsAndSaysSo) {
    KvStore store;
    ASSERT_TRUE(store.Open(file));
    ASSERT_TRUE(store.Save("small", "1"));
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    struct rlimit low = saved;
    // 256 * 1024 is the 262144 named in the message, and the value saved below is four times as
    // large.
    low.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    // The limit holds for the whole process, including a log the test output may go to. Result and
    // error are therefore kept in variables, and the limit is put back before either is checked.
    const bool saved1 = store.Save("big", std::string(1024 * 1024, 'x'));
    const std::string error = store.LastError();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(saved1);
    EXPECT_NE(error.find("the file size limit of 262144 bytes (ulimit -f) is reached"), std::string::npos) << error;
    // Nothing of the failed write may be seen, while the row stored earlier stays readable.
    EXPECT_FALSE(store.Load("big").has_value());
    EXPECT_EQ(store.Load("small"), "1");
    EXPECT_TRUE(store.Save("big", std::string(1024 * 1024, 'x'))) << store.LastError();
}

TEST_F(StorageTest, FailuresAreReportedNotThrown) {
    // A store that was never opened answers each call with its failure value: false, no value, the
    // fallback or an empty list.
    KvStore closed;
    EXPECT_FALSE(closed.Save("A", "1"));
    EXPECT_FALSE(closed.LastError().empty());
    EXPECT_FALSE(closed.Load("A").has_value());
    EXPECT_FALSE(closed.SaveMany({{"A", "1"}}));
    EXPECT_EQ(closed.GetPref("p", 5), 5);
    EXPECT_TRUE(closed.Keys().empty());

    KvStore store;
    // SQLite creates a missing file but not a missing folder, so this open has to fail.
    EXPECT_FALSE(store.Open((dir / "no-such-folder" / "save.db").string()));
    EXPECT_FALSE(store.LastError().empty());
    EXPECT_FALSE(store.IsOpen());

    const fs::path garbage = dir / "garbage.db";
    std::ofstream(garbage) << "this is not a database, just some text that is long enough to look like a header";
    // sqlite3_open alone does not read the file, so plain text is noticed only at the first real
    // access. Open has to get that far, name the file in its error and leave the store closed.
    EXPECT_FALSE(store.Open(garbage.string()));
    EXPECT_NE(store.LastError().find("garbage.db"), std::string::npos) << store.LastError();
    EXPECT_FALSE(store.IsOpen());

    ASSERT_TRUE(store.Open(file)); // the same object opens a good file afterwards
    EXPECT_TRUE(store.Save("A", "1"));
}

} // namespace
