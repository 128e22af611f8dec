#pragma once
// The host on a desktop: no hardware identifier is read. The user id is a random install id made once
// and kept in the preference store (through the callbacks given); the channel is "desktop"; version and
// debug flag come from the settings; analytics calls are written to the log as event name and value.
// Unit ids of the ad network are settings (empty by default).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/host/Host.h"

namespace terminus::host {

// Integer preferences of the device (the prefs table of the save file in the game).
struct HostPreferences {
    std::function<std::optional<int64_t>(const std::string& key)> GetInt;
    std::function<void(const std::string& key, int64_t value)> SetInt;
};

struct DesktopHostSettings {
    std::string Channel = "desktop";
    std::string PackageName = "terminus";
    std::string Version;
    bool IsDebug = false;
    std::string RewardedUnitId;
    std::string InterstitialUnitId;
    int64_t AdTimesCondition = 0; // closes of rewarded ads before the one-time ad-count report
    HostPreferences Preferences;
    // Makes a fresh install id (non-zero); none: 64 bits from the operating system's entropy source.
    std::function<uint64_t()> NewInstallId;
};

class DesktopHost : public IHost {
public:
    static constexpr const char* kInstallIdKey = "DesktopInstallId";

    explicit DesktopHost(DesktopHostSettings settings = {});

    std::string CallNativeFunc(const std::string& funcName, const std::string& value) override;
    void OpenAppStore() override;
    void FirebaseOnAdRevenuePaid(const std::string& adSource, const std::string& adFormat, const std::string& adUnitId,
                                 double revenue) override;
    void FirebaseOnAdTimesReport() override;
    int64_t FirebaseGetAdTimesCondition() override { return _settings.AdTimesCondition; }
    void FacebookReportAdEvent(int type) override;
    void GoogleAdReportFromCumulative(std::optional<double> revenue) override;

    // The install id as 16 lowercase hex digits; made and stored on first use.
    const std::string& InstallId();
    const DesktopHostSettings& Settings() const { return _settings; }

private:
    DesktopHostSettings _settings;
    std::string _installId;
};

} // namespace terminus::host
