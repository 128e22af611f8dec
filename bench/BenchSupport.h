#pragma once
// What the benchmarks share: the passenger-sized Detour crowd agent our walkers are compared against,
// and a console reporter that keeps each run's time and counters for the ratios printed at the end.
#include <benchmark/benchmark.h>
#include <DetourCrowd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace terminus::bench {

inline dtCrowdAgentParams PassengerAgentParams(float maxSpeed, bool avoidance, unsigned char queryFilterType = 0) {
    dtCrowdAgentParams ap{};
    ap.radius = 0.2f;
    ap.height = 1.8f;
    ap.maxAcceleration = 1000.0f;
    ap.maxSpeed = maxSpeed;
    ap.collisionQueryRange = ap.radius * 12.0f;
    ap.pathOptimizationRange = ap.radius * 30.0f;
    ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS |
                     (avoidance ? DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION : 0);
    ap.separationWeight = 2.0f;
    ap.queryFilterType = queryFilterType;
    return ap;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
            for (const auto& [name, counter] : r.counters) counters[r.benchmark_name()][name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Prints "ratio ours / theirs = x" (with `note` behind it) when both ran.
    void PrintRatio(const std::string& ours, const std::string& theirs, const char* note = "") const {
        auto a = times.find(ours), b = times.find(theirs);
        if (a == times.end() || b == times.end() || b->second <= 0) return;
        std::printf("ratio %s / %s = %.3f%s\n", ours.c_str(), theirs.c_str(), a->second / b->second, note);
    }
    std::map<std::string, double> times;
    std::map<std::string, std::map<std::string, double>> counters;
};

} // namespace terminus::bench
