#pragma once
// What the statistics popup charts: per hour of play, the coins earned by source, the passengers who
// boarded and who left angry, and the station's income per second (the mean of its samples). The
// hours are counted in game time across sessions and kept in the save store under one key, a week
// of them at most; the current hour grows as the game runs (a sample every 10 game seconds).
#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "economy/IncomeLedger.h"
#include "platform/context/Context.h"
#include "platform/json/JsonFwd.h"
#include "platform/time/Timers.h"

namespace terminus {

struct StatsHour {
    int64_t hour = 0; // play hour since the first sample, from 0
    std::array<double, static_cast<size_t>(IncomeSource::Count)> coins{};
    int boarded = 0;
    int angry = 0;
    double incomeSum = 0; // income per second, summed over the samples
    int samples = 0;

    double Coins() const;
    double IncomePerSecond() const { return samples > 0 ? incomeSum / samples : 0; }
};

class PlayStatistics {
public:
    static constexpr const char* kStoreKey = "PlayStatistics";
    static constexpr size_t kMaxHours = 7 * 24;
    static constexpr double kSampleSeconds = 10;

    static PlayStatistics& Get() { return Context::Current().Get<PlayStatistics>(); }

    // Reads the stored hours and starts sampling (the running game has begun).
    void Start();
    // Takes one sample of `seconds` of play: the coins and passengers since the last one, the rate now.
    void Sample(double seconds);
    // Writes the hours to the store.
    void Save();

    const std::deque<StatsHour>& Hours() const { return _hours; }
    double PlaySeconds() const { return _playSeconds; }

    // The stored form, and reading it back (false, nothing changed, for a text that is not one).
    std::string ToJson() const;
    bool FromJson(const std::string& text);
    // Appends the text of ToJson, printed without a tree (the periodic save reuses its buffer).
    void WriteText(std::string& out) const;

private:
    bool Read(const json::Value& v);
    std::deque<StatsHour> _hours;
    double _playSeconds = 0;
    std::array<double, static_cast<size_t>(IncomeSource::Count)> _seenCoins{};
    int _seenBoarded = 0, _seenAngry = 0;
    double _sinceSave = 0;
    std::string _key = kStoreKey, _text; // the save's, kept for their storage
    TimerOwner _timers;
};

} // namespace terminus
