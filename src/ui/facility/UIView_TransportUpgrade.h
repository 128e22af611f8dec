#pragma once
// The station upgrade view: the station level on a scrolling level track, the conditions of the next
// level (security machines and transport buildings at given levels) with their progress and go
// buttons, the price and the bonus, and the confirmation that performs the upgrade.
#include <vector>

#include "economy/StationUpgradeConditionItem.h"
#include "ui/facility/FacilityPanel.h"

namespace terminus {

class UIView_TransportUpgrade : public FacilityForm<UIViewBase> {
public:
    static constexpr float LevelSpace = 210;
    static constexpr float kTrackOffset = 120;
    static constexpr float kConditionsTop = 242; // where the conditions card starts below the body's top

    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;

    void InitLevelProgress();
    void RefreshAllPanel();
    void RefreshSecurity();
    void RefreshBuilding();
    void RefreshBaseInfo();
    void FitConditionsCard();
    void RefreshBtnUpgradeState();
    void OnBtnUpgradeClick();
    void SetUpgradePanel();
    void CloseUpgradePanel();
    void OnClickCloseBtn() { CloseSelf(); }

    float SliderValue() const;
    float TrackX() const;
    bool IsReady() const { return _isReady; }
    int CountTotal() const { return _countTotal; }
    int CountUnlock() const { return _countUnlock; }

private:
    bool SetCostItem(SceneObject* costItem, EnumCurrency costType, float costNum);
    void SetLevelAnimState(bool ready);
    void OnGoBuilding(int buildingId);

    int _maxLevel = 0;
    int _level = 0;
    int _countTotal = 0;
    int _countUnlock = 0;
    bool _isUpgrade = false;
    bool _isCurrencyEnough = true;
    bool _isCoinEnough = true;
    bool _isReady = false;
    bool _isOpen = false;
    float _panelShownFor = 0;
    float _pulse = 0;
    float _trackFrom = 0, _trackTo = 0, _trackTween = -1;
    std::vector<int> _buildingIds; // go buttons' buildings, by row
};

// The rating request: five stars and the rate button (offered on the "GP" channel only).
class UIPopup_Rating : public FacilityForm<UIPopupBase> {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void Rate(int idx);
    void OnRateClick();
    int Rating() const { return _rating; }

    // Opens the popup after a station upgrade while the player has not rated and the channel is "GP".
    static bool OfferAfterUpgrade();

private:
    int _rating = 0;
    bool _isRated = false;
};

} // namespace terminus
