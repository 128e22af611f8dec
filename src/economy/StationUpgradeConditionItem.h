#pragma once
// One requirement of the next station level: a security machine or a building at a level.
namespace terminus {

enum class StationUpgradeConditionType : int { Null = 0, City = 1, Security = 2, Building = 3 };

struct StationUpgradeConditionItem {
    StationUpgradeConditionType ConditionType = StationUpgradeConditionType::Null;
    int NeedId = 0; // machine id (Security) or room id (Building)
    int NeedLv = 0;
};

} // namespace terminus
