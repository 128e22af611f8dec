#pragma once
// Level and name look-ups shared by every condition and condition text of the economy, the measure of
// the time away, and the station's income rate. Also the small number and text rules that the
// economy's formulas share.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/GuideId.h"
#include "core/Singleton.h"

namespace terminus {

class DataTools : public SingletonBase<DataTools> {
public:
    // ---- look-ups (ids outside 2..20 answer 0) ----
    int GetTransportBuildingLevel(int buildingId) const;
    int GetTransportBuildingSubItemLevel(int buildingId, int itemId) const;
    std::string GetTransportBuildingName(int buildingId) const;
    std::string GetTransportBuildingSubItemName(int buildingId, int itemId) const;
    std::string GetTransportBuildingSubItemDes(int buildingId, int itemId) const;

    // ---- time away ----
    static constexpr int kMinOfflineSeconds = 300;
    static constexpr int kOfflineCapSeconds = 7200;
    static constexpr int kOfflineManagerCapSeconds = 21600;

    // Measures the time since the offline stamp; answers OfflineTimeValid when `isValid`, else OfflineTime.
    int SetOfflineTimeToInt(bool isValid);
    // OfflineTimeValid = min(OfflineTime, cap): 2 h, or 6 h while the offline manager is owned.
    void UpdateOfflineTimeValid();
    int GetOfflineTime(bool isValid);
    // Shortens running builds by the valid time (transport buildings, shops, security machines).
    void ReduceLeftBuildTimeByOfflineTime();
    // Forgets the measured time (after the offline reward was collected).
    void ClearOfflineTime();
    // Whether the store's offline manager is owned (longer offline cap).
    static bool HasOfflineManager();

    int OfflineTime = 0;
    int OfflineTimeValid = 0;

    // Station income over `seconds`: ((security + transport + supermarket) × 0.5 + shops) × seconds,
    // each a base rate in coins per second. Computed in double so that large rates never overflow.
    double GetIncome(int seconds) const;

    // ---- shared rules ----
    // Round to the nearest integer, halves to even.
    static int RoundToEvenInt(double value);
    // Diamonds that finish a build now: one per started ten seconds left.
    static int FinishNowDiamonds(int leftBuildTime) {
        return leftBuildTime <= 0 ? 0 : leftBuildTime / 10 + (leftBuildTime % 10 != 0 ? 1 : 0);
    }
    // The finish-now price of a build: nothing while `freeDuring`, the guide that teaches this build,
    // runs; FinishNowDiamonds otherwise.
    static int FinishNowCost(int leftBuildTime, GuideId freeDuring);
    // Round up to a whole number through a 32-bit signed integer, saturating at its range.
    static int32_t CeilToInt32(float value);
    // Replaces "{0}", "{1}", ... with the arguments; other text is copied as it is.
    static std::string FormatText(std::string_view format, const std::vector<std::string>& args);
    // The localized text of a key.
    static std::string GetText(const std::string& key);
};

} // namespace terminus
