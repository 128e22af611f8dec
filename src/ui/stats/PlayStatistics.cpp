/*
 * Turns the running totals of the income ledger and the passenger flow into amounts per hour of
 * play, and keeps them across sessions as JSON text. Start loads the stored hours, notes the
 * current totals and sets the timer; Sample then books the growth since the last totals into the
 * newest hour and calls Save after each 60 seconds sampled. Start has to come first, or totals
 * reached earlier would count as new. WriteText and ToJson write the same fields, which Read
 * checks on the way back, so the three must change together.
 */
#include "ui/stats/PlayStatistics.h"

#include <cmath>

#include "agents/AgentStation.h"
#include "agents/EntityUtils.h"
#include "core/MyGameEntry.h"
#include "economy/DataTools.h"
#include "persistence/SaveJson.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"

namespace terminus {

double StatsHour::Coins() const {
    double sum = 0;
    for (double c : coins) sum += c;
    return sum;
}

void PlayStatistics::Start() {
    if (auto text = MyGameEntry::Storage().Load(kStoreKey); text && !FromJson(*text))
        log::Warning("The play statistics in the save are damaged; they start again.");
    const IncomeLedger& ledger = IncomeLedger::Get();
    // The totals so far become the baseline, so the first sample counts only what is earned after
    // this point.
    for (size_t i = 0; i < _seenCoins.size(); ++i) _seenCoins[i] = ledger.Coins(static_cast<IncomeSource>(i));
    const AgentFlow& flow = AgentStation::Flow();
    _seenBoarded = flow.PassengersBoarded;
    _seenAngry = flow.PassengersAngry;
    // A second Start would otherwise leave two timers running and count the play time twice.
    _timers.CancelAll();
    MyGameEntry::Timer().Every(_timers, kSampleSeconds, [this] { Sample(kSampleSeconds); });
}

void PlayStatistics::Sample(double seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (!(seconds > 0)) return;
    _playSeconds += seconds;
    // The small step back puts a sample that ends exactly on the hour into the hour it covers:
    // 3600 seconds give hour 0, 3610 give hour 1.
    const auto hour = static_cast<int64_t>(std::floor((_playSeconds - 1e-6) / 3600));
    if (_hours.empty() || _hours.back().hour != hour) {
        StatsHour h;
        h.hour = hour;
        _hours.push_back(h);
        while (_hours.size() > kMaxHours) _hours.pop_front();
    }
    StatsHour& now = _hours.back();
    const IncomeLedger& ledger = IncomeLedger::Get();
    for (size_t i = 0; i < _seenCoins.size(); ++i) {
        const double total = ledger.Coins(static_cast<IncomeSource>(i));
        // A total that fell adds nothing and becomes the new baseline. Seen 500 and total 620 add
        // 120; a total of 50 next adds 0, and 80 after that adds 30.
        now.coins[i] += std::max(0.0, total - _seenCoins[i]);
        _seenCoins[i] = total;
    }
    const AgentFlow& flow = AgentStation::Flow();
    now.boarded += std::max(0, flow.PassengersBoarded - _seenBoarded);
    now.angry += std::max(0, flow.PassengersAngry - _seenAngry);
    _seenBoarded = flow.PassengersBoarded;
    _seenAngry = flow.PassengersAngry;
    const double rate = DataTools::instance().GetIncome(1);
    // One infinite or NaN rate would spoil the hour's sum for good, so it is left out of both the
    // sum and the count, and the mean stays right.
    if (std::isfinite(rate)) {
        now.incomeSum += rate;
        ++now.samples;
    }
    if ((_sinceSave += seconds) >= 60) Save();
}

void PlayStatistics::Save() {
    // Reset even when the store is closed, so the next try comes after another 60 seconds and not
    // at the next sample.
    _sinceSave = 0;
    KvStore& store = MyGameEntry::Storage();
    if (!store.IsOpen()) return;
    _text.clear();
    WriteText(_text);
    store.Save(_key, _text);
}

void PlayStatistics::WriteText(std::string& out) const {
    savejson::TextWriter w(out);
    w.BeginObject();
    w.Key("version");
    w.Int(1);
    w.Key("playSeconds");
    w.Double(_playSeconds);
    w.Key("hours");
    w.BeginArray();
    for (const StatsHour& h : _hours) {
        w.BeginObject();
        w.Key("hour");
        w.Int(h.hour);
        w.Key("coins");
        w.BeginArray();
        // Rounded to two decimals, 12.3456 to 12.35, in the stored text; the hour in memory keeps
        // its full value.
        for (double c : h.coins) w.Double(std::round(c * 100) / 100);
        w.EndArray();
        w.Key("boarded");
        w.Int(h.boarded);
        w.Key("angry");
        w.Int(h.angry);
        w.Key("incomeSum");
        w.Double(h.incomeSum);
        w.Key("samples");
        w.Int(h.samples);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

std::string PlayStatistics::ToJson() const {
    json::Value hours = json::Value::array();
    for (const StatsHour& h : _hours) {
        json::Value coins = json::Value::array();
        for (double c : h.coins) coins.push_back(std::round(c * 100) / 100);
        hours.push_back(json::Value{{"hour", h.hour},
                                    {"coins", coins},
                                    {"boarded", h.boarded},
                                    {"angry", h.angry},
                                    {"incomeSum", h.incomeSum},
                                    {"samples", h.samples}});
    }
    return json::Dump(json::Value{{"version", 1}, {"playSeconds", _playSeconds}, {"hours", hours}});
}

bool PlayStatistics::FromJson(const std::string& text) {
    std::optional<json::Value> parsed = json::Parse(text);
    if (!parsed) return false;
    try {
        return Read(*parsed);
    } catch (const std::exception&) {
        return false; // a field of the wrong kind
    }
}

bool PlayStatistics::Read(const json::Value& v) {
    if (!v.is_object() || !v.contains("hours") || !v["hours"].is_array() || !v.value("playSeconds", json::Value()).is_number())
        return false;
    // Filled aside and moved into _hours after the last check, so a refusal halfway leaves the
    // current statistics whole.
    std::deque<StatsHour> hours;
    for (const json::Value& e : v["hours"]) {
        // The coins need one number per income source; a text with another number of sources is
        // refused as a whole.
        if (!e.is_object() || !e.value("hour", json::Value()).is_number_integer() || !e.contains("coins") || !e["coins"].is_array() ||
            e["coins"].size() != static_cast<size_t>(IncomeSource::Count))
            return false;
        StatsHour h;
        h.hour = e["hour"].get<int64_t>();
        for (size_t i = 0; i < h.coins.size(); ++i) {
            if (!e["coins"][i].is_number()) return false;
            h.coins[i] = std::max(0.0, e["coins"][i].get<double>());
        }
        // The fields from here to samples may be absent and then count as 0; negative values are
        // raised to 0.
        h.boarded = std::max(0, e.value("boarded", 0));
        h.angry = std::max(0, e.value("angry", 0));
        h.incomeSum = std::max(0.0, e.value("incomeSum", 0.0));
        h.samples = std::max(0, e.value("samples", 0));
        // Hours must rise strictly, since Sample compares with the last one alone and the chart
        // places columns by hour number.
        if (!hours.empty() && h.hour <= hours.back().hour) return false;
        hours.push_back(h);
    }
    while (hours.size() > kMaxHours) hours.pop_front();
    const double played = v["playSeconds"].get<double>();
    if (!std::isfinite(played) || played < 0) return false;
    _hours = std::move(hours);
    _playSeconds = played;
    return true;
}

} // namespace terminus
