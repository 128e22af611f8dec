/*
 * Checks the overlays that HUDManager places on the canvas over points in the world. The manager
 * keeps a layer per kind and hands out an overlay from the idle ones, then from the prepared ones,
 * and makes a new one when both have run out. An overlay gets its anchor and content from an init
 * call, follows the anchor through the camera as frames run, and goes back to the idle list when
 * it is freed or its time is over. Because overlays are reused, many tests check that nothing of
 * the former use is left. The repair tests add the sound that runs along with the progress, and
 * the last test the saved hint.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "config/ConfigManager.h"
#include "config/ConfigTables.h"
#include "economy/ManagerDataItem.h"
#include "economy/ManagerDataMgr.h"
#include "platform/input/Selectable.h"
#include "platform/random/Random.h"
#include "platform/ui/Accessibility.h"
#include "presentation/AudioManager.h"
#include "presentation/HUDManager.h"
#include "presentation/PresentationTestSupport.h"
#include "world/BuildingUtils.h"
#include "world/ItemBase.h"

namespace terminus::testing {
namespace {

// Sets up a camera and a manager, which all the overlay tests need. Expected() projects a world
// point with the same camera the overlays use, so a test compares screen positions without fixed
// pixel numbers.
struct HudTest : PresentationTest {
    SceneObject* cam = nullptr;
    HUDManager* mgr = nullptr;
    void SetUp() override {
        cam = &MakeCamera();
        mgr = &HUDManager::EnsureInScene(World());
        // The repair clip lasts 3 s, longer than the 2 s a held repair takes, so it does not run
        // out before the repair is done.
        AudioSystem::Current().RegisterClip("Repair", 3.0f);
        AudioSystem::Current().RegisterClip("RepairComplete", 1.0f);
        Frame();
    }
    Vec2 ScreenOf(HUDBase& hud) { return RectScreenPosition(*hud.Rect()); }
    Vec2 Expected(const Vec3& world) {
        Vec3 s = cam->GetComponent<Camera>()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
};

TEST_F(HudTest, LayersAreMadePerKindUnderTheManager) {
    EXPECT_EQ(HUDManager::GetInstance(), mgr);
    EXPECT_EQ(&HUDManager::EnsureInScene(World()), mgr); // a second call makes no second one
    // One layer for each kind exists from the start, before any overlay has been asked for.
    ASSERT_EQ(mgr->Object().ChildCount(), 8u);
    EXPECT_EQ(mgr->Object().Child(0)->Name(), "HUD Group - HUDRepairTip");
    EXPECT_EQ(mgr->Object().Child(7)->Name(), "HUD Group - HUDAddNum");
}

TEST_F(HudTest, LayersFollowTheAuthoredPriorities) {
    // Gives priorities to just two kinds: -5 for type 8 and 100 for type 4. Lower numbers come
    // first among the children, so these two end up as the first and the last layer, with the
    // kinds that are not listed in between.
    json::Value data = {
        {"name", "Canvas2"},
        {"components", {{{"type", "RectTransform"}}, {{"type", "Canvas"}}}},
        {"children",
         {{{"name", "Hud"},
           {"components",
            {{{"type", "RectTransform"}},
             {{"type", "HUDManager"}, {"fields", {{"hudObjs", {{{"type", 8}, {"priority", -5}}, {{"type", 4}, {"priority", 100}}}}}}}}}}}}};
    // The fixture has already made a manager. It must be gone, and its destruction carried out,
    // before the template brings in its own.
    HUDManager::DestroyInstance();
    World().FlushDestroyed();
    auto tmpl = SceneTemplate::FromJson(data);
    ASSERT_TRUE(tmpl);
    SceneObject& root = World().Instantiate(*tmpl);
    SceneObject* hud = root.Child(0);
    ASSERT_EQ(hud->ChildCount(), 8u);
    EXPECT_EQ(hud->Child(0)->Name(), "HUD Group - HUDAddNum");
    EXPECT_EQ(hud->Child(7)->Name(), "HUD Group - HUDEmoji");
}

TEST_F(HudTest, AnOverlayFollowsItsAnchorThroughTheCamera) {
    SceneObject& counter = World().CreateObject("Counter");
    counter.SetPosition({10, 0, 20});
    auto* hud = mgr->CreateHUD<HUDBuyTicketPeople>(HUDType::HUDBuyTicketPeople);
    ASSERT_NE(hud, nullptr);
    hud->InitHUD(&counter);
    hud->DoUpdateCurCount("3/18");
    Frame();
    // An overlay sits at its anchor's position plus its own offset, so the offset has to be added
    // in world space before the projection.
    Vec2 s = ScreenOf(*hud), e = Expected(counter.Position() + hud->offset);
    EXPECT_NEAR(s.x, e.x, 0.5f);
    EXPECT_NEAR(s.y, e.y, 0.5f);
    EXPECT_EQ(hud->txtCount->GetText(), "3/18");

    // The anchor and the camera both move before the same frame, and the overlay must reflect
    // both.
    counter.SetPosition({-30, 0, 50});
    cam->SetPosition({5, 60, -60});
    Frame();
    s = ScreenOf(*hud);
    e = Expected(counter.Position() + hud->offset);
    EXPECT_NEAR(s.x, e.x, 0.5f);
    EXPECT_NEAR(s.y, e.y, 0.5f);

    // A frame runs after the destruction and before the camera moves. The overlay keeps its last
    // screen position from then on; it does not go on tracking the world point where the counter
    // stood.
    counter.Destroy();
    Frame();
    cam->SetPosition({40, 60, -60});
    Frame();
    Vec2 stayed = ScreenOf(*hud);
    EXPECT_NEAR(stayed.x, s.x, 0.5f); // an overlay whose owner is gone stays where it was
    EXPECT_NEAR(stayed.y, s.y, 0.5f);
}

TEST_F(HudTest, OverlaysFreedOrDestroyedInAnyOrderLeaveTheOthersActiveAndPlaced) {
    std::vector<std::pair<HUDBase*, Vec3>> huds;
    for (int i = 0; i < 24; ++i) {
        HUDBase* h = mgr->CreateHUD(i % 2 ? HUDType::HUDCountdown : HUDType::HUDBuyTicketPeople);
        ASSERT_NE(h, nullptr);
        // Spreads the anchors along x from -20 to 26 in steps of 2, so an overlay placed over
        // another one's point would be noticed.
        const Vec3 at{static_cast<float>(i) * 2 - 20, 0, 10};
        h->InitHUDAt(at);
        huds.emplace_back(h, at);
    }
    // A fixed seed gives the same order in each run, so a failure can be repeated.
    Random rng(3);
    // Shuffles from the back: entry i changes places with one from 0 to i. The upper bound i + 1
    // has to be exclusive, or the first swap would reach past the end.
    for (size_t i = huds.size() - 1; i > 0; --i) std::swap(huds[i], huds[static_cast<size_t>(rng.Range(0, static_cast<int>(i) + 1))]);
    // Half freed one by one, three destroyed, the rest still placed over their points.
    for (size_t i = 0; i < 12; ++i) {
        mgr->FreeHud(huds[i].first);
        mgr->FreeHud(huds[i].first); // a second free changes nothing
        EXPECT_EQ(mgr->ActiveCount(), 23 - i);
    }
    // These three are destroyed without being freed first. The manager must drop them from its
    // active list by itself, which leaves 24 - 12 - 3 = 9.
    for (size_t i = 12; i < 15; ++i) huds[i].first->Object().Destroy();
    World().FlushDestroyed();
    cam->SetPosition({3, 50, -40});
    Frame();
    EXPECT_EQ(mgr->ActiveCount(), 9u);
    for (size_t i = 15; i < huds.size(); ++i) {
        const auto& [hud, at] = huds[i];
        const Vec2 s = ScreenOf(*hud), e = Expected(at + hud->offset);
        EXPECT_NEAR(s.x, e.x, 0.5f) << i;
        EXPECT_NEAR(s.y, e.y, 0.5f) << i;
    }
    for (size_t i = 15; i < huds.size(); ++i) {
        mgr->FreeHud(huds[i].first);
        // Counts down from 8 for i = 15 to 0 for i = 23, so the destroyed overlays leave no gap in
        // the count.
        EXPECT_EQ(mgr->ActiveCount(), huds.size() - 1 - i);
    }
    // The 12 freed at first and the 9 freed at the end make 21. The three destroyed ones must not
    // turn up in the idle lists, where they would be handed out again.
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDCountdown) + mgr->FreeCount(HUDType::HUDBuyTicketPeople), 21u);
}

TEST_F(HudTest, CountdownTexts) {
    struct Case {
        int seconds;
        const char* text;
    };
    // Minutes do not roll over into hours: 3725 s is 62 times 60 plus 5.
    for (Case c : {Case{65, "01m 05s"}, Case{0, "00m 00s"}, Case{3725, "62m 05s"}})
        EXPECT_EQ(HUDBuildLeftTime::FormatTime(c.seconds), c.text) << c.seconds;
    // Below an hour the text is minutes and seconds; from 3600 s on it is hours and minutes, so
    // "01:00" means one hour here. Negative times show as zero.
    EXPECT_EQ(HUDManagerState::FormatLeftTime(3599), "59:59");
    EXPECT_EQ(HUDManagerState::FormatLeftTime(3600), "01:00");
    EXPECT_EQ(HUDManagerState::FormatLeftTime(58.2f), "00:59"); // rounded up
    EXPECT_EQ(HUDManagerState::FormatLeftTime(-3), "00:00");

    SceneObject& scaffold = World().CreateObject("SHADOW");
    auto* label = mgr->CreateHUD<HUDBuildLeftTime>(HUDType::HUDBuildLeftTime);
    ASSERT_NE(label, nullptr);
    // Takes the time in seconds and a scale, which goes to the label's first child and not to its
    // root.
    label->InitHUD(&scaffold, 65, 1.5f);
    EXPECT_EQ(label->txtTime->GetText(), "01m 05s");
    EXPECT_FLOAT_EQ(label->Object().Child(0)->LocalScale().x, 1.5f);
    label->UpdateTime(64);
    EXPECT_EQ(label->txtTime->GetText(), "01m 04s");
}

TEST_F(HudTest, PreparedOverlaysServeBeforeAnyIsMadeAndIdleOnesComeFirst) {
    SceneObject* group = mgr->GroupFor(HUDType::HUDEmoji);
    const size_t prepared = mgr->PreparedCount(HUDType::HUDEmoji);
    // More than one is needed, as the test frees the first one again later and tells it apart from
    // a newly made one.
    ASSERT_GT(prepared, 1u);
    const size_t children = group->ChildCount();
    EXPECT_EQ(children, prepared) << "prepared overlays wait in their layer";
    // Prepared overlays that have not been used yet are counted apart from the idle ones that were
    // freed.
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDEmoji), 0u);
    EXPECT_EQ(mgr->PreparedCount(HUDType::HUDRepairTip), 0u);
    std::vector<HUDBase*> out;
    for (size_t i = 0; i < prepared; ++i) {
        HUDBase* h = mgr->CreateHUD(HUDType::HUDEmoji);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(h->Object().ActiveSelf());
        EXPECT_EQ(h->hudType, HUDType::HUDEmoji);
        out.push_back(h);
    }
    EXPECT_EQ(mgr->PreparedCount(HUDType::HUDEmoji), 0u);
    EXPECT_EQ(group->ChildCount(), children) << "nothing was made while prepared ones were left";
    mgr->FreeHud(out[0]);
    // Freeing puts the overlay into the idle list, and the next request for its kind returns the
    // very same object.
    EXPECT_EQ(mgr->CreateHUD(HUDType::HUDEmoji), out[0]) << "an idle overlay is taken before anything new";
    HUDBase* made = mgr->CreateHUD(HUDType::HUDEmoji);
    ASSERT_NE(made, nullptr);
    // Both supplies are empty by now, so this request is the first one that adds a child to the
    // layer.
    EXPECT_EQ(group->ChildCount(), children + 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), made), 0);
}

TEST_F(HudTest, IncomeNumberPopsFreesItselfAfterASecondAndIsReused) {
    auto* first = mgr->CreateHUD<HUDAddNum>(HUDType::HUDAddNum);
    ASSERT_NE(first, nullptr);
    first->InitHUDAt({0, 0, 0}, "+12");
    EXPECT_EQ(first->txtAddNum->GetText(), "+12");
    EXPECT_TRUE(first->animator->IsInState("UI_AddNum"));
    // 0.9 s is just before the end and the further 0.2 s just after it, which fixes the lifetime
    // at about one second without depending on a single frame.
    RunSeconds(0.9f);
    EXPECT_TRUE(first->Object().ActiveSelf());
    RunSeconds(0.2f);
    EXPECT_FALSE(first->Object().ActiveSelf());
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDAddNum), 1u);
    EXPECT_EQ(mgr->ActiveCount(), 0u);
    auto* second = mgr->CreateHUD<HUDAddNum>(HUDType::HUDAddNum);
    // The same object comes back. It has to be active again and gone from the idle list, or two
    // callers could hold it at once.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(second->Object().ActiveSelf());
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDAddNum), 0u);
    mgr->FreeHud(second);
    mgr->FreeHud(second); // a second free is ignored
    mgr->FreeHud(nullptr);
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDAddNum), 1u);

    // With reduced motion the amount stands where it appears, for the same second.
    UiAccess::Current().SetReducedMotion(true);
    auto* still = mgr->CreateHUD<HUDAddNum>(HUDType::HUDAddNum);
    still->InitHUDAt({0, 0, 0}, "+5");
    RunSeconds(0.5f);
    // Without reduced motion the text pops away from its place, so a local position still at zero
    // after half the time shows that it stood still.
    EXPECT_EQ(still->txtAddNum->Object().LocalPosition(), Vec3(0, 0, 0));
    RunSeconds(0.6f);
    EXPECT_FALSE(still->Object().ActiveSelf());
}

TEST_F(HudTest, EmojisShowByChanceAndHideAfterTheirTime) {
    SceneObject& passenger = World().CreateObject("Passenger");
    int angry = 0;
    for (int i = 0; i < 100; ++i)
        if (HUDEmoji* e = mgr->ShowEmojiHud(EnumEmojiType::Angry, &passenger)) {
            ++angry;
            EXPECT_EQ(e->ShownTexture(), "Texture/Emojis/angry");
            EXPECT_TRUE(e->particleSystem->IsPlaying());
        }
    // Angry faces are shown on each of the 100 calls, without any chance involved. They are all
    // active together, and all return after their two seconds.
    EXPECT_EQ(angry, 100);
    RunSeconds(2.1f);
    EXPECT_EQ(mgr->ActiveCount(), 0u);
    EXPECT_EQ(mgr->FreeCount(HUDType::HUDEmoji), 100u);

    int happy = 0;
    for (int i = 0; i < 2000; ++i)
        if (HUDEmoji* e = mgr->ShowEmojiHud(EnumEmojiType::Happy, &passenger)) {
            ++happy;
            // Freed at once so that the 2000 tries reuse a few overlays and do not pile up active
            // ones.
            mgr->FreeHud(e);
        }
    // A chance of 10 % over 2000 tries gives about 200, and the limits leave room for 50 either
    // way.
    EXPECT_GT(happy, 150); // about 10 %
    EXPECT_LT(happy, 250);
    EXPECT_EQ(mgr->ShowEmojiHud(EnumEmojiType::None, &passenger), nullptr);
}

TEST_F(HudTest, EachEmojiTypeDrawsItsFaceAndFadesAtTheEnd) {
    SceneObject& passenger = World().CreateObject("Passenger");
    const std::pair<EnumEmojiType, const char*> faces[] = {
        {EnumEmojiType::Happy, "\xEF\x84\x98"}, {EnumEmojiType::Angry, "\xEF\x84\x99"}, {EnumEmojiType::Boring, "\xEF\x84\x9A"}};
    for (auto [type, glyph] : faces) {
        auto* e = mgr->CreateHUD<HUDEmoji>(HUDType::HUDEmoji);
        ASSERT_NE(e, nullptr);
        e->InitHUD(&passenger);
        e->ShowEmoji(type);
        ASSERT_TRUE(e->txtFace.Get());
        EXPECT_EQ(e->txtFace->GetText(), glyph) << static_cast<int>(type);
        RunSeconds(1.0f);
        EXPECT_FLOAT_EQ(e->Object().GetComponent<CanvasGroup>()->Alpha(), 1.0f);
        // The overlay lives for 2 s and is still fully opaque after 1 s. At 1.75 s the alpha is
        // about 0.5, so the fade takes up the last half second.
        RunSeconds(0.75f); // 0.25 s before its end: half faded
        EXPECT_NEAR(e->Object().GetComponent<CanvasGroup>()->Alpha(), 0.5f, 0.1f);
        mgr->FreeHud(e);
    }
}

TEST_F(HudTest, AnEmptyNameListShowsTheFallbackEmoji) {
    auto* e = mgr->CreateHUD<HUDEmoji>(HUDType::HUDEmoji);
    ASSERT_NE(e, nullptr);
    // Replaces the configured faces by a single type with no names, so there is nothing to choose
    // from and the fallback has to step in. The null owner below must be accepted as well.
    e->emojiConfigs = {EnumConfigItem{EnumEmojiType::Boring, {}}};
    e->InitHUD(nullptr);
    e->ShowEmoji(EnumEmojiType::Boring);
    EXPECT_EQ(e->ShownTexture(), "Texture/Emojis/bigsmile");
}

TEST_F(HudTest, CounterRingShowsTheHintUntilTappedAndRunsItsAction) {
    SceneObject& counter = World().CreateObject("Counter");
    int taps = 0;
    auto* ring = mgr->CreateHUD<HUDCountdown>(HUDType::HUDCountdown);
    ASSERT_NE(ring, nullptr);
    // The number 13 is the room whose hint is meant. With a room and an action given, the ring can
    // be tapped and shows the hand.
    ring->InitHUD(&counter, 13, [&] { ++taps; });
    EXPECT_TRUE(ring->button->IsInteractable());
    EXPECT_TRUE(ring->IsHandShown());
    ring->UpdateTime(2.5f, 10);
    EXPECT_FLOAT_EQ(ring->imgCircle->FillAmount(), 0.25f);
    // A total of 0 would lead to a division by zero, so the ring is set to empty in that case.
    ring->UpdateTime(1, 0); // no total: an empty ring
    EXPECT_FLOAT_EQ(ring->imgCircle->FillAmount(), 0);
    RunSeconds(0.25f);
    float y = ring->finger->GetComponent<RectTransform>()->AnchoredPosition().y;
    EXPECT_LT(y, 100); // bobbing down towards 65
    EXPECT_GT(y, 65);
    // Goes through the button's event, as a real tap does, and so also checks that the ring is
    // wired to it.
    ring->button->OnClick.Invoke();
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(ring->IsHandShown());
    mgr->FreeHud(ring);

    auto* plain = mgr->CreateHUD<HUDCountdown>(HUDType::HUDCountdown);
    // The ring that was just freed is handed out again, so the button, the hand and the former
    // action must all be reset by the next init.
    EXPECT_EQ(plain, ring);
    plain->InitHUD(&counter, 0, {}); // a vehicle's ring: no action, no hand
    EXPECT_FALSE(plain->button->IsInteractable());
    EXPECT_FALSE(plain->IsHandShown());
    // Calls the handler directly, since the button is off. The count staying at 1 shows that the
    // action of the former use is gone.
    plain->OnClick();
    EXPECT_EQ(taps, 1);
}

TEST_F(HudTest, ManagerBadgeShowsTheStateAndTimers) {
    // The badge follows its manager by id through the manager data.
    auto table = std::make_unique<ManagerConfig>();
    std::string error;
    ASSERT_TRUE(table->LoadConfig(R"([{"id":3,"name":"经理3","position":"1,1,1","targetBuilding":2,"effectType":2,
        "effectLevel":"-8,1,20,7200,100","speedUpCost":"3,5"}])",
                                  &error))
        << error;
    // The config table has to be in place before InitAllData(), which builds the manager items
    // from it; the item with id 3 is fetched and changed right after.
    ConfigDataComponent::Current().Manager().AddData(std::move(table), typeid(ManagerConfig));
    ManagerDataMgr::instance().InitAllData();
    ManagerDataItem& item = *ManagerDataMgr::instance().GetManagerDataItem(3);
    item.State = EnumManagerState::Working;
    item.WorkTimeMax = 7200;
    // The timer counts the time that has passed: 3601 of 7200 s leaves 3599 s, shown as "59:59",
    // with the bar at about half.
    item.Timer = 3601;
    SceneObject& npc = World().CreateObject("Manager");
    auto& tap = npc.AddComponent<Selectable>();
    int tapped = 0;
    tap.OnSelectUp.Add(this, [&](const Finger&) { ++tapped; });
    auto* badge = mgr->CreateHUD<HUDManagerState>(HUDType::HUDManagerState);
    ASSERT_NE(badge, nullptr);
    badge->InitHUD(&npc, &npc, 3);
    Frame();
    EXPECT_TRUE(badge->goWorking->ActiveSelf());
    EXPECT_FALSE(badge->goCd->ActiveSelf());
    EXPECT_NEAR(badge->imgWorkProgress->FillAmount(), 0.5f, 1e-3);
    EXPECT_EQ(badge->txtWorkTime->GetText(), "59:59");
    item.State = EnumManagerState::Cd;
    item.CdTimeMax = 100;
    // 25 of 100 s have passed, so the bar stands at 0.25 and 75 s are left, shown as "01:15".
    item.Timer = 25;
    Frame();
    EXPECT_FALSE(badge->goWorking->ActiveSelf());
    EXPECT_TRUE(badge->goCd->ActiveSelf());
    EXPECT_FLOAT_EQ(badge->imgCdProgress->FillAmount(), 0.25f);
    EXPECT_EQ(badge->txtCdTime->GetText(), "01:15");
    // A tap on the badge is passed on to the Selectable of the manager it belongs to, so tapping
    // either has the same effect.
    badge->OnClick();
    EXPECT_EQ(tapped, 1);
    item.State = EnumManagerState::Idle;
    // Called by hand so that the new state shows at once, without waiting for a frame.
    badge->UpdateDataItem(3);
    EXPECT_FALSE(badge->goCd->ActiveSelf()); // not assigned: hidden
}

// Adds a broken-down bus with a repair label over it. The base SetUp has to run first, as the
// label comes from its manager. The vehicle is put on the repair list here, so that a finished
// repair can be seen by the list becoming empty again.
struct RepairTest : HudTest {
    AudioManager* audio = nullptr;
    HUDRepairTip* tip = nullptr;
    SceneObject* bus = nullptr;
    ItemBase* vehicle = nullptr;
    int repaired = 0;
    void SetUp() override {
        HudTest::SetUp();
        BuildBootObjServices(ctx);
        audio = AudioManager::GetInstance();
        bus = &World().CreateObject("Bus");
        vehicle = &bus->AddComponent<ItemBase>();
        BuildingUtils::AddRepairItem(*vehicle);
        tip = mgr->CreateHUD<HUDRepairTip>(HUDType::HUDRepairTip);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // label without checking it.
        ASSERT_NE(tip, nullptr);
        tip->InitHUD(
            bus, [this] { ++repaired; }, vehicle);
    }
};

TEST_F(RepairTest, TenTapsRepairAndTheLabelGoesAway) {
    // Each tap adds a tenth. After nine the repair stands at 0.9 and must not have finished, and
    // all the taps share one held sound.
    for (int i = 0; i < 9; ++i) {
        tip->OnClick();
        Frame();
    }
    EXPECT_EQ(repaired, 0);
    EXPECT_NEAR(tip->Progress(), 0.9f, 1e-4);
    EXPECT_EQ(audio->HeldCount(SoundName::Repair), 1u);
    tip->OnClick();
    EXPECT_EQ(repaired, 1);
    EXPECT_EQ(BuildingUtils::GetRepairItemCount(), 0);
    EXPECT_FALSE(tip->goRepairTip->ActiveSelf());
    EXPECT_TRUE(tip->goRepairOk->ActiveSelf());
    EXPECT_EQ(audio->HeldCount(SoundName::Repair), 0u); // stopped and dropped
    EXPECT_EQ(audio->HeldCount(SoundName::RepairComplete), 1u);
    tip->OnClick(); // taps after the repair change nothing
    EXPECT_EQ(repaired, 1);
    // The label shows the finished repair for a moment and then frees itself, which is why it is
    // still active right after the tenth tap but not now.
    RunSeconds(0.15f);
    EXPECT_TRUE(tip->inPool);
    EXPECT_FALSE(tip->Object().ActiveSelf());
}

TEST_F(RepairTest, HoldingRepairsInTwoSeconds) {
    tip->StartRepair();
    // Holding fills the progress in 2 s. The two checks at 1.9 s and 2.01 s lie just on either
    // side of that.
    RunSeconds(1.9f);
    EXPECT_EQ(repaired, 0);
    RunSeconds(0.11f);
    EXPECT_EQ(repaired, 1);
}

TEST_F(RepairTest, PressesOnTheLabelRepairByHoldOrByTapButNeverTwice) {
    // The press below needs the label's real screen position, which is set when a frame runs.
    Frame(); // the label goes over the bus
    const Vec2 at = RectScreenPosition(*tip->Rect());
    InputSystem& input = InputSystem::Current();
    input.PointerDown(1, at);
    RunSeconds(1.2f);
    input.PointerUp(1, at);
    Frame();
    // 1.2 s of a 2 s repair is 0.6. The release also ends a press on the button, and counting it
    // as a tap would give 0.7.
    EXPECT_NEAR(tip->Progress(), 0.6f, 1e-3) << "the release of a hold adds no tap";
    for (int i = 0; i < 3; ++i) {
        input.PointerDown(1, at);
        Frame();
        input.PointerUp(1, at);
        Frame();
    }
    // The frame for which the finger is down would add about 0.008 by itself. The tap must come to
    // 0.1 in total, not to 0.1 on top of that.
    EXPECT_NEAR(tip->Progress(), 0.9f, 1e-3) << "a quick tap is worth a tenth, held frame included";
    EXPECT_EQ(repaired, 0);
    input.PointerDown(1, at);
    // The missing 0.1 takes 0.2 s of holding, so the repair ends while the finger is still down
    // and must be reported once.
    RunSeconds(0.3f);
    EXPECT_EQ(repaired, 1);
}

TEST_F(RepairTest, TheRepairSoundIsHeldWhilePausedAndStaysInStepWithTheProgress) {
    tip->StartRepair();
    AudioSource* sound = tip->RepairSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->IsPlaying());
    RunSeconds(1.2f);
    tip->StopRepair();
    EXPECT_NEAR(tip->Progress(), 0.6f, 0.01f);
    EXPECT_TRUE(sound->IsPaused());
    RunSeconds(1.0f); // several return polls pass
    // A paused source is not playing, yet it must not be taken for a finished one and put into the
    // pool, where another sound could take it while the label still refers to it.
    EXPECT_TRUE(audio->IsHeld(sound));
    EXPECT_EQ(audio->PoolCount(), 0u);
    tip->OnClick(); // plays on from the progress, pauses again 0.2 s later
    EXPECT_EQ(tip->RepairSound(), sound);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_NEAR(sound->Time(), 1.4f, 0.05f); // the tap first adds its 0.2 s: progress 0.7 of 2 s
    RunSeconds(0.3f);
    EXPECT_TRUE(sound->IsPaused());
    EXPECT_TRUE(audio->IsHeld(sound));
    tip->StartRepair();
    EXPECT_TRUE(sound->IsPlaying());
    // One player for the whole repair, however often it is paused and taken up again.
    EXPECT_EQ(audio->PlayerCount(), 1u);
}

TEST_F(RepairTest, FreeingTheLabelEarlyGivesItsSoundBack) {
    tip->StartRepair();
    AudioSource* sound = tip->RepairSound();
    ASSERT_NE(sound, nullptr);
    mgr->FreeHud(tip);
    EXPECT_FALSE(audio->IsHeld(sound));
    EXPECT_EQ(audio->PoolCount(), 1u);
    // Longer than the 2 s a whole repair takes, so a hold that went on after the free would have
    // finished by now.
    RunSeconds(2.5f);
    EXPECT_EQ(repaired, 0); // a freed label repairs nothing
}

} // namespace
} // namespace terminus::testing

#include "persistence/SaveTestSupport.h"
#include "persistence/TimerSaveData.h"

namespace terminus::testing {
namespace {

// Registers the component types in the constructor, which runs before SetUp and the test body, so
// they are known when the test makes its overlays.
struct HintSaveTest : SaveTest {
    HintSaveTest() {
        ComponentRegistry& r = ComponentRegistry::Current();
        RegisterAnimComponents(r);
        RegisterUiComponents(r);
        RegisterPresentationComponents(r);
    }
};

TEST_F(HintSaveTest, TheHintHandStaysHiddenForARoomOnceTappedThere) {
    LoadAll();
    HUDManager& mgr = HUDManager::EnsureInScene(SceneWorld::Current());
    SceneObject& counter = SceneWorld::Current().CreateObject("Counter");
    auto* ring = mgr.CreateHUD<HUDCountdown>(HUDType::HUDCountdown);
    ASSERT_NE(ring, nullptr);
    ring->InitHUD(&counter, 13, [] {});
    EXPECT_TRUE(ring->IsHandShown());
    ring->OnClick();
    // The tap is written to the save record under the room's number, so the hint is tied to the
    // room and not to the ring or the counter.
    EXPECT_TRUE(Record<TimerSaveData>().GetHUDCountdownTipped(13));
    mgr.FreeHud(ring);
    ring = mgr.CreateHUD<HUDCountdown>(HUDType::HUDCountdown);
    // A fresh init for the same room reads the record and keeps the hand hidden, even though an
    // action is given.
    ring->InitHUD(&counter, 13, [] {});
    EXPECT_FALSE(ring->IsHandShown());
    ring->InitHUD(&counter, 14, [] {}); // another room still gets its hint
    EXPECT_TRUE(ring->IsHandShown());
}

} // namespace
} // namespace terminus::testing
