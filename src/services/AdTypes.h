#pragma once
// Outcomes and labels of the ad service.
#include <string_view>

namespace terminus {

// Outcome passed to a reward callback.
enum class WatchAdState : int { Default = 0, Successful = 1, Failed = 2 };

// Why a rewarded ad is requested (the `loc` of the ad telemetry record).
enum class EnumAdType : int {
    Default = 0,
    DoubleIncome = 1,
    GetDiamond = 2,
    GetMoney = 3,
    OfflineDouble = 4,
    LoginDouble = 5,
    ManagerSkipCdTime = 6,
    QueueTimeAdd = 7,
    CustomerAdd = 8,
    Turntable = 9,
    TurntableDouble = 10,
    ExploreSpeedUp = 11,
    ExploreDouble = 12,
};

// The member name ("DoubleIncome"); the number as text for a value outside the list.
std::string_view EnumAdTypeName(EnumAdType type);

// Labels of the ad telemetry record.
enum class AdType : int { RewardAd = 1, BannerAd = 2, NativeAd = 3, InterstitialAd = 4, SplashAd = 5 };
enum class AdOpt : int { Complete = 1, Fail = 2 };
enum class AdPlf : int { TouTiao = 1, GDT = 2, Other = 3 };

} // namespace terminus
