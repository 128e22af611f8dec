#pragma once
// The Detour crowd agent that the benchmarks compare our walkers against: a passenger-sized agent.
#include <DetourCrowd.h>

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

} // namespace terminus::bench
