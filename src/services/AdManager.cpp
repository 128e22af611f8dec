/*
 * Runs rewarded and interstitial ads over a replaceable ad network and gives the outcome of each
 * rewarded request to its callback. A request is first met by the ad-free privilege or an ad
 * ticket, and otherwise goes to ShowRewardAd. From there it lives in _showing while its ad plays,
 * or in _waiting while a load that shows on completion is under way. Network events move these
 * records along, and failed loads are retried with growing delays. InitGameSdk must run first,
 * since the initialised event starts the first loads.
 */
#include "services/AdManager.h"

#include <fmt/format.h>

#include <algorithm>

#include "config/Constant.h"
#include "config/TextManager.h"
#include "core/FrameLoop.h"
#include "core/MyGameEntry.h"
#include "core/PlayerPrefs.h"
#include "core/UIComponent.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/StoreSaveData.h"
#include "persistence/TimerSaveData.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"
#include "services/NativeBridgeManager.h"
#include "services/NetworkManager.h"
#include "tasks/TaskUtils.h"

namespace terminus {

std::string_view EnumAdTypeName(EnumAdType type) {
    switch (type) {
    case EnumAdType::Default: return "Default";
    case EnumAdType::DoubleIncome: return "DoubleIncome";
    case EnumAdType::GetDiamond: return "GetDiamond";
    case EnumAdType::GetMoney: return "GetMoney";
    case EnumAdType::OfflineDouble: return "OfflineDouble";
    case EnumAdType::LoginDouble: return "LoginDouble";
    case EnumAdType::ManagerSkipCdTime: return "ManagerSkipCdTime";
    case EnumAdType::QueueTimeAdd: return "QueueTimeAdd";
    case EnumAdType::CustomerAdd: return "CustomerAdd";
    case EnumAdType::Turntable: return "Turntable";
    case EnumAdType::TurntableDouble: return "TurntableDouble";
    case EnumAdType::ExploreSpeedUp: return "ExploreSpeedUp";
    case EnumAdType::ExploreDouble: return "ExploreDouble";
    }
    // The switch has no default, so compilers can warn about an enum value without a case; values
    // outside the enum end up here.
    return "Unknown";
}

namespace {
using ads::AdKind;
}

// Fills the UI slots with the real forms. The code that uses a slot tests it first, so the manager
// also runs with slots left empty.
void AdManager::Init() {
    _ui.OpenSkipVideo = [] { MyGameEntry::UI().OpenUIForm(std::string(Constant::UI::UIPopup_SkipVideo)); };
    _ui.CloseSkipVideo = [] { MyGameEntry::UI().CloseUIForm(std::string(Constant::UI::UIPopup_SkipVideo)); };
    _ui.ShowToast = [](const std::string& key) { MyGameEntry::UI().ShowToast(TextManager::instance().GetText(key)); };
    _ui.SetBtnIsGray = [](SceneObject& button, bool isGray) {
        // A button without a "Gray" child is left as it is.
        if (SceneObject* gray = button.FindChild("Gray")) gray->SetActive(isGray);
    };
}

void AdManager::InstallFrameHook() {
    // The flag keeps repeated calls from updating the network several times a frame.
    if (_hooked) return;
    _hooked = true;
    // The hook outlives this object when the context drops it first; the token tells.
    std::weak_ptr<int> alive = _alive;
    FrameHooks::Get().Add(FramePhase::Input, this, [this, alive](float, float realDt) {
        if (!alive.expired()) Update(realDt);
    });
}

AdManager::~AdManager() {
    // The network may be in use elsewhere during teardown, so it must not keep a pointer to this
    // listener.
    if (_network) _network->SetListener(nullptr);
}

void AdManager::Log(const std::string& message) const { log::Info(std::string(TAG) + " " + message); }
void AdManager::LogError(const std::string& message) const { log::Error(std::string(TAG) + " " + message); }

void AdManager::SetNetwork(std::unique_ptr<ads::IAdNetwork> network, AdSettings settings) {
    // The old network is detached before the assignment destroys it, and the new one gets its
    // listener last, once the settings are in place.
    if (_network) _network->SetListener(nullptr);
    _network = std::move(network);
    _settings = std::move(settings);
    if (_network) _network->SetListener(this);
}

void AdManager::Update(double realDt) {
    if (_network) _network->Update(realDt);
}

bool AdManager::IsAdFreeOn() const {
    auto* store = SaveComponent::Get().FindSaveData<StoreSaveData>();
    // Missing save data counts as no privilege here, and as zero tickets in VideoTickets.
    return store && store->IsAdFreeOn;
}

float AdManager::VideoTickets() const {
    auto* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    return wallet ? wallet->GetCurrency(EnumCurrency::VideoTicket) : 0.0f;
}

int64_t AdManager::NowTicks() const { return MyGameEntry::Wall().UtcNowTicks(); }

void AdManager::Deliver(Callback& callback, WatchAdState state) {
    // The callback is moved out and cleared before it runs, so it is called at most once and may
    // store a new request in the same slot.
    Callback c = std::move(callback);
    callback = nullptr;
    if (c) c(state);
}

void AdManager::ShowToast() {
    if (_ui.ShowToast) _ui.ShowToast(kAdFailToastKey);
}

// ---- start-up ----

void AdManager::InitGameSdk() {
    if (_sdkRequested) return;
    if (!IsAdEnabled()) {
        Log("ads are switched off");
        return;
    }
    // Set only after the enabled check, so a call made while ads are off can be repeated later.
    // The user ID and key are handed over before Initialize.
    _sdkRequested = true;
    _network->SetUserId(NativeBridgeManager::GetAndroidID());
    _network->SetSdkKey(_settings.SdkKey);
    _network->Initialize();
    Log("SDK initialisation requested");
}

void AdManager::OnSdkInitialized() {
    Log("SDK initialised");
    InitAd();
}

void AdManager::InitAd() {
    // A repeated initialised event must not start a second round of loads.
    if (_adInited) return;
    _adInited = true;
    _reportNeedTimes = NativeBridgeManager::FirebaseGetAdTimesCondition();
    Log(fmt::format("_reportNeedTimes = {}", _reportNeedTimes));
    _posID = NativeBridgeManager::GetPositionID();
    LoadRewardAd(false);
    _interstitialID = NativeBridgeManager::GetInterstitialID();
    // Starting the clock here makes the first interstitial wait a full interval after
    // initialisation.
    _interstitialAdShowTimeStamp = NowTicks();
    LoadInterstitialAd(false);
}

// ---- loading and back-off ----

void AdManager::LoadRewardAd(bool isShowAfterLoad) {
    Log("加载广告" + _posID + (isShowAfterLoad ? "---加载完成后展示" : ""));
    // Each load overwrites the flag, so a later plain load withdraws an earlier wish to show on
    // completion.
    _isShowAfterLoadRewardAd = isShowAfterLoad;
    // The count rises with each load, successful or not, and returns to 0 when an ad is displayed.
    // RewardAdFailed derives its delay from it.
    _retryAttemptRewardAd += 1;
    SetIsRewardLoaded(false);
    if (_network) _network->Load(AdKind::Rewarded, _posID);
}

void AdManager::LoadInterstitialAd(bool isShowAfterLoad) {
    Log("加载插屏广告：" + _interstitialID + (isShowAfterLoad ? "---加载完成后展示" : ""));
    _isShowAfterLoadInterstitialAd = isShowAfterLoad;
    _retryAttemptInterstitialAd += 1;
    if (_network) _network->Load(AdKind::Interstitial, _interstitialID);
}

// With a count of 0 a load starts at once and shows on completion. Otherwise a plain load is
// scheduled after 2 to the power of the count in seconds, up to the exponent limit: a count of 3
// gives 1 << 3 = 8 seconds if the limit allows it.
void AdManager::RewardAdFailed() {
    Log(fmt::format("RewardAdFailed: {}次", _retryAttemptRewardAd));
    if (_retryAttemptRewardAd <= 0) {
        Log("重新拉取广告");
        LoadRewardAd(true);
        return;
    }
    // One retry is pending at a time; further failures neither add to it nor postpone it.
    if (_rewardAdDisposable.Active()) return;
    int d = 1 << std::min(kMaxBackoffExponent, _retryAttemptRewardAd);
    Log(fmt::format("延时{}s拉取广告", d));
    _rewardAdDisposable = MyGameEntry::Timer().After(
        _owner, d,
        [this] {
            // Cleared before loading, so a failure reported during the load can schedule the next
            // retry.
            _rewardAdDisposable = {};
            LoadRewardAd(false);
        },
        true);
}

// Follows the same back-off as RewardAdFailed, with its own count and timer, so trouble with one
// kind of ad does not delay the other.
void AdManager::InterstitialAdFailed() {
    Log(fmt::format("InterstitialAdFailed: {}次", _retryAttemptInterstitialAd));
    if (_retryAttemptInterstitialAd <= 0) {
        Log("重新拉取插屏");
        LoadInterstitialAd(true);
        return;
    }
    if (_interstitialAdDisposable.Active()) return;
    int d = 1 << std::min(kMaxBackoffExponent, _retryAttemptInterstitialAd);
    Log(fmt::format("延时{}s拉取插屏", d));
    _interstitialAdDisposable = MyGameEntry::Timer().After(
        _owner, d,
        [this] {
            _interstitialAdDisposable = {};
            LoadInterstitialAd(false);
        },
        true);
}

// ---- rewarded requests ----

void AdManager::ShowRewardAdOrUsePrivilege(EnumAdType type, Callback callback) {
    // Kept for UseSkipVideo, which passes it on if the popup ends in an ad after all.
    _type = type;
    if (_skipVideoCallback) {
        // A request parked in the ticket popup is replaced by this one.
        Callback old = std::move(_skipVideoCallback);
        _skipVideoCallback = nullptr;
        Deliver(old, WatchAdState::Failed);
    }
    if (IsAdFreeOn()) {
        Log("免广告生效中 " + std::string(EnumAdTypeName(type)));
        Deliver(callback, WatchAdState::Successful);
        return;
    }
    if (VideoTickets() >= 1) {
        // The lambda's captures are constant, so the callback sits in a shared holder that Deliver
        // can still empty. The wrapper closes the popup on success only, whether the ticket or an
        // ad brought it.
        auto shared = std::make_shared<Callback>(std::move(callback));
        _skipVideoCallback = [this, shared](WatchAdState state) {
            Deliver(*shared, state);
            if (state == WatchAdState::Successful && _ui.CloseSkipVideo) _ui.CloseSkipVideo();
        };
        if (_ui.OpenSkipVideo) _ui.OpenSkipVideo();
        return;
    }
    ShowRewardAd(type, std::move(callback));
}

// Takes the popup's answer: a ticket pays at once, and refusing one leads to an ad. Without a
// parked request it does nothing, so a second answer cannot spend another ticket.
void AdManager::UseSkipVideo(bool isUse) {
    if (!_skipVideoCallback) return;
    Callback parked = std::move(_skipVideoCallback);
    _skipVideoCallback = nullptr;
    // Tickets are counted again, because the balance may have changed while the popup was open.
    if (isUse && VideoTickets() >= 1) {
        Log("使用广告券 ");
        if (auto* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>()) wallet->AddCurrency(EnumCurrency::VideoTicket, -1);
        Deliver(parked, WatchAdState::Successful);
        return;
    }
    if (isUse) Log("no ad ticket left; showing an ad instead");
    ShowRewardAd(_type, std::move(parked));
}

void AdManager::FailWaiting(const char* why) {
    if (!_waiting) return;
    Log(std::string("request ended without an ad: ") + why);
    // The request is taken out before its callback runs, so a callback that asks for another ad
    // finds no stale record.
    Callback c = std::move(_waiting->callback);
    _waiting.reset();
    Deliver(c, WatchAdState::Failed);
}

// Ends an older waiting request, then refuses, shows or queues the new one. At most one request
// waits, and the callback hears Failed on every refusal.
void AdManager::ShowRewardAd(EnumAdType type, Callback callback) {
    FailWaiting("replaced by a newer request");
    _type = type;
    SetIsRewardLoaded(false);
    // The network is used without a null test further down, so IsAdEnabled has to be false when
    // there is none.
    if (!IsAdEnabled()) {
        LogError("ShowRewardAd Fail");
        ShowToast();
        Deliver(callback, WatchAdState::Failed);
        return;
    }
    // An ad that has closed but still awaits its reward event does not block a new one.
    if (_showing && !_showing->hidden) {
        LogError("ShowRewardAd Fail: an ad is already on screen");
        Deliver(callback, WatchAdState::Failed);
        return;
    }
    if (_network->IsReady(AdKind::Rewarded, _posID)) {
        if (_showing) FinishShow(false, true); // the previous ad closed without its reward
        // The new serial tells this showing apart from earlier ones when an old reward timer
        // fires.
        _showing = Showing{++_showSerial, type, std::move(callback), false, false, {}};
        _network->Show(AdKind::Rewarded, _posID);
        return;
    }
    LogError("ShowRewardAd Fail");
    // Stored before RewardAdFailed, because the load started there picks the request up from
    // _waiting. With a count of 0 the request stays until that load ends; with a count of 2 and no
    // show-on-completion load under way, only a delayed retry exists and the request fails right
    // away.
    _waiting = Request{type, std::move(callback)};
    RewardAdFailed();
    ShowToast();
    // Only a load that shows on completion keeps the request alive.
    if (!_isShowAfterLoadRewardAd) FailWaiting("no ad ready");
}

// Settles the current ad once: a second call finds no record and returns. With report set, the
// result is also posted to the server.
void AdManager::FinishShow(bool rewarded, bool report) {
    if (!_showing) return;
    Showing s = std::move(*_showing);
    // The record is cleared and its timer cancelled before the callback runs, so the callback can
    // start a new ad without having it overwritten.
    _showing.reset();
    s.wait.Cancel();
    if (report)
        NetworkManager::GetInstance().iPostAdData(static_cast<int>(s.type), static_cast<int>(AdType::RewardAd),
                                                  static_cast<int>(rewarded ? AdOpt::Complete : AdOpt::Fail), 0,
                                                  static_cast<int>(AdPlf::Other), "", ADInfo{});
    if (rewarded) {
        RewardAdSuccessful();
        Deliver(s.callback, WatchAdState::Successful);
    } else {
        Deliver(s.callback, WatchAdState::Failed);
    }
}

// Reached only through FinishShow, so rewards granted by the ad-free privilege or a ticket do not
// count towards the daily total or the task.
void AdManager::RewardAdSuccessful() {
    if (auto* timer = SaveComponent::Get().FindSaveData<TimerSaveData>()) {
        timer->TodayAdCount += 1;
        timer->SetDataChange();
    }
    TaskUtils::UpdateTask(EnumTask::AdCount, 1, -1);
}

// ---- interstitial ----

void AdManager::ShowInterstitialAd() {
    if (!IsAdEnabled()) return;
    // Integer division drops the fraction: with an interval of 30, a gap of 29.9 seconds counts as
    // 29 and is refused.
    int64_t elapsed = (NowTicks() - _interstitialAdShowTimeStamp) / kTicksPerSecond;
    int interCd = Constant::Config::Inter_CD();
    if (elapsed < interCd) {
        Log(fmt::format("插屏时间未到，最小间隔：{}，现在：{}", interCd, elapsed));
        return;
    }
    if (_network->IsReady(AdKind::Interstitial, _interstitialID)) {
        _network->Show(AdKind::Interstitial, _interstitialID);
        return;
    }
    LogError("ShowInterstitialAd Fail");
    // If this starts a load that shows on completion, OnAdLoaded comes back through
    // ShowInterstitialAd and the interval is checked again.
    InterstitialAdFailed();
}

// ---- buttons ----

void AdManager::SetIsRewardLoaded(bool value) {
    // Buttons are redrawn only when the state really changes.
    if (value == _isRewardLoaded) return;
    _isRewardLoaded = value;
    SetAllVideoBtnState();
}

void AdManager::SetAllVideoBtnState() {
    // Handles of destroyed buttons are dropped first, so the list does not grow with dead entries.
    std::erase_if(_btnList, [](const ObjectHandle<SceneObject>& h) { return !h; });
    for (auto& h : _btnList) SetVideoBtnState(h.Get());
}

void AdManager::SetVideoBtnState(SceneObject* btn) {
    if (!btn) return;
    // Grays a button only while no ad is loaded. A ticket or the ad-free privilege keeps ordinary
    // buttons lit, but a button named kOnlyVideoBtn ignores both: with one ticket and no ad, it
    // alone turns gray.
    bool gray = !_isRewardLoaded && (btn->Name() == kOnlyVideoBtn || (!IsAdFreeOn() && VideoTickets() < 1));
    if (_ui.SetBtnIsGray) _ui.SetBtnIsGray(*btn, gray);
}

void AdManager::OnVideoBtnShow(SceneObject* btn) {
    if (!btn) return;
    SetVideoBtnState(btn);
    // A button shown twice is listed once; OnVideoBtnHide takes it off again.
    if (std::find(_btnList.begin(), _btnList.end(), btn) == _btnList.end()) _btnList.emplace_back(btn);
}

void AdManager::OnVideoBtnHide(SceneObject* btn) {
    std::erase_if(_btnList, [btn](const ObjectHandle<SceneObject>& h) { return !h || h.Get() == btn; });
}

void AdManager::OpenAppStore(Callback callback) {
    NativeBridgeManager::OpenAppStore();
    Deliver(callback, WatchAdState::Successful);
}

// ---- reports ----

void AdManager::ReportRevenue(const ads::AdInfo& info) {
    // Ads without revenue are not worth an event.
    if (info.Revenue == 0) return;
    NativeBridgeManager::FirebaseOnAdRevenuePaid(info.NetworkName, info.AdFormat, info.AdUnitIdentifier, info.Revenue);
}

void AdManager::FirebaseOnAdTimesReport() {
    _tempAdTimes += 1;
    PlayerPrefs& prefs = PlayerPrefs::Get();
    // The stored flag limits the report to one per set of preferences, even across restarts. If
    // three ads are needed, the report goes out when the counter reaches 3, and later ads find the
    // flag set.
    if (_tempAdTimes >= _reportNeedTimes && prefs.GetInt(AdReportTime, 0) == 0) {
        NativeBridgeManager::FirebaseOnAdTimesReport();
        prefs.SetInt(AdReportTime, 1);
        Log("FirebaseOnAdTimesReport");
    }
}

// ---- network events (main thread) ----

void AdManager::OnAdLoaded(AdKind kind, const std::string&, const ads::AdInfo&) {
    if (kind == AdKind::Rewarded) {
        Log("OnRewardedAdLoadedEvent");
        if (_isShowAfterLoadRewardAd) {
            _isShowAfterLoadRewardAd = false;
            if (_waiting) {
                // Taken out of _waiting first; otherwise ShowRewardAd would fail this very request
                // as replaced. The early return leaves the loaded flag off, since this ad is about
                // to be used up.
                Request r = std::move(*_waiting);
                _waiting.reset();
                ShowRewardAd(r.type, std::move(r.callback));
                return;
            }
        }
        SetIsRewardLoaded(true);
        return;
    }
    Log("OnInterstitialLoadedEvent");
    if (_isShowAfterLoadInterstitialAd) {
        _isShowAfterLoadInterstitialAd = false;
        ShowInterstitialAd();
    }
}

void AdManager::OnAdLoadFailed(AdKind kind, const std::string&, const ads::AdError& error) {
    if (kind == AdKind::Rewarded) {
        Log(fmt::format("OnRewardedAdLoadFailedEvent errorCode = {}", error.Code));
        if (_isShowAfterLoadRewardAd) {
            // The waiting request fails now instead of sitting through the back-off, which then
            // goes on with plain loads.
            _isShowAfterLoadRewardAd = false;
            FailWaiting("the ad did not load");
        }
        RewardAdFailed();
        return;
    }
    Log(fmt::format("OnInterstitialLoadFailedEvent errorCode = {}", error.Code));
    _isShowAfterLoadInterstitialAd = false;
    InterstitialAdFailed();
}

void AdManager::OnAdDisplayed(AdKind kind, const std::string&, const ads::AdInfo&) {
    if (kind == AdKind::Rewarded) {
        Log("OnRewardedAdDisplayedEvent");
        // A displayed ad ends the run of failures, so the next delay starts small again.
        _retryAttemptRewardAd = 0;
        return;
    }
    Log("OnInterstitialDisplayedEvent");
    _retryAttemptInterstitialAd = 0;
    // The interval runs from the moment of display, not from the request.
    _interstitialAdShowTimeStamp = NowTicks();
}

void AdManager::OnAdDisplayFailed(AdKind kind, const std::string&, const ads::AdError& error) {
    if (kind == AdKind::Rewarded) {
        Log(fmt::format("OnRewardedAdFailedToDisplayEvent errorCode = {}", error.Code));
        // The ad never appeared, so its request fails without a server report. A closed ad still
        // awaiting its reward is left alone.
        if (_showing && !_showing->hidden) FinishShow(false, false);
        RewardAdFailed();
        ShowToast();
        return;
    }
    Log(fmt::format("OnInterstitialAdFailedToDisplayEvent errorCode = {}", error.Code));
    InterstitialAdFailed();
}

void AdManager::OnAdClicked(AdKind kind, const std::string&, const ads::AdInfo&) {
    Log(kind == AdKind::Rewarded ? "OnRewardedAdClickedEvent" : "OnInterstitialClickedEvent");
}

// Only logs; the revenue itself is reported when the ad closes.
void AdManager::OnAdRevenuePaid(AdKind kind, const std::string&, const ads::AdInfo&) {
    if (kind == AdKind::Rewarded) Log("OnRewardedAdRevenuePaidEvent");
}

void AdManager::OnAdReceivedReward(const std::string&, const ads::AdInfo&) {
    Log("OnRewardedAdReceivedRewardEvent");
    if (!_showing) {
        Log("reward without an ad on record; ignored");
        return;
    }
    // Reward and close can arrive in either order. Before the close the reward is only noted and
    // OnAdHidden pays it; after the close it is paid here.
    _showing->willAward = true;
    if (_showing->hidden) FinishShow(true, true);
}

void AdManager::OnAdHidden(AdKind kind, const std::string&, const ads::AdInfo& info) {
    if (kind == AdKind::Interstitial) {
        Log("OnInterstitialHiddenEvent");
        ReportRevenue(info);
        NetworkManager::GetInstance().iPostAdData(1, static_cast<int>(AdType::InterstitialAd), static_cast<int>(AdOpt::Complete), 0,
                                                  static_cast<int>(AdPlf::Other), "", ADInfo{});
        LoadInterstitialAd(false);
        return;
    }
    Log("OnRewardedAdHiddenEvent");
    if (_showing && !_showing->hidden) {
        _showing->hidden = true;
        if (_showing->willAward) {
            FinishShow(true, true);
        } else {
            // The reward event may still follow the close.
            uint64_t serial = _showing->serial;
            _showing->wait = MyGameEntry::Timer().After(
                _owner, kRewardWaitSeconds,
                [this, serial] {
                    // The serial check protects a newer ad: a timer set for showing 4 does nothing
                    // once showing 5 is on record.
                    if (_showing && _showing->serial == serial) FinishShow(false, true);
                },
                true);
        }
    }
    ReportRevenue(info);
    FirebaseOnAdTimesReport();
    // Fetches the next ad in advance, without showing it on completion.
    LoadRewardAd(false);
}

} // namespace terminus
