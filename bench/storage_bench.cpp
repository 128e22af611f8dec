// The save store's write of one record beside a bare SQLite upsert with the same settings, so the ratio
// shows what our layer costs on this machine's disk.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/storage/KvStore.h"

namespace fs = std::filesystem;

namespace {

fs::path BenchDir(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("terminus-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A record of about 2 KB, shaped like a saved building list.
std::string Record() {
    std::string s = "{\"BuildingSaveDataDic\":{";
    for (int room = 1; s.size() < 2000; ++room) {
        if (room > 1) s += ',';
        s.append("\"").append(std::to_string(room)).append("\":{\"_level\":").append(std::to_string(room * 3));
        s.append(",\"_leftBuildTime\":0,\"_unclaimedIncome\":125,\"_items\":[{\"_id\":1,\"_level\":2},{\"_id\":2,\"_level\":1}]}");
    }
    s += "}}";
    return s;
}

void BM_KvStoreSave(benchmark::State& state) {
    const fs::path dir = BenchDir("kv");
    terminus::KvStore store;
    if (!store.Open((dir / "save.db").string())) {
        state.SkipWithError(store.LastError().c_str());
        return;
    }
    const std::string value = Record();
    for (auto _ : state) {
        if (!store.Save("BuildingSaveData", value)) state.SkipWithError(store.LastError().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(value.size()));
    store.Close();
    fs::remove_all(dir);
}
BENCHMARK(BM_KvStoreSave);

void BM_BareSqliteUpsert(benchmark::State& state) {
    const fs::path dir = BenchDir("raw");
    sqlite3* db = nullptr;
    sqlite3_open((dir / "save.db").string().c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", -1, &upsert,
                       nullptr);
    const std::string key = "BuildingSaveData";
    const std::string value = Record();
    for (auto _ : state) {
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(upsert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(upsert);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(value.size()));
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    fs::remove_all(dir);
}
BENCHMARK(BM_BareSqliteUpsert);

} // namespace

BENCHMARK_MAIN();
