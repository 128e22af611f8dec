#pragma once
// The save store on SQLite: table kv(key TEXT PRIMARY KEY, value TEXT NOT NULL) for the save records and
// prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) for small integer preferences, in one file.
// WAL mode, synchronous FULL, one transaction per write: a crash at any moment leaves every value readable.
// All SQL uses bound parameters. Errors are returned (with LastError), never thrown. The file's folder
// must exist (the caller creates it).
//
// With StartWriteBehind, Save only queues the value for a writer thread that has its own connection to
// the file: the commit and its wait for the disk leave the caller's thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace terminus {

class KvStore {
public:
    KvStore();
    ~KvStore();
    KvStore(const KvStore&) = delete;
    KvStore& operator=(const KvStore&) = delete;

    // Opens or creates the file (":memory:" for an in-memory store). False with LastError on failure.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return _db != nullptr; }
    const std::string& LastError() const { return _lastError; }
    // The reason of the last failure without what was being done ("disk I/O error", ...), so failures
    // of different keys with one reason read the same.
    const std::string& LastCause() const { return _lastCause; }
    // The last Open failed because the file is not a database or is damaged (not for a file that
    // cannot be read or written, which is no reason to set it aside).
    bool OpenFoundDamagedFile() const { return _damaged; }
    // SQLite's quick check of the open file: true when it answers "ok", else false with its first
    // finding in `detail`.
    bool QuickCheck(std::string& detail);
    // Copies the open store into a new file at `path` through SQLite's online backup; the copy is a
    // plain single-file database (no WAL). False with LastError; a partial file may be left behind.
    bool BackupTo(const std::string& path);
    // SQLite's full integrity check of a store file, opened read-only: true when it answers "ok" and the
    // file holds the store's tables, else false with the first finding in `detail`.
    static bool CheckFile(const std::string& path, std::string& detail);

    bool Exists(const std::string& key);
    std::optional<std::string> Load(const std::string& key);
    bool Save(const std::string& key, const std::string& value);
    // Writes all pairs in one transaction (all or nothing).
    bool SaveMany(const std::vector<std::pair<std::string, std::string>>& pairs);
    bool Delete(const std::string& key);
    std::vector<std::string> Keys();

    int64_t GetPref(std::string_view key, int64_t defaultValue);
    bool HasPref(std::string_view key);
    bool SetPref(std::string_view key, int64_t value);

    // From now on Save queues the value (a newer value of a key replaces one still waiting) for a
    // writer thread with its own connection to this file, and answers true at once; the writer's
    // outcome is read with TakeWriteOutcome. Load and Exists answer a key's queued value, Delete
    // drops it, Keys and SaveMany wait for the queue: each sees every value saved before it. Close
    // writes what is queued. Not for ":memory:". False with LastError (Save then keeps writing on
    // this thread).
    bool StartWriteBehind();
    bool WritesBehind() const { return _writer != nullptr; }
    // Waits until every queued value is written or has failed (at once without a writer).
    void Flush();
    // What the writer did since the last call: how many values it wrote, and the keys it could not
    // write with the cause of each (oldest first; the caller saves them again).
    void TakeWriteOutcome(size_t& written, std::vector<std::pair<std::string, std::string>>& failed);

private:
    struct Writer;
    enum Stmt { kLoad, kExists, kUpsert, kDelete, kKeys, kGetPref, kSetPref, kBegin, kCommit, kRollback, kStmtCount };
    bool Exec(const char* sql);
    // The cached statement, reset and with its bindings cleared; null with LastError when not open.
    sqlite3_stmt* Prepare(Stmt which);
    bool Fail(const std::string& what);
    bool Upsert(const std::string& key, const std::string& value);
    sqlite3* _db = nullptr;
    sqlite3_stmt* _stmts[kStmtCount] = {};
    std::string _path;
    std::unique_ptr<Writer> _writer;
    std::string _lastError;
    std::string _lastCause;
    bool _damaged = false;
};

} // namespace terminus
