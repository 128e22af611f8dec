#pragma once
// The game's ad service. Every rewarded request goes through ShowRewardAdOrUsePrivilege and its callback
// receives exactly one outcome: Successful (ad-free privilege, an ad ticket, or an ad watched to its
// reward) or Failed (no ad to show, display failure, closed before the reward, replaced by a newer
// request, ads switched off). The reward belongs to the ad that earned it: the outcome of a shown ad
// waits for both its hidden and its reward events (up to kRewardWaitSeconds after the close).
//
// Failed loads are retried with exponential back-off (2, 4, ... 64 s); interstitials come at most once
// per Inter_CD seconds. Watch-video buttons turn grey or coloured with the availability of an ad.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "platform/ads/AdNetwork.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Timers.h"
#include "services/AdTypes.h"

namespace terminus {

struct AdSettings {
    bool Enabled = true;
    std::string SdkKey; // a setting of the build; never logged
};

class AdManager : public SingletonBase<AdManager>, private ads::IAdNetworkListener {
public:
    using Callback = std::function<void(WatchAdState)>;
    static constexpr const char* TAG = "AdManager";
    static constexpr const char* AdReportTime = "AD_REPORT_TIME";
    static constexpr const char* kOnlyVideoBtn = "OnlyVideoBtn";
    static constexpr const char* kAdFailToastKey = "广告失败提示";
    static constexpr double kRewardWaitSeconds = 1.0;
    static constexpr int kMaxBackoffExponent = 6;

    // What the service does to the screens; the defaults use the UI form manager and the text table.
    struct UiHooks {
        std::function<void()> OpenSkipVideo;
        std::function<void()> CloseSkipVideo;
        std::function<void(const std::string& textKey)> ShowToast;
        std::function<void(SceneObject& button, bool isGray)> SetBtnIsGray;
    };

    static AdManager& GetInstance() { return instance(); }
    ~AdManager() override;

    // The network to use and the settings; without a network (or with ads off) rewarded requests fail
    // with the toast and interstitials never show.
    void SetNetwork(std::unique_ptr<ads::IAdNetwork> network, AdSettings settings = {});
    ads::IAdNetwork* Network() const { return _network.get(); }
    bool IsAdEnabled() const { return _network && _settings.Enabled; }
    UiHooks& Ui() { return _ui; }

    void InitGameSdk();
    void ShowRewardAdOrUsePrivilege(EnumAdType type, Callback callback);
    void ShowRewardAd(EnumAdType type, Callback callback);
    // The ticket popup's choice: true spends one ticket, false watches an ad.
    void UseSkipVideo(bool isUse);
    void ShowInterstitialAd();
    // The watch-video buttons on screen (their scene objects).
    void OnVideoBtnShow(SceneObject* btn);
    void OnVideoBtnHide(SceneObject* btn);
    bool IsRewardLoaded() const { return _isRewardLoaded; }
    void OpenAppStore(Callback callback);

    // Per frame (real seconds): lets the network deliver its events.
    void Update(double realDt);
    // Adds Update to the frame loop's Input phase (once).
    void InstallFrameHook();

    // State for the screens and tests.
    bool HasParkedRequest() const { return static_cast<bool>(_skipVideoCallback); }
    bool HasWaitingRequest() const { return _waiting.has_value(); }
    bool IsShowing() const { return _showing.has_value(); }
    int RetryAttemptRewardAd() const { return _retryAttemptRewardAd; }
    int RetryAttemptInterstitialAd() const { return _retryAttemptInterstitialAd; }
    bool IsRewardReloadPending() const { return _rewardAdDisposable.Active(); }
    bool IsInterstitialReloadPending() const { return _interstitialAdDisposable.Active(); }
    int64_t ReportNeedTimes() const { return _reportNeedTimes; }
    int64_t TempAdTimes() const { return _tempAdTimes; }
    const std::string& PosId() const { return _posID; }

protected:
    void Init() override;

private:
    struct Request {
        EnumAdType type;
        Callback callback;
    };
    struct Showing {
        uint64_t serial;
        EnumAdType type;
        Callback callback;
        bool willAward = false;
        bool hidden = false;
        TimerHandle wait;
    };

    void InitAd();
    void LoadRewardAd(bool isShowAfterLoad);
    void LoadInterstitialAd(bool isShowAfterLoad);
    void RewardAdFailed();
    void InterstitialAdFailed();
    void SetIsRewardLoaded(bool value);
    void SetAllVideoBtnState();
    void SetVideoBtnState(SceneObject* btn);
    void FinishShow(bool rewarded, bool report);
    void RewardAdSuccessful();
    void ReportRevenue(const ads::AdInfo& info);
    void FirebaseOnAdTimesReport();
    void FailWaiting(const char* why);
    void ShowToast();
    static void Deliver(Callback& callback, WatchAdState state);
    bool IsAdFreeOn() const;
    float VideoTickets() const;
    int64_t NowTicks() const;
    void Log(const std::string& message) const;
    void LogError(const std::string& message) const;

    // Network events.
    void OnSdkInitialized() override;
    void OnAdLoaded(ads::AdKind kind, const std::string& unitId, const ads::AdInfo& info) override;
    void OnAdLoadFailed(ads::AdKind kind, const std::string& unitId, const ads::AdError& error) override;
    void OnAdDisplayed(ads::AdKind kind, const std::string& unitId, const ads::AdInfo& info) override;
    void OnAdDisplayFailed(ads::AdKind kind, const std::string& unitId, const ads::AdError& error) override;
    void OnAdClicked(ads::AdKind kind, const std::string& unitId, const ads::AdInfo& info) override;
    void OnAdRevenuePaid(ads::AdKind kind, const std::string& unitId, const ads::AdInfo& info) override;
    void OnAdHidden(ads::AdKind kind, const std::string& unitId, const ads::AdInfo& info) override;
    void OnAdReceivedReward(const std::string& unitId, const ads::AdInfo& info) override;

    std::unique_ptr<ads::IAdNetwork> _network;
    AdSettings _settings;
    UiHooks _ui;
    bool _sdkRequested = false;
    bool _adInited = false;

    EnumAdType _type = EnumAdType::Default;
    std::optional<Request> _waiting; // a request waiting for its ad to load
    std::optional<Showing> _showing; // the rewarded ad on screen or just closed
    Callback _skipVideoCallback; // parked while the ticket popup is open
    bool _isRewardLoaded = false;
    int64_t _reportNeedTimes = 0;
    int64_t _tempAdTimes = 0;
    uint64_t _showSerial = 0;

    std::string _posID;
    int _retryAttemptRewardAd = 0;
    bool _isShowAfterLoadRewardAd = false;
    TimerHandle _rewardAdDisposable;
    std::string _interstitialID;
    int _retryAttemptInterstitialAd = 0;
    bool _isShowAfterLoadInterstitialAd = false;
    int64_t _interstitialAdShowTimeStamp = 0; // UTC ticks of the last display
    TimerHandle _interstitialAdDisposable;
    std::vector<ObjectHandle<SceneObject>> _btnList;
    TimerOwner _owner;
    std::shared_ptr<int> _alive = std::make_shared<int>(0); // watched by the frame hook
    bool _hooked = false;
};

} // namespace terminus
