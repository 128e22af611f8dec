#pragma once
// The game's only door to the host application. Every call is synchronous on the main thread; a host
// that fails (throws) is logged and the call answers its stub value: empty text, category 0, debug
// false, ad-count threshold 0. Numbers in answers are parsed defensively.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/Host.h"

namespace terminus {

class Context;

class NativeBridgeManager {
public:
    enum class NativeFuncName : int {
        Default = 0,
        GetChannel = 1,
        GetUserId = 2,
        GetDeviceID = 3,
        GetImei = 4,
        GetOaid = 5,
        GetAndroidID = 6,
        GetPositionID = 7,
        GetInterstitialID = 8,
        GetAppID = 9,
        SendUmengEvent = 10,
        GetSign = 11,
        GetUrl = 12,
        OpenRating = 13,
        GetPkg = 14,
        GetUa = 15,
        GetGaid = 16,
        GetCategory = 17,
        IsDebug = 18,
        ShowAddTips = 19,
        HideSplashImage = 20,
    };
    static std::string_view FuncNameText(NativeFuncName name);

    // Builds the bridge's state (which holds the host) in the context; at start-up.
    static void BuildState(Context& ctx);
    // Replaces the current context's host. Without one, the first call makes the desktop host (install id
    // in the player preferences, the build's version and debug flag).
    static void SetHost(std::unique_ptr<host::IHost> host);
    static host::IHost& Host();

    // The generic call; the stub "" when the host fails.
    static std::string CallNativeFunc(NativeFuncName funcName, const std::string& jsonValue = {});

    static std::string GetChannel() { return CallNativeFunc(NativeFuncName::GetChannel); }
    static std::string GetUserId() { return CallNativeFunc(NativeFuncName::GetUserId); }
    static std::string GetDeviceID() { return CallNativeFunc(NativeFuncName::GetDeviceID); }
    static std::string GetImei() { return CallNativeFunc(NativeFuncName::GetImei); }
    static std::string GetOaid() { return CallNativeFunc(NativeFuncName::GetOaid); }
    static std::string GetAndroidID() { return CallNativeFunc(NativeFuncName::GetAndroidID); }
    static std::string GetPositionID() { return CallNativeFunc(NativeFuncName::GetPositionID); }
    static std::string GetInterstitialID() { return CallNativeFunc(NativeFuncName::GetInterstitialID); }
    static std::string GetAppID() { return CallNativeFunc(NativeFuncName::GetAppID); }
    static void SendUmengEvent(const std::string& eventName) { CallNativeFunc(NativeFuncName::SendUmengEvent, eventName); }
    static std::string GetSign() { return CallNativeFunc(NativeFuncName::GetSign); }
    static std::string GetUrl() { return CallNativeFunc(NativeFuncName::GetUrl); }
    static void OpenRating() { CallNativeFunc(NativeFuncName::OpenRating); }
    static std::string GetPackageName() { return CallNativeFunc(NativeFuncName::GetPkg); }
    static std::string GetUa() { return CallNativeFunc(NativeFuncName::GetUa); }
    static std::string GetGaid() { return CallNativeFunc(NativeFuncName::GetGaid); }
    // The user category; 0 when the answer is not a decimal 32-bit integer.
    static int GetCategory();
    // True only for the exact answer "1".
    static bool IsDebug();
    static void ShowAddTips();
    static void HideSplashImage() { CallNativeFunc(NativeFuncName::HideSplashImage); }

    static void OpenAppStore();
    static void FirebaseOnAdRevenuePaid(const std::string& adSource, const std::string& adFormat, const std::string& adUnitId,
                                        double revenue);
    static void FirebaseOnAdTimesReport();
    static int64_t FirebaseGetAdTimesCondition();
    static void FacebookReportAdEvent(int type);
    static void GoogleAdReportFromCumulative(std::optional<double> revenue);

    // The application's version (from the build, not the host).
    static std::string GetVersion();

    // Decimal 32-bit integer, blanks around it allowed; nullopt otherwise.
    static std::optional<int> ParseInt(std::string_view text);
};

} // namespace terminus
