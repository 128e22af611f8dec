#pragma once
// The ad network behind the game's ad service: one rewarded and one interstitial unit, loaded and shown
// by unit id. A network reports what happens through its listener, always on the main thread, from its
// Update (which the owner calls once per frame) or from inside the call that caused it.
#include <string>

namespace terminus::ads {

enum class AdKind { Rewarded, Interstitial };

// What a network tells about an ad (its own record; callers log names and codes only).
struct AdInfo {
    std::string NetworkName;
    std::string AdFormat;
    std::string AdUnitIdentifier;
    double Revenue = 0;
};

struct AdError {
    int Code = 0;
    std::string Message;
};

// Error codes the networks of this folder report.
namespace ErrorCode {
constexpr int NoFill = 204;
constexpr int NotInitialized = -1;
constexpr int NotReady = -2;
constexpr int Failure = -3; // a configured or simulated failure
constexpr int Disabled = -4; // ads switched off in the settings
} // namespace ErrorCode

class IAdNetworkListener {
public:
    virtual ~IAdNetworkListener() = default;
    virtual void OnSdkInitialized() = 0;
    virtual void OnAdLoaded(AdKind kind, const std::string& unitId, const AdInfo& info) = 0;
    virtual void OnAdLoadFailed(AdKind kind, const std::string& unitId, const AdError& error) = 0;
    virtual void OnAdDisplayed(AdKind kind, const std::string& unitId, const AdInfo& info) = 0;
    virtual void OnAdDisplayFailed(AdKind kind, const std::string& unitId, const AdError& error) = 0;
    virtual void OnAdClicked(AdKind kind, const std::string& unitId, const AdInfo& info) = 0;
    virtual void OnAdRevenuePaid(AdKind kind, const std::string& unitId, const AdInfo& info) = 0;
    virtual void OnAdHidden(AdKind kind, const std::string& unitId, const AdInfo& info) = 0;
    // Rewarded ads only: the player earned the reward (may come before or after the hidden event).
    virtual void OnAdReceivedReward(const std::string& unitId, const AdInfo& info) = 0;
};

class IAdNetwork {
public:
    virtual ~IAdNetwork() = default;
    // The listener must outlive the network or be replaced by null before it dies.
    virtual void SetListener(IAdNetworkListener* listener) = 0;
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void SetSdkKey(const std::string& sdkKey) = 0;
    // Starts initialisation; OnSdkInitialized follows (at once or from a later Update).
    virtual void Initialize() = 0;
    virtual void Load(AdKind kind, const std::string& unitId) = 0;
    virtual bool IsReady(AdKind kind, const std::string& unitId) const = 0;
    virtual void Show(AdKind kind, const std::string& unitId) = 0;
    // Advances the network by `realDt` seconds of real time and delivers what became due.
    virtual void Update(double realDt) = 0;
};

} // namespace terminus::ads
