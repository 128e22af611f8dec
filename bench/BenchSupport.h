#pragma once
// What the benchmarks share: the passenger-sized Detour crowd agent our walkers are compared against,
// and a console reporter that keeps each run's time and counters for the ratios printed at the end.
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/Enums.h"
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
    ap.updateFlags =
        DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | (avoidance ? DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION : 0);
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
inline std::vector<int> AddPassengerAgents(dtCrowd& crowd, const std::vector<Vec3>& starts, int count, Random& rng, bool avoidance,
                                           const std::function<void(int)>& target) {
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

namespace detail {
inline std::string Items(std::initializer_list<int> ids, int level) {
    std::string out;
    for (int id : ids)
        out += (out.empty() ? "" : ",") +
            ("{\"_id\":" + std::to_string(id) + ",\"_level\":" + std::to_string(level) + ",\"_leftBuildTime\":0}");
    return out;
}

inline std::string Room(int level, const std::string& items) {
    return "{\"_level\":" + std::to_string(level) + ",\"_leftBuildTime\":0,\"_unclaimedIncome\":0,\"_items\":[" + items + "]}";
}
} // namespace detail

// The buildings record of a station with every room built: the transport rooms at level 10 with
// every track at 5, all six security machines, the parking at its top (taxis every 5 s, six bays, 60
// passengers a train), the supermarket and every shop with their goods, the station at its top.
inline std::string FullStationSave() {
    using detail::Items;
    using detail::Room;
    std::string rooms;
    for (int id = 1; id <= 20; ++id) {
        std::string room;
        if (id == ToInt(EnumRoomID::Parking)) room = Room(1, Items({0}, 16) + "," + Items({1}, 6) + "," + Items({2}, 27));
        else if (IsTransportRoom(id)) room = Room(10, Items({0, 1, 2, 3}, 5));
        else if (id == ToInt(EnumRoomID::Security)) room = Room(1, Items({0, 1, 2, 3, 4, 5}, 5));
        else if (id >= 14 && id <= 19) {
            std::string goods;
            for (int g = 1; g <= (id == 14 ? 6 : 5); ++g) goods += (goods.empty() ? "" : ",") + Items({id * 100 + g}, 2);
            room = Room(1, goods);
        } else if (id == ToInt(EnumRoomID::TransportStation)) room = Room(12, "");
        rooms += (rooms.empty() ? "" : ",") + ("\"" + std::to_string(id) + "\":" + room);
    }
    return "{\"BuildingSaveDataDic\":{" + rooms + "}}";
}

// A wallet record that buys anything.
inline const char* RichWalletSave() {
    return R"({"CurrencyDict":{"1":1e12,"2":1e6,"3":0.0,"4":0.0,"5":0.0,"10":0.0,"100":0.0,"101":0.0,"201":0.0,"202":0.0}})";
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
