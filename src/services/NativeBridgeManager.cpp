/*
 * Turns each bridge call into a call on one host object kept in the current context. Generic calls
 * go through CallNativeFunc, which sends the enum value's text as the function name, while the
 * others use a dedicated host method. Both kinds run inside Guard, so an exception from the host
 * ends in a logged warning and a stub value. BuildState puts the holder into the context; SetHost
 * and Host read it from there.
 */
#include "services/NativeBridgeManager.h"

#include <charconv>
#include <exception>

#include "core/PlayerPrefs.h"
#include "platform/context/Context.h"
#include "platform/host/DesktopHost.h"
#include "platform/log/Log.h"

namespace terminus {

namespace {

// A null host means that none is set yet; Host() fills it on demand.
struct NativeBridgeState {
    std::unique_ptr<host::IHost> host;
};

std::unique_ptr<host::IHost> MakeDesktopHost() {
    host::DesktopHostSettings settings;
    settings.Version = NativeBridgeManager::GetVersion();
#ifdef TERMINUS_DEBUG_BUILD
    settings.IsDebug = true;
#endif
    // HasKey is asked first so that a stored 0 can be told apart from a key that was never
    // written, which answers nullopt.
    settings.Preferences.GetInt = [](const std::string& key) -> std::optional<int64_t> {
        PlayerPrefs& prefs = PlayerPrefs::Get();
        if (!prefs.HasKey(key)) return std::nullopt;
        return prefs.GetInt(key, 0);
    };
    settings.Preferences.SetInt = [](const std::string& key, int64_t value) { PlayerPrefs::Get().SetInt(key, value); };
    return std::make_unique<host::DesktopHost>(std::move(settings));
}

// Runs a host call; logs and answers `stub` when the host fails.
template <class F, class R> R Guard(std::string_view what, F&& call, R stub) {
    // R is deduced from the stub, so the stub's type also fixes the type of a successful answer.
    // The second handler takes exceptions not derived from std::exception, which carry no text to
    // log.
    try {
        return call();
    } catch (const std::exception& e) {
        log::Warning(std::string("NativeBridge ") + std::string(what) + " failed: " + e.what());
    } catch (...) {
        log::Warning(std::string("NativeBridge ") + std::string(what) + " failed");
    }
    return stub;
}

} // namespace

// The texts are what the host receives as function names, so changing one changes the call itself.
std::string_view NativeBridgeManager::FuncNameText(NativeFuncName name) {
    switch (name) {
    case NativeFuncName::Default: return "Default";
    case NativeFuncName::GetChannel: return "GetChannel";
    case NativeFuncName::GetUserId: return "GetUserId";
    case NativeFuncName::GetDeviceID: return "GetDeviceID";
    case NativeFuncName::GetImei: return "GetImei";
    case NativeFuncName::GetOaid: return "GetOaid";
    case NativeFuncName::GetAndroidID: return "GetAndroidID";
    case NativeFuncName::GetPositionID: return "GetPositionID";
    case NativeFuncName::GetInterstitialID: return "GetInterstitialID";
    case NativeFuncName::GetAppID: return "GetAppID";
    case NativeFuncName::SendUmengEvent: return "SendUmengEvent";
    case NativeFuncName::GetSign: return "GetSign";
    case NativeFuncName::GetUrl: return "GetUrl";
    case NativeFuncName::OpenRating: return "OpenRating";
    case NativeFuncName::GetPkg: return "GetPkg";
    case NativeFuncName::GetUa: return "GetUa";
    case NativeFuncName::GetGaid: return "GetGaid";
    case NativeFuncName::GetCategory: return "GetCategory";
    case NativeFuncName::IsDebug: return "IsDebug";
    case NativeFuncName::ShowAddTips: return "ShowAddTips";
    case NativeFuncName::HideSplashImage: return "HideSplashImage";
    }
    // Reached only by a number cast to the enum that matches none of its members.
    return "Default";
}

void NativeBridgeManager::BuildState(Context& ctx) { ctx.Make<NativeBridgeState>(); }

void NativeBridgeManager::SetHost(std::unique_ptr<host::IHost> host) { Context::Current().Get<NativeBridgeState>().host = std::move(host); }

host::IHost& NativeBridgeManager::Host() {
    auto& state = Context::Current().Get<NativeBridgeState>();
    // After SetHost(nullptr) the next call makes a desktop host again. The returned reference
    // lasts until SetHost replaces the host.
    if (!state.host) state.host = MakeDesktopHost();
    return *state.host;
}

std::string NativeBridgeManager::CallNativeFunc(NativeFuncName funcName, const std::string& jsonValue) {
    std::string name(FuncNameText(funcName));
    // Host() is called inside the lambda so that a failure while making the desktop host is caught
    // as well.
    return Guard(
        name, [&] { return Host().CallNativeFunc(name, jsonValue); }, std::string());
}

std::optional<int> NativeBridgeManager::ParseInt(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // std::from_chars accepts a minus sign but no plus, so the plus is removed by hand: " +42 "
    // gives 42, and a lone "+" leaves nothing to parse and gives nullopt.
    if (text.front() == '+') text.remove_prefix(1);
    int value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer must be checked too: "12a" parses as 12 without an error but stops before
    // the "a". "3000000000" fails through ec because it does not fit an int.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

int NativeBridgeManager::GetCategory() {
    std::string answer = CallNativeFunc(NativeFuncName::GetCategory);
    // A failed host arrives here as empty text, so it also ends as 0 and logs a second warning
    // after Guard's.
    if (auto v = ParseInt(answer)) return *v;
    log::Warning("NativeBridge GetCategory answered no integer; using 0");
    return 0;
}

bool NativeBridgeManager::IsDebug() { return CallNativeFunc(NativeFuncName::IsDebug) == "1"; }

void NativeBridgeManager::ShowAddTips() {
    CallNativeFunc(NativeFuncName::ShowAddTips);
    log::Info("NativeBridge ShowAddTips");
}

void NativeBridgeManager::OpenAppStore() {
    // Guard has to return a value, so host calls without a result return a dummy 0 that is
    // dropped.
    Guard(
        "openAppStore",
        [] {
            Host().OpenAppStore();
            return 0;
        },
        0);
}

void NativeBridgeManager::FirebaseOnAdRevenuePaid(const std::string& adSource, const std::string& adFormat, const std::string& adUnitId,
                                                  double revenue) {
    Guard(
        "firebaseOnAdRevenuePaid",
        [&] {
            Host().FirebaseOnAdRevenuePaid(adSource, adFormat, adUnitId, revenue);
            return 0;
        },
        0);
}

void NativeBridgeManager::FirebaseOnAdTimesReport() {
    Guard(
        "firebaseOnAdTimesReport",
        [] {
            Host().FirebaseOnAdTimesReport();
            return 0;
        },
        0);
}

int64_t NativeBridgeManager::FirebaseGetAdTimesCondition() {
    // The stub is written as int64_t{0} because a plain 0 would make Guard return int and narrow
    // the host's answer.
    return Guard(
        "firebaseGetAdTimesCondition", [] { return Host().FirebaseGetAdTimesCondition(); }, int64_t{0});
}

void NativeBridgeManager::FacebookReportAdEvent(int type) {
    log::Info("==Kavro==, facebookReportAdEvent");
    Guard(
        "facebookReportAdEvent",
        [&] {
            Host().FacebookReportAdEvent(type);
            return 0;
        },
        0);
}

// An empty revenue is handed to the host as it is; no default amount replaces it.
void NativeBridgeManager::GoogleAdReportFromCumulative(std::optional<double> revenue) {
    Guard(
        "googleAdReportFromCumulative",
        [&] {
            Host().GoogleAdReportFromCumulative(revenue);
            return 0;
        },
        0);
}

// Needs no host, so MakeDesktopHost can use it while the host is still being made.
std::string NativeBridgeManager::GetVersion() { return TERMINUS_VERSION; }

} // namespace terminus
