/*
 * Builds the ad, telemetry and host bridge services, passes the run's settings on to the first
 * two, and makes the loading view's opening calls on instances that were built beforehand.
 */
#include "services/ServicesStartup.h"

#include "core/MyGameEntry.h"
#include "platform/random/Random.h"
#include "services/NativeBridgeManager.h"

namespace terminus {

void BuildServiceServices(Context& ctx) {
    ContextScope scope(ctx);
    AdManager::BuildInstance(ctx);
    NetworkManager::BuildInstance(ctx);
    NativeBridgeManager::BuildState(ctx);
}

void ServicesStartup::Configure(ServicesSettings settings) {
    ads::DesktopAdSettings desktop = std::move(settings.DesktopAds);
    // Either flag alone can switch the desktop network off. With Ads.Enabled false no network is
    // made at all and the ad service receives null.
    desktop.Enabled = desktop.Enabled && settings.Ads.Enabled;
    if (!desktop.Uniform01) desktop.Uniform01 = [] { return MyGameEntry::Rand().Value(); };
    std::unique_ptr<ads::IAdNetwork> network;
    if (settings.Ads.Enabled) network = std::make_unique<ads::DesktopAdNetwork>(std::move(desktop));
    AdManager::GetInstance().SetNetwork(std::move(network), std::move(settings.Ads));
    NetworkManager::GetInstance().Configure(std::move(settings.Telemetry));
}

void ServicesStartup::StartAtLoading() {
    NetworkManager& net = NetworkManager::GetInstance();
    net.PostStart();
    net.StartHeart();
    net.GetOnlineKv();
    AdManager::GetInstance().InitGameSdk();
    NativeBridgeManager::HideSplashImage();
}

} // namespace terminus
