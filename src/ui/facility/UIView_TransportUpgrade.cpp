/*
 * Drives the station upgrade screen and the star rating popup that may follow an upgrade. A full
 * refresh reads the current level, fills the condition rows while counting how many are met, then
 * derives the progress bar, the level strip and the state of the upgrade button from those counts.
 * Tapping the button only checks the upgrade and shows a confirmation; the upgrade itself is
 * carried out when that confirmation is dismissed, after which everything is refreshed and the
 * rating popup may be offered. Per-frame work slides the level strip, times the confirmation and
 * pulses the button while an upgrade is ready.
 */
#include "ui/facility/UIView_TransportUpgrade.h"

#include <cmath>

#include <fmt/format.h>

#include "config/TextManager.h"
#include "core/GameEvents.h"
#include "economy/DataTools.h"
#include "economy/SecurityDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "economy/TransportUpgradeDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/TimerSaveData.h"
#include "platform/log/Log.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "services/AdManager.h"
#include "services/NativeBridgeManager.h"
#include "ui/facility/FacilityUi.h"
#include "ui/widgets/NormalBtn.h"
#include "util/GlobalTools.h"
#include "world/BuildingUtils.h"
#include "world/RoomBase.h"
#include "world/WorldSupport.h"

namespace terminus {

namespace {
using facilityui::SetLabel;
constexpr const char* ProgressColor = "#F7D619";
constexpr const char* CompleteColor = "#00CB20";
constexpr float kCanCloseAfter = 0.6f; // the confirmation's text has faded in by then

// A missing save yields 0, so every positive cost then counts as not covered.
float Balance(EnumCurrency c) {
    const FrequentSaveData* wallet = SaveComponent::Get().FindSaveData<FrequentSaveData>();
    return wallet ? wallet->GetCurrency(c) : 0.0f;
}

// Fills a condition row; whether the condition is met.
bool FillCondition(SceneObject* row, const std::string& name, int current, int required, const char* icon, const char* color) {
    const bool met = current >= required;
    SetLabel(row, "TxtName", name);
    SetLabel(row, "ImgIcon/Glyph", icon);
    if (Image* tile = facilityui::FindImage(row, "ImgIcon")) tile->SetColor(facilityui::Hex(color));
    if (Image* fill = facilityui::FindImage(row, "ImgProgress/Fill")) {
        // A met condition always shows a full bar, even when the current value exceeds the
        // requirement. The test on required also keeps the division away from zero. With 2 of 5
        // the bar is filled to 0.4 and the label reads 2/5.
        fill->SetFillAmount(met || required <= 0 ? 1.0f : static_cast<float>(current) / static_cast<float>(required));
        fill->SetColor(facilityui::Hex(met ? CompleteColor : ProgressColor));
    }
    SetLabel(row, "TxtProgress", fmt::format("{0}/{1}", current, required));
    return met;
}
} // namespace

void UIView_TransportUpgrade::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    FacilityForm<UIViewBase>::OnInit(serialId, name, group, data);
    BindClick("BtnClose", [this] { OnClickCloseBtn(); });
    BindClick("Body/LevelCard/BtnUpgrade", [this] { OnBtnUpgradeClick(); });
    BindClick("upgradePanel/Dim", [this] { CloseUpgradePanel(); });
    // The handlers are bound once, but the rows change with each refresh, so a handler keeps only
    // its row index and looks up the building id at the time of the tap.
    for (int i = 0; i < 3; ++i)
        BindClick(fmt::format("Body/Conditions/Viewport/Content/BuildingGroup/BuildingContent/buildingItem{0}/upgradeBtn", i), [this, i] {
            // A row with no id behind it, for instance after the id list was cleared, does nothing
            // when tapped.
            if (static_cast<size_t>(i) < _buildingIds.size()) OnGoBuilding(_buildingIds[static_cast<size_t>(i)]);
        });
    _isUpgrade = false;
    SetActive("upgradePanel", false);
    InitLevelProgress();
    // The closed view skips the refresh because OnOpen rebuilds all panels anyway.
    ListenLanguage([this] {
        if (_isOpen) RefreshAllPanel();
    });
}

void UIView_TransportUpgrade::InitLevelProgress() {
    _maxLevel = TransportUpgradeDataMgr::instance().MaxLevel;
    if (RectTransform* bar = Find<RectTransform>("Body/LevelCard/LevelScroll/Viewport/LevelContent/LevelProgress"))
        bar->SetSizeDelta({static_cast<float>(_maxLevel) * LevelSpace, 14});
    // The content is one level spacing wider than the bar: with 10 levels the bar spans 10
    // spacings and the content 11.
    if (RectTransform* content = Find<RectTransform>("Body/LevelCard/LevelScroll/Viewport/LevelContent"))
        content->SetSizeDelta({static_cast<float>(_maxLevel + 1) * LevelSpace, 0});
    SceneObject* content = Obj("Body/LevelCard/LevelScroll/Viewport/LevelContent");
    if (!content) return;
    // Entries are numbered without gaps, so the first missing name ends the loop; 64 is only an
    // upper bound. Entry i stands for level i + 1, and entries beyond the highest level are
    // hidden.
    for (int i = 0; i < 64; ++i) {
        SceneObject* item = content->Find(fmt::format("LevelItem{0}", i));
        if (!item) break;
        facilityui::SetActive(item, i < _maxLevel);
        if (i >= _maxLevel) continue;
        const int level = i + 1;
        SetLabel(item, "txtLevel", fmt::format("LV.{0}", level));
        const TransportUpgradeDataItem* row = TransportUpgradeDataMgr::instance().GetTransportUpgradeDataItem(level);
        // A level without a data row gets a zero reward, which hides its reward block below.
        const CurrencyAmount reward = row ? row->UpgradeReward : CurrencyAmount{EnumCurrency::Default, 0};
        SetCurrencyIcon(facilityui::FindText(item, "Reward/rewardIcon"), reward.first);
        SetLabel(item, "Reward/txtRewardNum", std::to_string(reward.second));
        facilityui::SetActive(item->Find("Reward"), reward.second > 0);
        // The ring starts off on every entry; SetLevelAnimState later lights it on the next level
        // when an upgrade is ready.
        facilityui::SetActive(item->Find("goRing"), false);
    }
}

void UIView_TransportUpgrade::OnOpen(const UserData& userData) {
    FacilityForm<UIViewBase>::OnOpen(userData);
    _isOpen = true;
    SetActive("upgradePanel", false);
    RefreshAllPanel();
    // A currency change only re-evaluates costs and the button; the condition counts from the last
    // full refresh are reused.
    Listen(Event::CurrencyChangeEventArgs::EventId(), [this](const GameEventArgs&) {
        if (_isOpen) RefreshBtnUpgradeState();
    });
}

void UIView_TransportUpgrade::OnClose(bool isShutdown, const UserData& userData) {
    // The flag ties the unsubscribe to a preceding OnOpen, so a second close does not try to
    // remove the listener again.
    if (_isOpen) {
        _isOpen = false;
        Unlisten(Event::CurrencyChangeEventArgs::EventId());
        // A confirmation left open is no upgrade: nothing was paid yet.
        SetActive("upgradePanel", false);
    }
    FacilityForm<UIViewBase>::OnClose(isShutdown, userData);
}

// The order matters: the counts are zeroed first, RefreshSecurity and RefreshBuilding each add to
// them, and RefreshBaseInfo reads the totals for the slider and the button. Calling one of the two
// condition refreshes alone would count its conditions twice.
void UIView_TransportUpgrade::RefreshAllPanel() {
    _level = TransportUpgradeDataMgr::instance().Level;
    _countTotal = 0;
    _countUnlock = 0;
    RefreshSecurity();
    RefreshBuilding();
    RefreshBaseInfo();
}

void UIView_TransportUpgrade::RefreshSecurity() {
    const auto conditions =
        TransportUpgradeDataMgr::instance().GetUpgradeConditionInfo(static_cast<int>(StationUpgradeConditionType::Security));
    SceneObject* list = Obj("Body/Conditions/Viewport/Content/SecurityGroup/SecurityContent");
    SetActive("Body/Conditions/Viewport/Content/SecurityGroup", !conditions.empty());
    if (!list) return;
    const auto rows = list->Children();
    for (size_t i = 0; i < rows.size(); ++i) {
        facilityui::SetActive(rows[i], i < conditions.size());
        if (i >= conditions.size()) continue;
        const StationUpgradeConditionItem& c = conditions[i];
        // Missing configuration is only logged; the row is still filled and its condition still
        // counts.
        if (!SecurityDataMgr::instance().GetSecurityDataItem(c.NeedId)) log::Error(fmt::format("ID为{0}的安检机配置信息不存在", c.NeedId));
        const int current = DataTools::instance().GetTransportBuildingSubItemLevel(13, c.NeedId);
        // Ids are shown one higher than stored, so id 0 reads as number 1.
        const std::string name = TextManager::instance().GetTextFormat("安检机", c.NeedId + 1);
        ++_countTotal;
        if (FillCondition(rows[i], name, current, c.NeedLv, "\uf132", "#5B8DEF")) ++_countUnlock;
    }
    if (conditions.size() > rows.size()) {
        // More conditions than rows: still counted, so the button never opens early.
        for (size_t i = rows.size(); i < conditions.size(); ++i) {
            ++_countTotal;
            if (TransportUpgradeDataMgr::IsConditionMet(conditions[i])) ++_countUnlock;
        }
    }
}

void UIView_TransportUpgrade::RefreshBuilding() {
    const auto conditions =
        TransportUpgradeDataMgr::instance().GetUpgradeConditionInfo(static_cast<int>(StationUpgradeConditionType::Building));
    SceneObject* list = Obj("Body/Conditions/Viewport/Content/BuildingGroup/BuildingContent");
    SetActive("Body/Conditions/Viewport/Content/BuildingGroup", !conditions.empty());
    // Cleared before the early return, so taps cannot reach ids left from an earlier refresh.
    _buildingIds.clear();
    if (!list) return;
    const auto rows = list->Children();
    for (size_t i = 0; i < rows.size(); ++i) {
        facilityui::SetActive(rows[i], i < conditions.size());
        if (i >= conditions.size()) continue;
        const StationUpgradeConditionItem& c = conditions[i];
        // Ids are added in row order, which is what lets the click handlers from OnInit use the
        // row index to find the building.
        _buildingIds.push_back(c.NeedId);
        const int current = DataTools::instance().GetTransportBuildingLevel(c.NeedId);
        ++_countTotal;
        const bool met = FillCondition(rows[i], DataTools::instance().GetTransportBuildingName(c.NeedId), current, c.NeedLv,
                                       facilityui::BuildingGlyph(c.NeedId), facilityui::BuildingColor(c.NeedId));
        if (met) ++_countUnlock;
        // A row shows either the button that leads to the building or the completed mark, never
        // both.
        facilityui::SetActive(rows[i]->Find("upgradeBtn"), !met);
        facilityui::SetActive(rows[i]->Find("fullLv"), met);
    }
    // Conditions beyond the available rows have no row to show them but still enter the totals, as
    // in RefreshSecurity.
    for (size_t i = rows.size(); i < conditions.size(); ++i) {
        ++_countTotal;
        if (TransportUpgradeDataMgr::IsConditionMet(conditions[i])) ++_countUnlock;
    }
}

float UIView_TransportUpgrade::SliderValue() const {
    if (_maxLevel <= 0) return 0;
    // With no conditions the next level counts as fully met.
    const float met = _countTotal > 0 ? static_cast<float>(_countUnlock) / static_cast<float>(_countTotal) : 1.0f;
    // The share of met conditions acts as a fraction of the next level. At level 3 of 10 with 2 of
    // 4 conditions met, the value is 3.5 / 10 = 0.35. At the top level the fraction is dropped, so
    // the bar is exactly full.
    const float level = static_cast<float>(_level) + (_level >= _maxLevel ? 0.0f : met);
    return std::min(1.0f, level / static_cast<float>(_maxLevel));
}

// Each level moves the strip one LevelSpace further left; at level 3 the position is kTrackOffset
// minus three spacings.
float UIView_TransportUpgrade::TrackX() const { return -(static_cast<float>(_level) * LevelSpace - kTrackOffset); }

void UIView_TransportUpgrade::RefreshBaseInfo() {
    if (Slider* s = Find<Slider>("Body/LevelCard/LevelScroll/Viewport/LevelContent/LevelProgress")) {
        // Set without notification, so that a refresh does not trigger the slider's own change
        // handlers.
        s->SetValueWithoutNotify(SliderValue());
    }
    // Leftover scroll momentum would otherwise keep moving the strip away from the position set
    // below.
    if (ScrollView* sv = Find<ScrollView>("Body/LevelCard/LevelScroll")) sv->StopMovement();
    RectTransform* content = Find<RectTransform>("Body/LevelCard/LevelScroll/Viewport/LevelContent");
    if (content) {
        // With the flag set the strip slides from wherever it stands now, including a position the
        // player scrolled to, and OnUpdate carries out the movement. Otherwise it jumps straight
        // to its place.
        if (_isUpgrade) {
            _trackFrom = content->AnchoredPosition().x;
            _trackTo = TrackX();
            _trackTween = 0;
        } else {
            content->SetAnchoredPosition({TrackX(), 0});
        }
    }
    SetText("Body/LevelCard/LevelBadge/LevelTxt", std::to_string(_level));
    const bool top = TransportUpgradeDataMgr::instance().IsMaxLevel();
    SetActive("Body/ConditionsCard", !top);
    SetActive("Body/TxtConditionsTitle", !top);
    SetText("Body/TxtConditionsTitle", TextManager::instance().GetTextFormat("下一级条件", _level + 1));
    // Needs the rows already switched on or off by the condition refreshes, since the height is
    // computed from the active ones.
    FitConditionsCard();
    // Entries of reached levels show their outline.
    if (SceneObject* list = Obj("Body/LevelCard/LevelScroll/Viewport/LevelContent"))
        for (int i = 0; i < _maxLevel; ++i)
            if (SceneObject* item = list->Find(fmt::format("LevelItem{0}", i)))
                if (Image* o = facilityui::FindImage(item, "outline"))
                    o->SetColor(facilityui::Hex(_level >= i + 1 ? "#3070F6" : "#E1E3E9"));
    RefreshBtnUpgradeState();
}

void UIView_TransportUpgrade::FitConditionsCard() {
    // The card holds its title and the rows shown, and never runs past the view (whose height follows the
    // window and the UI scale).
    float rows = 0, groups = 0;
    for (std::string_view list : {"Body/Conditions/Viewport/Content/SecurityGroup/SecurityContent",
                                  "Body/Conditions/Viewport/Content/BuildingGroup/BuildingContent"})
        if (SceneObject* o = Obj(list); o && o->ActiveInHierarchy()) {
            groups += 1;
            for (size_t i = 0; i < o->ChildCount(); ++i) rows += o->Child(i)->ActiveSelf() ? 1.0f : 0.0f;
        }
    // A fixed part of 72, then 44 for each visible group and 72 for each visible row. One group
    // with three rows wants 72 + 44 + 216 = 332.
    const float wanted = 52 + 20 + groups * (34 + 10) + rows * (64 + 8);
    RectTransform* body = Find<RectTransform>("Body");
    // Without a body to measure, the wanted height is used uncapped.
    const float room = body ? body->Rect().height - kConditionsTop : wanted;
    RectTransform* cardRect = Find<RectTransform>("Body/ConditionsCard");
    const float height = std::max(0.0f, std::min(wanted, room));
    // This runs every frame from OnUpdate, so changes of half a unit or less are skipped to avoid
    // needless layout work.
    if (cardRect && std::abs(cardRect->SizeDelta().y - height) > 0.5f) cardRect->SetSizeDelta({0, height});
}

bool UIView_TransportUpgrade::SetCostItem(SceneObject* costItem, EnumCurrency costType, float costNum) {
    // A balance exactly equal to the cost is enough.
    const bool covered = Balance(costType) >= costNum;
    SetCurrencyIcon(facilityui::FindText(costItem, "Icon"), costType);
    if (Text* num = facilityui::FindText(costItem, "Num")) {
        num->SetText(GlobalTools::serializeNumber(costNum, 0));
        num->SetColor(facilityui::Hex(covered ? "#3A3F4B" : "#E55A5A"));
    }
    return covered;
}

// Rebuilds the cost display and decides the button state. It relies on the condition counts of the
// last full refresh, so those must be up to date before it is called.
void UIView_TransportUpgrade::RefreshBtnUpgradeState() {
    _isCurrencyEnough = true;
    _isCoinEnough = true;
    TransportUpgradeDataMgr& mgr = TransportUpgradeDataMgr::instance();
    SceneObject* other = Obj("Body/LevelCard/Costs/OtherCost");
    SceneObject* cash = Obj("Body/LevelCard/Costs/CashCost");
    size_t n = 0;
    bool hasCoin = false;
    const auto others = other ? other->Children() : std::vector<SceneObject*>{};
    for (const auto& [currency, amount] : mgr.GetUpgradeCostInfo()) {
        // Default marks an entry without a real currency, so it gets no cost slot.
        if (currency == EnumCurrency::Default) continue;
        if (currency == EnumCurrency::Coin) {
            hasCoin = true;
            if (!SetCostItem(cash, currency, static_cast<float>(amount))) _isCurrencyEnough = _isCoinEnough = false;
        } else if (amount > 0 && n < others.size()) {
            facilityui::SetActive(others[n], true);
            if (!SetCostItem(others[n], currency, static_cast<float>(amount))) _isCurrencyEnough = false;
            ++n;
        }
    }
    // Slots not used by this level's costs are hidden, as they may still show those of an earlier
    // refresh.
    for (size_t i = n; i < others.size(); ++i) facilityui::SetActive(others[i], false);
    facilityui::SetActive(other, n > 0);
    facilityui::SetActive(cash, hasCoin);
    // The coin cost is enlarged by half when it stands alone.
    if (cash) cash->SetLocalScale(n == 0 ? Vec3{1.5f, 1.5f, 1} : Vec3{1, 1, 1});
    const bool atTop = mgr.IsMaxLevel();
    SetActive("Body/LevelCard/ImgMaxLevel", atTop);
    SetActive("Body/LevelCard/BtnUpgrade", !atTop);
    SetActive("Body/LevelCard/Costs", !atTop);
    // With no conditions at all, 0 >= 0 counts as met; at the top level the result is always
    // false.
    const bool allMet = !atTop && _countUnlock >= _countTotal;
    _isReady = allMet && _isCurrencyEnough;
    SetActive("Body/LevelCard/BtnUpgrade/GoLocked", !_isReady);
    SetActive("Body/LevelCard/BtnUpgrade/GoOutline", _isReady);
    if (SceneObject* btn = Obj("Body/LevelCard/BtnUpgrade")) {
        // The pulse in OnUpdate stops once the button is not ready, so its last scale has to be
        // undone here.
        if (!_isReady) btn->SetLocalScale({1, 1, 1});
        // Depends on the conditions alone, not on the balance. A player who lacks only currency
        // sees the lock but can still tap, and OnBtnUpgradeClick then answers with the shortage.
        if (Button* b = btn->GetComponent<Button>()) b->SetInteractable(allMet);
    }
    SetLevelAnimState(_isReady);
}

// Entries count from 0, so at level 3 LevelItem2 is the level just reached and LevelItem3 the next
// one. The ring is taken off the former, which may have carried it before the upgrade, and set on
// the latter. At level 0 the first lookup finds nothing.
void UIView_TransportUpgrade::SetLevelAnimState(bool ready) {
    SceneObject* list = Obj("Body/LevelCard/LevelScroll/Viewport/LevelContent");
    if (!list) return;
    if (SceneObject* cur = list->Find(fmt::format("LevelItem{0}", _level - 1))) facilityui::SetActive(cur->Find("goRing"), false);
    if (SceneObject* next = list->Find(fmt::format("LevelItem{0}", _level))) facilityui::SetActive(next->Find("goRing"), ready);
}

void UIView_TransportUpgrade::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    FacilityForm<UIViewBase>::OnUpdate(elapseSeconds, realElapseSeconds);
    // A negative value means no slide is running. Progress grows by real seconds from 0 to 1, so a
    // slide lasts one second at constant speed.
    if (_trackTween >= 0) {
        _trackTween = std::min(1.0f, _trackTween + realElapseSeconds);
        if (RectTransform* content = Find<RectTransform>("Body/LevelCard/LevelScroll/Viewport/LevelContent"))
            content->SetAnchoredPosition({_trackFrom + (_trackTo - _trackFrom) * _trackTween, 0});
        if (_trackTween >= 1) _trackTween = -1;
    }
    FitConditionsCard();
    // Time adds up only while the confirmation is visible; CloseUpgradePanel compares it with
    // kCanCloseAfter.
    if (SceneObject* panel = FindObject("upgradePanel"); panel && panel->ActiveSelf()) _panelShownFor += realElapseSeconds;
    if (_isReady) {
        _pulse += realElapseSeconds;
        // The scale swings between 0.95 and 1.05, about once a second.
        const float s = 1.0f + 0.05f * std::sin(_pulse * 6.0f);
        if (SceneObject* btn = FindObject("Body/LevelCard/BtnUpgrade")) btn->SetLocalScale({s, s, 1});
    }
}

// Only asks whether the upgrade is possible and changes nothing itself. A coin shortage opens the
// offer to get money, another currency shortage shows a message, and other refusals go to
// ShowRefusal.
void UIView_TransportUpgrade::OnBtnUpgradeClick() {
    const Outcome q = TransportUpgradeDataMgr::instance().CheckUpgradeStation();
    if (q.kind == OutcomeKind::NotEnoughCurrency) {
        if (q.currency == EnumCurrency::Coin) facilityui::OpenGetMoney();
        else facilityui::ShowToast(facilityui::Text("宝石不足"), 325);
        return;
    }
    if (!q.Ok()) {
        ShowRefusal(q, 325);
        return;
    }
    SetUpgradePanel();
}

void UIView_TransportUpgrade::SetUpgradePanel() {
    TransportUpgradeDataMgr& mgr = TransportUpgradeDataMgr::instance();
    SetText("upgradePanel/Card/Levels/txtLevelLast", std::to_string(mgr.Level));
    // The upgrade has not happened yet, so the new level is shown as the current one plus 1.
    SetText("upgradePanel/Card/Levels/txtLevelNew", std::to_string(mgr.Level + 1));
    const CurrencyAmount reward = mgr.GetUpgradeRewardInfo();
    SetText("upgradePanel/Card/Reward/txtRewardNum", fmt::format("x{0}", reward.second));
    SetCurrencyIcon(Find<Text>("upgradePanel/Card/Reward/Icon"), reward.first);
    // Without this reset, time from an earlier confirmation would let the very next tap close this
    // one.
    _panelShownFor = 0;
    SetActive("upgradePanel", true);
    if (auto& sound = WorldHooks::Get().PlaySound) sound("TransportStationUpgrade", {});
}

// Dismissing the confirmation is what performs the upgrade. UpgradeStation can still refuse at
// this point; the view then refreshes to the present state and stops without reward effect or
// rating offer.
void UIView_TransportUpgrade::CloseUpgradePanel() {
    // Taps before the confirmation has shown are ignored.
    if (_panelShownFor < kCanCloseAfter) return;
    // Read before UpgradeStation raises the level, so the effect matches the reward the
    // confirmation displayed.
    const CurrencyAmount reward = TransportUpgradeDataMgr::instance().GetUpgradeRewardInfo();
    SetActive("upgradePanel", false);
    const Outcome done = TransportUpgradeDataMgr::instance().UpgradeStation();
    if (ShowRefusal(done, 325)) {
        RefreshAllPanel();
        return;
    }
    // Set before the refresh, because RefreshBaseInfo uses it to slide the strip instead of
    // jumping.
    _isUpgrade = true;
    if (reward.first != EnumCurrency::Default && reward.second != 0)
        facilityui::RaiseCurrencyEffect(FindObject("upgradePanel/Card/Reward"), reward.first);
    RefreshAllPanel();
    UIPopup_Rating::OfferAfterUpgrade();
}

void UIView_TransportUpgrade::OnGoBuilding(int buildingId) {
    TransportBuildingDataItem* item = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(buildingId);
    // A building without a data item is treated as not built and leads to the administration view.
    const bool built = item && item->BuildingStatus == SecurityItemStatus::Unlocked;
    CloseSelf();
    if (!built) {
        MyGameEntry::UI().OpenUIForm("UIView_Administration", false, UserData(buildingId));
        return;
    }
    // The id is captured by value and the view itself is not captured, because this view is
    // already closing when the camera calls back.
    auto open = [buildingId] { MyGameEntry::UI().OpenUIForm("UIPopup_TransportBuilding", false, UserData(buildingId)); };
    RoomBase* room = BuildingUtils::GetRoom(static_cast<EnumRoomID>(buildingId));
    auto& focus = WorldHooks::Get().CameraFocus;
    // With a room and a camera hook the popup waits for the camera's callback; if either is
    // missing it opens at once.
    if (room && focus) focus(room->GetCameraFocusPoint(), open);
    else open();
}

// ---------------------------------------------------------------- rating

bool UIPopup_Rating::OfferAfterUpgrade() {
    const TimerSaveData* timer = SaveComponent::Get().FindSaveData<TimerSaveData>();
    // No offer is made without timer data, after an earlier rating, or on a channel other than GP.
    // The result tells whether the popup was requested.
    if (!timer || timer->IsRated || NativeBridgeManager::GetChannel() != "GP") return false;
    MyGameEntry::UI().OpenUIForm("UIPopup_Rating");
    return true;
}

void UIPopup_Rating::OnInit(int serialId, const std::string& name, terminus::UIGroup& group, const UserData& data) {
    FacilityForm<UIPopupBase>::OnInit(serialId, name, group, data);
    BindClick("Panel/BtnClose", [this] { CloseSelf(); });
    BindClick("Panel/rateBtn", [this] { OnRateClick(); });
    for (int i = 0; i < 5; ++i) BindClick(fmt::format("Panel/stars/Star{0}", i), [this, i] { Rate(i); });
}

void UIPopup_Rating::OnOpen(const UserData& userData) {
    FacilityForm<UIPopupBase>::OnOpen(userData);
    _rating = 0;
    _isRated = false;
    // The rate button stays disabled until a star is chosen in Rate.
    if (Button* b = Find<Button>("Panel/rateBtn")) b->SetInteractable(false);
    for (int i = 0; i < 5; ++i) {
        SetActive(fmt::format("Panel/stars/Star{0}/Filled", i), false);
        SetActive(fmt::format("Panel/stars/Star{0}/Empty", i), true);
    }
}

// Star indices start at 0: tapping index 2 gives a rating of 3 and fills stars 0 to 2. A later tap
// replaces the choice, so the rating can also go down.
void UIPopup_Rating::Rate(int idx) {
    _rating = idx + 1;
    if (Button* b = Find<Button>("Panel/rateBtn")) b->SetInteractable(true);
    for (int i = 0; i < 5; ++i) {
        SetActive(fmt::format("Panel/stars/Star{0}/Filled", i), i <= idx);
        SetActive(fmt::format("Panel/stars/Star{0}/Empty", i), i > idx);
    }
}

void UIPopup_Rating::OnRateClick() {
    if (_rating <= 0) return;
    // Remembered until OnClose, which shows the thanks whichever way the popup closes after
    // rating.
    _isRated = true;
    if (TimerSaveData* timer = SaveComponent::Get().FindSaveData<TimerSaveData>()) timer->Rate();
    // Ratings of 1 to 3 close the popup right away. With 4 or 5 the app store is opened, and the
    // popup closes in its callback, whatever state that reports.
    if (_rating < 4) {
        CloseSelf();
        return;
    }
    AdManager::instance().OpenAppStore([this](WatchAdState) { CloseSelf(); });
}

void UIPopup_Rating::OnClose(bool isShutdown, const UserData& userData) {
    if (_isRated) {
        // Cleared at once, so one rating is thanked only once.
        _isRated = false;
        facilityui::ShowToast(facilityui::Text("好评弹窗感谢"));
    }
    FacilityForm<UIPopupBase>::OnClose(isShutdown, userData);
}

} // namespace terminus
