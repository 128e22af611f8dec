// The transport building panel driven through the real UI: deferred world events at close, the seat
// highlight, the stage bars, hold-to-repeat until the wallet runs out, the cap look and refusals.
#include "FacilityUiFixture.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "ui/facility/UIPopup_TransportBuilding.h"
#include "world/BuildingUtils.h"
#include "world/RoomBase.h"

namespace terminus::testing {
namespace {

// Opens the panel for building 2, presses its buttons by path, and compares what the widgets show
// with the building's data, the wallet and the world events the fixture records. Time moves
// through Frames and Seconds, so the waits decide which delayed effects have happened by the time
// of a check. Tests that loop over cases keep using the same building, whose level carries over
// from case to case. They therefore compare with a level read at the start of the case or list
// their levels in rising order.
constexpr const char* kForm = "UIPopup_TransportBuilding";
constexpr const char* kLevelBtn = "UIPopup_TransportBuilding/Panel/BtnUpgradeTransport";
// Click takes the form name as part of the path, whereas C, W, Shown and TextOf take the form and
// the inner path apart.
std::string TrackBtn(int i) {
    return "UIPopup_TransportBuilding/Panel/ItemsContent/UpgradeTransportItem" + std::to_string(i) + "/BtnUpgrade";
}

// The base SetUp has to run first, as the building and wallet helpers belong to it. Levels are
// added on the data without a purchase, and the coins are set last, so each test starts from a
// known balance of 1e7.
struct TransportPanel : FacilityUi {
    void SetUp() override {
        FacilityUi::SetUp();
        BuildNow(2);
        // Level 4: the tracks' next levels ask for bus levels up to 4.
        while (Building(2).Level < 4) Building(2).AddBuildingLevel();
        SetBalance(EnumCurrency::Coin, 1e7f);
    }
    // Goes through a tap on the room in the world, not a direct Open. A failed ASSERT leaves just
    // this helper and not the calling test, which is why some callers check IsOpen afterwards.
    void OpenBus() {
        RoomBase* room = BuildingUtils::GetRoom(EnumRoomID::ShortDistanceBus);
        ASSERT_NE(room, nullptr);
        TapOn(room->Object());
        Seconds(0.8f);
    }
    NormalBtn* LevelBtn() { return C<NormalBtn>(kForm, "Panel/BtnUpgradeTransport"); }
};

// "4/5" is the level over the end of the first stage, and "1/20" is a track's level over its cap.
TEST_F(TransportPanel, TappingTheBuiltBuildingOpensItsPanel) {
    OpenBus();
    ASSERT_TRUE(IsOpen(kForm));
    EXPECT_EQ(TextOf(kForm, "Panel/Title/TitleName"), TransportBuildingConfig::GetTransportBuildingName(2));
    EXPECT_EQ(TextOf(kForm, "Panel/Header/Lv/TxtLevelCount"), "LV.4");
    EXPECT_EQ(TextOf(kForm, "Panel/Header/TxtCurLevelStage"), "4/5");
    EXPECT_EQ(TextOf(kForm, "Panel/ItemsContent/UpgradeTransportItem0/TxtCurLevel"), "1/20");
    EXPECT_EQ(LevelBtn()->Status(), CommonBtnStatus::Normal);
    EXPECT_EQ(LevelBtn()->CostNum(), Building(2).GetUpgradeCostWithAdd());
}

// A level purchase and a track 1 purchase are each held back until the panel closes. If both were
// made, the level event comes first and the track events follow 1.5 s later; a track purchase
// alone is reported right at the close.
TEST_F(TransportPanel, LevelAndQueueEventsWaitForTheCloseWhateverClosesThePanel) {
    struct Case {
        const char* name;
        bool level, queue;
        std::function<void(TransportPanel&)> close;
    };
    const Case cases[] = {
        {"close button, level and queue", true, true, [](TransportPanel& t) { t.Click("UIPopup_TransportBuilding/Panel/BtnClose"); }},
        {"close button, queue only", false, true, [](TransportPanel& t) { t.Click("UIPopup_TransportBuilding/Panel/BtnClose"); }},
        {"all popups closed, level only", true, false, [](TransportPanel&) { MyGameEntry::UI().CloseAllPopups(); }},
        {"another view over it, level and queue", true, true,
         [](TransportPanel& t) {
             // The close below goes through CloseAllPopups while this view lies over the panel, so
             // the held events must come out even when the panel isn't on top.
             t.Open("UIView_TransportUpgrade");
             MyGameEntry::UI().CloseAllPopups();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBus();
        ASSERT_TRUE(IsOpen(kForm));
        ClearEvents();
        const int level = Building(2).Level;
        if (c.level) {
            EXPECT_EQ(Click(kLevelBtn), "done");
        }
        if (c.queue) {
            EXPECT_EQ(Click(TrackBtn(1)), "done");
        }
        Seconds(0.5f);
        EXPECT_EQ(Building(2).Level, level + (c.level ? 1 : 0));
        EXPECT_EQ(Count("upgrade 2"), 0) << "nothing reaches the world while the panel is open";
        EXPECT_EQ(Count("item 2 1"), 0);
        c.close(*this);
        Frames(2);
        EXPECT_EQ(Count("upgrade 2"), c.level ? 1 : 0);
        EXPECT_EQ(Count("item 2 1"), c.queue && !c.level ? 1 : 0) << "queue events come at once without a level rise";
        // Long enough to pass the 1.5 s delay after a level rise. For a case without a track
        // purchase, the same wait shows that no track event turns up late.
        Seconds(1.7f);
        EXPECT_EQ(Count("item 2 1"), c.queue ? 1 : 0);
        // One purchase on track 1 reports track 3 as well, so both events are expected from the
        // single click.
        EXPECT_EQ(Count("item 2 3"), c.queue ? 1 : 0);
        if (c.level && c.queue) {
            double upgradeAt = 0, queueAt = 0;
            for (const auto& e : events) {
                if (e.what == "upgrade 2") upgradeAt = e.at;
                if (e.what == "item 2 1") queueAt = e.at;
            }
            EXPECT_NEAR(queueAt - upgradeAt, 1.5, 0.1);
        }
        // This view can still be open after CloseAllPopups, so it is closed by name and doesn't
        // remain for a later case.
        if (IsOpen("UIView_TransportUpgrade")) MyGameEntry::UI().CloseUIForm(Form("UIView_TransportUpgrade"));
        Seconds(0.6f);
    }
}

// Track 0 differs from track 1: its event reaches the world within two frames while the panel is
// still open. The highlight is checked about 1.0 s and 1.8 s after the click, on either side of
// the 1.6 s that three blinks take.
TEST_F(TransportPanel, RaisingSeatsUpdatesTheWorldAtOnceAndBlinksTheSeatHighlightThreeTimes) {
    OpenBus();
    ClearEvents();
    EXPECT_EQ(Click(TrackBtn(0)), "done");
    Frames(2);
    EXPECT_EQ(Count("item 2 0"), 1);
    auto* blink = C<BlinkTipsAni>(kForm, "Panel/Stats/Stat0/Tips");
    ASSERT_NE(blink, nullptr);
    EXPECT_TRUE(blink->IsBlinking());
    EXPECT_FALSE(C<BlinkTipsAni>(kForm, "Panel/Stats/Stat1/Tips")->IsBlinking());
    Seconds(1.0f);
    EXPECT_TRUE(blink->IsBlinking()) << "three blinks take about 1.6 s";
    Seconds(0.8f);
    EXPECT_FALSE(blink->IsBlinking());
    EXPECT_EQ(blink->CompletedBlinks(), 3);
    EXPECT_EQ(TextOf(kForm, "Panel/Stats/Stat0/TxtItemCount0"), Building(2).GetItemResultStr(0));
}

TEST_F(TransportPanel, StageBarsAndMarksFollowTheLevel) {
    // The bus's stages end at 5, 10, ..., 50 (its highest level).
    struct Case {
        int level;
        float bar1, bar2;
        const char* marks[3];
    };
    // The three marks bound two bars, each filled by the share of its stage already climbed. Level
    // 4 gives (4 - 1) / (5 - 1) = 0.75, as the first stage starts at 1, and level 12 gives (12 -
    // 10) / 5 = 0.4. In the last stage the marks stay at 40, 45 and 50: level 47 has the first bar
    // full and (47 - 45) / 5 = 0.4 in the second. The levels must rise from case to case, because
    // the loop below can only add levels.
    const Case cases[] = {
        {4, 0.75f, 0.0f, {"LV.1", "LV.5", "LV.10"}},
        {12, 0.4f, 0.0f, {"LV.10", "LV.15", "LV.20"}},
        {47, 1.0f, 0.4f, {"LV.40", "LV.45", "LV.50"}},
        {50, 1.0f, 1.0f, {"LV.40", "LV.45", "LV.50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        while (Building(2).Level < c.level) Building(2).AddBuildingLevel();
        // Passes the id as text, where the guide test passes the number 2 to the same form; the
        // panel has to take both.
        Open(kForm, UserData(std::string("2")));
        EXPECT_NEAR(C<Image>(kForm, "Panel/Header/Stages/ImgLevelPro0/Fill")->FillAmount(), c.bar1, 1e-4);
        EXPECT_NEAR(C<Image>(kForm, "Panel/Header/Stages/ImgLevelPro1/Fill")->FillAmount(), c.bar2, 1e-4);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(TextOf(kForm, "Panel/Header/Stages/ImgLevel" + std::to_string(i) + "/TxtLevelNum"), c.marks[i]);
        EXPECT_EQ(Shown(kForm, "Panel/ImgLvMax"), c.level == 50);
        EXPECT_EQ(Shown(kForm, "Panel/BtnUpgradeTransport"), c.level != 50);
        MyGameEntry::UI().CloseAllPopups();
        Seconds(0.6f);
    }
}

TEST_F(TransportPanel, HoldingBuysEveryStepTheWalletCoversThenStops) {
    auto& bus = Building(2);
    // The bus's level prices from level 4: 120, then 270 and 324 in its second stage, then 378.
    SetBalance(EnumCurrency::Coin, 120 + 270 + 324 + 100);
    OpenBus();
    ClearEvents();
    const int level = bus.Level;
    // Buys come at 1.0 and 1.2 s, as the next test shows, so 3 s leaves ample time for a fourth
    // try to show itself. The three steps take 714 of the 814 coins, and the remaining 100 don't
    // cover 378.
    Hold(kForm, "Panel/BtnUpgradeTransport", 3.0f);
    EXPECT_EQ(bus.Level, level + 3);
    EXPECT_FLOAT_EQ(spentCoins, 120 + 270 + 324);
    // Income that arrives during the hold is added to the expected rest. The test relies on it
    // staying under 278, or the fourth step at 378 would become affordable.
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Coin), 100 + earnedCoins);
    EXPECT_EQ(LevelBtn()->Status(), CommonBtnStatus::LackCurrency);
    EXPECT_FALSE(LevelBtn()->Btn()->IsHolding()) << "a grey button stops repeating";
    EXPECT_EQ(Toasts("Not enough coins!"), 0) << "the hold never runs into the shortfall";
    EXPECT_EQ(Count("upgrade 2"), 0);
    Click("UIPopup_TransportBuilding/Panel/BtnClose");
    EXPECT_EQ(Count("upgrade 2"), 1) << "one world update for the whole visit";
}

TEST_F(TransportPanel, AHoldEndsWhenThePointerIsLostOrThePanelCloses) {
    struct Case {
        const char* name;
        std::function<void(TransportPanel&)> interrupt;
    };
    const Case cases[] = {
        {"window loses the pointer", [](TransportPanel&) { InputSystem::Current().CancelAll(); }},
        {"panel closed", [](TransportPanel&) { MyGameEntry::UI().CloseAllPopups(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBus();
        SceneObject* o = W(kForm, "Panel/BtnUpgradeTransport");
        ASSERT_NE(o, nullptr);
        // The position is taken before the interruption, because the panel may be closed by the
        // time the pointer is released.
        const Vec2 at = UiSystem::ScreenCenter(*o->GetComponent<RectTransform>());
        const int before = Building(2).Level;
        InputSystem::Current().PointerDown(7, at);
        Seconds(1.3f); // repeats at 1.0 and 1.2 s
        const int level = Building(2).Level;
        EXPECT_EQ(level, before + 2) << "the hold was buying";
        c.interrupt(*this);
        // Longer than the 1.0 s before a first repeat, so even a hold that started counting afresh
        // would buy something here and be noticed.
        Seconds(1.5f);
        EXPECT_EQ(Building(2).Level, level) << "no purchase after the interruption";
        InputSystem::Current().PointerUp(7, at);
        Frames(2);
        MyGameEntry::UI().CloseAllPopups();
        Seconds(0.6f);
    }
}

TEST_F(TransportPanel, RefusalsExplainThemselvesAndChangeNothing) {
    // Level 10 to 11 asks for station level 2; then the coins are short.
    while (Building(2).Level < 10) Building(2).AddBuildingLevel();
    OpenBus();
    const std::string why = Building(2).GetUpgradeToNextConditionDesStr(false, 0);
    ASSERT_FALSE(why.empty());
    EXPECT_EQ(LevelBtn()->Status(), CommonBtnStatus::Locked);
    EXPECT_TRUE(Shown(kForm, "Panel/TxtUnlockCondition"));
    EXPECT_TRUE(Shown(kForm, "Panel/BtnUpgradeTransport/ImgLocked"));
    const std::string before = Records();
    // A locked button still takes the click and answers with the unmet condition as a toast.
    Click(kLevelBtn);
    EXPECT_EQ(Toasts(why), 1);
    SetBalance(EnumCurrency::Coin, 0);
    Frames(2);
    // Track 2 has its condition met at this level, so the empty wallet alone turns its button
    // grey: the status is LackCurrency, not Locked, and the lock image stays hidden.
    EXPECT_EQ(C<NormalBtn>(kForm, "Panel/ItemsContent/UpgradeTransportItem2/BtnUpgrade")->Status(), CommonBtnStatus::LackCurrency);
    EXPECT_FALSE(Shown(kForm, "Panel/ItemsContent/UpgradeTransportItem2/BtnUpgrade/ImgLocked"));
    Click(TrackBtn(2));
    Frames(3);
    EXPECT_TRUE(IsOpen("UIPopup_GetMoney")) << "a lack of coins offers the get-money popup";
    EXPECT_EQ(Building(2).Level, 10);
    EXPECT_EQ(Building(2).ItemLevels[2], 1);
}

// Track 0 alone is raised to its cap, so track 1 has to keep its button; the max look belongs to a
// single track, not to the whole list.
TEST_F(TransportPanel, ATrackAtItsCapShowsTheMaxMarkAndAFullBar) {
    while (Building(2).Level < 50) Building(2).AddBuildingLevel();
    while (!Building(2).IsItemMaxLevel(0)) Building(2).AddItemLevel(0);
    OpenBus();
    const std::string entry = "Panel/ItemsContent/UpgradeTransportItem0/";
    EXPECT_TRUE(Shown(kForm, entry + "ImgMaxLevel"));
    EXPECT_FALSE(Shown(kForm, entry + "BtnUpgrade"));
    EXPECT_FLOAT_EQ(C<Image>(kForm, entry + "ProGroup/ImgPro/Fill")->FillAmount(), 1.0f);
    EXPECT_EQ(TextOf(kForm, entry + "TxtCurLevel"), "20/20");
    EXPECT_TRUE(Shown(kForm, "Panel/ItemsContent/UpgradeTransportItem1/BtnUpgrade"));
}

} // namespace
} // namespace terminus::testing
