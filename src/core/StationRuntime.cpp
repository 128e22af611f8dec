#include "core/StationRuntime.h"

namespace terminus {
namespace {

// The station before a world is installed: no agents, no walk points to parse, nothing to spawn.
class NoStation : public StationRuntime {
public:
    float SubwayNumWithAdd() override { return 0; }
    float TaxiInterval() override { return 0; }
    void InitBuildings() override {}
    bool IsScanning() override { return false; }
    void SetAutoGraphUpdateInterval(float) override {}
    bool ArePointsParsed() override { return true; }
    void ParsePoints() override {}
    int CustomerCount() override { return 0; }
    int TaxiQueueCount() override { return 0; }
    void SpawnCustomer() override {}
    void SpawnTaxi() override {}
    void PlayMainMusic() override {}
};

} // namespace

StationRuntime& StationRuntimeSlot::Get() {
    if (!_runtime) _runtime = std::make_unique<NoStation>();
    return *_runtime;
}

} // namespace terminus
