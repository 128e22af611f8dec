#pragma once
// The guides (tutorials), by the id that keys them in the guide table and in the guide save record.
// A guide's id is also the "step id" the guide record reports while it runs.

namespace terminus {

enum class GuideId : int {
    ShortDistanceBusBuild = 1,
    SecurityBuild = 2,
    ShortDistanceBusUpgrade = 3,
    ParkingUpgrade = 4,
    SuperMarketBuild = 5,
    Repair = 6,
    Manager = 7,
};

} // namespace terminus
