/*
 * Draws the manager room, a tabbed list with one row per building, and the assignment screen of a
 * single building, with its manager rows and recruit panel. Each view binds its fixed buttons in
 * OnInit, draws and subscribes to events in OnOpen, and drops those subscriptions in OnClose. Row
 * click handlers are attached once and hold only a row index, so every redraw must refill the
 * vectors that turn an index into a building or manager id. Hiring, assigning and activating go
 * through ManagerDataMgr, and the views redraw when ManagerUpdateEventArgs arrives. Layout is
 * recomputed each frame from the canvas size.
 */
#include <cmath>

#include <fmt/format.h>

#include "config/Constant.h"
#include "config/TextManager.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/MyGameEntry.h"
#include "core/ResourceComponent.h"
#include "core/UIComponent.h"
#include "economy/DataTools.h"
#include "economy/ManagerDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "ui/manager/ManagerForms.h"
#include "ui/manager/ManagerUiSupport.h"
#include "util/GameTools.h"

namespace terminus {

// ---- shared ---------------------------------------------------------------------------------------

namespace managerui {

// Chooses the reaction by currency: diamonds and the research currencies get a toast, coins open a
// popup, and the rest only reach the log. The research test is a numeric range, so every
// enumerator from LandResearch to AirfreightResearch counts, including one added between them
// later. The amount is used in the log line alone.
void ShowShortfall(EnumCurrency currency, float amount) {
    const int c = static_cast<int>(currency);
    if (currency == EnumCurrency::Diamond) {
        Toast(TextManager::instance().GetText("钻石不足"));
    } else if (c >= static_cast<int>(EnumCurrency::LandResearch) && c <= static_cast<int>(EnumCurrency::AirfreightResearch)) {
        Toast(TextManager::instance().GetText("宝石不足"));
    } else if (currency == EnumCurrency::Coin) {
        OpenFormByName("UIPopup_GetMoney", false);
    } else {
        log::Error(fmt::format("货币{0}不足{1}", c, amount));
    }
}

void Toast(const std::string& text) { MyGameEntry::UI().ShowToast(text); }

void OpenFormByName(const std::string& form, UserData userData) {
    // Checks that the form has a template first, so a button may name a form that does not exist
    // yet; the press then leaves a log line and opens nothing.
    if (!MyGameEntry::Assets().Exists(UIComponent::GetUIFormAssetPath(form), AssetKind::Template)) {
        log::Info(fmt::format("Form {0} is not made yet; it would open now", form));
        return;
    }
    MyGameEntry::UI().OpenUIForm(form, false, std::move(userData));
}

// The text is looked up at each call, so the name follows the current language: id 7 asks for the
// key "经理7".
std::string ManagerName(int id) {
    // The name's key is "经理{0}" with the id.
    const std::string key = DataTools::FormatText("经理{0}", {std::to_string(id)});
    return TextManager::instance().GetText(key);
}

// Returns a character for a Text label, not a sprite path, so the label that receives it needs a
// font containing these code points. An effect type without a case gets the last glyph.
std::string EffectGlyph(EnumEffectType type) {
    switch (type) {
    case EnumEffectType::AddTicketPrice: return "\uf145"; // ticket
    case EnumEffectType::ReduceTravelTime: return "\uf017"; // clock
    case EnumEffectType::ReduceUpgradeCost: return "\uf0ad"; // wrench
    default: return "\uf005";
    }
}

// Rounds up so that zero appears only when the time is really over: 0.3 seconds still shows as 1
// and 59.2 as 60. A negative remainder counts as 0.
std::string RemainingText(float seconds) {
    const int left = static_cast<int>(std::ceil(std::max(0.0f, seconds)));
    return GameTools::GetTimeStr(left, TimeStrType::Hhmmss, false, false);
}

} // namespace managerui

using namespace managerui;
using namespace managerui::support;

namespace {

// A building without a data item counts as not built, as does one in any status other than
// Unlocked.
bool IsBuilt(int buildingId) {
    const TransportBuildingDataItem* b = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(buildingId);
    return b && b->BuildingStatus == SecurityItemStatus::Unlocked;
}

// A time bar: fill, the remaining text and, when given, its colours.
void SetTimeBar(SceneObject* barObj, float fill, float remaining, const char* back, const char* fillColor, const char* textColor) {
    if (!barObj) return;
    if (auto* bg = barObj->GetComponent<Image>()) bg->SetColor(Hex(back));
    if (auto* f = In<Image>(barObj, "Fill")) {
        // The fill is clamped because a timer can run past its maximum between two redraws; the
        // text gets the same protection in RemainingText.
        f->SetFillAmount(std::clamp(fill, 0.0f, 1.0f));
        f->SetColor(Hex(fillColor));
    }
    if (auto* t = In<Text>(barObj, "Text")) {
        t->SetText(RemainingText(remaining));
        t->SetColor(Hex(textColor));
    }
}

} // namespace

// ---- manager room ---------------------------------------------------------------------------------

void UIView_ManagerRoom::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIViewBase::OnInit(serialId, name, group, data);
    BindClick("SafeArea/Header/BtnClose", [this] { CloseSelf(); });
    // Each handler captures its own copy of i, so a tab keeps its number after the loop has ended.
    for (int i = 0; i < ManagerDataMgr::kTabCount; ++i)
        BindClick("SafeArea/Toggles/Tab" + std::to_string(i), [this, i] { OnClickToggle(i); });
}

void UIView_ManagerRoom::OnOpen(const UserData& userData) {
    UIViewBase::OnOpen(userData);
    // OnClickToggle returns early when tab 0 is still selected from an earlier opening, and then
    // draws nothing. The RefreshList call after it makes sure the rows are current in that case
    // too.
    OnClickToggle(0);
    RefreshList();
    MyGameEntry::Event().Subscribe(Event::ManagerUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs&) { RefreshList(); });
    // Balances move often (every ticket sold): they only change which cards can be upgraded.
    MyGameEntry::Event().Subscribe(Event::CurrencyChangeEventArgs::EventId(), this, [this](void*, const GameEventArgs&) { RefreshTips(); });
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] { RefreshList(); });
}

void UIView_ManagerRoom::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewBase::OnUpdate(elapseSeconds, realElapseSeconds);
    // Repeated each frame so that a resized canvas or a changed UI scale is picked up while the
    // view is open. PlaceScaled writes only values that differ, so an unchanged frame leaves the
    // rectangle alone.
    PlaceScaled(FindObject("Scroll"), ColumnScale(Object(), kColumnWidth, kColumnMargin, kColumnHeight), kListTop, kListBottom);
}

// Updates only the upgrade marks, using the manager ids that InitRow stored for each row. It
// therefore depends on an earlier RefreshList, and shows nothing new for rows that were never
// filled.
void UIView_ManagerRoom::RefreshTips() {
    SceneObject* content = FindObject("Scroll/Viewport/Content");
    if (!content) return;
    ManagerDataMgr& mgr = ManagerDataMgr::instance();
    // Runs on every balance change: the path is written in place rather than built on the heap.
    char path[] = "Managers/Manager0/ImgTip";
    // sizeof counts the terminating zero, so subtracting 1 gives the index of the digit: the
    // prefix has 16 characters and path[16] is the '0'. Only one character is replaced, which is
    // why the loop stops at slot 10.
    constexpr size_t kDigit = sizeof "Managers/Manager" - 1;
    for (size_t i = 0; i < _rowManagers.size() && i < content->ChildCount(); ++i)
        for (size_t slot = 0; slot < _rowManagers[i].size() && slot < 10; ++slot) {
            const ManagerDataItem* item = mgr.GetManagerDataItem(_rowManagers[i][slot]);
            path[kDigit] = static_cast<char>('0' + slot);
            Show(content->Child(i), path, item && item->IsUnlock() && mgr.CanManagerUpgrade(*item));
        }
}

void UIView_ManagerRoom::OnClose(bool isShutdown, const UserData& userData) {
    // The handlers capture this, so they have to be removed before the view goes out of use. The
    // language handler sits in a separate event and needs its own removal.
    MyGameEntry::Event().UnsubscribeAll(this);
    EventManager::Get().OnChangeLanguage.RemoveEventHandler(this);
    UIViewBase::OnClose(isShutdown, userData);
}

// Pressing the tab already selected does nothing, which also keeps the list's scroll position. A
// real change resizes the tabs, moves the list to its start and redraws the rows.
void UIView_ManagerRoom::OnClickToggle(int idx) {
    if (idx == _toggleIdx || idx < 0 || idx >= ManagerDataMgr::kTabCount) return;
    _toggleIdx = idx;
    for (int i = 0; i < ManagerDataMgr::kTabCount; ++i) {
        SceneObject* tab = FindObject("SafeArea/Toggles/Tab" + std::to_string(i));
        if (!tab) continue;
        const bool on = i == idx;
        if (SceneObject* o = tab->FindChild("On")) o->SetActive(on);
        if (SceneObject* o = tab->FindChild("Off")) o->SetActive(!on);
        const float width = on ? kTabOnWidth : kTabOffWidth;
        if (auto* rect = tab->GetComponent<RectTransform>()) rect->SetSizeAlongAxis(0, width);
        // The preferred width is set along with the rectangle's own width, so a layout pass that
        // sizes the tabs by preference arrives at the same result.
        if (auto* el = tab->GetComponent<LayoutElement>()) el->SetPreferredWidth(width);
    }
    if (auto* sv = Find<ScrollView>("Scroll")) {
        // Movement left over from the previous tab is stopped before the jump; otherwise it would
        // carry the new list away from its starting position.
        sv->StopMovement();
        sv->SetNormalizedPosition({0, 1});
    }
    RefreshList();
}

// Redraws every row of the selected tab. A negative _toggleIdx means no tab has been chosen yet,
// and it must not reach the array index below.
void UIView_ManagerRoom::RefreshList() {
    if (_toggleIdx < 0) return;
    SceneObject* content = FindObject("Scroll/Viewport/Content");
    if (!content) return;
    const std::vector<int>& buildings = ManagerDataMgr::instance().ToggleArr()[static_cast<size_t>(_toggleIdx)];
    SetChildByCount(*content, static_cast<int>(buildings.size()));
    _rowBuilding.assign(buildings.begin(), buildings.end());
    // Both vectors get their full size before the loop, because InitRow writes to
    // _rowManagers[index] and the click handlers check their index against these sizes.
    _rowManagers.assign(buildings.size(), {});
    for (size_t i = 0; i < buildings.size() && i < content->ChildCount(); ++i) {
        SceneObject& row = *content->Child(i);
        // Handlers are attached only to rows that have never been bound. Rows below _boundRows
        // keep the ones from an earlier redraw, which find the new building through the refilled
        // vectors.
        if (i >= _boundRows) BindRow(row, i);
        row.SetName("ManagerRoomItem" + std::to_string(i));
        InitRow(row, i, buildings[i]);
    }
    // The count never goes down: after a tab with 5 rows, a tab with 3 leaves it at 5, and
    // returning to 5 binds nothing again. This relies on surplus rows staying children of the
    // content.
    _boundRows = std::max(_boundRows, std::min(buildings.size(), content->ChildCount()));
}

// The handlers store the index rather than an id, since the same row shows another building after
// a tab change. They read the vectors at the moment of the click and ignore an index or slot
// beyond the current contents.
void UIView_ManagerRoom::BindRow(SceneObject& row, size_t index) {
    if (auto* b = In<Button>(&row, "BtnToAssign"))
        b->OnClick.Add(this, [this, index] {
            if (index >= _rowBuilding.size() || !IsBuilt(_rowBuilding[index])) return;
            // The building id travels as a boxed int, the form that BoxedInt unpacks when the
            // assignment view opens.
            MyGameEntry::UI().OpenUIForm("UIView_ManagerAssign", false, _rowBuilding[index]);
        });
    for (size_t slot = 0; slot < ManagerDataMgr::kSlotCount; ++slot) {
        auto* b = In<Button>(&row, "Managers/Manager" + std::to_string(slot));
        if (!b) continue;
        b->OnClick.Add(this, [this, index, slot] {
            if (index >= _rowManagers.size() || slot >= _rowManagers[index].size()) return;
            const ManagerDataItem* item = ManagerDataMgr::instance().GetManagerDataItem(_rowManagers[index][slot]);
            if (item && item->IsUnlock()) MyGameEntry::UI().OpenUIForm("UIPopup_ManagerInfo", false, item->Id);
        });
    }
}

// Fills one row and records its manager ids for the click handlers and RefreshTips. The index must
// lie within _rowManagers, which RefreshList has sized beforehand.
void UIView_ManagerRoom::InitRow(SceneObject& row, size_t index, int buildingId) {
    SetLabel(&row, "TxtTitle", DataTools::instance().GetTransportBuildingName(buildingId));
    SetSprite(&row, "BuildingIcon", Constant::Config::GetTransportBuildingIconPath(static_cast<EnumRoomID>(buildingId)));
    Show(&row, "BtnToAssign", IsBuilt(buildingId));
    const auto ids = ManagerDataMgr::instance().GetManagersByBuilding(buildingId);
    _rowManagers[index].assign(ids.begin(), ids.end());
    for (size_t slot = 0; slot < ids.size(); ++slot) {
        SceneObject* card = row.Find("Managers/Manager" + std::to_string(slot));
        if (!card) continue;
        // An id of -1 marks a slot without a manager. The id stays in _rowManagers, so slot
        // numbers still match the card numbers, and only the card is hidden.
        card->SetActive(ids[slot] != -1);
        if (ids[slot] != -1) InitManagerCard(*card, ids[slot]);
    }
}

// Draws a card in one of two looks. A hired manager gets the coloured parts, its current effect
// and a working button; one not hired yet gets the grey parts and a button that cannot be pressed.
void UIView_ManagerRoom::InitManagerCard(SceneObject& card, int managerId) {
    ManagerDataMgr& mgr = ManagerDataMgr::instance();
    const ManagerDataItem* item = mgr.GetManagerDataItem(managerId);
    if (!item) return;
    const bool recruited = item->IsUnlock();
    if (auto* b = card.GetComponent<Button>()) b->SetInteractable(recruited);
    if (auto* bg = card.GetComponent<Image>()) bg->SetColor(Hex(recruited ? "#2863F3" : "#7080AB"));
    Show(&card, "Icon", recruited);
    Show(&card, "GrayIcon", !recruited);
    Show(&card, "EffectPanel/EffectIcon", recruited);
    Show(&card, "EffectPanel/GrayEffectIcon", !recruited);
    SetLabel(&card, "EffectPanel/EffectIcon", EffectGlyph(item->EffectType));
    SetLabel(&card, "EffectPanel/GrayEffectIcon", EffectGlyph(item->EffectType));
    // A manager not yet hired shows the effect of its first level.
    SetLabel(&card, "EffectPanel/TxtEffectNum", recruited ? item->GetEffectStr() : FirstLevelEffectStr(*item));
    if (auto* t = In<Text>(&card, "EffectPanel/TxtEffectNum")) t->SetColor(recruited ? Hex("#00CF13") : Color{0.5f, 0.5f, 0.5f, 1});
    SetLabel(&card, "TxtName", ManagerName(managerId));
    Show(&card, "Unlocked", recruited);
    Show(&card, "Locked", !recruited);
    // Level 3 of 10 fills the bar to 0.3. A MaxLevel of 0 gives an empty bar instead of a division
    // by zero.
    const float fill =
        item->MaxLevel > 0 ? std::clamp(static_cast<float>(item->Level) / static_cast<float>(item->MaxLevel), 0.0f, 1.0f) : 0;
    if (auto* f = In<Image>(&card, "Unlocked/Progress/Fill")) f->SetFillAmount(fill);
    SetLabel(&card, "Unlocked/TxtProgress", fmt::format("{0}/{1}", item->Level, item->MaxLevel));
    // AtWork needs the Working state, while Light is on for any assigned manager, so a manager who
    // is resting or ready still shows Light.
    Show(&card, "AtWork", recruited && item->State == EnumManagerState::Working);
    Show(&card, "Light", recruited && item->IsAssigned());
    Show(&card, "ImgTip", recruited && mgr.CanManagerUpgrade(*item));
}

// ---- manager assignment ---------------------------------------------------------------------------

void UIView_ManagerAssign::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    UIViewBase::OnInit(serialId, name, group, data);
    BindClick("SafeArea/Header/BtnClose", [this] { CloseSelf(); });
    BindClick("RecruitPanel/BtnRecruit", [this] { OnClickRecruit(); });
}

void UIView_ManagerAssign::OnOpen(const UserData& userData) {
    UIViewBase::OnOpen(userData);
    // Cleared here because OnClose leaves it set, and the row and recruit handlers ignore presses
    // while it is true.
    _closing = false;
    // Data that is neither an int nor a fully numeric text gives -1, and every lookup in this view
    // then runs with that id.
    _buildingId = BoxedInt(userData, -1);
    Refresh();
    MyGameEntry::Event().Subscribe(Event::ManagerUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs&) { Refresh(); });
    MyGameEntry::Event().Subscribe(Event::CurrencyChangeEventArgs::EventId(), this, [this](void*, const GameEventArgs&) {
        // A free recruit does not depend on the diamond balance, so a balance change matters to
        // the panel only while the recruit has to be paid for.
        if (!_isFree) RefreshRecruitPanel();
    });
    EventManager::Get().OnChangeLanguage.AddEventHandler(this, [this] { Refresh(); });
}

void UIView_ManagerAssign::OnClose(bool isShutdown, const UserData& userData) {
    // Set before anything else, so a press arriving while the view closes no longer assigns,
    // recruits or opens a form.
    _closing = true;
    MyGameEntry::Event().UnsubscribeAll(this);
    EventManager::Get().OnChangeLanguage.RemoveEventHandler(this);
    UIViewBase::OnClose(isShutdown, userData);
}

// Redraws the whole view. _recruitShown has to be set before PlaceColumn, which ends the list
// higher when the panel shows, and before RefreshRecruitPanel, which returns at once when it does
// not.
void UIView_ManagerAssign::Refresh() {
    ManagerDataMgr& mgr = ManagerDataMgr::instance();
    // This redraw is what ends the lock set by OnClickRecruit; the button becomes usable again in
    // RefreshRecruitButton below.
    _recruitTaken = false;
    const bool canRecruit = mgr.IsCanRecruit(_buildingId);
    _recruitShown = canRecruit;
    SetActive("RecruitPanel", canRecruit);
    PlaceColumn();
    SetText("SafeArea/Header/TxtBuildingName", DataTools::instance().GetTransportBuildingName(_buildingId));
    if (auto* icon = Find<Image>("SafeArea/Header/BuildingIcon"))
        icon->SetSprite(Constant::Config::GetTransportBuildingIconPath(static_cast<EnumRoomID>(_buildingId)));

    // The assigned manager first, then the unassigned ones in slot order.
    std::vector<int> ids;
    if (int assigned = mgr.GetAssignedManager(_buildingId); assigned != -1) ids.push_back(assigned);
    const std::vector<int> unassigned = mgr.GetUnAssignedManagers(_buildingId);
    ids.insert(ids.end(), unassigned.begin(), unassigned.end());
    // The tip appears only when someone can be recruited and nobody is waiting for assignment. A
    // manager already assigned to the building does not count as waiting.
    SetActive("RecruitTip", canRecruit && unassigned.empty());

    SceneObject* content = FindObject("Scroll/Viewport/Content");
    if (content) {
        SetChildByCount(*content, static_cast<int>(ids.size()));
        _rowManager = ids;
        for (size_t i = 0; i < ids.size() && i < content->ChildCount(); ++i) {
            SceneObject& row = *content->Child(i);
            // As in the room view, each row index is bound once, and the handlers find the current
            // manager through _rowManager.
            if (i >= _boundRows) BindRow(row, i);
            row.SetName("ManagerAssignItem" + std::to_string(i));
            InitItem(row, ids[i]);
        }
        _boundRows = std::max(_boundRows, std::min(ids.size(), content->ChildCount()));
    }
    RefreshRecruitPanel();
}

void UIView_ManagerAssign::PlaceColumn() {
    const float scale = ColumnScale(Object(), kColumnWidth, kColumnMargin, kColumnHeight);
    // The managers' list ends above the recruit panel while it shows; the panel and the tip above it
    // stand on the bottom edge and shrink with the column.
    PlaceScaled(FindObject("Scroll"), scale, kListTop, _recruitShown ? kListBottom + kRecruitPanelRaise * scale : kListBottom);
    // Without top and bottom, PlaceScaled changes the scale alone and leaves the panel's position
    // and height as they are.
    PlaceScaled(FindObject("RecruitPanel"), scale);
    if (SceneObject* tip = FindObject("RecruitTip")) {
        PlaceScaled(tip, scale);
        if (auto* rect = tip->GetComponent<RectTransform>()) {
            // The tip's height above the bottom edge depends on the scale, so it is placed
            // separately: at scale 0.5 it stands kListBottom plus half of kRecruitTipRaise above
            // the edge.
            const Vec2 pos{rect->AnchoredPosition().x, kListBottom + kRecruitTipRaise * scale};
            if (rect->AnchoredPosition() != pos) rect->SetAnchoredPosition(pos);
        }
    }
}

void UIView_ManagerAssign::BindRow(SceneObject& row, size_t index) {
    // Resolved at click time, so a row reused for another manager acts on the one it shows now. A
    // row beyond the current list gives -1, which the handler ignores.
    auto idAt = [this, index] { return index < _rowManager.size() ? _rowManager[index] : -1; };
    // This helper refers to row and idAt only while BindRow runs. The stored handler owns copies
    // of idAt and fn, so it stays valid after this method returns.
    auto bind = [&](const char* path, std::function<void(int)> fn) {
        if (auto* b = In<Button>(&row, path))
            b->OnClick.Add(this, [this, idAt, fn = std::move(fn)] {
                const int id = idAt();
                if (!_closing && id != -1) fn(id);
            });
    };
    bind("Bg", [](int id) { MyGameEntry::UI().OpenUIForm("UIPopup_ManagerInfo", false, id); });
    // The activate, assign and unassign handlers change data and do not touch the row; the view is
    // redrawn by the manager update subscription made in OnOpen.
    bind("BtnActive", [](int id) { ManagerDataMgr::instance().Activate(id); });
    bind("BtnAssign", [](int id) { ManagerDataMgr::instance().Assign(id); });
    bind("BtnUnassign", [](int id) { ManagerDataMgr::instance().Unassign(id); });
    bind("BtnAccelerate", [](int id) { MyGameEntry::UI().OpenUIForm("UIPopup_ManagerSpeedUp", false, id); });
}

// Fills one row for a manager that is either assigned here or waiting. The assigned flag decides
// which buttons and time bar are visible, and the state then decides between activating and
// speeding up.
void UIView_ManagerAssign::InitItem(SceneObject& row, int managerId) {
    const ManagerDataItem* item = ManagerDataMgr::instance().GetManagerDataItem(managerId);
    if (!item) return;
    SetLabel(&row, "TxtName", ManagerName(managerId));
    SetLabel(&row, "EffectPanel/TxtEffectDes", Constant::Config::GetEffectTypeDes(item->EffectType));
    SetLabel(&row, "LevelBadge/TxtLevel", fmt::format("LV.{0}", item->Level));
    const float lv = item->MaxLevel > 0 ? std::clamp(static_cast<float>(item->Level) / static_cast<float>(item->MaxLevel), 0.0f, 1.0f) : 0;
    if (auto* f = In<Image>(&row, "Progress/Fill")) f->SetFillAmount(lv);
    SetLabel(&row, "Progress/TxtProgress", fmt::format("{0}/{1}", item->Level, item->MaxLevel));
    SetLabel(&row, "EffectPanel/EffectIcon", EffectGlyph(item->EffectType));
    SetLabel(&row, "EffectPanel/TxtEffectNum", item->GetEffectStr());

    const bool assigned = item->IsAssigned();
    if (auto* bg = In<Image>(&row, "Bg")) bg->SetColor(Hex(assigned ? "#83E0EA" : "#FFFFFF"));
    if (auto* fx = In<Image>(&row, "EffectPanel")) fx->SetColor(Hex(assigned ? "#FFFFFF" : "#E1E3E9"));

    // Cd is used for the rest of an assigned manager and IdleCd for the rest of an unassigned one.
    // Each has its own bar in the row, so the two states must not be treated as one.
    const bool inCd = item->State == EnumManagerState::Cd;
    const float work = static_cast<float>(item->WorkTimeMax), rest = static_cast<float>(item->CdTimeMax);
    Show(&row, "TimeProgress", assigned);
    Show(&row, "BtnUnassign", assigned);
    Show(&row, "BtnAccelerate", assigned && inCd);
    Show(&row, "BtnActive", assigned && !inCd);
    Show(&row, "BtnAssign", !assigned);
    Show(&row, "UnassignedCd", !assigned && item->State == EnumManagerState::IdleCd);
    if (assigned) {
        // BtnActive is visible in every assigned state except Cd, but it can be pressed only in
        // ReadyToWork; during work it stays in place, greyed.
        const bool ready = item->State == EnumManagerState::ReadyToWork;
        if (auto* b = In<Button>(&row, "BtnActive")) {
            b->SetInteractable(ready);
            SetGrayLook(b, !ready, "#4CBB62");
        }
        // Timer counts elapsed seconds. With a maximum of 600 and a Timer of 150, both bars show
        // 450 seconds left, but the rest bar is filled to 0.25 and grows while the work bar stands
        // at 0.75 and shrinks. A maximum of 0 gives a full rest bar or an empty work bar, without
        // dividing.
        if (inCd)
            SetTimeBar(row.Find("TimeProgress"), rest > 0 ? item->Timer / rest : 1, rest - item->Timer, "#E1E3E9", "#BCB5D0", "#646464");
        else
            SetTimeBar(row.Find("TimeProgress"), work > 0 ? (work - item->Timer) / work : 0, work - item->Timer, "#CACACA", "#5ADC00",
                       "#FFFFFF");
    } else if (item->State == EnumManagerState::IdleCd) {
        SetTimeBar(row.Find("UnassignedCd/CdProgress"), rest > 0 ? item->Timer / rest : 1, rest - item->Timer, "#E1E3E9", "#BCB5D0",
                   "#646464");
    }
}

// Rereads when the next free recruit is due and, if it is not due yet, whether the diamonds
// suffice. The results stay in the fields that OnUpdate and RefreshRecruitButton use on later
// frames.
void UIView_ManagerAssign::RefreshRecruitPanel() {
    if (!_recruitShown) return;
    _freeTimeStamp = ManagerDataMgr::instance().GetFreeRecruitTimeStamp();
    _isFree = MyGameEntry::Wall().LocalNowTicks() >= _freeTimeStamp;
    if (!_isFree) {
        const FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
        // A missing wallet counts as too few diamonds. The value is left untouched during a free
        // recruit, where _isFree alone makes the button usable.
        _isEnough = wallet && wallet->GetCurrency(EnumCurrency::Diamond) >= kDiamondCost;
    }
    if (auto* icon = Find<Image>("RecruitPanel/BtnRecruit/Cost/ImgCostType"))
        icon->SetSprite(Constant::Config::GetCurrencyIconPath(EnumCurrency::Diamond));
    SetText("RecruitPanel/BtnRecruit/Cost/TxtCostNum", fmt::format("{0}", static_cast<int>(kDiamondCost)));
    RefreshRecruitButton();
}

void UIView_ManagerAssign::RefreshRecruitButton() {
    const bool usable = _isFree || _isEnough;
    // A press that cannot pay still explains why; the button is out of use only after a recruit.
    if (auto* b = Find<Button>("RecruitPanel/BtnRecruit")) {
        SetGrayLook(b, !usable, "#4CBB62");
        b->SetInteractable(!_recruitTaken);
    }
    // Cost and the countdown belong to the paid state, Free and TxtFreeNow to the free one. All
    // four are switched together so that the two states never mix.
    SetActive("RecruitPanel/BtnRecruit/Cost", !_isFree);
    SetActive("RecruitPanel/BtnRecruit/Free", _isFree);
    SetActive("RecruitPanel/FreeTime", !_isFree);
    SetActive("RecruitPanel/TxtFreeNow", _isFree);
    if (!_isFree) {
        const int64_t left = _freeTimeStamp - MyGameEntry::Wall().LocalNowTicks();
        // Ticks are turned into seconds at 10,000,000 each, rounded up: 15,000,000 ticks give 2,
        // and a single tick still gives 1. The result is capped at INT32_MAX before it is narrowed
        // to int.
        const int64_t seconds = left <= 0 ? 0 : (left + 9'999'999) / 10'000'000;
        SetText("RecruitPanel/FreeTime/TxtFreeTime",
                TextManager::instance().GetTextFormat(
                    "免费倒计时",
                    GameTools::GetTimeStr(static_cast<int>(std::min<int64_t>(seconds, INT32_MAX)), TimeStrType::Hhmmss, false, false)));
    }
}

void UIView_ManagerAssign::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIViewBase::OnUpdate(elapseSeconds, realElapseSeconds);
    PlaceColumn();
    if (!_recruitShown) return;
    // The envelope bobs while a recruit can be had.
    if (SceneObject* env = FindObject("RecruitPanel/Envelope")) {
        // The sine moves the scale between 0.94 and 1.06, one swing taking about 1.26 seconds.
        // Resetting the time to 0 makes the sine 0, so the envelope rests at its normal size when
        // no recruit can be had.
        _envelopeTime = (_isFree || _isEnough) ? _envelopeTime + realElapseSeconds : 0;
        const float s = 1.0f + 0.06f * std::sin(_envelopeTime * 5.0f);
        env->SetLocalScale({s, s, 1});
    }
    if (_isFree) return;
    // Turns the panel to free while the view is open, without waiting for an event. Until then,
    // the redraw at the end keeps the countdown text moving.
    if (MyGameEntry::Wall().LocalNowTicks() >= _freeTimeStamp) {
        _isFree = true;
        RefreshRecruitButton();
        return;
    }
    RefreshRecruitButton();
}

void UIView_ManagerAssign::OnClickRecruit() {
    Button* btn = Find<Button>("RecruitPanel/BtnRecruit");
    if (_closing || _recruitTaken || !btn || !btn->InteractableSelf()) return;
    ManagerDataMgr& mgr = ManagerDataMgr::instance();
    // Asked before anything is locked, so a refused press leaves the button as it was and can
    // explain a shortage of currency.
    const Outcome check = mgr.CanRecruit(_buildingId);
    if (check.kind == OutcomeKind::NotEnoughCurrency) {
        ShowShortfall(check.currency, check.amount);
        return;
    }
    if (!check.Ok()) {
        log::Info("Recruit refused: " + check.reason);
        return;
    }
    // Out of use until the view has redrawn after the recruit: a second press recruits nothing.
    _recruitTaken = true;
    // Switching the button off is not enough by itself: during the countdown OnUpdate sets it
    // again every frame from _recruitTaken. Both are set before Recruit, so a redraw triggered
    // inside that call can release them.
    btn->SetInteractable(false);
    int id = -1;
    const Outcome done = mgr.Recruit(_buildingId, &id);
    // A failed recruit may bring no manager update, so the lock is undone here rather than left to
    // Refresh.
    if (!done.Ok()) {
        _recruitTaken = false;
        btn->SetInteractable(true);
        if (done.kind == OutcomeKind::NotEnoughCurrency) ShowShortfall(done.currency, done.amount);
        return;
    }
    MyGameEntry::UI().OpenUIForm("UIPopup_ManagerGetNew", false, id);
}

} // namespace terminus
