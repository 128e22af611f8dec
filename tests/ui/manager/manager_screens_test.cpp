// The manager screens driven as a person would: the room view's tabs and entries, the assignment view
// with its recruit panel, the recruited-manager, manager card and speed-up popups, and the character
// tap and badge around a reload of the manager data.
#include "ui/manager/ManagerScreensSupport.h"

#include "agents/EntityManager.h"
#include "agents/EntityUtils.h"
#include "economy/EconomyHooks.h"
#include "persistence/StoreSaveData.h"
#include "platform/scene/SceneWorld.h"
#include "presentation/HUD.h"
#include "ui/manager/ManagerForms.h"

namespace terminus::testing {
namespace {

const std::string kRecruit = "UIView_ManagerAssign/RecruitPanel/BtnRecruit";
const std::string kRow0 = "UIView_ManagerAssign/Scroll/Viewport/Content/ManagerAssignItem0";

TEST_F(ManagerScreens, RecruitPaysOnceAndTurnsFreeWhileTheViewIsOpen) {
    SetBalance(EnumCurrency::Diamond, 150);
    Mgr().SetFreeRecruitTimeStamp(MyGameEntry::Wall().LocalNowTicks() + 10 * kTicksPerSecond);
    Open("UIView_ManagerAssign", 2);
    EXPECT_TRUE(Shown(kRecruit + "/Cost"));
    EXPECT_FALSE(Shown(kRecruit + "/Free"));
    EXPECT_EQ(TextOf(kRecruit + "/Cost/TxtCostNum"), "70");
    EXPECT_EQ(TextOf("UIView_ManagerAssign/RecruitPanel/FreeTime/TxtFreeTime"), "Free in 00:00:10");
    EXPECT_TRUE(Shown("UIView_ManagerAssign/RecruitTip")); // nobody waits to be assigned

    // Two presses in one frame: one paid recruit.
    ASSERT_EQ(ScriptPlayer::Click(kRecruit), "done");
    ASSERT_EQ(ScriptPlayer::Click(kRecruit), "done");
    Frames(3);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 80);
    EXPECT_EQ(Mgr().GetUnAssignedManagers(2).size(), 1u);
    ASSERT_TRUE(Until([] { return Form("UIPopup_ManagerGetNew") != nullptr; }, 3));
    const int id = Mgr().GetUnAssignedManagers(2)[0];
    Seconds(0.6f);
    EXPECT_EQ(TextOf("UIPopup_ManagerGetNew/Content/Body/TxtManagerName"), managerui::ManagerName(id));
    EXPECT_EQ(TextOf("UIPopup_ManagerGetNew/Content/Body/Building/TxtBuildingName"), "Bus Stop");
    Click("UIPopup_ManagerGetNew/BtnClose");
    ASSERT_TRUE(Until([] { return Form("UIPopup_ManagerGetNew") == nullptr; }, 3));
    EXPECT_FALSE(Shown("UIView_ManagerAssign/RecruitTip"));
    EXPECT_TRUE(Shown(kRow0 + "/BtnAssign"));

    // The stamp passes with the view open: free, without reopening.
    clock->AddSeconds(11);
    Frames(2);
    EXPECT_TRUE(Shown(kRecruit + "/Free"));
    EXPECT_FALSE(Shown(kRecruit + "/Cost"));
    EXPECT_FALSE(Shown("UIView_ManagerAssign/RecruitPanel/FreeTime"));
    Click(kRecruit);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 80);
    EXPECT_EQ(Mgr().GetUnAssignedManagers(2).size(), 2u);
    EXPECT_EQ(Mgr().GetFreeRecruitTimeStamp(), MyGameEntry::Wall().LocalNowTicks() + ManagerDataMgr::kFreeRecruitIntervalTicks);
    Close("UIPopup_ManagerGetNew");

    // A press while the view closes recruits nothing.
    Frames(2);
    SetBalance(EnumCurrency::Diamond, 150);
    MyGameEntry::UI().CloseUIForm(Form("UIView_ManagerAssign"));
    ScriptPlayer::Click(kRecruit);
    Frames(3);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 150);
    EXPECT_EQ(Mgr().GetUnAssignedManagers(2).size(), 2u);
}

TEST_F(ManagerScreens, TooFewDiamondsExplainAndTakeNothing) {
    SetBalance(EnumCurrency::Diamond, 69);
    Mgr().SetFreeRecruitTimeStamp(MyGameEntry::Wall().LocalNowTicks() + 3600 * kTicksPerSecond);
    Open("UIView_ManagerAssign", 2);
    capture.Clear();
    Click(kRecruit);
    EXPECT_EQ(capture.Count(log::Level::Info, "Toast: Not enough diamonds!"), 1);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), 69);
    EXPECT_TRUE(Mgr().GetUnAssignedManagers(2).empty());
    EXPECT_EQ(Form("UIPopup_ManagerGetNew"), nullptr);
}

// A manager resting with CdTimeMax 600 and 150 s behind it: a quarter-full bar, 450 s left.
TEST_F(ManagerScreens, CoolDownBarShowsTheRestInHoursMinutesSeconds) {
    const int id = RecruitBusManager();
    ASSERT_TRUE(Mgr().Assign(id).Ok());
    auto& record = SaveComponent::Get().GetSaveData<ManagerSaveData>();
    record.SetManagerState(id, static_cast<int>(EnumManagerState::Cd), true);
    record.SetManagerTimer(id, 150);
    ManagerDataItem& item = *Mgr().GetManagerDataItem(id);
    item.CalculateCommonData(false);
    item.CdTimeMax = 600;
    Open("UIView_ManagerAssign", 2);
    EXPECT_FLOAT_EQ(FillOf(kRow0 + "/TimeProgress"), 0.25f);
    EXPECT_EQ(TextOf(kRow0 + "/TimeProgress/Text"), "00:07:30");
    EXPECT_TRUE(Shown(kRow0 + "/BtnAccelerate"));
    EXPECT_FALSE(Shown(kRow0 + "/BtnActive"));
    EXPECT_FALSE(Shown(kRow0 + "/BtnAssign"));
}

TEST_F(ManagerScreens, AssignActivateUnassignAndSkipTheRest) {
    const int id = RecruitBusManager();
    Open("UIView_ManagerAssign", 2);
    EXPECT_FALSE(Shown(kRow0 + "/TimeProgress"));
    Click(kRow0 + "/BtnAssign");
    EXPECT_EQ(Mgr().GetManagerDataItem(id)->State, EnumManagerState::ReadyToWork);
    EXPECT_TRUE(Shown(kRow0 + "/BtnActive"));
    Click(kRow0 + "/BtnActive");
    EXPECT_EQ(Mgr().GetManagerDataItem(id)->State, EnumManagerState::Working);
    // Working: the start button is out of use, the work bar full.
    EXPECT_NE(ScriptPlayer::Click(kRow0 + "/BtnActive"), "done");
    EXPECT_FLOAT_EQ(FillOf(kRow0 + "/TimeProgress"), 1.0f);

    // Unassigned while working: a full rest in its own group, then assigned again into the rest.
    Click(kRow0 + "/BtnUnassign");
    EXPECT_EQ(Mgr().GetManagerDataItem(id)->State, EnumManagerState::IdleCd);
    EXPECT_TRUE(Shown(kRow0 + "/UnassignedCd"));
    EXPECT_TRUE(Shown(kRow0 + "/BtnAssign"));
    EXPECT_FALSE(Shown(kRow0 + "/BtnAccelerate"));
    Click(kRow0 + "/BtnAssign");
    EXPECT_EQ(Mgr().GetManagerDataItem(id)->State, EnumManagerState::Cd);
    EXPECT_TRUE(Shown(kRow0 + "/BtnAccelerate"));
    EXPECT_FALSE(Shown(kRow0 + "/UnassignedCd"));

    // The skip price (5 land research) is short: red amount, a toast, nothing taken.
    SetBalance(EnumCurrency::LandResearch, 4);
    Click(kRow0 + "/BtnAccelerate");
    ASSERT_TRUE(Until([] { return Form("UIPopup_ManagerSpeedUp") != nullptr; }, 3));
    Seconds(0.6f);
    const std::string cost = "UIPopup_ManagerSpeedUp/Content/Body/CostWell/CostRoot";
    ASSERT_TRUE(Shown(cost + "/CostRow(Clone)/TxtNum"));
    EXPECT_EQ(TextOf(cost + "/CostRow(Clone)/TxtNum"), "5");
    auto colourOf = [&] { return Obj(cost + "/CostRow(Clone)/TxtNum")->GetComponent<Text>()->GetColor(); };
    EXPECT_GT(colourOf().r, colourOf().g); // red
    capture.Clear();
    Click("UIPopup_ManagerSpeedUp/Content/Body/BtnAccelerate");
    EXPECT_EQ(capture.Count(log::Level::Info, "Toast: Not enough research points!"), 1);
    EXPECT_EQ(Mgr().GetManagerDataItem(id)->State, EnumManagerState::Cd);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::LandResearch), 4);

    SetBalance(EnumCurrency::LandResearch, 5);
    MyGameEntry::Event().Fire(nullptr, Event::CurrencyChangeEventArgs::Create(static_cast<int>(EnumCurrency::LandResearch), 1));
    Frames(2);
    EXPECT_FLOAT_EQ(colourOf().g, 1.0f); // white
    Click("UIPopup_ManagerSpeedUp/Content/Body/BtnAccelerate");
    EXPECT_EQ(Mgr().GetManagerDataItem(id)->State, EnumManagerState::ReadyToWork);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::LandResearch), 0);
    EXPECT_TRUE(Until([] { return Form("UIPopup_ManagerSpeedUp") == nullptr; }, 3));
}

// With the ad-free privilege the video button ends the rest at once and takes nothing.
TEST_F(ManagerScreens, TheVideoButtonSkipsTheRestForNothing) {
    SaveComponent::Get().GetSaveData<StoreSaveData>().BuyAdFree(30);
    const int id = RecruitBusManager();
    ASSERT_TRUE(Mgr().Assign(id).Ok());
    ASSERT_TRUE(Mgr().Unassign(id).Ok()); // a full rest, unassigned
    ASSERT_TRUE(Mgr().Assign(id).Ok()); // the rest goes on assigned
    ASSERT_EQ(Mgr().GetManagerDataItem(id)->State, EnumManagerState::Cd);
    SetBalance(EnumCurrency::LandResearch, 0);
    Open("UIPopup_ManagerSpeedUp", id);
    Click("UIPopup_ManagerSpeedUp/Content/Body/BtnVideo");
    EXPECT_EQ(Mgr().GetManagerDataItem(id)->State, EnumManagerState::ReadyToWork);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::LandResearch), 0);
    EXPECT_TRUE(Until([] { return Form("UIPopup_ManagerSpeedUp") == nullptr; }, 3));
}

TEST_F(ManagerScreens, TheManagerGuidesFirstUpgradeIsFreeAndLaterOnesCostTheirPrice) {
    bool guide = true;
    EconomyHooks::Get().IsGuideRunning = [&guide](GuideId g) { return guide && g == GuideId::Manager; };
    const int id = RecruitBusManager();
    EXPECT_EQ(id, ManagerDataMgr::kGuideManagerId);
    SetBalance(EnumCurrency::Coin, 0);
    Open("UIPopup_ManagerInfo", id);
    const std::string body = "UIPopup_ManagerInfo/Content/Body";
    EXPECT_EQ(TextOf(body + "/UpAnim/TxtLevel"), "Lv.1");
    EXPECT_EQ(TextOf(body + "/BtnUpgrade/TxtCostNum"), "0");
    EXPECT_EQ(TextOf(body + "/WorkTime/TxtWorkTime"), "300s");
    Click(body + "/BtnUpgrade");
    EXPECT_EQ(Mgr().GetManagerDataItem(id)->Level, 2);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 0);
    EXPECT_EQ(TextOf(body + "/UpAnim/TxtLevel"), "Lv.2");
    Close("UIPopup_ManagerInfo");

    // Reopened, still during the guide: the normal price, and too few coins open the get-money popup.
    Open("UIPopup_ManagerInfo", id);
    EXPECT_EQ(TextOf(body + "/BtnUpgrade/TxtCostNum"), "50");
    capture.Clear();
    Click(body + "/BtnUpgrade");
    EXPECT_EQ(Mgr().GetManagerDataItem(id)->Level, 2);
    EXPECT_TRUE(OpenedOrNoted("UIPopup_GetMoney"));
    if (UIForm* money = Form("UIPopup_GetMoney")) MyGameEntry::UI().CloseUIForm(money);
    SetBalance(EnumCurrency::Coin, 60);
    Click(body + "/BtnUpgrade");
    EXPECT_EQ(Mgr().GetManagerDataItem(id)->Level, 3);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 10);
}

TEST_F(ManagerScreens, TheRoomViewOpensOnItsFirstTab) {
    const int id = RecruitBusManager();
    ASSERT_TRUE(Mgr().Assign(id).Ok());
    Open("UIView_ManagerRoom");
    auto* room = dynamic_cast<UIView_ManagerRoom*>(Form("UIView_ManagerRoom"));
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->ToggleIdx(), 0);
    const std::string row0 = "UIView_ManagerRoom/Scroll/Viewport/Content/ManagerRoomItem0";
    EXPECT_EQ(TextOf(row0 + "/TxtTitle"), "Bus Stop");
    EXPECT_TRUE(Shown(row0 + "/BtnToAssign"));
    EXPECT_FALSE(Shown("UIView_ManagerRoom/Scroll/Viewport/Content/ManagerRoomItem1/BtnToAssign")); // not built
    // The recruited manager's card is lit (assigned); the others are locked.
    const auto slots = Mgr().GetManagersByBuilding(2);
    for (size_t s = 0; s < slots.size(); ++s) {
        const std::string card = row0 + "/Managers/Manager" + std::to_string(s);
        EXPECT_EQ(Shown(card + "/Light"), slots[s] == id) << s;
        EXPECT_EQ(Shown(card + "/Locked"), slots[s] != id) << s;
    }

    // A balance that covers the next level lights the card's marker.
    const std::string hired = row0 + "/Managers/Manager" + std::to_string(Mgr().GetManagerDataItem(id)->Slot - 1);
    SetBalance(EnumCurrency::Coin, 0);
    MyGameEntry::Event().Fire(nullptr, Event::CurrencyChangeEventArgs::Create(static_cast<int>(EnumCurrency::Coin), 0));
    Frames(2);
    EXPECT_FALSE(Shown(hired + "/ImgTip"));
    SetBalance(EnumCurrency::Coin, 1000);
    MyGameEntry::Event().Fire(nullptr, Event::CurrencyChangeEventArgs::Create(static_cast<int>(EnumCurrency::Coin), 1000));
    Frames(2);
    EXPECT_TRUE(Shown(hired + "/ImgTip"));

    Click("UIView_ManagerRoom/SafeArea/Toggles/Tab2");
    EXPECT_EQ(room->ToggleIdx(), 2);
    EXPECT_TRUE(Shown("UIView_ManagerRoom/SafeArea/Toggles/Tab2/On"));
    EXPECT_FALSE(Shown("UIView_ManagerRoom/SafeArea/Toggles/Tab0/On"));
    Close("UIView_ManagerRoom");
    Open("UIView_ManagerRoom");
    EXPECT_EQ(room->ToggleIdx(), 0);
    EXPECT_TRUE(Shown("UIView_ManagerRoom/SafeArea/Toggles/Tab0/On"));
    EXPECT_EQ(TextOf(row0 + "/TxtTitle"), "Bus Stop");

    Click(row0 + "/BtnToAssign");
    ASSERT_TRUE(Until([] { return Form("UIView_ManagerAssign") != nullptr; }, 3));
    EXPECT_EQ(dynamic_cast<UIView_ManagerAssign*>(Form("UIView_ManagerAssign"))->BuildingId(), 2);
}

// The character and its badge follow the manager by id: a reload of the manager data (which replaces
// every item) leaves them reading the new items.
TEST_F(ManagerScreens, CharacterAndBadgeSurviveAReloadOfTheManagerData) {
    const int id = RecruitBusManager();
    ASSERT_TRUE(Mgr().Assign(id).Ok());
    EntityManager* character = EntityUtils::CreateRoleManagerEntity(EnumRoomID::ShortDistanceBus);
    ASSERT_NE(character, nullptr);
    Seconds(0.5f);
    ASSERT_EQ(character->ManagerId(), id);
    Mgr().InitAllData();
    EXPECT_NE(character->GetManagerDataItem(), nullptr);
    EXPECT_EQ(character->GetManagerDataItem(), Mgr().GetManagerDataItem(id));
    // The badge reads the new item: starting work shows its working group.
    ASSERT_TRUE(Mgr().Activate(id).Ok());
    Seconds(0.5f);
    HUDManagerState* badge = nullptr;
    for (HUDManagerState* b : SceneWorld::Current().FindObjectsOfType<HUDManagerState>(true))
        if (b->ManagerId() == id) badge = b;
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->goWorking->ActiveSelf());
    EXPECT_TRUE(character->IsWorking());

    // Tapped while it works, the character opens its room's assignment.
    character->OnSelectUp();
    ASSERT_TRUE(Until([] { return Form("UIView_ManagerAssign") != nullptr; }, 3));
    EXPECT_EQ(dynamic_cast<UIView_ManagerAssign*>(Form("UIView_ManagerAssign"))->BuildingId(), 2);
}

} // namespace
} // namespace terminus::testing
