#pragma once
// Arithmetic of offline earnings and of the station's income rate, free of the managers that feed it.
#include <cstdint>

namespace terminus::offline {

// Seconds away that count for offline earnings: 0 below the minimum (5 minutes, also for a clock that
// went backwards or NaN), else the span truncated to whole seconds (at most the int range).
int OfflineSecondsFromSpan(double spanSeconds);

// The paid part of the time away: capped at 2 hours, or 6 hours with the offline manager.
int OfflineValidSeconds(int offlineSeconds, bool hasOfflineManager);

// Station income over `seconds` from the four per-second rates: the security, transport and
// supermarket rates count at the income factor (0.5), the small shops in full.
float IncomeOverSeconds(float securityRate, float transportRate, float supermarketRate, float shopRate, int seconds);

} // namespace terminus::offline
