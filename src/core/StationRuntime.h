#pragma once
// What the running-game loop needs from the station: arrival rates, the agent counts, spawning, the
// walk points, the pathfinder's state and the main music. The world installs its implementation in
// the context; until a station is built, the empty station answers with no agents and spawns nothing.
#include <memory>

#include "platform/context/Context.h"

namespace terminus {

class StationRuntime {
public:
    virtual ~StationRuntime() = default;
    virtual float SubwayNumWithAdd() = 0; // passengers per minute, boost included
    virtual float TaxiInterval() = 0; // seconds between taxis
    virtual void InitBuildings() = 0;
    virtual bool IsScanning() = 0;
    virtual void SetAutoGraphUpdateInterval(float seconds) = 0;
    virtual bool ArePointsParsed() = 0;
    virtual void ParsePoints() = 0;
    virtual int CustomerCount() = 0;
    virtual int TaxiQueueCount() = 0;
    virtual void SpawnCustomer() = 0;
    virtual void SpawnTaxi() = 0;
    virtual void PlayMainMusic() = 0;
};

// Holds the current station runtime in the context.
class StationRuntimeSlot {
public:
    StationRuntime& Get();
    void Set(std::unique_ptr<StationRuntime> runtime) { _runtime = std::move(runtime); }
    static StationRuntime& Current() { return Context::Current().Get<StationRuntimeSlot>().Get(); }

private:
    std::unique_ptr<StationRuntime> _runtime;
};

} // namespace terminus
