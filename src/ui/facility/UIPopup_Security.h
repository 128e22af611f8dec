#pragma once
// The security checkpoint's panel: how many machines are built, the fee per passenger, and one entry per
// built machine plus the next one to buy (buy, build countdown with finish now, upgrade). Grade changes
// and finished builds are presented when the panel closes, however it is closed.
#include <string>
#include <vector>

#include "ui/facility/FacilityPanel.h"
#include "ui/facility/FacilityUi.h"

namespace terminus {

class SecurityDataItem;

class SecurityLvUpItem {
public:
    void Init(SceneObject& root, int id);
    void OnUpdateItemView();
    void OnUpdateTexts();
    void OnUpdateBuildProgress();
    void OnUpdateButtons();
    void OnUpgradeItem();
    void OnAccelerateItem();
    void OnUnlockItem();
    int Id() const { return _id; }
    int AccelerateCostNum() const { return _accelerateCostNum; }
    NormalBtn* UpgradeButton() const { return _btnUpgrade; }

private:
    void OnUpdateLevelProgress();
    // The upgrade condition's text, formatted again only when its inputs changed.
    const std::string& UpgradeCondition();
    SceneObject* _root = nullptr;
    SecurityDataItem* _dataItem = nullptr;
    NormalBtn* _btnUpgrade = nullptr;
    NormalBtn* _btnAccelerate = nullptr;
    int _id = 0;
    int _accelerateCostNum = 0;
    bool _isUpgrade = false;
    std::string _upgradeCondition;
    facilityui::ShownFrom<int, int, int> _shownTexts, _shownCondition; // id, level, language
    facilityui::ShownFrom<int, int, float, int> _shownCosts; // id, build time, unlock cost, language
    facilityui::ShownFrom<int> _shownLevel, _shownLeft;
    facilityui::ShownFrom<float> _shownSpeed;
    facilityui::ShownFrom<int, int> _shownBand;
};

class UIPopup_Security : public FacilityForm<UIPopupBase> {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnUpdateView();
    SecurityLvUpItem* Item(int machineId);

private:
    void UpdateTicketPrice();
    std::vector<SecurityLvUpItem> _items;
    std::vector<int> _shownIds; // the machines shown, for the unlocked count they were listed at
    facilityui::ShownFrom<int> _shownUnlocked;
    facilityui::ShownFrom<int, int> _shownCount;
    facilityui::ShownFrom<float> _shownPrice;
    bool _isOpen = false;
};

} // namespace terminus
