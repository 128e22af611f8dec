#pragma once
// The build panel of a shop or the supermarket: its income, the build price and bonus, and while it is
// being built the countdown with the finish-now button. The panel closes itself when the build is done.
#include "ui/facility/FacilityPanel.h"

namespace terminus {

class ShopDataItem;

class UIPopup_ShopBuild : public FacilityForm<UIPopupBase> {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnUpdateView();
    void OnUpdateBuildProgress();
    void OnClickBuild();
    void OnClickComplete();
    int RoomId() const { return _roomId; }
    int AccelerateCostNum() const { return _accelerateCostNum; }

private:
    int _roomId = 0;
    ShopDataItem* _shopDataItem = nullptr;
    int _accelerateCostNum = 0;
    bool _isOpen = false;
    bool _soundPlaying = false;
};

} // namespace terminus
