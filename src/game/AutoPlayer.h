#pragma once
// The automatic player: every few seconds of game time it takes the best action it can afford through
// the economy's player operations, choosing by payback time (cost / added coins per second), and it
// always repairs waiting vehicles, claims finished tasks and collects shop income. It records the
// run's milestones, income and passenger flow for the pacing report. RunAutoPlay drives a whole run:
// play sessions, time away with the offline reward on return, or one long session.
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace terminus {

struct Milestone {
    std::string what;
    double playSeconds = 0;
    double calendarSeconds = 0;
};

struct IncomeSample {
    double playSeconds = 0;
    double calendarSeconds = 0;
    double incomePerSecond = 0; // the station's rate (DataTools::GetIncome(1))
    double coins = 0; // wallet balance
};

struct FlowHour {
    int hour = 0; // play hour, from 0
    int boarded = 0;
    int lost = 0; // passengers who left angry
};

struct AutoPlayRecord {
    std::vector<Milestone> milestones;
    std::vector<IncomeSample> income;
    std::vector<FlowHour> flow;
    std::map<std::string, double> coinsBySource;
    std::map<std::string, int> actions; // successful actions by operation name
    // At the end: the best options the player saw (key, coins, estimated gain/s, score in seconds),
    // and the last refusal of operations it could not take.
    std::vector<std::string> openOptions;
    std::map<std::string, std::string> refusals;
    // The longest calendar stretch without a purchase: its length, where it began and ended (calendar
    // and play seconds) and the purchases on either side ("start" / "end" when the run bounds it).
    struct Wall {
        double seconds = 0;
        double fromCalendar = 0, fromPlay = 0, toCalendar = 0, toPlay = 0;
        std::string after = "start", before = "end";
    } longestWall;
    double playSeconds = 0;
    double calendarSeconds = 0;
    int sessions = 0;
    std::string command;
};

class AutoPlayer {
public:
    explicit AutoPlayer(double decideEverySeconds = 5) : _decideEvery(decideEverySeconds) {}
    // Call between frames with the game's context installed; acts when a decision is due.
    void Update(double playSeconds, double calendarSeconds);
    // Milestones and samples up to now (call with the game's context installed).
    void Observe(double playSeconds, double calendarSeconds);
    // Books offline coins collected on return.
    void AddOfflineCoins(double coins) { _record.coinsBySource["offline"] += coins; }
    // Completes the record with the ledger's sources (game context installed).
    void Finish(double playSeconds, double calendarSeconds);
    AutoPlayRecord& Record() { return _record; }

private:
    struct Candidate {
        std::string key; // operation and its ids, e.g. "UpgradeLevel 3"
        double cost = 0; // coins
        double gain = 0; // estimated added coins per second
    };
    void Chores();
    void Decide(double playSeconds);
    std::vector<Candidate> Candidates() const;
    bool Run(const std::string& key);
    void Mark(const std::string& what, double playSeconds, double calendarSeconds);
    double EstimatedGain(const std::string& key, double income) const;
    void NotePurchase(const std::string& key, double playSeconds, double calendarSeconds);

    double _decideEvery;
    double _nextDecision = 0;
    double _nextSample = 0;
    double _calendar = 0;
    std::map<std::string, double> _learnedGain; // measured income rise of the last purchase of a key
    std::map<std::string, double> _blockedUntil; // refused operations rest until then (play seconds)
    std::map<std::string, bool> _reached;
    double _lastPurchaseCalendar = 0, _lastPurchasePlay = 0;
    std::string _lastPurchase = "start";
    AutoPlayRecord _record;
    int _lastBoarded = 0, _lastLost = 0;
    int _hour = 0;
};

struct AutoPlayOptions {
    std::string assetsDir;
    std::string reportDir;
    uint64_t seed = 1;
    double days = 1;
    double playMinutes = 0; // 0: one session without breaks
    double awayHours = 8;
    float step = 0.25f; // game seconds per frame
    std::string command; // the command line, for the report
    std::ostream* progress = nullptr;
};

// Plays a fresh game (its save lives under reportDir/autoplay-data while it runs) until `days` of
// calendar time have passed. False with a message when the game does not start.
bool RunAutoPlay(const AutoPlayOptions& options, AutoPlayRecord& record, std::string& error, const std::function<bool()>& stop = {});

} // namespace terminus
