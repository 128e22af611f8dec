// A new player who follows the finger: from a fresh save it taps only where the guide points (the
// highlighted control, the building, the dialog) and otherwise waits. Screens that are not built yet
// stand in as fixture forms with the same paths, whose buttons call the operations the real
// screens call; real forms are used where they exist.
#include "GuideStation.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "agents/EntityManager.h"
#include "agents/EntityUtils.h"
#include "core/GameEvents.h"
#include "economy/ManagerDataItem.h"
#include "economy/ManagerDataMgr.h"
#include "economy/ParkingDataMgr.h"
#include "economy/SecurityDataMgr.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "persistence/BuildingSaveData.h"
#include "persistence/FrequentSaveData.h"
#include "platform/time/Time.h"
#include "world/BuildingUtils.h"

namespace terminus::testing {
namespace {

namespace fs = std::filesystem;

using Action = std::function<void()>;

bool TemplateBuilt(const std::string& form) {
    const fs::path path = fs::path(TERMINUS_SOURCE_ASSETS) / "UI" / "Forms" / UIComponent::GetUIGroupName(form) / (form + ".json");
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    json::Value t = json::Value::parse(in, nullptr, false);
    // A root with only its safe area is a screen still to be built.
    return t.contains("children") && !(t["children"].size() == 1 && !t["children"][0].contains("children"));
}

// Both anchors sit at the centre, so w and h are the real size and x and y the offset from the
// parent's centre.
json::Value RectAt(float x, float y, float w, float h) {
    return {
        {"anchorMin", {0.5, 0.5}}, {"anchorMax", {0.5, 0.5}}, {"pivot", {0.5, 0.5}}, {"sizeDelta", {w, h}}, {"anchoredPosition", {x, y}}};
}
// Fills the parent exactly. Nested containers made this way share the root's rect, which puts
// RectAt offsets deep in a path on one common grid.
json::Value Stretched() {
    return {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"pivot", {0.5, 0.5}}, {"sizeDelta", {0, 0}}, {"anchoredPosition", {0, 0}}};
}

// Adds the path's nodes under `node` (a template object), the last one a button.
void AddButtonPath(json::Value& node, const std::string& path, int index) {
    // The template node reached so far; each pass finds or makes the child for one path part below
    // it, until the last part.
    json::Value* at = &node;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const bool leaf = slash == std::string::npos;
        if (!at->contains("children")) (*at)["children"] = json::Value::array();
        json::Value* next = nullptr;
        // An existing child is reused, so two paths share their common containers: Item0/btnBuild
        // and Item0/goBuilding/btnAccelerate end up in the same Item0.
        for (json::Value& c : (*at)["children"])
            if (c["name"] == part) next = &c;
        if (!next) {
            json::Value made{{"name", part}};
            // Four columns 200 apart and rows 130 apart, for buttons of 170 by 80, so neighbours
            // do not overlap. Index 5 gives column 1 and row 1: x = -300 + 200 = -100, y = 200 -
            // 130 = 70.
            const float x = -300.0f + 200.0f * static_cast<float>(index % 4), y = 200.0f - 130.0f * static_cast<float>(index / 4);
            // Only the leaf gets a Button and an Image that takes raycasts. A container has just
            // its rect, so its full-size area does not catch taps meant for something else.
            made["components"] = leaf ? json::Value::array({json::Value{{"type", "RectTransform"}, {"fields", RectAt(x, y, 170, 80)}},
                                                            json::Value{{"type", "Image"}, {"fields", {{"raycastTarget", true}}}},
                                                            json::Value{{"type", "Button"}}})
                                      : json::Value::array({json::Value{{"type", "RectTransform"}, {"fields", Stretched()}}});
            (*at)["children"].push_back(made);
            next = &(*at)["children"].back();
        }
        at = next;
        if (leaf) return;
        start = slash + 1;
    }
}

SceneObject& InstantiateFixed(const json::Value& tmplJson, SceneObject& parent, const std::string& name) {
    std::string error;
    auto tmpl = SceneTemplate::FromJson(tmplJson, &error);
    EXPECT_TRUE(tmpl) << error;
    SceneObject& o = parent.World().Instantiate(*tmpl, &parent);
    o.SetName(name);
    return o;
}

struct GuideFollower : GuideStation {
    std::vector<std::string> standIns; // the fixture forms in use

    // A stand-in for a screen not built yet: the form manager finds it in its pool and opens it.
    void StandIn(const std::string& form, const std::vector<std::pair<std::string, Action>>& buttons) {
        // A real screen takes precedence, and the actions given here are then not bound, so a test
        // may not rely on them having run.
        if (TemplateBuilt(form)) return;
        standIns.push_back(form);
        json::Value root{{"name", form},
                         {"components", json::Value::array({json::Value{{"type", "RectTransform"}, {"fields", Stretched()}}})}};
        for (size_t i = 0; i < buttons.size(); ++i) AddButtonPath(root, buttons[i].first, static_cast<int>(i));
        UIComponent& ui = MyGameEntry::UI();
        SceneObject& o = InstantiateFixed(root, ui.Helper().MasterCanvas(), form);
        for (const auto& [path, action] : buttons) o.Find(path)->GetComponent<Button>()->OnClick.Add(this, action);
        UIForm& f = o.AddComponent<UIForm>();
        const std::string assetPath = UIComponent::GetUIFormAssetPath(form);
        // The form is to be opened from the pool like one that was loaded, so it is initialised
        // with the asset path and group derived from its name before it is handed over.
        f.OnInit(0, assetPath, *ui.Manager().GetUIGroup(UIComponent::GetUIGroupName(form)), {});
        ui.Helper().AddUIFormToPool(f);
        // A pooled form must stay hidden until the manager opens it, or its buttons would lie over
        // the game.
        o.SetActive(false);
    }
    // The main view's entry button, when the main view has none yet.
    void StandInMainButton(const std::string& path, Action action) {
        // The main view has to be open already. A failed ASSERT leaves only this helper; the test
        // itself runs on.
        UIForm* main = MyGameEntry::UI().Manager().GetUIFormByShortName("UIView_Main");
        ASSERT_NE(main, nullptr);
        if (main->Object().Find(path)) return;
        standIns.push_back("UIView_Main/" + path);
        // Splits at the last slash: SafeArea/btnAdministration gives the parent SafeArea, which
        // must exist in the real view, and the button name btnAdministration.
        const size_t slash = path.rfind('/');
        SceneObject* parent = main->Object().Find(path.substr(0, slash));
        ASSERT_NE(parent, nullptr);
        json::Value b{
            {"name", path.substr(slash + 1)},
            {"components",
             json::Value::array({json::Value{{"type", "RectTransform"}, {"fields", RectAt(-200, -300, 140, 140)}},
                                 json::Value{{"type", "Image"}, {"fields", {{"raycastTarget", true}}}}, json::Value{{"type", "Button"}}})}};
        InstantiateFixed(b, *parent, path.substr(slash + 1)).GetComponent<Button>()->OnClick.Add(this, std::move(action));
    }
    static Action Close(const std::string& form) {
        // The form is looked up at the tap and not when the action is made, because at that time
        // it is not open. With no such form the tap does nothing.
        return [form] {
            if (UIForm* f = MyGameEntry::UI().Manager().GetUIFormByShortName(form)) MyGameEntry::UI().CloseUIForm(f);
        };
    }
    void StandInScreens() {
        auto& transport = TransportBuildingDataMgr::instance();
        StandInMainButton("SafeArea/btnAdministration", [] { MyGameEntry::UI().OpenUIForm("UIView_Administration"); });
        // The item number in a path is the place in the list, the argument is the id in the data:
        // Item0 here works on building 2. The captured reference is to the singleton itself, so it
        // does not dangle when this function returns.
        StandIn("UIView_Administration",
                {{"SafeArea/Scroll/Viewport/Content/Item0/btnBuild", [&transport] { transport.Build(2); }},
                 {"SafeArea/Scroll/Viewport/Content/Item0/goBuilding/btnAccelerate", [&transport] { transport.FinishBuildNow(2); }},
                 {"SafeArea/BtnClose", Close("UIView_Administration")}});
        // Item0's unlock button has an empty action: a tap on it is accepted and changes nothing.
        // The purchase hangs on Item1, machine 1.
        StandIn("UIPopup_Security",
                {{"Content/Body/Scroll/Viewport/Content/Item0/lockedPanel/btnUnlock", [] {}},
                 {"Content/Body/Scroll/Viewport/Content/Item1/lockedPanel/btnUnlock", [] { SecurityDataMgr::instance().BuyMachine(1); }},
                 {"Content/Body/Scroll/Viewport/Content/Item1/unlockedPanel/btnAccelerate",
                  [] { SecurityDataMgr::instance().FinishBuildNow(1); }},
                 {"Content/BtnClose", Close("UIPopup_Security")}});
        StandIn("UIPopup_TransportBuilding",
                {{"Content/Body/btnUpgradeTransport", [&transport] { transport.UpgradeLevel(2); }},
                 {"Content/BtnClose", Close("UIPopup_TransportBuilding")}});
        StandIn("UIPopup_ParkingLotUpgrade",
                {{"Content/Body/trafficContent/Item0/btnUpgrade", [] { ParkingDataMgr::instance().UpgradeItem(EnumParkingItem::Subway); }},
                 {"Content/BtnClose", Close("UIPopup_ParkingLotUpgrade")}});
        StandIn("UIPopup_ShopBuild",
                {{"Content/Body/btnBuild", [] { SupermarketDataMgr::instance().BuildShop(14); }},
                 {"Content/Body/btnComplete", [] { SupermarketDataMgr::instance().FinishBuildNow(14); }},
                 {"Content/BtnClose", Close("UIPopup_ShopBuild")}});
    }

    struct Run {
        double longestWait = 0; // game seconds a step waited for its target
        std::string longestStep;
        int actions = 0;
    };
    // Follows the guide until `done` holds or `gameSeconds` pass.
    template <class Done> Run Follow(Done done, double gameSeconds) {
        // Each pass runs one frame, looks at the current step and acts if its marker is ready. A
        // timeout ends the loop just as done does, so callers must check the outcome themselves.
        Run run;
        const double end = game->GameSeconds() + gameSeconds;
        int lastGuide = -1, lastStep = -1;
        double stepStart = game->GameSeconds();
        while (!done() && game->GameSeconds() < end) {
            game->Frame();
            GuideManager& g = Guides();
            GuideBase* step = g.CurrentStep();
            // Between steps there is nothing to follow and no wait is counted; hence a long time
            // without a breakdown does not raise longestWait.
            if (!step) continue;
            // Restarts the clock when the guide or the step index changes. Several taps within one
            // step are all measured from its start.
            if (g.GetGuideStepId() != lastGuide || g.StepIndex() != lastStep) {
                lastGuide = g.GetGuideStepId();
                lastStep = g.StepIndex();
                stepStart = game->GameSeconds();
            }
            if (!step->IsActive) continue;
            bool acted = false;
            if (dynamic_cast<DialogGuide*>(step)) {
                // The marker appears once the typing is complete, so one tap is enough to advance
                // and none is spent on finishing the text.
                if (Shown("SafeArea/Dialog/Continue")) acted = ScriptPlayer::Click("UITop_Guide/SafeArea/Dialog") == "done";
            } else if (auto at = step->PointedScreenPos()) {
                Image* dig = g.Dig();
                // A cut-out that takes raycasts is clicked by name, and only a result of "done"
                // counts as a tap. Otherwise the press goes to the pointed screen position, to
                // whatever lies there.
                if (dig && dig->Object().ActiveInHierarchy() && dig->RaycastTarget())
                    acted = ScriptPlayer::Click("UITop_Guide/UnmaskedPanel/Dig") == "done";
                else if (dynamic_cast<UIConditionGuide*>(step)) {
                    // The repair tip is held until the repair is done.
                    InputSystem::Current().PointerDown(5, *at);
                    // Held until the step changes, at most 200 frames, then released in either
                    // case. The pointer is only compared here, not dereferenced, since the step
                    // may be gone by then.
                    for (int i = 0; i < 200 && g.CurrentStep() == step; ++i) game->Frame();
                    InputSystem::Current().PointerUp(5, *at);
                    acted = true;
                } else {
                    InputSystem::Current().PointerDown(5, *at);
                    InputSystem::Current().PointerUp(5, *at);
                    acted = true;
                }
            }
            if (acted) {
                ++run.actions;
                const double waited = game->GameSeconds() - stepStart;
                if (waited > run.longestWait) {
                    run.longestWait = waited;
                    // Uses the remembered numbers, because the tap may already have moved the
                    // manager on to the next step.
                    run.longestStep = "guide " + std::to_string(lastGuide) + " step " + std::to_string(lastStep);
                }
                for (int i = 0; i < 3; ++i) game->Frame();
            }
        }
        return run;
    }
    bool ChainDone() {
        for (int id = 1; id <= 5; ++id)
            if (!Record().IsCompletedGuide(id)) return false;
        // The records alone are not enough: a guide can be recorded complete at a step before its
        // last and still be running.
        return !Guides().IsGuideRunning();
    }
};

TEST_F(GuideFollower, ANewPlayerFollowsTheFingerThroughTheChainAndTheFirstRepair) {
    StandInScreens();
    for (const std::string& s : standIns) std::cout << "[ NOTE     ] stand-in for " << s << "\n";
    // What the main view does: the chain at start, the repair guide at the first breakdown.
    Guides().TriggerGuideInGame(GuideId::ShortDistanceBusBuild);
    int key = 0;
    MyGameEntry::Event().Subscribe(Event::RepairEventArgs::EventId(), &key, [this](void*, const GameEventArgs& e) {
        Guides().OnRepairEvent(static_cast<const Event::RepairEventArgs&>(e).IsAdd());
    });

    const double start = game->GameSeconds();
    Run chain = Follow([&] { return ChainDone(); }, 15 * 60);
    const double chainSeconds = game->GameSeconds() - start;
    ASSERT_TRUE(ChainDone()) << "the chain took longer than 15 minutes of game time";
    std::cout << "[ NOTE     ] chain of guides 1 to 5: " << chainSeconds << " s of game time, " << chain.actions << " taps, longest wait "
              << chain.longestWait << " s (" << chain.longestStep << ")\n";
    EXPECT_LE(chain.longestWait, 30.0);
    EXPECT_EQ(capture.Count(log::Level::Warning, "cannot find the target"), 0) << "every step found its target";

    const BuildingSaveData& buildings = *SaveComponent::Get().FindSaveData<BuildingSaveData>();
    EXPECT_GE(buildings.GetRoomLevel(static_cast<int>(EnumRoomID::ShortDistanceBus)), 2) << "built and upgraded";
    ASSERT_NE(SecurityDataMgr::instance().GetSecurityDataItem(1), nullptr);
    EXPECT_EQ(SecurityDataMgr::instance().GetSecurityDataItem(1)->ItemStatus(), SecurityItemStatus::Unlocked) << "the second machine";
    ASSERT_NE(ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Subway), nullptr);
    EXPECT_GE(ParkingDataMgr::instance().GetParkingDataItem(EnumParkingItem::Subway)->Level(), 2);
    ASSERT_NE(SupermarketDataMgr::instance().GetShopDataItem(14), nullptr);
    EXPECT_EQ(SupermarketDataMgr::instance().GetShopDataItem(14)->BuildingStatus(), SecurityItemStatus::Unlocked);
    EXPECT_FALSE(OverlayOpen());

    // Guide 6 at the first breakdown (none while a guide ran).
    Run repair = Follow([&] { return Record().IsCompletedGuide(6) && !Guides().IsGuideRunning(); }, 60 * 60);
    std::cout << "[ NOTE     ] repair guide done at " << game->GameSeconds() << " s of game time\n";
    ASSERT_TRUE(Record().IsCompletedGuide(6)) << "no breakdown within an hour, or the repair guide did not finish";
    EXPECT_LE(repair.longestWait, 30.0);
    EXPECT_FALSE(OverlayOpen());

    // The save holds the guides.
    Seconds(3);
    // Releases the running station before Start makes a new one, so the records read next come
    // from the save and not from memory.
    scope.reset();
    game.reset();
    Start();
    for (int id = 1; id <= 6; ++id) EXPECT_TRUE(Record().IsCompletedGuide(id)) << id;
    MyGameEntry::Event().UnsubscribeAll(&key);
}

TEST_F(GuideFollower, TheManagerGuideStartsWhenTheFeatureIsUnlockedAndGivesTheFirstUpgradeFree) {
    // A stored save: the chain and the repair done, the bus stop built, the station at the level that
    // unlocks managers.
    for (int id = 1; id <= 6; ++id) Record().CompletedGuide(id);
    // Both calls must succeed, or the bus stop, and with it the manager character waited for
    // below, would not exist.
    ASSERT_EQ(TransportBuildingDataMgr::instance().Build(2).kind, OutcomeKind::Done);
    ASSERT_EQ(TransportBuildingDataMgr::instance().FinishBuildNow(2).kind, OutcomeKind::Done);
    SaveComponent::Get().FindSaveData<BuildingSaveData>()->SetRoomLevel(static_cast<int>(EnumRoomID::TransportStation),
                                                                        ManagerDataMgr::kUnlockStationLevel);
    Seconds(3);
    scope.reset();
    game.reset();
    Start();
    ManagerDataMgr& managers = ManagerDataMgr::instance();
    ASSERT_TRUE(managers.IsUnlock());

    int recruited = 0;
    // Starts at -1 so that an upgrade that did not run cannot pass for a free one.
    double upgradePaid = -1;
    // The actions capture by reference and read recruited when tapped: the recruit button writes
    // it, and assign, activate and upgrade then use that id.
    StandIn("UIView_ManagerAssign",
            {{"SafeArea/goRecruitPanel/RecruitPanel/recruitBtn",
              [&] {
                  if (managers.Recruit(2, &recruited).kind == OutcomeKind::Done) MyGameEntry::UI().OpenUIForm("UIPopup_ManagerGetNew");
              }},
             {"SafeArea/managerPanel/unAssignedContent/Item0/assignBtn", [&] { managers.Assign(recruited); }},
             {"SafeArea/managerPanel/managerAssignItem/activeBtn", [&] { managers.Activate(recruited); }},
             {"SafeArea/managerPanel/managerAssignItem/icon", [] { MyGameEntry::UI().OpenUIForm("UIPopup_ManagerInfo"); }}});
    StandIn("UIPopup_ManagerGetNew", {{"Content/BtnClose", Close("UIPopup_ManagerGetNew")}});
    StandIn("UIPopup_ManagerInfo",
            {{"Content/Body/btnUpgrade",
              [&] {
                  const FrequentSaveData& wallet = *SaveComponent::Get().FindSaveData<FrequentSaveData>();
                  double before = 0, after = 0;
                  // Sums currencies 1 to 5 on both sides of the upgrade; the difference is what
                  // was paid in total, 0 when it was free.
                  for (int c = 1; c <= 5; ++c) before += static_cast<double>(wallet.GetCurrency(c));
                  managers.Upgrade(recruited);
                  for (int c = 1; c <= 5; ++c) after += static_cast<double>(wallet.GetCurrency(c));
                  upgradePaid = before - after;
              }},
             {"Content/BtnClose", Close("UIPopup_ManagerInfo")}});
    for (const std::string& s : standIns) std::cout << "[ NOTE     ] stand-in for " << s << "\n";
    ASSERT_TRUE(Until([] { return EntityUtils::GetEntityManager(EnumRoomID::ShortDistanceBus) != nullptr; }, 10))
        << "the bus stop's manager character";

    // The main view asks when it sees the feature unlocked.
    Guides().TriggerGuideInGame(GuideId::ShortDistanceBusBuild);
    // Two outcomes are allowed: no guide runs, or the manager guide has already started. A chain
    // guide starting again would fail.
    EXPECT_TRUE(!Guides().RunningGuideId() || *Guides().RunningGuideId() == GuideId::Manager) << "the chain is done";
    Guides().TriggerFunctionGuide(GuideId::Manager);
    // Confirmed before Follow, whose stop condition is that no guide runs and would otherwise hold
    // at once.
    ASSERT_EQ(Guides().RunningGuideId(), GuideId::Manager);
    Run run = Follow([&] { return !Guides().IsGuideRunning(); }, 5 * 60);
    EXPECT_TRUE(Record().IsCompletedGuide(7));
    EXPECT_LE(run.longestWait, 30.0);
    EXPECT_EQ(capture.Count(log::Level::Warning, "cannot find the target"), 0);
    // The stand-ins note what they did; the real screens leave it to the records.
    if (recruited != 0) {
        EXPECT_EQ(recruited, ManagerDataMgr::kGuideManagerId) << "the guide's recruitment yields manager 1";
        EXPECT_EQ(upgradePaid, 0) << "the first upgrade is free";
    }
    const ManagerDataItem* manager = managers.GetManagerDataItem(ManagerDataMgr::kGuideManagerId);
    ASSERT_NE(manager, nullptr) << "the guide's recruitment yields manager 1";
    EXPECT_TRUE(manager->IsAssigned());
    EXPECT_EQ(manager->Level, 2) << "upgraded once, for free";
    EXPECT_FALSE(OverlayOpen());
}

} // namespace
} // namespace terminus::testing
