/*
 * Declares twelve reward screens and BoostPopupBase, which two of them share. The popups build on
 * RewardPopupBase, whose OnOpen adds a language handler that calls OnUpdateTexts and whose OnClose
 * removes it and hides the registered video buttons. An override of OnOpen or OnClose therefore
 * has to pass the call on to its base class. UIView_Store and UIView_Explore derive from
 * UIViewBase and do not get these services; UIView_Explore keeps its own timers and liveness
 * token.
 */
#pragma once
// The screens of boosts, daily rewards, the store and exploration. Every grant goes through the
// economy's one-step operations (DailyRewards, StoreDataMgr, TimerSaveData), which check, credit and
// save; the screens animate what was already granted.
#include <array>
#include <functional>
#include <vector>

#include "core/Enums.h"
#include "services/AdTypes.h"
#include "ui/ShownFrom.h"
#include "ui/rewards/RewardWidgets.h"

namespace terminus {

class StoreDataItem;

class UIPopup_DoubleIncome : public RewardPopupBase {
public:
    static constexpr int kPerVideo = 600;
    int maxTime = 3600;
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void OnClickVideoBtn();

protected:
    void OnUpdateTexts() override;

private:
    Button* _videoBtn = nullptr;
};

// The queue-time and passenger boosts: one grant of the full duration per ad.
class BoostPopupBase : public RewardPopupBase {
public:
    int addTime = 0;
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClickVideoBtn();

protected:
    // A derived boost supplies the duration, the ad type and the grant; the button and texts are
    // handled in this class. The duration is in seconds, the unit Grant takes.
    virtual int AddTime() const = 0;
    virtual EnumAdType AdPurpose() const = 0;
    // The grant of `seconds`, made without the popup (an ad may end after it closed).
    virtual std::function<void()> Grant(int seconds) const = 0;
    void OnUpdateTexts() override;
    Button* _videoBtn = nullptr;
};

class UIPopup_QueueTimeAdd : public BoostPopupBase {
protected:
    // 300 seconds, which is 5 minutes.
    int AddTime() const override { return 300; }
    EnumAdType AdPurpose() const override;
    // The returned function can run after the popup is gone, so it must not capture the popup.
    std::function<void()> Grant(int seconds) const override;
};

class UIPopup_CustomerAdd : public BoostPopupBase {
protected:
    // 120 seconds, which is 2 minutes.
    int AddTime() const override { return 120; }
    EnumAdType AdPurpose() const override;
    std::function<void()> Grant(int seconds) const override;
};

class UIPopup_SkipVideo : public RewardPopupBase {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void RefreshView();

private:
    Button* _videoBtn = nullptr;
};

class UIPopup_Login : public RewardPopupBase {
public:
    int dayIdx = 0;
    bool isClaimed = false;
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void Claim(int factor);
    void OnClickVideoBtn();

protected:
    // A language change runs Refresh too, so it can run several times in one opening and must not
    // grant anything.
    void OnUpdateTexts() override { Refresh(); }

private:
    void Refresh();
    Button* _claimBtn = nullptr;
    Button* _videoBtn = nullptr;
};

class UIPopup_Turntable : public RewardPopupBase {
public:
    static constexpr float kSpinSeconds = 4.0f;
    // Together with kSpinSeconds this makes 4 + 1 = 5 seconds, the turn and the pause that
    // isRotating covers.
    static constexpr float kPauseSeconds = 1.0f;
    bool isRotating = false;
    bool isClaiming = false;
    // Starts at -1, which is no valid array index, so it needs a value before it is used as one.
    int idx = -1;
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void OnClickSpin();
    float WheelAngle() const { return _angle; }

protected:
    void OnUpdateTexts() override { RefreshView(); }

private:
    void RefreshView();
    void UpdateTimes();
    void Spin();
    void ShowRewardPanel();
    void Claim(int factor);
    void SetWheelAngle(float degrees);
    Button* _spinBtn = nullptr;
    Button* _doubleBtn = nullptr;
    float _angle = 0, _from = 0, _to = 0, _spinElapsed = 0;
    bool _spinning = false; // the wheel turns (isRotating stays on through the pause after it)
};

class UIPopup_DiamondBonus : public RewardPopupBase {
public:
    int canClaimedAdCount = 0;
    int diamondCanClaimed = 0;
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    // The claim-all button pulses while it has diamonds to give.
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void Refresh();

private:
    Button* _claimAll = nullptr;
    float _pulse = 0;
};

class UIPopup_GetMoney : public RewardPopupBase {
public:
    double rewardNum = 0;
    bool isShowAdFree = true;
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void Refresh();

protected:
    // Refresh has to cope with repeated calls, as each language change while the popup is open
    // triggers one.
    void OnUpdateTexts() override { Refresh(); }

private:
    Button* _videoBtn = nullptr;
    bool _granted = false;
    float _designY = 0;
};

// User data: the diamond price and the coins, as std::vector<double>{price, coins} (std::array<double, 2>
// and std::pair<float, double> are read too).
class UIPopup_ExchangeMoney : public RewardPopupBase {
public:
    // The types match the pair form of the user data. Coins need the double, since a float ends at
    // about 3.4e38.
    float diamondNum = 0;
    double coinNum = 0;
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void OnClickExchange();

private:
    Button* _exchangeBtn = nullptr;
};

class UIView_Store : public UIViewBase {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void OnDestroy() override;
    void RefreshAll();

private:
    struct Entry {
        // A handle, so that a row destroyed in the meantime can be noticed instead of leaving a
        // dangling pointer.
        ObjectHandle<SceneObject> row;
        int id = 0;
        // The initial -1 equals no real countdown second, so the first one counts as a change.
        int shownSecond = -1; // the newbie countdown's second on the row
        // The template arguments follow the order of the note: int for the language, float for the
        // price, double for the goods.
        ShownFrom<int, float, double> shownSetup; // language, price and goods the row's texts were set up for
        ShownFrom<int, bool, int> shownDays; // language, running and days of the days-left text
    };
    std::vector<Entry> _entries;
    bool _open = false;
};

class UIPopup_Newbie : public RewardPopupBase {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;

protected:
    void OnUpdateTexts() override;

private:
    int _id = -1;
    // Starts at -1 so that the first second, even 0, differs from it.
    int _shownSecond = -1; // the countdown's second on the screen
};

// Shows the single expedition kept in ExploreSaveDate. The usual order of calls is OnClickGo,
// OnClickSpeedUp if wanted, OnClickOpen, then Claim. DoUpdateState compares the record with the
// state last drawn and switches panels when they differ.
class UIView_Explore : public UIViewBase {
public:
    // Default means that nothing has been drawn since opening; the other three come from
    // CurrentState.
    enum class ExploreState { Default = 0, ReadyToGo = 1, Exploring = 2, Completed = 3 };
    ExploreState state = ExploreState::Default;
    // True also while there is nothing to claim yet. It turns false at the end of the reveal and
    // true again after a successful claim.
    bool isClaimed = true;
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    // Static because it needs the save record alone, not an open view.
    static ExploreState CurrentState();
    void DoUpdateState();
    void OnClickGo(int slot);
    void OnClickSpeedUp();
    void OnClickOpen();
    void Claim(int factor);

private:
    void InitReadyItems();
    void UpdateExploring();
    void UpdateTexts();
    // The three buttons are set in OnInit and tested for null before use, here or in the rewardui
    // helpers.
    Button* _speedUpBtn = nullptr;
    Button* _claimBtn = nullptr;
    Button* _doubleBtn = nullptr;
    // Holds the reveal steps and the delayed close, which OnOpen and OnClose cancel.
    TimerOwner _timers;
    // The number is never read; its lifetime is what counts. Destroying the view frees it, and the
    // weak copies held by ad callbacks expire. Closing alone does not expire them.
    std::shared_ptr<int> _life = std::make_shared<int>(0);
};

} // namespace terminus
