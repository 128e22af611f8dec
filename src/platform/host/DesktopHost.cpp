/*
 * Answers host calls on a desktop from the settings and writes analytics events to the log. Text
 * queries go through CallNativeFunc, which matches the function name and returns a setting, a
 * fixed text or the install id. That id is read from the preferences or made on first request,
 * then kept in memory.
 */
#include "platform/host/DesktopHost.h"

#include <fmt/format.h>

#include <random>

#include "platform/log/Log.h"

namespace terminus::host {

namespace {
// Joins two draws as high and low halves, so 1 and 2 give 0x100000002. Zero is drawn again because
// InstallId takes it to mean that no id exists.
uint64_t EntropyId() {
    std::random_device rd;
    uint64_t id = 0;
    while (id == 0) id = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    return id;
}
} // namespace

DesktopHost::DesktopHost(DesktopHostSettings settings) : _settings(std::move(settings)) {}

const std::string& DesktopHost::InstallId() {
    if (!_installId.empty()) return _installId;
    std::optional<int64_t> stored;
    if (_settings.Preferences.GetInt) stored = _settings.Preferences.GetInt(kInstallIdKey);
    uint64_t id = stored && *stored != 0 ? static_cast<uint64_t>(*stored) : 0;
    if (id == 0) {
        id = _settings.NewInstallId ? _settings.NewInstallId() : 0;
        if (id == 0) id = EntropyId();
        // Stored as the signed value with the same bits: an id of all ones is kept as -1 and casts
        // back unchanged. Without SetInt the id lasts only as long as this object.
        if (_settings.Preferences.SetInt) _settings.Preferences.SetInt(kInstallIdKey, static_cast<int64_t>(id));
    }
    _installId = fmt::format("{:016x}", id);
    return _installId;
}

// The value is used only by SendUmengEvent; an unmatched name gives an empty text, not an error.
std::string DesktopHost::CallNativeFunc(const std::string& funcName, const std::string& value) {
    if (funcName == "GetChannel") return _settings.Channel;
    if (funcName == "GetUserId") return InstallId();
    if (funcName == "GetPositionID") return _settings.RewardedUnitId;
    if (funcName == "GetInterstitialID") return _settings.InterstitialUnitId;
    if (funcName == "GetPkg") return _settings.PackageName;
    if (funcName == "GetCategory") return "0";
    if (funcName == "IsDebug") return _settings.IsDebug ? "1" : "0";
    if (funcName == "SendUmengEvent") {
        log::Info("Analytics " + value);
        return {};
    }
    // Device identifiers, signature, user agent, advertising id: none on a desktop. Notices and the
    // splash picture do not exist either.
    return {};
}

void DesktopHost::OpenAppStore() { log::Info("Host: no store page on the desktop"); }

void DesktopHost::FirebaseOnAdRevenuePaid(const std::string&, const std::string&, const std::string&, double revenue) {
    log::Info(fmt::format("Analytics ad_revenue_paid {}", revenue));
}

void DesktopHost::FirebaseOnAdTimesReport() { log::Info("Analytics ad_times_report 1"); }

void DesktopHost::FacebookReportAdEvent(int type) { log::Info(fmt::format("Analytics ad_event {}", type)); }

void DesktopHost::GoogleAdReportFromCumulative(std::optional<double> revenue) {
    log::Info(revenue ? fmt::format("Analytics ad_cumulative_revenue {}", *revenue) : std::string("Analytics ad_cumulative_revenue null"));
}

} // namespace terminus::host
