/*
 * Keeps string values and integer preferences in a SQLite file through a fixed set of prepared
 * statements. Open checks that the file is a save store before anything is written to it, then
 * creates missing tables and prepares the statements; the key and preference calls fetch theirs
 * through Prepare and report errors through Fail. Once write-behind is started, Save only queues a
 * value, and a writer thread with its own connection to the same file writes it. Load and Exists
 * therefore ask the queue before the database, Delete clears the key from it, and SaveMany and
 * Keys wait until it is empty. Preferences do not go through the queue.
 */
#include "platform/storage/KvStore.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>

namespace terminus {

namespace {

// Indexed by the Stmt values, so the order here must follow that enum. BEGIN IMMEDIATE takes the
// write lock at once, so a competing writer is met at the start of a batch and not halfway through
// it.
const char* const kSql[] = {
    "SELECT value FROM kv WHERE key = ?1",
    "SELECT 1 FROM kv WHERE key = ?1",
    "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    "DELETE FROM kv WHERE key = ?1",
    "SELECT key FROM kv ORDER BY key",
    "SELECT value FROM prefs WHERE key = ?1",
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

// The explicit length allows text without a terminator, and SQLITE_TRANSIENT makes SQLite take its
// own copy, so the text need not outlive the call.
bool BindText(sqlite3_stmt* s, int index, std::string_view text) {
    return sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

// The text is fetched before its length, because fetching may convert the value and change the
// byte count. SQL NULL reads as an empty string.
std::string ColumnText(sqlite3_stmt* s, int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    const int n = sqlite3_column_bytes(s, column);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

// Steps a statement that returns no rows; it is reset again by the next Prepare.
bool StepDone(sqlite3_stmt* s) { return sqlite3_step(s) == SQLITE_DONE; }

// The store's own tables. A file that holds other tables, or these tables in another shape, belongs
// to something else and is not written.
struct ColumnShape {
    const char* name;
    const char* type;
    bool notNull;
    // Position within the primary key as table_info reports it, counted from 1; 0 means the column
    // is not part of the key.
    int pk;
};
struct TableShape {
    const char* name;
    ColumnShape key, value;
    const char* text; // how it reads in a message
};
// The key columns are listed as nullable because SQLite reports a TEXT PRIMARY KEY without NOT
// NULL that way. These shapes must match the CREATE TABLE statements in Open, or a store would be
// refused the next time it is opened.
constexpr TableShape kTables[] = {
    {"kv", {"key", "TEXT", false, 1}, {"value", "TEXT", true, 0}, "(key TEXT PRIMARY KEY, value TEXT NOT NULL)"},
    {"prefs", {"key", "TEXT", false, 1}, {"value", "INTEGER", true, 0}, "(key TEXT PRIMARY KEY, value INTEGER NOT NULL)"},
};

// Compares without regard to case, so a column declared "text" matches "TEXT". Both ends are
// passed to std::equal, so words of different length differ.
bool SameWord(const std::string& a, const char* b) {
    return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

// Foreign means the file was read and holds something else; Unreadable means SQLite failed. Open
// sets _damaged only for some Unreadable cases.
enum class Schema { Ours, Foreign, Unreadable };

// Reads the file's schema without writing anything. `why` says what is foreign about it, or SQLite's
// error when it cannot be read (a file that is not a database fails here).
Schema CheckSchema(sqlite3* db, std::string& why) {
    sqlite3_stmt* s = nullptr;
    // The message is copied before the statement is finalized. Finalizing null does nothing, so
    // this also serves when preparing failed.
    auto error = [&] {
        why = sqlite3_errmsg(db);
        sqlite3_finalize(s);
        return Schema::Unreadable;
    };
    // SQLite's internal tables are skipped. The underscore is escaped because LIKE would otherwise
    // take it as any character and also hide a table such as "sqliteXdata".
    if (sqlite3_prepare_v2(
            db, "SELECT type, name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name", -1,
            &s, nullptr) != SQLITE_OK)
        return error();
    std::vector<std::string> tables;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const std::string type = ColumnText(s, 0), name = ColumnText(s, 1);
        const bool ours = std::any_of(std::begin(kTables), std::end(kTables), [&](const TableShape& t) { return name == t.name; });
        if (!ours) {
            why = "it holds the " + type + " '" + name + "', which is no part of a save store";
            sqlite3_finalize(s);
            return Schema::Foreign;
        }
        tables.push_back(name);
    }
    if (rc != SQLITE_DONE) return error();
    sqlite3_finalize(s);
    // Cleared so that a later call of the error lambda cannot finalize the same statement twice.
    s = nullptr;
    // A table that is absent is accepted, so a new, empty file counts as ours.
    for (const TableShape& t : kTables) {
        if (std::find(tables.begin(), tables.end(), t.name) == tables.end()) continue; // made below
        if (sqlite3_prepare_v2(db, (std::string("PRAGMA table_info(") + t.name + ")").c_str(), -1, &s, nullptr) != SQLITE_OK)
            return error();
        std::string columns;
        bool same = true;
        int n = 0;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const std::string name = ColumnText(s, 1), type = ColumnText(s, 2);
            const bool notNull = sqlite3_column_int(s, 3) != 0;
            const int pk = sqlite3_column_int(s, 5);
            // A third column has no wanted shape and so makes the table foreign. A table with only
            // a matching key column passes this test but ends with n = 1, which the count check
            // after the loop refuses.
            const ColumnShape* want = n == 0 ? &t.key : n == 1 ? &t.value : nullptr;
            same = same && want && name == want->name && SameWord(type, want->type) && notNull == want->notNull && pk == want->pk;
            columns +=
                (n++ ? ", " : "") + name + (type.empty() ? "" : " " + type) + (pk ? " PRIMARY KEY" : "") + (notNull ? " NOT NULL" : "");
        }
        if (rc != SQLITE_DONE) return error();
        sqlite3_finalize(s);
        s = nullptr;
        if (!same || n != 2) {
            why = std::string("its table ") + t.name + " has the columns (" + columns + "), not " + t.text;
            return Schema::Foreign;
        }
    }
    return Schema::Ours;
}

// A write past the process's file-size limit fails with an error instead of ending the process
// (SIGXFSZ), so a full save is a failed save like any other.
void IgnoreFileSizeSignal() {
    // The static initializer runs once per process, even when several threads open stores. A
    // handler the program has already installed is left alone.
    static const bool once = [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)once;
}

// When a write failed and the files are at the file-size limit (ulimit -f), that is the cause.
std::string FileSizeLimitCause(const std::string& path) {
    struct rlimit limit {};
    if (path.empty() || path == ":memory:" || ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
    // The failed write may have gone to the database, its WAL or its rollback journal, so the
    // largest of them counts; files that are missing are skipped.
    uintmax_t largest = 0;
    for (const char* suffix : {"", "-wal", "-journal"}) {
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(path + suffix, ec);
        if (!ec) largest = std::max(largest, size);
    }
    // A write that does not fit below the limit fails before the file reaches it: a page's margin.
    constexpr uintmax_t kMargin = 64 * 1024;
    // With a limit of 1048576 bytes the cause is reported once a file has 983040 bytes or more.
    if (largest + kMargin < limit.rlim_cur) return {};
    return "the file size limit of " + std::to_string(limit.rlim_cur) + " bytes (ulimit -f) is reached";
}

} // namespace

static_assert(sizeof(kSql) / sizeof(kSql[0]) == 10, "one text per statement");

// The writer thread of StartWriteBehind: its own store on the same file, and the values waiting for it,
// one per key in the order their keys were first queued.
struct KvStore::Writer {
    struct Entry {
        std::string key, value;
    };
    // Opened before the thread starts and closed after it is joined; in between only the writer
    // thread uses it. Connections are opened with NOMUTEX, so two threads must not use one at the
    // same time.
    KvStore store;
    // Guards all members below except the thread.
    std::mutex mutex;
    // wake calls the writer when there is work or a stop; idle calls those waiting in Flush and
    // Forget after each write.
    std::condition_variable wake, idle;
    std::vector<Entry> queue;
    std::vector<Entry> spare; // written entries, their buffers kept for the next values queued
    // Changed only under the mutex and left alone during a write, so Pending can read it while
    // Save does.
    Entry current; // the value being written (its buffers are kept for the next)
    bool writing = false, stop = false;
    size_t written = 0;
    std::vector<std::pair<std::string, std::string>> failed;
    std::thread thread;

    void Queue(const std::string& key, const std::string& value) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            Entry* e = nullptr;
            // A value still waiting is replaced in place: queueing a=1, b=2, a=3 leaves a=3, b=2.
            // A value already being written is no longer in the queue, so a newer one for its key
            // gets a new entry.
            for (Entry& q : queue)
                if (q.key == key) e = &q;
            if (!e) {
                if (spare.empty()) queue.emplace_back();
                else {
                    queue.push_back(std::move(spare.back()));
                    spare.pop_back();
                }
                e = &queue.back();
                e->key = key;
            }
            e->value = value;
        }
        wake.notify_one();
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // A stop request alone does not end the loop while values wait, so everything queued
            // is still tried before the thread ends.
            wake.wait(lock, [this] { return stop || !queue.empty(); });
            if (queue.empty()) break; // stopping with nothing left
            // The swap takes the next value and leaves the previous one's buffers in the queue
            // slot, from where they go to the spares.
            std::swap(current, queue.front());
            spare.push_back(std::move(queue.front()));
            queue.erase(queue.begin());
            // Set under the same lock that took the value from the queue, so Pending finds the
            // value at every moment until its write has ended.
            writing = true;
            // The lock is released during the disk write, so callers can queue and look up values
            // meanwhile.
            lock.unlock();
            const bool ok = store.Save(current.key, current.value);
            lock.lock();
            writing = false;
            if (ok) ++written;
            else failed.emplace_back(current.key, store.LastCause());
            // Flush and Forget wait for different conditions, so all waiters are woken to check
            // their own.
            idle.notify_all();
        }
        idle.notify_all();
    }

    // Returns when nothing is queued or being written. A failed write also counts as finished;
    // TakeWriteOutcome tells about it.
    void Flush() {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return queue.empty() && !writing; });
    }

    // The value of `key` that is queued or being written (what a read must answer), if any.
    bool Pending(const std::string& key, std::string* value) {
        std::lock_guard<std::mutex> lock(mutex);
        // The queue is searched first because a queued value is newer than the one being written
        // for the same key.
        for (auto it = queue.rbegin(); it != queue.rend(); ++it)
            if (it->key == key) {
                if (value) *value = it->value;
                return true;
            }
        if (writing && current.key == key) {
            if (value) *value = current.value;
            return true;
        }
        return false;
    }

    // Drops the queued value of `key` and waits while one is being written.
    void Forget(const std::string& key) {
        std::unique_lock<std::mutex> lock(mutex);
        std::erase_if(queue, [&](const Entry& e) { return e.key == key; });
        // Without this wait, a write in progress could commit after the caller's delete and bring
        // the key back.
        idle.wait(lock, [&] { return !(writing && current.key == key); });
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_one();
        if (thread.joinable()) thread.join();
        store.Close();
    }
};

KvStore::KvStore() = default;
KvStore::~KvStore() { Close(); }

// Reads the connection's latest error, so it must run before another SQLite call replaces it. It
// returns false so that callers can fail in one statement.
bool KvStore::Fail(const std::string& what) {
    _lastError = what;
    _lastCause = _db ? sqlite3_errmsg(_db) : "save store is not open";
    if (_db) {
        // Extended result codes are on, so the low byte gives the primary code:
        // SQLITE_IOERR_WRITE, 778, becomes 10, SQLITE_IOERR.
        const int code = sqlite3_errcode(_db) & 0xff;
        if (code == SQLITE_FULL || code == SQLITE_IOERR)
            if (std::string limit = FileSizeLimitCause(_path); !limit.empty()) _lastCause = std::move(limit);
    }
    if (_db) {
        _lastError += ": ";
        _lastError += _lastCause;
    }
    return false;
}

// Closes whatever was open first, and on failure leaves the store closed with the reason in
// _lastError.
bool KvStore::Open(const std::string& path) {
    Close();
    _lastError.clear();
    _damaged = false;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        _lastError = "cannot open save store '" + path + "': " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // SQLite usually hands out a handle even when opening fails, and it must be closed;
        // closing null does nothing.
        sqlite3_close_v2(db);
        return false;
    }
    _db = db;
    _path = path;
    sqlite3_extended_result_codes(_db, 1);
    // Waits up to two seconds for a lock another connection holds, such as the one of the writer
    // thread, before reporting busy.
    sqlite3_busy_timeout(_db, 2000);
    IgnoreFileSizeSignal();
    // Nothing is written to a file that holds something other than a save store.
    std::string why;
    // Must come before the journal mode and the tables are set up, since those steps change the
    // file.
    const Schema schema = CheckSchema(_db, why);
    if (schema != Schema::Ours) {
        // Read before Close drops the connection that holds the code. A busy file or an I/O error
        // does not count as damage.
        const int code = sqlite3_errcode(_db) & 0xff;
        _damaged = schema == Schema::Unreadable && (code == SQLITE_NOTADB || code == SQLITE_CORRUPT);
        std::string error =
            "cannot open save store '" + path + "': " + (schema == Schema::Foreign ? "it is no save store of this game: " : "") + why;
        Close();
        _lastError = std::move(error);
        return false;
    }
    // journal_mode answers with a row; Exec ignores rows. A file that is not a database fails here.
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL") ||
        !Exec("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)") ||
        !Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)")) {
        const int code = sqlite3_errcode(_db) & 0xff;
        _damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
        std::string error = "cannot open save store '" + path + "': " + _lastError;
        Close();
        _lastError = std::move(error);
        return false;
    }
    for (int i = 0; i < kStmtCount; ++i) {
        // The statements stay prepared until Close, which also clears up those already made when a
        // later one fails.
        if (sqlite3_prepare_v3(_db, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &_stmts[i], nullptr) != SQLITE_OK) {
            std::string error = "cannot open save store '" + path + "': " + sqlite3_errmsg(_db);
            Close();
            _lastError = std::move(error);
            return false;
        }
    }
    return true;
}

bool KvStore::QuickCheck(std::string& detail) {
    detail.clear();
    if (!_db) {
        detail = "save store is not open";
        return false;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(_db, "PRAGMA quick_check(1)", -1, &s, nullptr) != SQLITE_OK) {
        detail = sqlite3_errmsg(_db);
        return false;
    }
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) detail = ColumnText(s, 0);
    else detail = sqlite3_errmsg(_db);
    sqlite3_finalize(s);
    return rc == SQLITE_ROW && detail == "ok";
}

bool KvStore::BackupTo(const std::string& path) {
    _lastError.clear();
    if (!_db) return Fail("back up to '" + path + "'");
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Captures `dest` by reference and closes it, so each failure path after this point goes
    // through here exactly once.
    auto fail = [&](const std::string& why) {
        _lastError = "cannot back up the save store to '" + path + "': " + why;
        _lastCause = why;
        sqlite3_close_v2(dest);
        return false;
    };
    if (rc != SQLITE_OK) return fail(dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc));
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", _db, "main");
    if (!backup) return fail(sqlite3_errmsg(dest));
    // One step copies every page; a busy source (another connection writing) is waited for briefly.
    for (int attempt = 0; attempt < 200; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        sqlite3_sleep(10);
    }
    // The backup must be finished before either outcome, because it holds on to both connections.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) return fail(sqlite3_errstr(rc));
    // The pages carry the source's WAL mode; the copy becomes one self-contained file.
    char* message = nullptr;
    if (sqlite3_exec(dest, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied before the message is freed.
        const std::string why = message ? message : sqlite3_errmsg(dest);
        sqlite3_free(message);
        return fail(why);
    }
    if (sqlite3_close_v2(dest) != SQLITE_OK) {
        // Keeps the lambda from closing the same handle a second time.
        dest = nullptr;
        return fail("the copy could not be closed");
    }
    return true;
}

// Uses its own read-only connection, so it needs no open store and does not create a missing file;
// that fails at opening.
bool KvStore::CheckFile(const std::string& path, std::string& detail) {
    detail.clear();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        detail = db ? sqlite3_errmsg(db) : "cannot open the file";
        sqlite3_close_v2(db);
        return false;
    }
    // Puts the first column of the first row into `text`. A query without rows gives false and an
    // empty text, a failing one gives false and SQLite's message.
    auto firstRow = [&](const char* sql, std::string& text) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
            text = sqlite3_errmsg(db);
            return false;
        }
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) text = ColumnText(s, 0);
        else text = rc == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(db));
        sqlite3_finalize(s);
        return rc == SQLITE_ROW;
    };
    bool ok = firstRow("PRAGMA integrity_check(1)", detail) && detail == "ok";
    if (ok) {
        // An empty file reads as an empty database: it is no copy of a store.
        std::string tables;
        // The count is compared as text because ColumnText has SQLite convert the number; both
        // tables must be there.
        ok = firstRow("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('kv', 'prefs')", tables) && tables == "2";
        detail = ok ? "ok" : "the file holds no save store";
    }
    sqlite3_close_v2(db);
    return ok;
}

// May be called repeatedly. The writer goes first so that its values are written, and the
// statements are finalized before their connection is closed.
void KvStore::Close() {
    if (_writer) {
        _writer->Stop(); // writes what is queued first
        _writer.reset();
    }
    for (sqlite3_stmt*& s : _stmts) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

bool KvStore::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        _lastError = message ? message : sqlite3_errmsg(_db);
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Resets the shared statement from its last use, so a caller must have taken its results before
// the same statement is prepared again. It also clears _lastError, so an error still needed has to
// be copied first. Returns null when the store is closed.
sqlite3_stmt* KvStore::Prepare(Stmt which) {
    _lastError.clear();
    if (!_db) {
        _lastError = "save store is not open";
        _lastCause = _lastError;
        return nullptr;
    }
    sqlite3_stmt* s = _stmts[which];
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return s;
}

bool KvStore::StartWriteBehind() {
    if (_writer) return true;
    if (!_db) {
        _lastError = "save store is not open";
        return false;
    }
    // A second connection to such a path would get a separate, private database instead of this
    // one's data.
    if (_path.empty() || _path == ":memory:") {
        _lastError = "an in-memory save store has no file to write behind";
        return false;
    }
    auto writer = std::make_unique<Writer>();
    if (!writer->store.Open(_path)) {
        _lastError = "cannot write the save store on its own thread: " + writer->store.LastError();
        return false;
    }
    // The thread keeps a plain pointer, which stays valid when the unique_ptr moves into _writer.
    // _writer is set only on success, so after a failure Save still writes directly.
    writer->thread = std::thread([w = writer.get()] { w->Run(); });
    _writer = std::move(writer);
    return true;
}

void KvStore::Flush() {
    if (_writer) _writer->Flush();
}

// Hands over the results since the last call and resets them, so each write is reported once.
void KvStore::TakeWriteOutcome(size_t& written, std::vector<std::pair<std::string, std::string>>& failed) {
    written = 0;
    failed.clear();
    if (!_writer) return;
    std::lock_guard<std::mutex> lock(_writer->mutex);
    written = _writer->written;
    _writer->written = 0;
    failed.swap(_writer->failed);
}

bool KvStore::Exists(const std::string& key) {
    if (_writer && _writer->Pending(key, nullptr)) return true;
    sqlite3_stmt* s = Prepare(kExists);
    if (!s) return false;
    if (!BindText(s, 1, key)) return Fail("exists '" + key + "'");
    const int rc = sqlite3_step(s);
    // Reset at once: a statement left on its row keeps a read snapshot open, and the connection's
    // next write would then fail at once ("database is locked") after the writer thread commits.
    sqlite3_reset(s);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail("exists '" + key + "'");
    return false;
}

// A pending value is answered from memory, as this connection cannot see it before the commit. If
// its write fails, later loads give what the file still holds.
std::optional<std::string> KvStore::Load(const std::string& key) {
    if (std::string pending; _writer && _writer->Pending(key, &pending)) return pending;
    sqlite3_stmt* s = Prepare(kLoad);
    if (!s) return std::nullopt;
    if (!BindText(s, 1, key)) {
        Fail("load '" + key + "'");
        return std::nullopt;
    }
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        // Copied before the reset, which invalidates the column's memory.
        std::string value = ColumnText(s, 0);
        sqlite3_reset(s);
        return value;
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) Fail("load '" + key + "'");
    return std::nullopt;
}

bool KvStore::Upsert(const std::string& key, const std::string& value) {
    sqlite3_stmt* s = Prepare(kUpsert);
    if (!s) return false;
    if (!BindText(s, 1, key) || !BindText(s, 2, value) || !StepDone(s)) return Fail("save '" + key + "'");
    sqlite3_reset(s); // releases the statement's hold on the write
    return true;
}

// With a writer, true only means that the value is queued; whether it was written is learned from
// TakeWriteOutcome.
bool KvStore::Save(const std::string& key, const std::string& value) {
    if (_writer) {
        _lastError.clear();
        _writer->Queue(key, value);
        return true;
    }
    return Upsert(key, value); // one statement in autocommit: its own transaction
}

// Writes all pairs in one transaction or none of them. The queue is emptied first, since an older
// queued value could otherwise overwrite one of these afterwards.
bool KvStore::SaveMany(const std::vector<std::pair<std::string, std::string>>& pairs) {
    Flush();
    sqlite3_stmt* begin = Prepare(kBegin);
    if (!begin) return false;
    if (!StepDone(begin)) return Fail("begin");
    sqlite3_reset(begin);
    for (const auto& [key, value] : pairs) {
        if (!Upsert(key, value)) {
            // Kept because it is the cause to report. The rollback uses the statements directly,
            // as Prepare would clear the error.
            const std::string error = _lastError;
            sqlite3_reset(_stmts[kUpsert]);
            // Some errors, such as a full disk, make SQLite roll back by itself. Autocommit is
            // then on again, and another ROLLBACK would itself fail.
            if (sqlite3_get_autocommit(_db) == 0) {
                sqlite3_reset(_stmts[kRollback]);
                sqlite3_step(_stmts[kRollback]);
                sqlite3_reset(_stmts[kRollback]);
            }
            _lastError = error;
            return false;
        }
    }
    sqlite3_stmt* commit = Prepare(kCommit);
    if (!StepDone(commit)) {
        Fail("commit");
        const std::string error = _lastError;
        // A commit refused as busy leaves the transaction open; unless it is rolled back, the next
        // BEGIN on this connection fails.
        if (sqlite3_get_autocommit(_db) == 0) {
            sqlite3_reset(_stmts[kRollback]);
            sqlite3_step(_stmts[kRollback]);
            sqlite3_reset(_stmts[kRollback]);
        }
        _lastError = error;
        return false;
    }
    sqlite3_reset(commit);
    return true;
}

// The key is taken out of the queue before the row is deleted, so that no earlier save can restore
// it. Deleting a key that does not exist succeeds.
bool KvStore::Delete(const std::string& key) {
    if (_writer) _writer->Forget(key);
    sqlite3_stmt* s = Prepare(kDelete);
    if (!s) return false;
    if (!BindText(s, 1, key) || !StepDone(s)) return Fail("delete '" + key + "'");
    sqlite3_reset(s);
    return true;
}

// Flushes first so that newly queued keys are listed. On a read error the keys found so far are
// returned and _lastError is set.
std::vector<std::string> KvStore::Keys() {
    Flush();
    std::vector<std::string> keys;
    sqlite3_stmt* s = Prepare(kKeys);
    if (!s) return keys;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) keys.push_back(ColumnText(s, 0));
    if (rc != SQLITE_DONE) Fail("list keys");
    sqlite3_reset(s);
    return keys;
}

// A missing preference, a closed store and a failed read all give the default; only the latter two
// leave an error in _lastError.
int64_t KvStore::GetPref(std::string_view key, int64_t defaultValue) {
    sqlite3_stmt* s = Prepare(kGetPref);
    if (!s) return defaultValue;
    if (!BindText(s, 1, key)) {
        Fail(fmt::format("read preference '{0}'", key));
        return defaultValue;
    }
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const int64_t value = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        return value;
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) Fail(fmt::format("read preference '{0}'", key));
    return defaultValue;
}

// Shares GetPref's statement and looks only at whether a row comes back, so a stored 0 counts as
// present.
bool KvStore::HasPref(std::string_view key) {
    sqlite3_stmt* s = Prepare(kGetPref);
    if (!s) return false;
    if (!BindText(s, 1, key)) return Fail(fmt::format("read preference '{0}'", key));
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail(fmt::format("read preference '{0}'", key));
    return false;
}

// Written at once on this connection even when a writer runs, so it can wait for the writer's lock
// up to the busy timeout.
bool KvStore::SetPref(std::string_view key, int64_t value) {
    sqlite3_stmt* s = Prepare(kSetPref);
    if (!s) return false;
    if (!BindText(s, 1, key) || sqlite3_bind_int64(s, 2, value) != SQLITE_OK || !StepDone(s))
        return Fail(fmt::format("write preference '{0}'", key));
    sqlite3_reset(s);
    return true;
}

} // namespace terminus
