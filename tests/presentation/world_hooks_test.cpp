#include "presentation/AudioManager.h"
#include "presentation/HUDManager.h"
#include "presentation/PresentationTestSupport.h"
#include "agents/AgentHooks.h"
#include "world/BuildingUtils.h"
#include "world/ItemBase.h"
#include "world/WorldSupport.h"

namespace terminus::testing {
namespace {

struct PresentationHooksTest : PresentationTest {
    HUDManager* mgr = nullptr;
    void SetUp() override {
        BuildBootObjServices(ctx);
        MakeCamera();
        mgr = &HUDManager::EnsureInScene(World());
        AudioSystem::Current().RegisterClip("BuildingHammer", 1.0f);
        InstallPresentationHooks();
    }
};

TEST_F(PresentationHooksTest, KeyedLabelsAreMadeOnceUpdatedAndFreed) {
    WorldHooks& hooks = WorldHooks::Get();
    int key = 0;
    hooks.SetQueueLabel(&key, {1, 0, 1}, "0/6");
    hooks.SetQueueLabel(&key, {1, 0, 1}, "1/6");
    EXPECT_EQ(mgr->ActiveCount(), 1u);
    hooks.SetQueueLabel(&key, {1, 0, 1}, "");
    EXPECT_EQ(mgr->ActiveCount(), 0u);
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDBuyTicketPeople), 1u);

    SceneObject& shadow = World().CreateObject("SHADOW");
    hooks.ShowBuildLeftTime(&key, &shadow, 30);
    hooks.ShowBuildLeftTime(&key, &shadow, 29);
    EXPECT_EQ(mgr->ActiveCount(), 1u);
    hooks.ShowBuildLeftTime(&key, &shadow, 0);
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDBuildLeftTime), 1u);

    hooks.ShowAddNum({0, 0, 0}, "+3");
    EXPECT_EQ(mgr->ActiveCount(), 1u);
    RunSeconds(1.1f);
    EXPECT_EQ(mgr->ActiveCount(), 0u);
}

TEST_F(PresentationHooksTest, AHeldLoopStartsOncePerKeyAndStops) {
    WorldHooks& hooks = WorldHooks::Get();
    int room = 0;
    hooks.HoldLoopSound(&room, "BuildingHammer", {0, 0, 0}, true);
    hooks.HoldLoopSound(&room, "BuildingHammer", {0, 0, 0}, true);
    AudioManager* audio = AudioManager::GetInstance();
    EXPECT_EQ(audio->HeldCount(SoundName::BuildingHammer), 1u);
    RunSeconds(2.0f);
    EXPECT_EQ(audio->HeldCount(SoundName::BuildingHammer), 1u);
    hooks.HoldLoopSound(&room, "BuildingHammer", {0, 0, 0}, false);
    EXPECT_EQ(audio->HeldCount(SoundName::BuildingHammer), 0u);
    EXPECT_EQ(audio->PoolCount(), 1u);
}

TEST_F(PresentationHooksTest, UseRingsAreKeyedAndFreed) {
    AgentHooks& hooks = AgentHooks::Get();
    int taps = 0;
    int a = hooks.CreateCountdown({0, 0, 0}, 13, [&] { ++taps; });
    int b = hooks.CreateCountdown({5, 0, 0}, 14, {});
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(mgr->ActiveCount(), 2u);
    hooks.UpdateCountdown(a, 1, 4);
    hooks.FreeCountdown(a);
    hooks.FreeCountdown(a); // a stale key changes nothing
    hooks.UpdateCountdown(a, 2, 4);
    EXPECT_EQ(mgr->ActiveCount(), 1u);
    hooks.FreeCountdown(b);
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDCountdown), 2u);
}

TEST_F(PresentationHooksTest, VehicleOverlaysThroughTheWorldHooks) {
    WorldHooks& hooks = WorldHooks::Get();
    SceneObject& bus = World().CreateObject("Bus");
    auto& vehicle = bus.AddComponent<ItemBase>();
    BuildingUtils::AddRepairItem(vehicle);
    hooks.ShowVehicleCountdown(&vehicle, &bus, 0.5f);
    hooks.ShowVehicleCountdown(&vehicle, &bus, 0.75f);
    hooks.SetGetInPeopleLabel(&vehicle, &bus, "3/20");
    EXPECT_EQ(mgr->ActiveCount(), 2u);
    int repaired = 0;
    hooks.ShowRepairTip(vehicle, &bus, [&] { ++repaired; });
    EXPECT_EQ(mgr->ActiveCount(), 3u);
    hooks.ShowVehicleCountdown(&vehicle, &bus, -1);
    hooks.SetGetInPeopleLabel(&vehicle, &bus, "");
    EXPECT_EQ(mgr->ActiveCount(), 1u);
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDGetInPeople), 1u);
}

TEST_F(PresentationHooksTest, FocusWithoutADragCameraStillRunsTheAction) {
    int ran = 0;
    WorldHooks::Get().CameraFocus({0, 0, 0}, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace terminus::testing
