/*
 * Checks that the hooks called by the world and agent code reach the real overlays, sounds and
 * animations once InstallPresentationHooks() has run. Callers pass a key or a vehicle instead of
 * holding on to an overlay: the first call makes it, later calls with the same key update it, and
 * an end value such as an empty text or zero seconds frees it. The tests therefore watch the
 * manager's active and idle counts and the audio manager's held sounds. Freeing something a second
 * time must change nothing.
 */
#include "agents/AgentHooks.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/tween/TweenShortcuts.h"
#include "presentation/AudioManager.h"
#include "presentation/HUD.h"
#include "presentation/HUDManager.h"
#include "presentation/PresentationTestSupport.h"
#include "presentation/StateTweens.h"
#include "world/BuildingUtils.h"
#include "world/ItemBase.h"
#include "world/WorldSupport.h"

namespace terminus::testing {
namespace {

// The hooks are installed last, when the services, the camera and the overlay manager they work
// with exist.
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
    // Just the address serves as the key, so the value of the variable does not matter.
    int key = 0;
    hooks.SetQueueLabel(&key, {1, 0, 1}, "0/6");
    hooks.SetQueueLabel(&key, {1, 0, 1}, "1/6");
    EXPECT_EQ(mgr->ActiveCount(), 1u);
    // An empty text takes the label away; it returns to the idle list and is not destroyed.
    hooks.SetQueueLabel(&key, {1, 0, 1}, "");
    EXPECT_EQ(mgr->ActiveCount(), 0u);
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDBuyTicketPeople), 1u);

    SceneObject& shadow = World().CreateObject("SHADOW");
    hooks.ShowBuildLeftTime(&key, &shadow, 30);
    hooks.ShowBuildLeftTime(&key, &shadow, 29);
    EXPECT_EQ(mgr->ActiveCount(), 1u);
    // Zero seconds left ends the label in the same way as the empty text above.
    hooks.ShowBuildLeftTime(&key, &shadow, 0);
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDBuildLeftTime), 1u);

    // This one has no key and no call to end it, as the number frees itself after a second.
    hooks.ShowAddNum({0, 0, 0}, "+3");
    EXPECT_EQ(mgr->ActiveCount(), 1u);
    RunSeconds(1.1f);
    EXPECT_EQ(mgr->ActiveCount(), 0u);
}

TEST_F(PresentationHooksTest, AHeldLoopStartsOncePerKeyAndStops) {
    WorldHooks& hooks = WorldHooks::Get();
    int room = 0;
    hooks.HoldLoopSound(&room, "BuildingHammer", {0, 0, 0}, true);
    // Repeating the request for the same key must not start a second player, since callers may ask
    // again while the sound is running.
    hooks.HoldLoopSound(&room, "BuildingHammer", {0, 0, 0}, true);
    AudioManager* audio = AudioManager::GetInstance();
    EXPECT_EQ(audio->HeldCount(SoundName::BuildingHammer), 1u);
    // The clip lasts 1 s, so a sound that is still held after 2 s must be looping.
    RunSeconds(2.0f);
    EXPECT_EQ(audio->HeldCount(SoundName::BuildingHammer), 1u);
    hooks.HoldLoopSound(&room, "BuildingHammer", {0, 0, 0}, false);
    EXPECT_EQ(audio->HeldCount(SoundName::BuildingHammer), 0u);
    EXPECT_EQ(audio->PoolCount(), 1u);
}

// A gate whose arm turns on its states, authored as in the station.
constexpr const char* kGate = R"({"name": "Gate", "components": [
   {"type": "Animator", "fields": {"states": ["DZ_Open", "DZ_Close"], "defaultState": "DZ_Close"}},
   {"type": "StateTweens", "fields": {"tweens": [
     {"state": "DZ_Open", "target": {"ref": "Pivot"}, "rotation": [0, 0, 80], "duration": 0.4, "ease": "OutQuad"},
     {"state": "DZ_Close", "target": {"ref": "Pivot"}, "rotation": [0, 0, 0], "duration": 0.4}]}}],
 "children": [{"name": "Pivot"}]})";

TEST_F(PresentationHooksTest, AnimationStatesPlayOnTheAnimatorAndTurnTheirParts) {
    std::string error;
    auto tmpl = SceneTemplate::FromJson(json::Value::parse(kGate), &error);
    ASSERT_TRUE(tmpl) << error;
    SceneObject& gate = World().Instantiate(*tmpl);
    SceneObject& pivot = *gate.FindChild("Pivot");
    // The turn of the pivot about z in degrees, read afresh at each call.
    auto angle = [&] { return ToEulerAngles(pivot.LocalRotation()).z; };
    WorldHooks& hooks = WorldHooks::Get();
    hooks.PlayAnimation(gate, "DZ_Open");
    EXPECT_TRUE(gate.GetComponent<Animator>()->IsInState("DZ_Open"));
    RunSeconds(0.2f);
    const float halfway = angle();
    // OutQuad at half the time has covered 1 - 0.5 * 0.5 = 0.75 of the way, about 60 of the 80
    // degrees; a linear turn would be at 40.
    EXPECT_GT(halfway, 40) << "eased out: more than half the turn in half the time";
    EXPECT_LT(halfway, 80);
    hooks.PlayAnimation(gate, "DZ_Close"); // turns back from where it is
    RunSeconds(0.1f);
    EXPECT_LT(angle(), halfway);
    // Together with the 0.1 s before, this goes past the 0.4 s of the closing turn, so the pivot
    // must be back at 0.
    RunSeconds(0.4f);
    EXPECT_NEAR(angle(), 0, 1e-3);

    // Records the log from here on. The gate has no such state and no text, and both calls must
    // report an error and return.
    log::Capture capture;
    hooks.PlayAnimation(gate, "Wave");
    hooks.SetLabelText(gate, "Bus Stop");
    EXPECT_EQ(capture.Count(log::Level::Error, "has no animation state 'Wave'"), 1);
    EXPECT_EQ(capture.Count(log::Level::Error, "has no text to show"), 1);
}

TEST_F(PresentationHooksTest, StateTweensRefuseMalformedEntries) {
    ComponentRegistry& r = ComponentRegistry::Current();
    SceneObject& o = World().CreateObject("Gate");
    auto& tweens = static_cast<StateTweens&>(o.AddComponent(r.Create("StateTweens")));
    // Each entry breaks one rule: a target that is a plain string and not a reference, a rotation
    // with two numbers, an unknown ease and a negative duration.
    for (const char* bad : {R"([{"state": "DZ_Open", "target": "Pivot", "rotation": [0, 0, 80]}])",
                            R"([{"state": "DZ_Open", "target": {"ref": "Pivot"}, "rotation": [0, 80]}])",
                            R"([{"state": "DZ_Open", "target": {"ref": "Pivot"}, "rotation": [0, 0, 80], "ease": "Wobbly"}])",
                            R"([{"state": "DZ_Open", "target": {"ref": "Pivot"}, "rotation": [0, 0, 80], "duration": -1}])"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(tweens.SetField("tweens", json::Value::parse(bad)));
    }
    // A refused list must leave nothing behind, not even a partly read entry.
    EXPECT_TRUE(tweens.tweens.empty());
}

TEST_F(PresentationHooksTest, UseRingsAreKeyedAndFreed) {
    AgentHooks& hooks = AgentHooks::Get();
    int taps = 0;
    int a = hooks.CreateCountdown({0, 0, 0}, 13, [&] { ++taps; });
    int b = hooks.CreateCountdown({5, 0, 0}, 14, {});
    // Keys are positive and differ from each other, and the ring for room 14 is made although it
    // has no action.
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(mgr->ActiveCount(), 2u);
    hooks.UpdateCountdown(a, 1, 4);
    hooks.FreeCountdown(a);
    hooks.FreeCountdown(a); // a stale key changes nothing
    // The key of a freed ring must not reach another one: the update is dropped, and the ring of b
    // stays the single active one.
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
    // The second call moves the existing ring to 0.75. With the label for the people getting in
    // that makes two overlays, although both kinds share the vehicle as their key.
    hooks.ShowVehicleCountdown(&vehicle, &bus, 0.75f);
    hooks.SetGetInPeopleLabel(&vehicle, &bus, "3/20");
    EXPECT_EQ(mgr->ActiveCount(), 2u);
    int repaired = 0;
    hooks.ShowRepairTip(vehicle, &bus, [&] { ++repaired; });
    EXPECT_EQ(mgr->ActiveCount(), 3u);
    // A negative share ends the ring and an empty text ends the label, which leaves the repair
    // label as the one still active.
    hooks.ShowVehicleCountdown(&vehicle, &bus, -1);
    hooks.SetGetInPeopleLabel(&vehicle, &bus, "");
    EXPECT_EQ(mgr->ActiveCount(), 1u);
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDGetInPeople), 1u);
}

TEST_F(PresentationHooksTest, ARepairLabelGoesWithItsBreakdownHoweverItEnds) {
    WorldHooks& hooks = WorldHooks::Get();
    SceneObject& bus = World().CreateObject("Bus");
    auto& vehicle = bus.AddComponent<ItemBase>();
    // Finds the label that is in use. Freed labels stay in the scene for reuse, so those marked as
    // pooled have to be passed over.
    auto liveTip = [&]() -> HUDRepairTip* {
        for (HUDRepairTip* t : World().FindObjectsOfType<HUDRepairTip>())
            if (!t->inPool) return t;
        return nullptr;
    };
    // Repaired elsewhere (a script, a manager): the label goes at once; a stale free changes nothing.
    hooks.ShowRepairTip(vehicle, &bus, [] {});
    EXPECT_EQ(mgr->ActiveCount(), 1u);
    hooks.FreeRepairTip(vehicle);
    hooks.FreeRepairTip(vehicle);
    EXPECT_EQ(mgr->ActiveCount(), 0u);
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDRepairTip), 1u);

    // A new breakdown while a label still shows replaces it.
    hooks.ShowRepairTip(vehicle, &bus, [] {});
    // The older label is given back before or as the new one comes, so the vehicle never has two
    // showing at once.
    hooks.ShowRepairTip(vehicle, &bus, [] {});
    EXPECT_EQ(mgr->ActiveCount(), 1u);

    // Repaired on the label: the vehicle ends its breakdown from the label's callback, and the label
    // shows the repair done before it frees itself.
    hooks.ShowRepairTip(vehicle, &bus, [&] { hooks.FreeRepairTip(vehicle); });
    HUDRepairTip* tip = liveTip();
    ASSERT_NE(tip, nullptr);
    // The tenth tap runs the callback, which asks to free the label while its own click is still
    // being handled. The label must outlast that request, so that the finished repair can be seen,
    // and then free itself.
    for (int i = 0; i < 10; ++i) tip->OnClick();
    EXPECT_TRUE(tip->IsDone());
    EXPECT_EQ(mgr->ActiveCount(), 1u);
    RunSeconds(0.15f);
    EXPECT_EQ(mgr->ActiveCount(), 0u);
    EXPECT_TRUE(tip->inPool);
}

TEST_F(PresentationHooksTest, FocusWithoutADragCameraStillRunsTheAction) {
    // The fixture's camera has no MyDragCamera, so nothing can glide and the action has to run
    // within the call.
    int ran = 0;
    WorldHooks::Get().CameraFocus({0, 0, 0}, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace terminus::testing
