#pragma once
// Wiring of the ad service, the host bridge and the telemetry client for a run of the game, and the
// start-up calls the loading view makes once.
#include "platform/ads/DesktopAdNetwork.h"
#include "services/AdManager.h"
#include "services/NetworkManager.h"

namespace terminus {

class Context;

// Builds the services folder's services (after the economy's): the ad service, the telemetry client
// and the host bridge's state.
void BuildServiceServices(Context& ctx);

struct ServicesSettings {
    AdSettings Ads; // Enabled false: rewarded requests fail with the toast
    ads::DesktopAdSettings DesktopAds; // the house-ad network used on the desktop
    TelemetrySettings Telemetry; // empty base address: no telemetry
};

class ServicesStartup {
public:
    // Gives the ad service the desktop network (draws from the game's random service) and configures
    // the telemetry client.
    static void Configure(ServicesSettings settings);
    // The loading view's calls, in order: start record, heartbeat, online settings, ad SDK, then the
    // host's splash picture goes away.
    static void StartAtLoading();
};

} // namespace terminus
