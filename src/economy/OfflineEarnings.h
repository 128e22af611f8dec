#pragma once
// The offline reward offered on return: the station's income over the valid time away, halved, and
// its collection (single, doubled after a rewarded ad, tripled for diamonds). Collecting moves the
// offline stamp to now, so one absence pays once.
#include "core/Outcome.h"

namespace terminus {

enum class OfflineCollectKind : int { Single = 1, AdDouble = 2, DiamondTriple = 3 };

class OfflineEarnings {
public:
    static constexpr int kTripleDiamondPrice = 50;
    static constexpr double kOfflineIncomeRate = 0.5;

    // trunc(GetIncome(valid seconds) × 0.5) in double, within [0, largest float]; 0 when nothing is due.
    static double GetReward();
    // The coins a collection of that kind pays (the reward × 1, 2 or 3, within the wallet's range).
    static double GetReward(OfflineCollectKind kind);
    // Text of the cap label: "{0}h MAX" with 2, or 6 with the offline manager.
    static int GetCapHours();

    // Pays the reward of that kind into the wallet (the ad kind is called after the ad was watched),
    // resets the offline stamp and forgets the measured time. Not possible when nothing is due.
    static Outcome Collect(OfflineCollectKind kind);
};

} // namespace terminus
