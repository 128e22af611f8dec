#pragma once
// The manager screens (room view, assignment view with its recruit panel, the recruited-manager, manager
// card and speed-up popups) and the task screens (task panel, task tip). The screens show the manager
// data and the task system and call their operations; a button that pays or claims is taken out of use
// the moment it is pressed, so a second press (the same frame, or while the form closes) pays nothing.
#include <string>
#include <vector>

#include "core/Enums.h"
#include "core/Outcome.h"
#include "ui/ShownFrom.h"
#include "ui/UIBase.h"

namespace terminus {

class ManagerDataItem;
class Task;

namespace managerui {
// The shortfall message of a price: the diamond or research toast, the get-money popup for coins, a
// logged error for any other currency.
void ShowShortfall(EnumCurrency currency, float amount);
// Shows a toast (while the toast form is not made yet, only the log line "Toast: <text>" says it).
void Toast(const std::string& text);
// Opens a form by name; a form whose template does not exist yet is logged instead.
void OpenFormByName(const std::string& form, UserData userData = {});
// The manager's name ("经理{0}" with its id) and its effect pictogram (a glyph of the icon font).
std::string ManagerName(int id);
std::string EffectGlyph(EnumEffectType type);
// The remaining time of a bar in the hours:minutes:seconds form, rounded up.
std::string RemainingText(float seconds);
} // namespace managerui

class UIView_ManagerRoom : public UIViewBase {
public:
    static constexpr float kTabOnWidth = 180, kTabOffWidth = 130;
    // The list's column (as the template has it) and its room under the header.
    static constexpr float kColumnWidth = 920, kColumnMargin = 16, kColumnHeight = 960, kListTop = 236, kListBottom = 24;

    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;

    void OnClickToggle(int idx);
    int ToggleIdx() const { return _toggleIdx; }
    void RefreshList();
    // The upgrade markers only (after a balance change).
    void RefreshTips();

private:
    void InitRow(SceneObject& row, size_t index, int buildingId);
    void InitManagerCard(SceneObject& card, int managerId);
    void BindRow(SceneObject& row, size_t index);

    int _toggleIdx = -1;
    std::vector<int> _rowBuilding;
    std::vector<std::vector<int>> _rowManagers;
    size_t _boundRows = 0;
};

class UIView_ManagerAssign : public UIViewBase {
public:
    static constexpr float kRecruitPanelRaise = 230, kRecruitTipRaise = 216;
    static constexpr float kColumnWidth = 920, kColumnMargin = 16, kColumnHeight = 960, kListTop = 140, kListBottom = 24;
    static constexpr float kDiamondCost = 70;

    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;

    int BuildingId() const { return _buildingId; }
    void Refresh();
    // The recruit panel: free once the stamp has passed, else 70 diamonds.
    bool IsRecruitFree() const { return _isFree; }
    void OnClickRecruit();

private:
    // Fits the list, the recruit panel and its tip to the canvas's width.
    void PlaceColumn();
    void RefreshRecruitPanel();
    void RefreshRecruitButton();
    void InitItem(SceneObject& row, int managerId);
    void BindRow(SceneObject& row, size_t index);

    int _buildingId = -1;
    bool _closing = false;
    bool _recruitShown = false;
    bool _recruitTaken = false;
    bool _isFree = false, _isEnough = false;
    int64_t _freeTimeStamp = 0;
    std::vector<int> _rowManager;
    size_t _boundRows = 0;
    float _envelopeTime = 0;
};

class UIPopup_ManagerGetNew : public UIPopupBase {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;

private:
    void RefreshTexts();
    int _managerId = -1;
};

class UIPopup_ManagerInfo : public UIPopupBase {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;

    int Cost() const { return _cost; }
    void Refresh();
    void OnClickUpgrade();

private:
    void RefreshTexts();
    int _managerId = -1;
    int _cost = 0;
    EnumCurrency _costCurrency = EnumCurrency::Default;
    bool _closing = false;
};

class UIPopup_ManagerSpeedUp : public UIPopupBase {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;

    bool IsCurrencyEnough() const { return _isCurrencyEnough; }
    void Refresh();
    void OnClickAccelerate();
    void OnClickVideo();

private:
    int _managerId = -1;
    bool _isCurrencyEnough = false;
    bool _closing = false;
};

class UIPopup_Task : public UIPopupBase {
public:
    static constexpr const char* ProgressColor = "#F7D619";
    static constexpr const char* CompleteColor = "#5BDC01";
    static constexpr const char* ItemCompleteColor = "#00CB1A";

    // Where a task's go button leads (Able), why it cannot (Unable), or that a building comes first.
    enum class SkipState { Able = 1, Unable = 2, Unlocked = 3 };

    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnOpen(const UserData& userData) override;
    void OnClose(bool isShutdown, const UserData& userData) override;
    void OnDestroy() override;

    void RefreshAllPanel();
    void RefreshTaskGroupPanel();
    void RefreshTaskPanel();
    void OnClickClaimBtn();

    // The go button's state of a task, and the building to build first (-1 when none).
    static SkipState GetSkipState(const Task& task, int& unlockBuildingId);
    // The transport building a shop needs first.
    static int GetTransportBuildingIdByShopId(int shopId);
    // The task's description in the current language.
    static std::string TaskDescription(const Task& task);

private:
    void RefreshItem(SceneObject& row, size_t index);
    void BindRow(SceneObject& row, size_t index);
    void OnClickItemClaim(size_t index);
    void OnClickSkip(size_t index);
    static void Skip(const Task& task);

    bool _closing = false;
    bool _open = false;
    bool _groupClaimTaken = false;
    std::vector<int> _rowTask;
    std::vector<int> _rowUnlockBuilding;
    std::vector<SkipState> _rowSkip;
    size_t _boundRows = 0;
    // What each row's texts and icon were written from, so that a reopening formats only what changed.
    struct RowShown {
        ShownFrom<int, int, int> des; // task, target, language
        ShownFrom<int> icon; // reward currency
        ShownFrom<int> reward; // reward amount
        ShownFrom<int, int> skip; // go button state, language
    };
    std::vector<RowShown> _rowShown;
    ShownFrom<int> _groupIcon;
    ShownFrom<int> _groupReward;
};

class UITop_TaskTip : public UIForm {
public:
    void OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) override;
    void OnClickTip();
    // The tip steps aside while another screen shows, so it never covers one.
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    // Shows the tip when a task has just been completed, no guide runs and none of the tip, the task
    // panel, the guide, the offline or the login popup shows. True when it opened the tip.
    static bool TryRaise();
};

} // namespace terminus
