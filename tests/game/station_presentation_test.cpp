// What the running station shows and plays through its hooks: localized building names and arrival
// boards, the barrier arm, the main music, build-complete effects.
#include "RunningStation.h"

#include <cmath>
#include <string>

#include "config/ConfigTables.h"
#include "config/TextManager.h"
#include "economy/SecurityDataMgr.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportBuildingDataItem.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/audio/Audio.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/SceneWorld.h"
#include "presentation/AudioManager.h"
#include "world/BuildingCom.h"
#include "world/BuildingUtils.h"
#include "world/ItemBase.h"
#include "world/ItemTransportation.h"
#include "world/RoomBase.h"

namespace terminus::testing {
namespace {

// Drives a running station with economy calls and game time, then reads the result from the live
// scene and the audio manager: label texts, the rotation of the barrier arm, effect clones and
// held sounds. Tests on this fixture start in a running station and move on with Frames, Seconds
// and Until, whose result is asserted so that a condition never reached fails there. The music
// test makes its own Game, because it has to register a clip and look at the first second after
// the start.
struct StationPresentationTest : RunningStation {
    static std::string Label(EnumRoomID id) {
        // A dynamic_cast of null gives null, so a missing room, a room of another type, an unset
        // label and a label without a mesh all end in the same placeholder text. A comparison then
        // fails with a readable value instead of a crash.
        auto* room = dynamic_cast<RoomMultiTransport*>(BuildingUtils::GetRoom(id));
        SceneObject* label = room ? room->buildingName.Get() : nullptr;
        TextMesh* mesh = label ? label->GetComponent<TextMesh>() : nullptr;
        return mesh ? mesh->Text() : std::string("(no label)");
    }
    // Effects of a kind that are out, near a point.
    static int EffectsNear(const char* name, const Vec3& at) {
        // Instances carry the suffix (Clone), so BuildComplete is looked up as
        // BuildComplete(Clone). The distance limit of 0.01 ties an effect to one spot, so effects
        // elsewhere are not counted.
        int n = 0;
        for (ParticleSystem* ps : SceneWorld::Current().FindObjectsOfType<ParticleSystem>())
            if (ps->Object().Name() == std::string(name) + "(Clone)" && Vec3::Distance(ps->Object().Position(), at) < 0.01f) ++n;
        return n;
    }
    void AddCoins(float n) { SaveComponent::Get().GetSaveData<FrequentSaveData>().AddCurrency(EnumCurrency::Coin, n); }
};

TEST_F(StationPresentationTest, BuildingNamesAndArrivalBoardsFollowTheLanguage) {
    TextManager& texts = TextManager::instance();
    texts.ChangeCurLanguageType(LanguageType::English);
    Frames(1);
    EXPECT_EQ(Label(EnumRoomID::ShortDistanceBus), "Bus Stop");
    for (int id = 2; id <= 12; ++id)
        EXPECT_EQ(Label(static_cast<EnumRoomID>(id)), TransportBuildingConfig::GetTransportBuildingName(id)) << id;

    ASSERT_TRUE(TransportBuildingDataMgr::instance().Build(2).Ok());
    TransportBuildingDataItem* bus = TransportBuildingDataMgr::instance().GetTransportBuildingDataItem(2);
    // The level stays at 0 while the building is under construction, so a level above 0 means that
    // it has opened.
    ASSERT_TRUE(Until([&] { return bus->Level > 0; }, 120));
    // The inner cast is to a reference and throws if the room has another type; the outer one is
    // to a pointer and gives null, which the next line checks.
    auto* vehicle = dynamic_cast<ItemTransportation*>(
        dynamic_cast<RoomMultiTransport&>(*BuildingUtils::GetRoom(EnumRoomID::ShortDistanceBus)).transportationItems.At(0));
    ASSERT_NE(vehicle, nullptr);
    SceneObject* board = vehicle->nextArrivalTime.Get();
    ASSERT_NE(board, nullptr);
    // The board is not shown all the time, so its text is read only once it is active.
    ASSERT_TRUE(Until([&] { return board->ActiveSelf(); }, 60));
    TextMesh* boardText = board->GetComponent<TextMesh>();
    EXPECT_NE(boardText->Text().find("Next"), std::string::npos) << boardText->Text();

    texts.ChangeCurLanguageType(LanguageType::ChineseSimplified);
    // No frame runs between the change of language and these two checks, so the change itself has
    // to rewrite both the label and the board.
    EXPECT_EQ(Label(EnumRoomID::ShortDistanceBus), "短途巴士站");
    EXPECT_NE(boardText->Text().find("下一班"), std::string::npos) << "at once, not at the next second: " << boardText->Text();
    texts.ChangeCurLanguageType(LanguageType::English);
    EXPECT_EQ(Label(EnumRoomID::Rocket), TransportBuildingConfig::GetTransportBuildingName(12));
    EXPECT_NE(Label(EnumRoomID::Rocket), "Rocket") << "not the enum name";
}

TEST_F(StationPresentationTest, TheBarrierArmRisesForATaxiAndFallsASecondAfterTheLast) {
    BuildingCom* com = BuildingCom::GetInstance();
    SceneObject* pivot = com->barrierGateAnim.Get()->Find("ArmPivot");
    ASSERT_NE(pivot, nullptr);
    // Turns the unit vector along the arm and takes its y, which for a plain upward swing is the
    // sine of the angle: 0 when level, about 0.985 at 80 degrees.
    auto armTip = [&] { return (pivot->LocalRotation() * Vec3{1, 0, 0}).y; }; // height of the arm's far end
    EXPECT_NEAR(armTip(), 0, 1e-4);
    ASSERT_TRUE(Until([&] { return com->IsBarrierGateOpen(); }, 60)) << "a taxi takes a bay";
    // After 0.2 s the arm is caught on its way up. Another 0.3 s brings it to its end position,
    // and the stored height proves that it was still moving.
    Seconds(0.2f);
    const float rising = armTip();
    EXPECT_GT(rising, 0.1f);
    Seconds(0.3f);
    EXPECT_NEAR(armTip(), std::sin(80 * 3.14159265f / 180), 1e-3) << "up at 80 degrees";
    EXPECT_GT(armTip(), rising);
    ASSERT_TRUE(Until([&] { return !com->IsBarrierGateOpen(); }, 5));
    // The gate already counts as closed here, and the arm gets 0.6 s to come back to level.
    Seconds(0.6f);
    EXPECT_NEAR(armTip(), 0, 1e-3) << "down again";
}

TEST_F(StationPresentationTest, BuildsFinishWithTheirEffectAtTheShopAndTheMachine) {
    // Enough coins that no purchase below is refused for its price.
    AddCoins(100000);
    auto& shops = SupermarketDataMgr::instance();
    ASSERT_TRUE(shops.BuildShop(17).Ok());
    // Ends the build at once. No frame runs before the counts below, so the effect and the sound
    // must be there by the time this call returns.
    ASSERT_TRUE(shops.FinishBuildNow(17).Ok());
    // The shop's effect is expected at the room's camera focus point, while the machine's further
    // down is expected at the machine itself.
    const Vec3 shop = BuildingUtils::GetRoom(EnumRoomID::Candy)->GetCameraFocusPoint();
    EXPECT_EQ(EffectsNear("BuildComplete", shop), 1);
    EXPECT_EQ(AudioManager::GetInstance()->HeldCount(SoundName::BuildComplete), 1u);

    auto& buildings = TransportBuildingDataMgr::instance();
    ASSERT_TRUE(buildings.Build(2).Ok());
    ASSERT_TRUE(Until([&] { return buildings.GetTransportBuildingDataItem(2)->Level > 0; }, 120));
    auto& security = SecurityDataMgr::instance();
    ASSERT_TRUE(security.BuyMachine(1).Ok());
    ASSERT_TRUE(security.FinishBuildNow(1).Ok());
    const Vec3 machine = BuildingUtils::GetRoom(EnumRoomID::Security)->GetItem(1)->Object().Position();
    EXPECT_EQ(EffectsNear("BuildComplete", machine), 1);
    // The machine shares the shop's effect but has a sound of its own, so this count is not mixed
    // up with the one from the shop.
    EXPECT_EQ(AudioManager::GetInstance()->HeldCount(SoundName::SecurityUnlock), 1u);
}

TEST(StationMusic, TheMainMusicStartsASecondIntoTheStationAndLoops) {
    TempDir dir("terminus_music");
    GameOptions o;
    o.dataDir = dir.str();
    Game game(o);
    std::string error;
    ASSERT_TRUE(game.Start(error)) << error;
    // Runs inside the game's context, which AudioSystem::Current needs, as the ContextScope comes
    // only later. The clip of 120 seconds is far longer than the test, so the music cannot have
    // run out when it is checked.
    game.RunScriptStep([] { AudioSystem::Current().RegisterClip("MainScene", 120); });
    // The two runs bracket the start of the music: silent after 0.5 s, playing after 1.5 s in
    // total.
    ASSERT_TRUE(game.RunSeconds(0.5, error)) << error;
    ContextScope scope(game.Ctx());
    AudioSource* music = AudioManager::GetInstance()->MusicSource();
    ASSERT_NE(music, nullptr) << "a player under the main camera";
    EXPECT_FALSE(music->IsPlaying());
    ASSERT_TRUE(game.RunSeconds(1, error)) << error;
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(music->Clip(), "MainScene");
    EXPECT_TRUE(music->Loop());
    EXPECT_EQ(music->OutputGroup(), "Music");
}

} // namespace
} // namespace terminus::testing
