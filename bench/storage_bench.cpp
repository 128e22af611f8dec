// The save store on this machine's disk, every write a changed value: our store's write of one record
// on the caller's thread, written there and written behind (what a frame pays when the game saves),
// the game's save of its largest record (a fully built station's buildings: text made from the record,
// then handed to the writer), beside a bare SQLite upsert with the same settings. The ratios are
// printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include "BenchSupport.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "game/GameStartup.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/SaveManager.h"
#include "platform/context/Context.h"
#include "platform/json/Json.h"
#include "platform/storage/KvStore.h"

namespace fs = std::filesystem;
using namespace terminus;

namespace {

fs::path BenchDir(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("terminus-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A record of about 2 KB, shaped like a saved building list; `n` changes its values.
std::string Record(int64_t n) {
    std::string s = "{\"BuildingSaveDataDic\":{";
    for (int room = 1; s.size() < 2000; ++room) {
        if (room > 1) s += ',';
        s.append("\"").append(std::to_string(room)).append("\":{\"_level\":").append(std::to_string(room * 3));
        s.append(",\"_leftBuildTime\":")
            .append(std::to_string(n % 600))
            .append(",\"_unclaimedIncome\":")
            .append(std::to_string(n * 7 + room));
        s.append(",\"_items\":[{\"_id\":1,\"_level\":2},{\"_id\":2,\"_level\":1}]}");
    }
    s += "}}";
    return s;
}

// Values made before the timing, so that only the write is timed.
std::vector<std::string> Values() {
    std::vector<std::string> v;
    for (int64_t i = 0; i < 64; ++i) v.push_back(Record(i));
    return v;
}

void BM_KvStoreSave(benchmark::State& state) {
    const bool behind = state.range(0) != 0;
    const fs::path dir = BenchDir(behind ? "kv-behind" : "kv");
    KvStore store;
    if (!store.Open((dir / "save.db").string())) return state.SkipWithError(store.LastError().c_str());
    if (behind && !store.StartWriteBehind()) return state.SkipWithError(store.LastError().c_str());
    const std::vector<std::string> values = Values();
    size_t i = 0;
    for (auto _ : state)
        if (!store.Save("BuildingSaveData", values[i++ % values.size()])) state.SkipWithError(store.LastError().c_str());
    store.Flush();
    size_t written = 0;
    std::vector<std::pair<std::string, std::string>> failed;
    store.TakeWriteOutcome(written, failed);
    if (behind) state.counters["written"] = static_cast<double>(written); // the others were replaced while waiting
    if (!failed.empty()) state.SkipWithError(failed.front().second.c_str());
    store.Close();
    fs::remove_all(dir);
}
BENCHMARK(BM_KvStoreSave)->Arg(0)->Arg(1)->ArgName("behind");

// The game's save of one record: SaveManager::WriteRecord of a fully built station's buildings into
// a store that writes behind.
void BM_RecordSave(benchmark::State& state) {
    const fs::path dir = BenchDir("record");
    Context ctx;
    ContextScope scope(ctx);
    BuildServices(ctx);
    Global::Get().IsDebug = false;
    KvStore& store = MyGameEntry::Storage();
    if (!store.Open((dir / "save.db").string()) || !store.StartWriteBehind()) return state.SkipWithError(store.LastError().c_str());
    SaveManager manager;
    manager.SetSaveHelper(std::make_unique<DefaultSaveHelper>());
    auto record = std::make_unique<BuildingSaveData>();
    if (!record->FromJson(*json::Parse(bench::FullStationSave()))) return state.SkipWithError("the station's buildings do not load");
    BuildingSaveData& buildings = *record;
    for (const SaveRecordType& type : AllSaveRecordTypes())
        if (type.name == BuildingSaveData::kTypeName) manager.AddSaveData(std::move(record), type);
    int level = 0;
    for (auto _ : state) {
        buildings.SetRoomLevel(3, 1 + level++ % 10);
        if (!manager.WriteRecord(buildings)) state.SkipWithError(manager.SaveFailure().c_str());
    }
    store.Flush();
    state.counters["record_bytes"] = static_cast<double>(json::Dump(buildings.ToJson()).size());
    manager.Shutdown();
    store.Close();
    fs::remove_all(dir);
}
BENCHMARK(BM_RecordSave);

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
    const std::vector<std::string> values = Values();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& value = values[i++ % values.size()];
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(upsert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(upsert);
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    fs::remove_all(dir);
}
BENCHMARK(BM_BareSqliteUpsert);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatio("BM_KvStoreSave/behind:0", "BM_BareSqliteUpsert", " (our store writing on the caller's thread)");
    reporter.PrintRatio("BM_KvStoreSave/behind:1", "BM_BareSqliteUpsert", " (our store writing behind: the caller's share)");
    reporter.PrintRatio("BM_RecordSave", "BM_BareSqliteUpsert", " (the game's save of its largest record, on the frame)");
    return 0;
}
