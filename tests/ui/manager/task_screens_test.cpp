// The task panel and the task tip driven as a person would: claims that pay once, the group's
// completion and change, go buttons and the toasts naming the building to build first, the panel
// closing after the last group, and the tip held back by the offline popup.
#include "ui/manager/ManagerScreensSupport.h"

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "config/TextManager.h"
#include "core/Global.h"
#include "persistence/TaskSaveData.h"
#include "platform/ui/Color.h"
#include "tasks/Task.h"
#include "tasks/TaskServices.h"
#include "tasks/TaskUtils.h"
#include "ui/manager/ManagerForms.h"
#include "world/WorldSupport.h"

namespace terminus::testing {
namespace {

const std::string kBody = "UIPopup_Task/Content/Body";
std::string Row(int i) { return kBody + "/Scroll/Viewport/Content/TaskItem" + std::to_string(i); }

struct TaskScreens : ManagerScreens {
    int effects = 0;
    void SetUp() override {
        ManagerScreens::SetUp();
        MyGameEntry::Event().Subscribe(Event::CurrencyEffectEventArgs::EventId(), this, [this](void*, const GameEventArgs&) { ++effects; });
    }
    void TearDown() override {
        MyGameEntry::Event().UnsubscribeAll(this);
        ManagerScreens::TearDown();
    }
    static TaskSaveData& Record() { return SaveComponent::Get().GetSaveData<TaskSaveData>(); }
    // Moves the record to a group, as a save made there would start.
    void StartGroup(int id) {
        ASSERT_TRUE(TaskUtils::EnsureStarted());
        Record().SetTaskGroup(id);
        TaskLocator::Groups()->RefreshTasks();
        TaskUtils::RefreshTasks();
    }
    // Scrolls the row into view and presses its button.
    void ClickRow(int i, const std::string& button) {
        ScrollTo(kBody + "/Scroll", Row(i));
        Click(Row(i) + "/" + button);
    }
    // The row showing this description, or -1.
    static int RowOf(const std::string& des) {
        for (int i = 0; i < 8; ++i)
            if (Shown(Row(i)) && TextOf(Row(i) + "/TxtDes") == des) return i;
        return -1;
    }
    // Completes group 1: the bus stop built (done by the fixture) and at level 3, security machine 2
    // bought, the subway at level 2.
    void CompleteGroupOne() {
        auto& building = SaveComponent::Get().GetSaveData<BuildingSaveData>();
        building.SetRoomLevel(2, 3);
        building.SetRoomItemLevel(13, 1, 1);
        building.SetRoomItemLevel(1, static_cast<int>(EnumParkingItem::Subway), 2);
        for (EnumTask kind : {EnumTask::BuildTransport, EnumTask::BuildSecurity, EnumTask::TransportItemLevel, EnumTask::ParkingItemLevel})
            TaskUtils::UpdateTask(kind, 0, -1);
        Seconds(0.3f);
    }
};

TEST_F(TaskScreens, ClaimsPayOnceAndTheGroupRewardMovesToTheNextGroup) {
    StartGroup(1);
    CompleteGroupOne();
    const float diamonds = Balance(EnumCurrency::Diamond), coins = Balance(EnumCurrency::Coin);
    Open("UIPopup_Task");
    EXPECT_EQ(TextOf(kBody + "/Group/GroupProgress/Text"), "0/4");
    EXPECT_TRUE(Shown(kBody + "/Group/InProgress"));
    EXPECT_FALSE(Shown(kBody + "/Group/BtnGroupClaim"));
    EXPECT_EQ(TextOf(kBody + "/Group/GroupReward/TxtTaskGroupRewardNum"), "x10");
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Shown(Row(i) + "/BtnClaim")) << i;
        EXPECT_FALSE(Shown(Row(i) + "/BtnSkip")) << i;
    }
    EXPECT_EQ(TextOf(Row(0) + "/TxtDes"), "Build the bus stop");

    // Two presses in one frame: one reward, one flight to the bar.
    ASSERT_EQ(ScriptPlayer::Click(Row(0) + "/BtnClaim"), "done");
    ASSERT_EQ(ScriptPlayer::Click(Row(0) + "/BtnClaim"), "done");
    Frames(3);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), diamonds + 3);
    EXPECT_EQ(effects, 1);
    EXPECT_TRUE(Shown(Row(0) + "/Claimed"));
    EXPECT_FALSE(Shown(Row(0) + "/BtnClaim"));
    EXPECT_EQ(TextOf(kBody + "/Group/GroupProgress/Text"), "1/4");

    for (int i = 1; i < 4; ++i) ClickRow(i, "BtnClaim");
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), diamonds + 6);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), coins + 40);
    EXPECT_EQ(TextOf(kBody + "/Group/GroupProgress/Text"), "4/4");
    const Color fill = Obj(kBody + "/Group/GroupProgress/Fill")->GetComponent<Image>()->GetColor();
    EXPECT_EQ(fill, *Color::FromHex("#5BDC01"));
    EXPECT_TRUE(Shown(kBody + "/Group/BtnGroupClaim"));
    EXPECT_FALSE(Shown(kBody + "/Group/InProgress"));
    EXPECT_EQ(Record().TaskGroupId, 1) << "the last task completes the group without moving on";

    ASSERT_EQ(ScriptPlayer::Click(kBody + "/Group/BtnGroupClaim"), "done");
    ASSERT_EQ(ScriptPlayer::Click(kBody + "/Group/BtnGroupClaim"), "done");
    Frames(3);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), diamonds + 16);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), coins + 40);
    EXPECT_EQ(effects, 5);
    EXPECT_EQ(Record().TaskGroupId, 2);
    // The list is rebuilt with group 2's tasks.
    EXPECT_EQ(TextOf(kBody + "/Group/GroupProgress/Text"), "0/4");
    EXPECT_EQ(TextOf(Row(0) + "/TxtDes"), "Build the supermarket");
    EXPECT_FALSE(Shown(Row(0) + "/Claimed"));
}

TEST_F(TaskScreens, TextsFollowALanguageChangeWhileOpen) {
    StartGroup(1);
    const int id = RecruitBusManager();
    Open("UIView_ManagerAssign", 2);
    Open("UIPopup_Task");
    EXPECT_EQ(TextOf(Row(0) + "/TxtDes"), "Build the bus stop");
    TextManager::instance().ChangeCurLanguageType(LanguageType::ChineseSimplified);
    Frames(2);
    EXPECT_EQ(TextOf(Row(0) + "/TxtDes"), "建造短途巴士站");
    EXPECT_EQ(TextOf(Row(1) + "/BtnSkip/Text"), "前往");
    EXPECT_EQ(TextOf("UIView_ManagerAssign/SafeArea/Header/TxtBuildingName"), "短途巴士站");
    EXPECT_EQ(TextOf("UIView_ManagerAssign/Scroll/Viewport/Content/ManagerAssignItem0/TxtName"), managerui::ManagerName(id));
    EXPECT_NE(managerui::ManagerName(id), "");
    TextManager::instance().ChangeCurLanguageType(LanguageType::English);
}

// The last group's reward ends the tasks: everything is complete and the panel closes.
TEST_F(TaskScreens, ThePanelClosesAfterTheLastGroup) {
    const TaskGroupConfig* groups = ConfigDataComponent::Current().FindConfigData<TaskGroupConfig>();
    ASSERT_NE(groups, nullptr);
    int last = 0;
    for (int id : groups->TaskGroupDic().Keys()) last = std::max(last, id);
    StartGroup(last);
    for (const auto& task : TaskUtils::GetAllTasks()) Record().SetClaimedAward(task->ID());
    TaskUtils::UpdateTaskGroup(EnumTask::Null, 0, -1);
    const auto reward = TaskUtils::GetTaskGroup()->Reward();
    const float before = Balance(reward.first);
    Open("UIPopup_Task");
    ASSERT_TRUE(Shown(kBody + "/Group/BtnGroupClaim"));
    Click(kBody + "/Group/BtnGroupClaim");
    EXPECT_TRUE(Until([] { return Form("UIPopup_Task") == nullptr; }, 3));
    EXPECT_TRUE(TaskUtils::IsAllComplete());
    EXPECT_FLOAT_EQ(Balance(reward.first), before + static_cast<float>(reward.second));
}

TEST_F(TaskScreens, GoButtonsLeadToThePanelOrNameTheBuildingToBuildFirst) {
    // A shop whose transport building is missing: the ship comes first.
    StartGroup(16);
    Open("UIPopup_Task");
    int row = RowOf("Build the coffee shop");
    ASSERT_NE(row, -1);
    EXPECT_EQ(TextOf(Row(row) + "/BtnSkip/Text"), "Locked");
    capture.Clear();
    ClickRow(row, "BtnSkip");
    EXPECT_EQ(capture.Count(log::Level::Info, "Toast: Build the ferry pier first!"), 1);
    EXPECT_NE(Form("UIPopup_Task"), nullptr);
    Close("UIPopup_Task");

    // Goods of a shop not built while its transport building is: the shop comes first.
    StartGroup(35);
    Open("UIPopup_Task");
    row = RowOf("Upgrade lollipop at the candy shop to LV.3");
    ASSERT_NE(row, -1);
    EXPECT_EQ(TextOf(Row(row) + "/BtnSkip/Text"), "Locked");
    capture.Clear();
    ClickRow(row, "BtnSkip");
    EXPECT_EQ(capture.Count(log::Level::Info, "Toast: Build the candy shop first!"), 1);
    Close("UIPopup_Task");

    // A built building's level: go moves to it, opens its panel and closes the task panel.
    StartGroup(1);
    Open("UIPopup_Task");
    row = RowOf("Upgrade bus stop to LV.3");
    ASSERT_NE(row, -1);
    EXPECT_EQ(TextOf(Row(row) + "/BtnSkip/Text"), "Go");
    capture.Clear();
    ClickRow(row, "BtnSkip");
    EXPECT_TRUE(Until([&] { return OpenedOrNoted("UIPopup_TransportBuilding"); }, 3));
    EXPECT_TRUE(Until([] { return Form("UIPopup_Task") == nullptr; }, 3));
}

// Each kind's go button: the panel it opens (after the camera's move where there is a place), or
// none; a kind with no place to go cannot be pressed.
TEST_F(TaskScreens, GoButtonsOpenThePanelOfTheirKind) {
    struct Case {
        int group, task;
        const char* form; // nullptr: the camera moves, nothing opens
        bool usable = true;
    };
    const Case cases[] = {
        {1, 4, "UIPopup_ParkingLotUpgrade"}, // parking track level
        {1, 2, "UIPopup_Security"}, // build a security machine
        {4, 14, "UIPopup_Security"}, // security machine level
        {9, 35, "UIView_TransportUpgrade"}, // station level
        {4, 13, "UIView_Administration"}, // build a transport building
        {2, 5, nullptr}, // build a shop: look at it
        {4, 15, nullptr, false}, // repairs: nowhere to go
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        StartGroup(c.group);
        Open("UIPopup_Task");
        std::shared_ptr<Task> task = TaskUtils::GetTask(c.task);
        ASSERT_NE(task, nullptr);
        const int row = RowOf(UIPopup_Task::TaskDescription(*task));
        ASSERT_NE(row, -1);
        ScrollTo(kBody + "/Scroll", Row(row));
        if (!c.usable) {
            EXPECT_NE(ScriptPlayer::Click(Row(row) + "/BtnSkip"), "done");
            Close("UIPopup_Task");
            continue;
        }
        capture.Clear();
        Click(Row(row) + "/BtnSkip");
        EXPECT_TRUE(Until([] { return Form("UIPopup_Task") == nullptr; }, 3));
        Seconds(1.5f); // the camera's move
        if (c.form) {
            EXPECT_TRUE(OpenedOrNoted(c.form));
            if (Form(c.form)) Close(c.form);
        } else {
            EXPECT_EQ(FormLines(), 0);
        }
    }
}

TEST_F(TaskScreens, TheTipWaitsWhileTheOfflinePopupShowsAndOpensThePanel) {
    WorldHooks::Get().IsGuideRunning = [] { return false; };
    StartGroup(1);
    Open("UIPopup_OfflineTime");
    Global::Get().HasTaskCompleted = true;
    Frames(5);
    EXPECT_EQ(Form("UITop_TaskTip"), nullptr) << "held back while the offline popup shows";
    Close("UIPopup_OfflineTime");
    ASSERT_TRUE(Until([] { return Form("UITop_TaskTip") != nullptr; }, 2));
    EXPECT_FALSE(Global::Get().HasTaskCompleted);

    // While the offline popup shows the tip steps aside, and a tap that reaches it does nothing.
    Open("UIPopup_OfflineTime");
    EXPECT_NE(ScriptPlayer::Click("UITop_TaskTip/SafeArea/BtnTip"), "done");
    auto* tip = dynamic_cast<UITop_TaskTip*>(Form("UITop_TaskTip"));
    ASSERT_NE(tip, nullptr);
    tip->OnClickTip();
    Seconds(0.5f);
    EXPECT_EQ(Form("UIPopup_Task"), nullptr);
    EXPECT_NE(Form("UITop_TaskTip"), nullptr);
    Close("UIPopup_OfflineTime");
    Frames(2);
    Click("UITop_TaskTip/SafeArea/BtnTip");
    EXPECT_TRUE(Until([] { return Form("UIPopup_Task") != nullptr; }, 3));
    EXPECT_EQ(Form("UITop_TaskTip"), nullptr);
}

// What a person does on a station with managers: hires the free manager of the bus stop (its other
// two are hired already), assigns it, starts it and sees the ticket price rise by its effect; then
// claims the first task group with the wallet moving by exactly the rewards.
TEST_F(TaskScreens, WalkthroughHireAssignStartThenClaimTheFirstGroup) {
    auto& managers = SaveComponent::Get().GetSaveData<ManagerSaveData>();
    managers.AddNewManager(2);
    managers.AddNewManager(3);
    Mgr().InitAllData();
    TransportBuildingDataItem& bus = *TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(2);
    const float price = bus.GetTicketPriceWithAdd();
    const float diamonds = Balance(EnumCurrency::Diamond);

    Open("UIView_ManagerRoom");
    Click("UIView_ManagerRoom/Scroll/Viewport/Content/ManagerRoomItem0/BtnToAssign");
    ASSERT_TRUE(Until([] { return Form("UIView_ManagerAssign") != nullptr; }, 3));
    Seconds(0.6f);
    Click("UIView_ManagerAssign/RecruitPanel/BtnRecruit");
    ASSERT_TRUE(Until([] { return Form("UIPopup_ManagerGetNew") != nullptr; }, 3));
    Seconds(0.6f);
    EXPECT_EQ(TextOf("UIPopup_ManagerGetNew/Content/Body/TxtManagerName"), managerui::ManagerName(1));
    Click("UIPopup_ManagerGetNew/BtnClose");
    ASSERT_TRUE(Until([] { return Form("UIPopup_ManagerGetNew") == nullptr; }, 3));
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), diamonds) << "the first hire is free";
    ASSERT_EQ(Mgr().GetUnAssignedManagers(2), (std::vector<int>{1, 2, 3}));
    Click("UIView_ManagerAssign/Scroll/Viewport/Content/ManagerAssignItem0/BtnAssign");
    Click("UIView_ManagerAssign/Scroll/Viewport/Content/ManagerAssignItem0/BtnActive");
    const ManagerDataItem& alice = *Mgr().GetManagerDataItem(1);
    ASSERT_EQ(alice.State, EnumManagerState::Working);
    EXPECT_FLOAT_EQ(bus.GetTicketPriceWithAdd(), price * (1 + alice.EffectFraction()));
    Close("UIView_ManagerAssign");
    Close("UIView_ManagerRoom");

    StartGroup(1);
    CompleteGroupOne();
    const float coins = Balance(EnumCurrency::Coin), gems = Balance(EnumCurrency::Diamond);
    Open("UIPopup_Task");
    for (int i = 0; i < 4; ++i) ClickRow(i, "BtnClaim");
    Click(kBody + "/Group/BtnGroupClaim");
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), coins + 20 + 20);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), gems + 3 + 3 + 10);
}

} // namespace
} // namespace terminus::testing
