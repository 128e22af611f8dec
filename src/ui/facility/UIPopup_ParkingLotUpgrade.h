#pragma once
// The parking lot's panel: taxi rate, parking bays and subway arrivals, each with its upgrade button.
// New bays open in the world when the panel closes, however it is closed.
#include <array>

#include "ui/facility/FacilityPanel.h"

namespace terminus {

class ParkingDataItem;

class ParkingItem {
public:
    static constexpr const char* BgColors[3] = {"#E56BB9", "#6BADF8", "#F5CD2D"};

    void Init(SceneObject& root, int track, class UIPopup_ParkingLotUpgrade& panel);
    void OnUpdateItemInfos();
    void OnUpdateUpgradeBtn();
    void OnUpdateValue();
    void OnUpdateTexts();
    void OnClickUpgrade();
    int ItemId = 0;
    NormalBtn* Button() const { return _btn; }

private:
    SceneObject* _root = nullptr;
    NormalBtn* _btn = nullptr;
    ParkingDataItem* _data = nullptr;
    UIPopup_ParkingLotUpgrade* _panel = nullptr;
};

class UIPopup_ParkingLotUpgrade : public FacilityForm<UIPopupBase> {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnUpdateResult(int track);

    bool IsUpgradeSubItemParking = false;

private:
    std::array<ParkingItem, 3> _items;
    bool _isOpen = false;
};

} // namespace terminus
