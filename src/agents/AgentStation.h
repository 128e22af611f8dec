#pragma once
// The running-game loop's view of the living station: arrival rates from the parking lot, the scene's
// buildings and walk points, the pathfinder's scanning state, and passengers and taxis spawned through
// the agent registry. Flow() is what the run's summary reports.
#include "agents/EntityUtils.h"
#include "core/StationRuntime.h"

namespace terminus {

class AgentStation : public StationRuntime {
public:
    // Makes the living station the context's station runtime and lets the manager data spawn the
    // manager characters through the registry. Returns the installed station.
    static AgentStation& Install();

    float SubwayNumWithAdd() override;
    float TaxiInterval() override;
    void InitBuildings() override;
    bool IsScanning() override;
    void SetAutoGraphUpdateInterval(float seconds) override { _autoGraphUpdateInterval = seconds; }
    bool ArePointsParsed() override;
    void ParsePoints() override;
    int CustomerCount() override { return EntityUtils::GetEntityTotalCount(EnumEntity::Customer); }
    int TaxiQueueCount() override { return static_cast<int>(EntityUtils::TaxiQueueList().size()); }
    void SpawnCustomer() override;
    void SpawnTaxi() override;
    void PlayMainMusic() override;

    float AutoGraphUpdateInterval() const { return _autoGraphUpdateInterval; }
    static constexpr size_t kStationTimers = 256;
    static constexpr size_t kStationPassengers = 1024; // room made at start for what passengers hold
    static constexpr size_t kFrameEvents = 64;
    // Counters of the run; PassengersNow is the live passenger count.
    static const AgentFlow& Flow() { return EntityUtils::Flow(); }
    static int PassengersNow() { return EntityUtils::GetEntityTotalCount(EnumEntity::Customer); }
    // Game seconds the longest-present passenger has been in the station (0 with none): a passenger
    // who stays far longer than a visit takes is stuck.
    static double OldestPassengerSeconds();

private:
    float _autoGraphUpdateInterval = 0;
};

} // namespace terminus
