#pragma once
// What the benchmarks share: the passenger-sized Detour crowd agent our walkers are compared against,
// and a console reporter that keeps each run's time and counters for the ratios printed at the end.
#include <benchmark/benchmark.h>
#include <DetourCrowd.h>

#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/physics/Geometry.h"
#include "platform/random/Random.h"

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

// Sends crowd agent `idx` to the mesh point nearest `p` under the crowd's filter `filter`.
inline void MoveAgentTo(dtCrowd& crowd, int idx, const Vec3& p, int filter = 0) {
    const float ext[3] = {2, 4, 2};
    const float pos[3] = {p.x, p.y, p.z};
    dtPolyRef ref = 0;
    float at[3];
    crowd.getNavMeshQuery()->findNearestPoly(pos, ext, crowd.getFilter(filter), &ref, at);
    if (ref) crowd.requestMoveTarget(idx, ref, at);
}

// `count` passenger-sized agents spread over the start points (up to 2 m aside), each given its
// first target; the ids in order (-1 where the crowd was full).
inline std::vector<int> AddPassengerAgents(dtCrowd& crowd, const std::vector<Vec3>& starts, int count, Random& rng,
                                           bool avoidance, const std::function<void(int)>& target) {
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) {
        const Vec3 p = starts[static_cast<size_t>(i) % starts.size()] + Vec3{rng.RangeF(-2, 2), 0, 0};
        const dtCrowdAgentParams ap = PassengerAgentParams(rng.RangeF(1.5f, 3.0f), avoidance);
        const float pos[3] = {p.x, p.y, p.z};
        const int idx = crowd.addAgent(pos, &ap);
        ids.push_back(idx);
        if (idx >= 0) target(idx);
    }
    return ids;
}

// The agent reached its target (or can not): time to give it the next one.
inline bool AgentArrived(const dtCrowdAgent& ag) {
    if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED) return true;
    return ag.targetState == DT_CROWDAGENT_TARGET_VALID && dtVdist2D(ag.npos, ag.targetPos) <= 0.2f;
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
