/*
 * Exercises the desktop host through its string-named native calls and its analytics calls. A map
 * stands in for stored preferences and outlives the hosts, so several short-lived hosts can play
 * successive runs of one installation. Other tests check how settings turn into answers, and which
 * parts of an analytics event reach the log.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/host/DesktopHost.h"
#include "platform/log/Log.h"

using namespace terminus;
using namespace terminus::host;

namespace {

struct Prefs {
    std::map<std::string, int64_t> values;
    // Both callbacks hold a pointer to this object, so it must stay in place and outlive each host
    // that may call them. A missing key reads as nullopt, which differs from a stored 0.
    HostPreferences Callbacks() {
        return {[this](const std::string& k) -> std::optional<int64_t> {
                    auto it = values.find(k);
                    return it == values.end() ? std::nullopt : std::optional<int64_t>(it->second);
                },
                [this](const std::string& k, int64_t v) { values[k] = v; }};
    }
};

TEST(DesktopHostTest, InstallIdIsMadeOnceAndKeptInThePreferences) {
    Prefs prefs;
    int made = 0;
    DesktopHostSettings s;
    s.Preferences = prefs.Callbacks();
    s.NewInstallId = [&] {
        ++made;
        return uint64_t{0x1234};
    };
    // The host is a temporary, so nothing but the preferences carries the id over to the next one.
    // The number 0x1234 is shown as 16 hex digits, padded with zeros.
    std::string first = DesktopHost(s).CallNativeFunc("GetUserId", "");
    EXPECT_EQ(first, "0000000000001234");
    EXPECT_EQ(prefs.values[DesktopHost::kInstallIdKey], 0x1234);
    EXPECT_EQ(DesktopHost(s).CallNativeFunc("GetUserId", ""), first); // a later run reads it back
    EXPECT_EQ(made, 1);
}

TEST(DesktopHostTest, InstallIdsOfTwoInstallationsDiffer) {
    Prefs a, b;
    DesktopHostSettings sa, sb;
    sa.Preferences = a.Callbacks();
    sb.Preferences = b.Callbacks();
    // NewInstallId is left unset, so the ids come from the host's default; separate preferences
    // keep one host from reading the other's id.
    EXPECT_NE(DesktopHost(sa).InstallId(), DesktopHost(sb).InstallId());
    EXPECT_EQ(DesktopHost(sa).InstallId().size(), 16u);
}

TEST(DesktopHostTest, AnswersChannelDebugUnitsAndNoHardwareIdentifiers) {
    DesktopHostSettings s;
    s.IsDebug = true;
    s.RewardedUnitId = "r";
    s.InterstitialUnitId = "i";
    s.AdTimesCondition = 4;
    DesktopHost host(s);
    EXPECT_EQ(host.CallNativeFunc("GetChannel", ""), "desktop");
    EXPECT_EQ(host.CallNativeFunc("IsDebug", ""), "1");
    EXPECT_EQ(host.CallNativeFunc("GetCategory", ""), "0");
    EXPECT_EQ(host.CallNativeFunc("GetPositionID", ""), "r");
    EXPECT_EQ(host.CallNativeFunc("GetInterstitialID", ""), "i");
    EXPECT_EQ(host.FirebaseGetAdTimesCondition(), 4);
    // Hardware identifiers get the same empty answer as a name the host does not know, so a caller
    // cannot tell the two apart.
    for (const char* id : {"GetDeviceID", "GetImei", "GetOaid", "GetAndroidID", "GetGaid", "GetSign", "GetUa", "NoSuchFunction"})
        EXPECT_EQ(host.CallNativeFunc(id, ""), "") << id;
    s.IsDebug = false;
    EXPECT_EQ(DesktopHost(s).CallNativeFunc("IsDebug", ""), "0");
}

TEST(DesktopHostTest, AnalyticsGoToTheLogAsNameAndValue) {
    log::Capture cap;
    DesktopHost host;
    host.FirebaseOnAdRevenuePaid("Network", "REWARDED", "unit-77", 0.25);
    host.FirebaseOnAdTimesReport();
    EXPECT_TRUE(cap.Contains("Analytics ad_revenue_paid 0.25"));
    EXPECT_TRUE(cap.Contains("Analytics ad_times_report 1"));
    // The event's name and value are logged, but the ad unit's id must stay out.
    EXPECT_FALSE(cap.Contains("unit-77"));
}

} // namespace
