// A person's presses on the running station, through the input system and the main camera: rooms,
// the reception, income marks, manager characters, broken vehicles and their repair labels.
#include "RunningStation.h"

#include <string>
#include <vector>

#include "agents/EntityManager.h"
#include "agents/EntityUtils.h"
#include "economy/ShopDataItem.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportBuildingDataItem.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/UiSystem.h"
#include "presentation/HUD.h"
#include "presentation/HUDManager.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"
#include "world/RoomBase.h"

namespace terminus::testing {
namespace {

struct WorldInputTest : RunningStation {
    static RoomBase& Room(EnumRoomID id) {
        RoomBase* room = BuildingUtils::GetRoom(id);
        EXPECT_NE(room, nullptr) << static_cast<int>(id);
        return *room;
    }
    float Coins() { return SaveComponent::Get().GetSaveData<FrequentSaveData>().GetCurrency(EnumCurrency::Coin); }
    float Diamonds() { return SaveComponent::Get().GetSaveData<FrequentSaveData>().GetCurrency(EnumCurrency::Diamond); }
};

TEST_F(WorldInputTest, ATapOnARoomOpensThePanelItsStateCalls) {
    struct Case {
        const char* path;
        const char* form; // nullptr: nothing opens
    };
    const Case cases[] = {
        {"Room_13_Security", "UIPopup_Security"}, {"Room_1_Parking", "UIPopup_ParkingLotUpgrade"},
        {"Room_17_Candy", "UIPopup_ShopBuild"},   {"Room_14_SuperMarket", "UIPopup_ShopBuild"},
        {"Reception", "UIView_Administration"},   {"Room_15_Coffee", nullptr}, // the ship is not built
        {"Room_2_ShortDistanceBus", nullptr}, // neither bought nor building
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        capture.Clear();
        SceneObject* o = SceneWorld::Current().Find(c.path, true);
        ASSERT_NE(o, nullptr);
        TapOn(*o);
        EXPECT_EQ(ScreensShowing(), c.form ? std::vector<std::string>{c.form} : std::vector<std::string>{});
        EXPECT_EQ(capture.Count(log::Level::Error), 0);
        CloseScreens();
    }

    // The bus stop while it is being built, then once it runs.
    capture.Clear();
    ASSERT_TRUE(TransportBuildingDataMgr::instance().Build(2).Ok());
    RoomBase& bus = Room(EnumRoomID::ShortDistanceBus);
    ASSERT_GT(bus.GetTransportBuildingDataItem()->LeftBuildTime, 0);
    TapOn(bus.Object());
    EXPECT_EQ(ScreensShowing(), std::vector<std::string>{"UIView_Administration"});
    CloseScreens();
    ASSERT_TRUE(Until([&] { return bus.GetTransportBuildingDataItem()->Level > 0; }, 120));
    TapOn(bus.Object());
    EXPECT_EQ(ScreensShowing(), std::vector<std::string>{"UIPopup_TransportBuilding"});
}

TEST_F(WorldInputTest, EmptyGroundAndDragsOpenNothing) {
    RoomBase& security = Room(EnumRoomID::Security);
    Look(TapCentre(security.Object()));
    Tap(ScreenOf({0, 0, -40})); // the plaza in front of the station
    EXPECT_TRUE(ScreensShowing().empty());

    // Pressed on the checkpoint, dragged away and back, released on it: a pan, not a tap.
    const Vec2 at = ScreenOf(TapCentre(security.Object()));
    const Vec3 before = Camera::Main()->Object().Position();
    InputSystem& input = InputSystem::Current();
    input.PointerDown(1, at);
    game->Frame();
    input.PointerMove(1, at + Vec2{0, 200});
    game->Frame();
    input.PointerMove(1, at);
    game->Frame();
    input.PointerUp(1, at);
    game->Frame();
    EXPECT_TRUE(ScreensShowing().empty());
    EXPECT_NE(Camera::Main()->Object().Position(), before) << "the drag panned the view";
    EXPECT_FALSE(security.TapDetector()->IsSelected());
}

TEST_F(WorldInputTest, TappingAShopsIncomeMarkCollectsIt) {
    auto& shops = SupermarketDataMgr::instance();
    SaveComponent::Get().GetSaveData<FrequentSaveData>().AddCurrency(EnumCurrency::Coin, 100000);
    ASSERT_TRUE(shops.BuildShop(17).Ok());
    ASSERT_TRUE(shops.FinishBuildNow(17).Ok());
    ShopDataItem* candy = shops.GetShopDataItem(17);
    SceneObject* mark = Room(EnumRoomID::Candy).Object().FindChild("IncomeMark");
    ASSERT_NE(mark, nullptr);
    ASSERT_TRUE(Until([&] { return candy->UnclaimedIncome() > 0; }, 70));
    ASSERT_TRUE(mark->ActiveSelf());
    const int income = candy->UnclaimedIncome();
    const float coins = Coins();
    TapOn(*mark);
    EXPECT_EQ(candy->UnclaimedIncome(), 0);
    EXPECT_FALSE(mark->ActiveSelf());
    EXPECT_GE(Coins(), coins + static_cast<float>(income));
    EXPECT_TRUE(ScreensShowing().empty()) << "the shop behind the mark is not tapped";
}

TEST_F(WorldInputTest, AManagerCharacterTakesItsTapInsideItsRoom) {
    EntityManager* character = EntityUtils::CreateRoleManagerEntity(EnumRoomID::ShortDistanceBus);
    ASSERT_NE(character, nullptr);
    Seconds(0.5f);
    Look(TapCentre(character->Object()));
    // No manager works here: the state badge over the character is hidden and takes no taps.
    EXPECT_EQ(UiSystem::Current().RaycastTop(ScreenOf(TapCentre(character->Object()))), nullptr);
    Tap(ScreenOf(TapCentre(character->Object())));
    EXPECT_EQ(ScreensShowing(), std::vector<std::string>{"UIView_ManagerAssign"}) << "not the bus stop's own panel";
}

TEST_F(WorldInputTest, ABrokenVehicleKeepsItsTapsAndItsLabelRepairsWithTenTaps) {
    auto& buildings = TransportBuildingDataMgr::instance();
    ASSERT_TRUE(buildings.Build(2).Ok());
    TransportBuildingDataItem* data = buildings.GetTransportBuildingDataItem(2);
    ASSERT_TRUE(Until([&] { return data->Level > 0; }, 120));
    data->BreakRate = 100; // the next arrival breaks down
    ASSERT_TRUE(Until([] { return BuildingUtils::GetRepairItemCount() > 0; }, 180));
    auto* vehicle = dynamic_cast<ItemTransportation*>(BuildingUtils::GetRepairItemFirst());
    ASSERT_NE(vehicle, nullptr);
    ASSERT_TRUE(vehicle->IsBrokenDown());
    data->BreakRate = 0;

    // The vehicle's own tap does nothing, and the bus stop behind it hears nothing.
    SceneObject* model = vehicle->itemObj.Get();
    ASSERT_NE(model, nullptr);
    // Zoomed in, the front of the vehicle shows below its repair label.
    CameraManager::GetInstance()->Zoom(20);
    const Vec3 front = TapCentre(*model) + Vec3{0, -1, -1.8f};
    Look(front);
    ASSERT_EQ(UiSystem::Current().RaycastTop(ScreenOf(front)), nullptr);
    capture.Clear();
    Tap(ScreenOf(front));
    EXPECT_TRUE(ScreensShowing().empty());
    EXPECT_TRUE(vehicle->IsBrokenDown());

    // Ten taps on the repair label over it.
    HUDRepairTip* tip = nullptr;
    for (HUDRepairTip* t : SceneWorld::Current().FindObjectsOfType<HUDRepairTip>())
        if (!t->inPool) tip = t;
    ASSERT_NE(tip, nullptr);
    const float wealth = Coins() + Diamonds();
    int taps = 0;
    while (vehicle->IsBrokenDown() && taps < 10) {
        Tap(RectScreenPosition(*tip->Rect()));
        ++taps;
    }
    EXPECT_EQ(taps, 10);
    EXPECT_FALSE(vehicle->IsBrokenDown());
    EXPECT_EQ(BuildingUtils::GetRepairItemCount(), 0);
    EXPECT_GT(Coins() + Diamonds(), wealth) << "the repair reward";
    EXPECT_TRUE(ScreensShowing().empty()) << "the label took the taps, not the room under it";
}

} // namespace
} // namespace terminus::testing
