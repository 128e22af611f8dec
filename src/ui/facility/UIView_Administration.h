#pragma once
// The administration view: the eleven transport buildings with what each needs, the build button, the
// running build with its countdown and the finish-now button. When the view closes after a build
// started or finished, the camera flies to that building and the finished build is celebrated there.
#include <utility>
#include <vector>

#include "economy/TransportBuildingDataItem.h"
#include "ui/facility/FacilityPanel.h"

namespace terminus {

class Button;

class AdministrationItem {
public:
    enum class BuildState { Locked = 1, Unlocked = 2, Building = 3, BuildDone = 4 };
    static constexpr const char* LockedBgColor = "#2E4BD5";
    static constexpr const char* UnlockedBgColor = "#FFFFFF";
    static constexpr const char* LockedTextColor = "#FFFFFF";
    static constexpr const char* UnlockedTextColor = "#3070F6";

    AdministrationItem& Init(SceneObject& root, int id);
    void InitView();
    void OnUpdateTexts();
    void RefreshView();
    void SetBuildState(BuildState state);
    void SetLeftBuildTime(int seconds);
    void SetBuildBtnState();
    void SetAccelerateBtnState();
    void OnCurrencyChangeEvent(int currencyType);
    void OnClickItem();
    void OnClickBuildBtn();
    void OnClickAccelerateBtn();

    int Id() const { return _id; }
    BuildState State() const { return _state; }
    int AccelerateCostNum() const { return _accelerateCostNum; }
    SceneObject* Root() const { return _root; }

private:
    SceneObject* _root = nullptr;
    int _id = 0;
    TransportBuildingDataItem* _dataItem = nullptr;
    BuildState _state = BuildState::Locked;
    int _accelerateCostNum = 0;
};

class UIView_Administration : public FacilityForm<UIViewBase> {
public:
    static constexpr float kItemHeight = 150;
    static constexpr float kSpacing = 14;

    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    void InitView();
    void RefreshView();
    // A build started (Unlocking) or finished (Unlocked) while the view is open: the view presents it
    // when it closes. A finished build that was waiting has its world update raised at once.
    void SetWaitShowRoom(EnumRoomID roomId, SecurityItemStatus state);
    void OnClickCloseBtn() { CloseSelf(); }

    const std::pair<EnumRoomID, SecurityItemStatus>& WaitShowRoom() const { return _waitShowRoomTuple; }
    AdministrationItem* Item(int buildingId);
    bool IsShowing() const { return _isOpen; }
    void OnDestroy() override;

private:
    void PresentWaitingRoom();

    std::vector<AdministrationItem> _items;
    float _itemH = kItemHeight + kSpacing;
    std::pair<EnumRoomID, SecurityItemStatus> _waitShowRoomTuple{EnumRoomID::None, SecurityItemStatus::Locked};
    bool _isOpen = false;
    static constexpr float kScrollSeconds = 0.3f;
    float _scrollFrom = 0, _scrollTo = 0, _scrollTime = -1;
};

} // namespace terminus
