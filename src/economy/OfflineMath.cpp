/*
 * Pure functions that turn a time span into whole seconds, cap them, and turn rates and seconds
 * into income.
 */
#include "economy/OfflineMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/Constant.h"

namespace terminus::offline {

int OfflineSecondsFromSpan(double spanSeconds) {
    constexpr double kMinimum = Constant::Config::OFFLINE_MIN_TIME * 60.0;
    // Written as a negated comparison so that NaN lands here too.
    if (!(spanSeconds >= kMinimum)) return 0;
    // Converting a double beyond the int range is undefined, so long spans saturate first.
    if (spanSeconds >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(spanSeconds);
}

int OfflineValidSeconds(int offlineSeconds, bool hasOfflineManager) {
    const int capHours = hasOfflineManager ? Constant::Config::OFFLINE_MANAGER_MAX_TIME : Constant::Config::OFFLINE_MAX_TIME;
    return std::clamp(offlineSeconds, 0, capHours * 3600);
}

// With rates 2, 1, 1, shops 3, a factor of 0.5 and 10 seconds: (4 × 0.5 + 3) × 10 = 50.
float IncomeOverSeconds(float securityRate, float transportRate, float supermarketRate, float shopRate, int seconds) {
    return ((securityRate + transportRate + supermarketRate) * Constant::Config::INCOME_RATE + shopRate) * static_cast<float>(seconds);
}

} // namespace terminus::offline
