// The administration view, the parking, security and shop panels and the station upgrade view driven
// through the real UI.
#include "FacilityUiFixture.h"

#include "config/TextManager.h"
#include "economy/EconomyHooks.h"
#include "economy/ParkingDataMgr.h"
#include "economy/SecurityDataMgr.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportUpgradeDataMgr.h"
#include "persistence/TimerSaveData.h"
#include "platform/host/Host.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "services/NativeBridgeManager.h"
#include "ui/facility/UIPopup_ShopUpgrade.h"
#include "ui/facility/UIView_Administration.h"
#include "ui/facility/UIView_TransportUpgrade.h"
#include "util/NumberFormat.h"
#include "world/BuildingUtils.h"
#include "world/RoomBase.h"

namespace terminus::testing {
namespace {

// Ends without the item's number, which the tests append. The list starts at building 2, so the
// number is the building id minus 2: "0" is the bus, "1" the coach station. Click wants the form's
// name in the path, while Shown and TextOf take it separately.
const std::string kAdminItems = "UIView_Administration/Scroll/Viewport/Content/AdministrationItem";

// Opens a panel the way a player does, through the building in the world, so the link from room to
// form is tested as well. A failed ASSERT leaves only this helper, hence the IsOpen check that
// callers make next.
void TapRoom(FacilityUi& t, EnumRoomID id) {
    RoomBase* room = BuildingUtils::GetRoom(id);
    ASSERT_NE(room, nullptr);
    t.TapOn(room->Object());
    t.Seconds(0.8f);
}

// ---------------------------------------------------------------- administration

TEST_F(FacilityUi, AdministrationBuildsTheBusAndFinishesItForTheDiamondsItsTimeAsks) {
    SetBalance(EnumCurrency::Coin, 1000);
    SetBalance(EnumCurrency::Diamond, 50);
    // The administration view is reached through the reception, not through the building that is
    // to be built.
    SceneObject* reception = SceneWorld::Current().Find("Station/Reception");
    ASSERT_NE(reception, nullptr);
    TapOn(*reception);
    Seconds(0.8f);
    ASSERT_TRUE(IsOpen("UIView_Administration"));
    EXPECT_TRUE(Shown("UIView_Administration", "Scroll/Viewport/Content/AdministrationItem0/BtnBuild"));
    EXPECT_FALSE(Shown("UIView_Administration", "Scroll/Viewport/Content/AdministrationItem1/BtnBuild"))
        << "the coach station waits for the bus";
    EXPECT_EQ(Click(kAdminItems + "0/BtnBuild"), "done");
    EXPECT_EQ(Building(2).BuildingStatus, SecurityItemStatus::Unlocking);
    EXPECT_TRUE(Shown("UIView_Administration", "Scroll/Viewport/Content/AdministrationItem0/BtnSpeedUp"));

    // The finish-now price: one diamond per started ten seconds, nothing during the bus build guide.
    Building(2).SetLeftBuildTime(96); // the next tick leaves 95
    // A little over a second, so that one tick of the build timer passes. The 95 seconds left are
    // 9.5 tens, rounded up to 10 diamonds.
    Seconds(1.2f);
    EXPECT_EQ(TextOf("UIView_Administration", "Scroll/Viewport/Content/AdministrationItem0/BtnSpeedUp/Cost/TxtAccelerateCost"), "10");
    // Stands in for a running guide by replacing the hook that the price calculation asks. The
    // shown price follows at the next refresh.
    EconomyHooks::Get().IsGuideRunning = [](GuideId g) { return g == GuideId::ShortDistanceBusBuild; };
    Seconds(1.0f);
    EXPECT_EQ(TextOf("UIView_Administration", "Scroll/Viewport/Content/AdministrationItem0/BtnSpeedUp/Cost/TxtAccelerateCost"), "0");
    // Has to be undone before the purchase, or the build would be finished for free and the check
    // for 10 diamonds would fail.
    EconomyHooks::Get().IsGuideRunning = nullptr;
    // A few seconds have gone by since 96 was set, but anything from 91 to 100 seconds still costs
    // 10.
    Seconds(1.0f);

    // The counts below are about the finished build, so events from starting it are dropped first.
    ClearEvents();
    const float diamonds = Balance(EnumCurrency::Diamond);
    EXPECT_EQ(Click(kAdminItems + "0/BtnSpeedUp"), "done");
    EXPECT_EQ(Building(2).Level, 1);
    EXPECT_FLOAT_EQ(Balance(EnumCurrency::Diamond), diamonds - 10);
    EXPECT_TRUE(Shown("UIView_Administration", "Scroll/Viewport/Content/AdministrationItem0/GoBuildDone"));
    EXPECT_EQ(Count("upgrade 2"), 0) << "the new bus appears when the view closes";
    Click("UIView_Administration/BtnClose");
    // The view reports the new building after it has closed, so the event needs a moment to
    // arrive.
    Seconds(1.0f);
    EXPECT_EQ(Count("upgrade 2"), 1);
}

TEST_F(FacilityUi, TwoBuildsFinishedInOneVisitEachReachTheWorldOnce) {
    // The coach station asks for the bus at level 5, so the bus is built and raised through its
    // data before the view opens.
    BuildNow(2);
    while (Building(2).Level < 5) Building(2).AddBuildingLevel();
    SetBalance(EnumCurrency::Coin, 1e7f);
    SetBalance(EnumCurrency::Diamond, 1000);
    Open("UIView_Administration");
    // Comes after the opening so that the events of the set-up do not count.
    ClearEvents();
    EXPECT_EQ(Click(kAdminItems + "1/BtnBuild"), "done");
    EXPECT_EQ(Click(kAdminItems + "1/BtnSpeedUp"), "done");
    EXPECT_EQ(Building(3).Level, 1);
    while (Building(3).Level < 5) Building(3).AddBuildingLevel();
    // The rail station finishes while the coach station still waits: the coach station's update goes now.
    TransportBuildingDataMgr::instance().Build(4);
    // Finished through the data manager while the view is open; the view has to notice it without
    // a click on its own button.
    TransportBuildingDataMgr::instance().FinishBuildNow(4);
    Frames(2);
    // The view holds back one finished building at a time. The rail station takes that place, so
    // the coach station's event is sent at once and the rail station's waits for the close.
    EXPECT_EQ(Count("upgrade 3"), 1);
    EXPECT_EQ(Count("upgrade 4"), 0);
    Click("UIView_Administration/BtnClose");
    Frames(2);
    EXPECT_EQ(Count("upgrade 4"), 0) << "raised when the celebration at the building ends";
    EXPECT_TRUE(Until([&] { return Count("upgrade 4") == 1; }, 5.0f));
    // The further seconds show that neither building is reported a second time.
    Seconds(4.0f);
    EXPECT_EQ(Count("upgrade 4"), 1);
    EXPECT_EQ(Count("upgrade 3"), 1);
}

TEST_F(FacilityUi, AdministrationScrollsToTheBuildingItIsOpenedFor) {
    Open("UIView_Administration", UserData(4)); // the rail station, third in the list
    // Two items lie above the third one, so the content moves up by two item heights with their
    // spacing.
    EXPECT_FLOAT_EQ(C<RectTransform>("UIView_Administration", "Scroll/Viewport/Content")->AnchoredPosition().y,
                    2 * (UIView_Administration::kItemHeight + UIView_Administration::kSpacing));
}

TEST_F(FacilityUi, AStartedBuildOnlyMovesTheCameraWhenTheViewCloses) {
    SetBalance(EnumCurrency::Coin, 1000);
    Open("UIView_Administration", UserData(2));
    ClearEvents();
    Click(kAdminItems + "0/BtnBuild");
    EXPECT_EQ(Building(2).BuildingStatus, SecurityItemStatus::Unlocking);
    // Starting a build leaves the view open; the player closes it.
    EXPECT_EQ(MyGameEntry::UI().Manager().GetUIFormByShortName("UIView_Administration") != nullptr, true);
    Click("UIView_Administration/BtnClose");
    // As long as the limit given to the celebration in the test of two builds, so an update sent
    // by mistake would have arrived.
    Seconds(5.0f);
    EXPECT_EQ(Count("upgrade 2"), 0);
}

// ---------------------------------------------------------------- parking

TEST_F(FacilityUi, ParkingBaysReachTheWorldOnceAtCloseTaxisAndSubwayAtOnce) {
    SetBalance(EnumCurrency::Coin, 1e7f);
    TapRoom(*this, EnumRoomID::Parking);
    ASSERT_TRUE(IsOpen("UIPopup_ParkingLotUpgrade"));
    ClearEvents();
    // The level is read before the clicks, so the test does not depend on the level the station
    // starts with.
    const int bays = ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Parking)->Level();
    EXPECT_EQ(Click("UIPopup_ParkingLotUpgrade/Panel/ItemsContent/ParkingItem1/BtnUpgrade"), "done");
    EXPECT_EQ(Click("UIPopup_ParkingLotUpgrade/Panel/ItemsContent/ParkingItem1/BtnUpgrade"), "done");
    EXPECT_EQ(ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Parking)->Level(), bays + 2);
    // The text is compared with what the data gives after both purchases, which shows that the
    // open panel refreshed itself.
    EXPECT_EQ(TextOf("UIPopup_ParkingLotUpgrade", "Panel/Results/Result1/TxtItemResult1"),
              ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Parking)->GetItemResultStr());
    EXPECT_EQ(Click("UIPopup_ParkingLotUpgrade/Panel/TrafficContent/ParkingItem2/BtnUpgrade"), "done");
    Frames(2);
    // The recorded text is "item", the room and then the item: room 1 is the parking and item 2
    // the one just bought. It is reported while the panel is still open.
    EXPECT_EQ(Count("item 1 2"), 1);
    EXPECT_EQ(Count("item 1 1"), 0);
    Click("UIPopup_ParkingLotUpgrade/Panel/BtnClose");
    Frames(2);
    // Two bays were bought, but the world is told once, after the close, and finds both in the
    // data.
    EXPECT_EQ(Count("item 1 1"), 1);
}

// ---------------------------------------------------------------- security

TEST_F(FacilityUi, SecurityBuysAMachineFinishesItAndShowsItAtClose) {
    BuildNow(2);
    // Set after BuildNow, which leaves its own surplus of coins and diamonds in the wallet.
    SetBalance(EnumCurrency::Coin, 1e6f);
    SetBalance(EnumCurrency::Diamond, 100);
    TapRoom(*this, EnumRoomID::Security);
    ASSERT_TRUE(IsOpen("UIPopup_Security"));
    // Holds the form's name and a closing slash, ready for Click; the checks with Shown and TextOf
    // spell out the path without the form.
    const std::string item1 = "UIPopup_Security/Panel/Scroll/Viewport/Content/SecurityLvUpItem1/";
    EXPECT_TRUE(Shown("UIPopup_Security", "Panel/Scroll/Viewport/Content/SecurityLvUpItem1/BtnUnlock"));
    ClearEvents();
    EXPECT_EQ(Click(item1 + "BtnUnlock"), "done");
    auto* machine = SecurityDataMgr::instance().GetSecurityDataItem(1);
    EXPECT_EQ(machine->ItemStatus(), SecurityItemStatus::Unlocking);
    // As with the bus, the next tick leaves 95 seconds, which cost 10 diamonds.
    machine->SetLeftBuildTime(96);
    Seconds(1.2f);
    EXPECT_EQ(TextOf("UIPopup_Security", "Panel/Scroll/Viewport/Content/SecurityLvUpItem1/BtnSpeedUp/Cost/TxtCostNum"), "10");
    // The price of a security machine follows the security guide, not the bus guide that frees the
    // bus build.
    EconomyHooks::Get().IsGuideRunning = [](GuideId g) { return g == GuideId::SecurityBuild; };
    Seconds(1.0f);
    EXPECT_EQ(TextOf("UIPopup_Security", "Panel/Scroll/Viewport/Content/SecurityLvUpItem1/BtnSpeedUp/Cost/TxtCostNum"), "0");
    EconomyHooks::Get().IsGuideRunning = nullptr;
    // The 100 diamonds cover the price of 10, and the balance is not compared here; what counts is
    // that the machine is finished.
    EXPECT_EQ(Click(item1 + "BtnSpeedUp"), "done");
    EXPECT_EQ(machine->ItemStatus(), SecurityItemStatus::Unlocked);
    // The station starts with one machine, number 0, so the new one makes two of six.
    EXPECT_EQ(TextOf("UIPopup_Security", "Panel/Header/Count/TxtLevelCount"), "2/6");
    EXPECT_EQ(Count("upgrade 13"), 0) << "the new machine appears when the panel closes";
    // Closes the panel without its own button: the update for room 13 is tied to the closing
    // itself, however it comes about.
    MyGameEntry::UI().CloseAllPopups();
    Seconds(1.0f);
    EXPECT_EQ(Count("upgrade 13"), 1);
}

TEST_F(FacilityUi, SecurityFinishNowWithoutDiamondsSaysSo) {
    BuildNow(2);
    SetBalance(EnumCurrency::Coin, 1e6f);
    // Bought through the data, so that the panel opens on a machine already being built.
    SecurityDataMgr::instance().BuyMachine(1);
    // Set last, because the diamonds left over from BuildNow would otherwise pay for the machine.
    SetBalance(EnumCurrency::Diamond, 0);
    Open("UIPopup_Security");
    Click("UIPopup_Security/Panel/Scroll/Viewport/Content/SecurityLvUpItem1/BtnSpeedUp");
    EXPECT_EQ(Toasts("Not enough diamonds!"), 1);
    // A refused purchase leaves the build running; the toast is its whole effect.
    EXPECT_EQ(SecurityDataMgr::instance().GetSecurityDataItem(1)->ItemStatus(), SecurityItemStatus::Unlocking);
}

// ---------------------------------------------------------------- shops

TEST_F(FacilityUi, ShopIncomeReadsPerMinuteForShopsAndPerPassengerForTheSupermarket) {
    SetBalance(EnumCurrency::Coin, 1e7f);
    SetBalance(EnumCurrency::Diamond, 1000);
    // Room 14 is the supermarket and 17 the candy shop. Both are built, so the same upgrade panel
    // can be compared for the two kinds.
    for (int room : {14, 17}) {
        SupermarketDataMgr::instance().BuildShop(room);
        SupermarketDataMgr::instance().FinishBuildNow(room);
    }
    Frames(2);
    Open("UIPopup_ShopUpgrade", UserData(std::string("17")));
    const std::string candy = TextOf("UIPopup_ShopUpgrade", "Panel/Income/TxtIncomeNum");
    // Only the unit after the slash is compared, so a change to the income figures does not break
    // the test.
    EXPECT_EQ(candy.substr(candy.find('/')), "/min") << candy;
    EXPECT_FALSE(Shown("UIPopup_ShopUpgrade", "Panel/CashierPanel"));
    MyGameEntry::UI().CloseAllPopups();
    // The same form is opened again for another shop, and lookup goes by name, so the first one
    // has to be gone.
    Seconds(0.6f);
    Open("UIPopup_ShopUpgrade", UserData(std::string("14")));
    const std::string market = TextOf("UIPopup_ShopUpgrade", "Panel/Income/TxtIncomeNum");
    EXPECT_EQ(market.substr(market.find('/')), "/p") << market;
    EXPECT_TRUE(Shown("UIPopup_ShopUpgrade", "Panel/CashierPanel"));
    // Raising the selected goods line shows its new price at once.
    auto* goods = SupermarketDataMgr::instance().GetGoodsDataItem(14, 1401);
    const int level = goods->Level();
    // No goods line is clicked before this, so the button acts on the line the panel selects when
    // it opens, 1401.
    EXPECT_EQ(Click("UIPopup_ShopUpgrade/Panel/SelGoods/BtnUpgradeGoods"), "done");
    EXPECT_EQ(goods->Level(), level + 1);
    // The expected text comes from the goods data after the upgrade, with the same number
    // formatting as the panel.
    EXPECT_EQ(TextOf("UIPopup_ShopUpgrade", "Panel/SelGoods/Price/TxtSelGoodsPrice"), util::FormatFloat(goods->GetPriceWithAdd()));
}

TEST_F(FacilityUi, UnlockingAGoodsLineChangesTheShopsLookWhenThePanelCloses) {
    SetBalance(EnumCurrency::Coin, 1e7f);
    SetBalance(EnumCurrency::Diamond, 1000);
    SupermarketDataMgr::instance().BuildShop(14);
    SupermarketDataMgr::instance().FinishBuildNow(14);
    Frames(2);
    // The supermarket is built, so the tap leads to its upgrade panel; a shop not yet built opens
    // the build panel instead.
    TapRoom(*this, EnumRoomID::SuperMarket);
    ASSERT_TRUE(IsOpen("UIPopup_ShopUpgrade"));
    ClearEvents();
    // The second goods line is locked: selecting it and raising it unlocks it and raises the shop's level.
    EXPECT_TRUE(Shown("UIPopup_ShopUpgrade", "Panel/GoodsListPanel/GoodsItem1/ImgLocked"));
    // Goods items count from zero, so GoodsItem1 is the second line, 1402.
    EXPECT_EQ(Click("UIPopup_ShopUpgrade/Panel/GoodsListPanel/GoodsItem1"), "done");
    auto* goods = SupermarketDataMgr::instance().GetGoodsDataItem(14, 1402);
    // Compares pointers: the panel works on the data manager's own item, not on a copy. The cast
    // can be used unchecked because the form was just found open.
    ASSERT_EQ(dynamic_cast<UIPopup_ShopUpgrade*>(Form("UIPopup_ShopUpgrade"))->SelectedGoods(), goods);
    const int level = SupermarketDataMgr::instance().GetShopDataItem(14)->Level();
    // The same button unlocks a locked line and raises an unlocked one. Unlocking takes the line
    // from level 0 to 1 and the shop up by one level.
    EXPECT_EQ(Click("UIPopup_ShopUpgrade/Panel/SelGoods/BtnUpgradeGoods"), "done");
    EXPECT_EQ(goods->Level(), 1);
    EXPECT_EQ(SupermarketDataMgr::instance().GetShopDataItem(14)->Level(), level + 1);
    EXPECT_FALSE(Shown("UIPopup_ShopUpgrade", "Panel/GoodsListPanel/GoodsItem1/ImgLocked"));
    Frames(2);
    // The panel shows the unlocked line at once, but the world hears of it through the "upgrade
    // 14" event, which is held until the close.
    EXPECT_EQ(Count("upgrade 14"), 0) << "the new look waits for the close";
    Click("UIPopup_ShopUpgrade/Panel/BtnClose");
    EXPECT_TRUE(Until([&] { return Count("upgrade 14") == 1; }, 3.0f));
}

TEST_F(FacilityUi, FinishingAShopBuildClosesTheBuildPanel) {
    SetBalance(EnumCurrency::Coin, 1e6f);
    SetBalance(EnumCurrency::Diamond, 100);
    // The candy shop is not built yet, so the tap opens the build panel.
    TapRoom(*this, EnumRoomID::Candy);
    ASSERT_TRUE(IsOpen("UIPopup_ShopBuild"));
    EXPECT_EQ(Click("UIPopup_ShopBuild/Panel/BtnBuild"), "done");
    EXPECT_TRUE(Shown("UIPopup_ShopBuild", "Panel/BtnSpeedUp"));
    EXPECT_EQ(C<NormalBtn>("UIPopup_ShopBuild", "Panel/BtnSpeedUp")->CostNum(), 12.0f) << "120 s left";
    // Shop builds are free during the supermarket's guide, and this holds for the candy shop too.
    EconomyHooks::Get().IsGuideRunning = [](GuideId g) { return g == GuideId::SuperMarketBuild; };
    Seconds(1.1f);
    EXPECT_EQ(C<NormalBtn>("UIPopup_ShopBuild", "Panel/BtnSpeedUp")->CostNum(), 0.0f) << "free while the supermarket guide runs";
    EconomyHooks::Get().IsGuideRunning = nullptr;
    // Waits for the normal price to return. About 118 of the 120 seconds are left, which still
    // cost 12 of the 100 diamonds.
    Seconds(1.1f);
    EXPECT_EQ(Click("UIPopup_ShopBuild/Panel/BtnSpeedUp"), "done");
    Seconds(0.8f);
    // Nothing clicked the close button: the panel has no more use once the shop stands, and it
    // closes itself.
    EXPECT_FALSE(IsOpen("UIPopup_ShopBuild"));
    EXPECT_EQ(SupermarketDataMgr::instance().GetShopDataItem(17)->Level(), 1);
}

// ---------------------------------------------------------------- rating

TEST_F(FacilityUi, RatingRecordsItselfOnceAndThanksThePlayer) {
    Open("UIPopup_Rating");
    EXPECT_FALSE(C<Button>("UIPopup_Rating", "Panel/rateBtn")->InteractableSelf()) << "no stars chosen yet";
    // Stars count from zero, so Star2 is the third one. Choosing it fills the stars up to it and
    // enables the rate button.
    EXPECT_EQ(Click("UIPopup_Rating/Panel/stars/Star2"), "done");
    EXPECT_TRUE(Shown("UIPopup_Rating", "Panel/stars/Star2/Filled"));
    EXPECT_FALSE(Shown("UIPopup_Rating", "Panel/stars/Star3/Filled"));
    EXPECT_EQ(Click("UIPopup_Rating/Panel/rateBtn"), "done");
    Seconds(0.8f);
    EXPECT_FALSE(IsOpen("UIPopup_Rating")) << "three stars close the popup without the store";
    EXPECT_TRUE(SaveComponent::Get().GetSaveData<TimerSaveData>().IsRated);
    // The expected text is looked up by the same key as the toast, so the check holds whatever
    // language is set.
    EXPECT_EQ(Toasts(TextManager::instance().GetText("好评弹窗感谢")), 1);
    // The answer comes from the rating saved a moment ago, not from the popup, which is already
    // closed.
    EXPECT_FALSE(UIPopup_Rating::OfferAfterUpgrade()) << "a rated player is not asked again";
}

// ---------------------------------------------------------------- station upgrade

struct StationHost : host::IHost {
    // Set by the test before the host is handed over, to decide which store channel the game
    // believes it runs on.
    std::string channel;
    // Answers the question about the channel and gives an empty text for any other native call.
    // The remaining overrides do nothing and are there because the interface asks for them.
    std::string CallNativeFunc(const std::string& name, const std::string&) override { return name == "GetChannel" ? channel : ""; }
    void OpenAppStore() override {}
    void FirebaseOnAdRevenuePaid(const std::string&, const std::string&, const std::string&, double) override {}
    void FirebaseOnAdTimesReport() override {}
    int64_t FirebaseGetAdTimesCondition() override { return 0; }
    void FacebookReportAdEvent(int) override {}
    void GoogleAdReportFromCumulative(std::optional<double>) override {}
};

struct StationView : FacilityUi {
    // Station level 1 with both conditions of level 2 met (machine 0 and the bus at level 5).
    void MeetLevelTwo() {
        // Building and raising go straight through the data, without panels. The level loops stop
        // at 5, so calling this again raises nothing further.
        BuildNow(2);
        while (Building(2).Level < 5) Building(2).AddBuildingLevel();
        auto* machine = SecurityDataMgr::instance().GetSecurityDataItem(0);
        while (machine->Level() < 5) machine->AddLevel();
        // Comes last, so the coins are at a known amount whatever the steps before it cost.
        SetBalance(EnumCurrency::Coin, 1e6f);
    }
    // Null when the view is not open, since a dynamic_cast of null gives null. Check it or IsOpen
    // before using the result.
    UIView_TransportUpgrade* View() { return dynamic_cast<UIView_TransportUpgrade*>(Form("UIView_TransportUpgrade")); }
};

TEST_F(StationView, SliderAndTrackShowTheLevelAndTheMetConditions) {
    auto& station = TransportUpgradeDataMgr::instance();
    // Raises the station directly, without its conditions or its price, so level 3 is reached with
    // the buildings untouched.
    station.DoUpgradeLevel();
    station.DoUpgradeLevel(); // level 3; level 4 asks for machines 0 to 2 at 15 and the rail station at 5
    auto* m0 = SecurityDataMgr::instance().GetSecurityDataItem(0);
    while (m0->Level() < 15) m0->AddLevel();
    auto* m1 = SecurityDataMgr::instance().GetSecurityDataItem(1);
    // Machine 1 is not owned at the start. Its first level is bought and its build completed here
    // before the loop raises it to 15.
    m1->AddLevel();
    m1->FinishCreateOneNewMachine();
    while (m1->Level() < 15) m1->AddLevel();
    Open("UIView_TransportUpgrade");
    ASSERT_NE(View(), nullptr);
    // Four conditions: machines 0, 1 and 2 and the rail station. Machines 0 and 1 meet theirs, so
    // two are met.
    EXPECT_EQ(View()->CountTotal(), 4);
    EXPECT_EQ(View()->CountUnlock(), 2);
    // Level 3 plus the met share of the conditions, 2 of 4, gives 3.5 parts of the highest level.
    // Writing 2.0f matters: whole-number division would make the share 0.
    EXPECT_NEAR(C<Slider>("UIView_TransportUpgrade", "Body/LevelCard/LevelScroll/Viewport/LevelContent/LevelProgress")->Value(),
                (2.0f / 4 + 3) / static_cast<float>(station.MaxLevel), 1e-5);
    EXPECT_FLOAT_EQ(C<RectTransform>("UIView_TransportUpgrade", "Body/LevelCard/LevelScroll/Viewport/LevelContent")->AnchoredPosition().x,
                    -510);
    EXPECT_EQ(TextOf("UIView_TransportUpgrade", "Body/LevelCard/LevelBadge/LevelTxt"), "3");
    EXPECT_TRUE(Shown("UIView_TransportUpgrade", "Body/LevelCard/BtnUpgrade/GoLocked"));
    EXPECT_FALSE(C<Button>("UIView_TransportUpgrade", "Body/LevelCard/BtnUpgrade")->InteractableSelf());
    // The rail station is not built, so its condition is open and offers the button that leads
    // there.
    EXPECT_TRUE(
        Shown("UIView_TransportUpgrade", "Body/Conditions/Viewport/Content/BuildingGroup/BuildingContent/buildingItem0/upgradeBtn"));
}

TEST_F(StationView, AConditionsGoButtonLeadsToTheBuilding) {
    const std::string go =
        "UIView_TransportUpgrade/Body/Conditions/Viewport/Content/BuildingGroup/BuildingContent/buildingItem0/upgradeBtn";
    // Not built: the administration view, scrolled to it.
    Open("UIView_TransportUpgrade");
    // At station level 1 the first building condition is the bus, which is not built yet.
    EXPECT_EQ(Click(go), "done");
    Seconds(0.8f);
    EXPECT_FALSE(IsOpen("UIView_TransportUpgrade"));
    EXPECT_TRUE(IsOpen("UIView_Administration"));
    // Closed by hand so that the second half starts from the plain station again.
    MyGameEntry::UI().CloseUIForm(Form("UIView_Administration"));
    Seconds(0.8f);
    // Built but below the level asked for: the building's panel once the camera is there.
    BuildNow(2);
    Open("UIView_TransportUpgrade");
    EXPECT_EQ(Click(go), "done");
    // The station view closes first and the camera travels to the bus; the panel opens at the end
    // of that, hence the wait.
    EXPECT_TRUE(Until([&] { return IsOpen("UIPopup_TransportBuilding"); }, 3.0f));
    EXPECT_FALSE(IsOpen("UIView_TransportUpgrade"));
}

TEST_F(StationView, ConditionsMetButResearchShortShowsTheToastAndDoesNotAnimate) {
    MeetLevelTwo();
    // The research is the one thing lacking, so the test separates "conditions met" from "can be
    // paid".
    SetBalance(EnumCurrency::LandResearch, 0);
    Open("UIView_TransportUpgrade");
    // The button stays usable because the conditions are met; the missing research is reported on
    // the tap. The outline and IsReady ask for both.
    EXPECT_TRUE(C<Button>("UIView_TransportUpgrade", "Body/LevelCard/BtnUpgrade")->InteractableSelf());
    EXPECT_FALSE(Shown("UIView_TransportUpgrade", "Body/LevelCard/BtnUpgrade/GoOutline"));
    EXPECT_FALSE(View()->IsReady());
    EXPECT_EQ(Click("UIView_TransportUpgrade/Body/LevelCard/BtnUpgrade"), "done");
    EXPECT_EQ(Toasts(TextManager::instance().GetText("宝石不足")), 1);
    // No confirmation opens and the level stays at 1, so nothing has been taken for an upgrade
    // that did not happen.
    EXPECT_FALSE(Shown("UIView_TransportUpgrade", "upgradePanel"));
    EXPECT_EQ(TransportUpgradeDataMgr::instance().Level, 1);
}

TEST_F(StationView, TheConfirmationPerformsTheUpgradeAndTheRatingIsOfferedOnlyOnGP) {
    // Both passes share one game: the first takes the station from level 1 to 2 without a rating,
    // the second from 2 to 3 with one. The order cannot be swapped, because the preparation for
    // "GP" expects level 2.
    for (const char* channel : {"", "GP"}) {
        SCOPED_TRACE(channel);
        auto host = std::make_unique<StationHost>();
        // The channel must be set before the host is moved into the bridge; the pointer is empty
        // afterwards.
        host->channel = channel;
        NativeBridgeManager::SetHost(std::move(host));
        if (std::string(channel) == "GP") {
            // The bus and machine 0 already have level 5 from the first pass, so in this pass the
            // call mainly refills the coins.
            MeetLevelTwo(); // reached level 2 already; level 3 asks for more
            auto& station = TransportUpgradeDataMgr::instance();
            ASSERT_EQ(station.Level, 2);
            auto* m0 = SecurityDataMgr::instance().GetSecurityDataItem(0);
            while (m0->Level() < 10) m0->AddLevel();
            auto* m1 = SecurityDataMgr::instance().GetSecurityDataItem(1);
            // As in the slider test, machine 1 has to be bought and completed before it can be
            // raised.
            m1->AddLevel();
            m1->FinishCreateOneNewMachine();
            while (m1->Level() < 10) m1->AddLevel();
            // Possible now because the bus is at level 5, which the coach station asks for.
            BuildNow(3);
            while (Building(3).Level < 5) Building(3).AddBuildingLevel();
        } else {
            MeetLevelTwo();
        }
        // Set before the view opens, since its button and outline depend on conditions and
        // research together.
        SetBalance(EnumCurrency::LandResearch, 1000);
        const int level = TransportUpgradeDataMgr::instance().Level;
        Open("UIView_TransportUpgrade");
        ASSERT_TRUE(View()->IsReady());
        EXPECT_TRUE(Shown("UIView_TransportUpgrade", "Body/LevelCard/BtnUpgrade/GoOutline"));
        // This tap only opens the confirmation; the level changes with the accepted tap on its Dim
        // area.
        Click("UIView_TransportUpgrade/Body/LevelCard/BtnUpgrade");
        ASSERT_TRUE(Shown("UIView_TransportUpgrade", "upgradePanel"));
        EXPECT_EQ(TextOf("UIView_TransportUpgrade", "upgradePanel/Card/Levels/txtLevelNew"), std::to_string(level + 1));
        // "done" says that the tap reached the widget, not that it had an effect: the panel is
        // still there afterwards.
        EXPECT_EQ(Click("UIView_TransportUpgrade/upgradePanel/Dim"), "done");
        EXPECT_TRUE(Shown("UIView_TransportUpgrade", "upgradePanel")) << "a tap before the confirmation has shown is ignored";
        Seconds(0.8f);
        // From here on, only what the accepted tap raises is counted.
        ClearEvents();
        EXPECT_EQ(Click("UIView_TransportUpgrade/upgradePanel/Dim"), "done");
        Frames(2);
        EXPECT_EQ(TransportUpgradeDataMgr::instance().Level, level + 1);
        // Room 20 stands for the station's own upgrade in the recorded events.
        EXPECT_EQ(Count("upgrade 20"), 1);
        EXPECT_EQ(Count("effect 2"), 1) << "the diamond bonus flies to the currency bar";
        EXPECT_EQ(TextOf("UIView_TransportUpgrade", "Body/LevelCard/LevelBadge/LevelTxt"), std::to_string(level + 1));
        Seconds(0.8f);
        EXPECT_EQ(IsOpen("UIPopup_Rating"), std::string(channel) == "GP");
        MyGameEntry::UI().CloseAllPopups();
        MyGameEntry::UI().CloseUIForm(Form("UIView_TransportUpgrade"));
        // The next pass opens the same view and finds it by name, so this one has to be gone
        // completely.
        Seconds(0.8f);
    }
    // Offering the popup is no rating: only the rate button records one.
    EXPECT_FALSE(SaveComponent::Get().GetSaveData<TimerSaveData>().IsRated);
}

} // namespace
} // namespace terminus::testing
