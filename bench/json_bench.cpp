// Our JSON text form (Dump, Parse) of a typical save record beside bare nlohmann dump and parse of the
// same value in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "platform/json/Json.h"

namespace {

using terminus::json::Value;

// A record like the timer and wallet records together: floats, 64-bit integers, strings, an int-keyed map.
Value Record() {
    Value v = Value::object();
    std::map<int, float> wallet = {{1, 150.0f}, {2, 12.5f},     {3, 0.1f},   {4, 0.0f},   {5, 3.75f},
                                   {10, 2.0f},  {100, 1234.5f}, {101, 7.0f}, {201, 0.0f}, {202, 99.9f}};
    v["CurrencyDict"] = terminus::json::FromIntMap(wallet);
    // The same number as LastLoginTime below, but held as text, so the record covers both a long
    // string and a 64-bit integer.
    v["OfflineTime"] = "-8585326612554775808";
    // The explicit type keeps this an integer; the value is beyond 2^53, where a double can no
    // longer hold every whole number.
    v["FirstLoginTime"] = int64_t{638'412'345'678'901'234};
    v["NewDayTime"] = int64_t{638'413'200'000'000'000};
    v["LastLoginTime"] = int64_t{-8'585'326'612'554'775'808};
    v["LoginCount"] = 12;
    v["DoubleIncomeTime"] = 1799.5f;
    v["TodayAdCount"] = 3;
    v["IsRated"] = false;
    std::map<int, bool> tipped = {{2, true}, {3, true}, {5, false}, {13, true}};
    v["HUDCountdownTippedDict"] = terminus::json::FromIntMap(tipped);
    Value items = Value::array();
    // A braced list of pairs that each start with a string becomes a JSON object: i = 3 gives _id
    // 3, _level 6 and _price 4.5.
    for (int i = 0; i < 8; ++i) items.push_back(Value{{"_id", i}, {"_level", i * 2}, {"_price", 1.5f * static_cast<float>(i)}});
    v["_items"] = items;
    return v;
}

void BM_OurDump(benchmark::State& state) {
    // Built outside the timed loop, so only the dumping and the release of its result are
    // measured.
    const Value v = Record();
    for (auto _ : state) benchmark::DoNotOptimize(terminus::json::Dump(v));
}
BENCHMARK(BM_OurDump);

void BM_NlohmannDump(benchmark::State& state) {
    const Value v = Record();
    for (auto _ : state) benchmark::DoNotOptimize(v.dump());
}
BENCHMARK(BM_NlohmannDump);

void BM_OurParse(benchmark::State& state) {
    // Both parse benchmarks take their input from our Dump, so they read the same bytes and their
    // times compare directly.
    const std::string text = terminus::json::Dump(Record());
    for (auto _ : state) benchmark::DoNotOptimize(terminus::json::Parse(text));
    // Lets the library report throughput: 1000 iterations over a text of 500 bytes count as 500000
    // bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_OurParse);

void BM_NlohmannParse(benchmark::State& state) {
    const std::string text = terminus::json::Dump(Record());
    for (auto _ : state) benchmark::DoNotOptimize(Value::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NlohmannParse);

} // namespace

BENCHMARK_MAIN();
