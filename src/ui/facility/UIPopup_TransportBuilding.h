#pragma once
// The panel of a built transport building: its level (ticket price, stage marks and bars, the level
// button) and its three upgrade tracks, each in an entry of its own. The world update of a level rise
// and of a queue change waits until the panel closes, however it is closed.
#include <array>
#include <string>

#include <fmt/format.h>

#include "economy/TransportBuildingDataItem.h"
#include "ui/facility/FacilityPanel.h"
#include "ui/facility/FacilityUi.h"

namespace terminus {

class UIPopup_TransportBuilding;

// One track entry (Seat, Queue or TravelTime) of the panel.
class UpgradeTransportItem {
public:
    static constexpr const char* BgColors[4] = {"#FF9D5B", "#C48FF5", "#48CCD4", "#FF7F7F"};

    void Init(UIPopup_TransportBuilding& panel, SceneObject& root, int roomId, int transportItemId);
    void OnUpdateItemInfos();
    void OnUpdateUpgradeBtn();
    void DoUpdateManagerAddEffect();
    CommonBtnStatus GetUpgradeBtnStatus() const;
    void OnUpgradeItem();
    void OnUpdateTexts();

    int ItemId = 0;
    NormalBtn* Button() const { return _btn; }

private:
    void UpdateCondition();
    UIPopup_TransportBuilding* _panel = nullptr;
    SceneObject* _root = nullptr;
    NormalBtn* _btn = nullptr;
    int _roomId = 0;
    TransportBuildingDataItem* _data = nullptr;
    float _upgradeCost = 0;
    // What the texts were written from (room, track, track level, language; level and cap; the value).
    facilityui::ShownFrom<int, int, int> _shownNames;
    facilityui::ShownFrom<int, int, int, int> _shownCondition;
    facilityui::ShownFrom<int, int> _shownLevel;
    facilityui::ShownFrom<int, float> _shownResult;
};

class UIPopup_TransportBuilding : public FacilityForm<UIPopupBase> {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;

    void DoUpdateView();
    void DoUpdateTicketPrice();
    void OnUpdateTransportPro();
    void OnUpdateUpgradeBtn();
    CommonBtnStatus GetUpgradeBtnStatus() const;
    void OnUpgradeTransport();
    void DoUpdateTransportItem(int track);
    void DoUpdateManagerAddEffect();
    void DoUpdateQueueTimeAddEffect();
    void OnUpdateItemCounts(int itemId);
    void OnUpdateTexts();
    void OnClickCloseBtn() { CloseSelf(); }

    int RoomId() const { return _roomId; }
    bool IsUpgradedBase() const { return _isUpgradedBase; }
    bool IsUpgradeSubItemQueue = false;
    // Seconds between the close and the queue events when the level also rose.
    static constexpr double kQueueEventDelay = 1.5;

private:
    // Raises what waits for the close (once per opening).
    void RaiseDeferredEvents();
    void StartBlinks(std::string_view path);

    int _roomId = 0;
    TransportBuildingDataItem* _transportBuildingDataItem = nullptr;
    float _upgradeCost = 0;
    bool _isUpgradedBase = false;
    bool _isOpen = false;
    NormalBtn* _btnUpgradeTransport = nullptr;
    std::array<UpgradeTransportItem, 3> _items;
    // What the texts were written from, so that a reopening formats only what changed.
    facilityui::ShownFrom<int> _shownLevel;
    facilityui::ShownFrom<int, int> _shownStage;
    facilityui::ShownFrom<int, int, int> _shownTexts; // room, level, language
    facilityui::ShownFrom<float> _shownPrice;
    std::array<facilityui::ShownFrom<int, int>, 3> _shownMarks; // level, room
    std::array<facilityui::ShownFrom<int, float>, 4> _shownCounts; // room, value
    fmt::memory_buffer _logLine;
};

} // namespace terminus
