// The guide flow in the running station, driven as a player would: presses on the overlay's
// dialog and cut-out through the input system, with guides and a fixture form written here.
#include "GuideStation.h"

#include "config/TextManager.h"
#include "presentation/CameraManager.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"

namespace terminus::testing {
namespace {

// Counts the clicks that reach the fixture form's buttons, so a test can tell a tap that the
// overlay swallowed from one that arrived. Bind must run after the form exists; the Item1 button
// is optional because a form can be made with fewer list entries.
struct GuideFlow : GuideStation {
    int clicksA = 0, clicksB = 0, clicksItem1 = 0;
    void Bind(SceneObject& form) {
        form.Find("BtnA")->GetComponent<Button>()->OnClick.Add(this, [this] { ++clicksA; });
        form.Find("BtnB")->GetComponent<Button>()->OnClick.Add(this, [this] { ++clicksB; });
        if (SceneObject* b = form.Find("List/Item1/Btn")) b->GetComponent<Button>()->OnClick.Add(this, [this] { ++clicksItem1; });
    }
};

TEST_F(GuideFlow, DialogTapCompletesTheTypingThenAdvancesAndTheRecordKeepsTheCompletion) {
    // The second argument, 0, makes the first step the completing one, so the record is set while
    // the second line is still to be read.
    Guides().Init({Guide(1, 0, {DialogStep("引导对话1"), DialogStep("引导对话2")})});
    Guides().TriggerFunctionGuide(GuideId::ShortDistanceBusBuild);
    ASSERT_TRUE(UntilStepReady());
    EXPECT_TRUE(Shown("SafeArea/Dialog"));
    EXPECT_TRUE(Shown("SafeArea/Character"));
    EXPECT_FALSE(Shown("SafeArea/Dialog/Continue")) << "the continue marker waits for the typing";
    Text* text = Guides().DialogText();
    ASSERT_NE(text, nullptr);
    // MaxVisibleCharacters below the character count means the line is still being typed out; -1,
    // checked after the tap, means no limit.
    EXPECT_LT(text->MaxVisibleCharacters(), static_cast<int>(text->CharacterCount()));

    EXPECT_EQ(Click("UITop_Guide/SafeArea/Dialog"), "done");
    EXPECT_EQ(Guides().StepIndex(), 0) << "the first tap only completes the typing";
    EXPECT_EQ(text->MaxVisibleCharacters(), -1);
    EXPECT_TRUE(Shown("SafeArea/Dialog/Continue"));
    TextManager::instance().ChangeCurLanguageType(LanguageType::ChineseSimplified);
    EXPECT_EQ(text->GetText(), TextManager::instance().GetText("引导对话1")) << "the line follows the language";
    EXPECT_NE(text->GetText().find("站长"), std::string::npos);

    EXPECT_EQ(Click("UITop_Guide/SafeArea/Dialog"), "done");
    EXPECT_EQ(Guides().StepIndex(), 1);
    EXPECT_TRUE(Record().IsCompletedGuide(1)) << "completed after the step at completedStepIdx";
    EXPECT_TRUE(Guides().IsGuideRunning());

    ASSERT_TRUE(UntilStepReady());
    Click("UITop_Guide/SafeArea/Dialog"); // completes the typing
    Click("UITop_Guide/SafeArea/Dialog");
    EXPECT_FALSE(Guides().IsGuideRunning());
    // Finishing guide 1 moves the stored id on to 2, which the chain tries to start next.
    EXPECT_EQ(Record().GetGuideStepId(), 2);
    // Guide 2 has no rows here: the chained start finds nothing and the overlay closes.
    Seconds(1);
    EXPECT_FALSE(OverlayOpen()) << "no overlay is left open without a running guide";
    EXPECT_FALSE(UiSystem::Current().IsPointerOverUi({640, 360}));
}

TEST_F(GuideFlow, UiTouchWithAButtonTakesOnlyTapsOnTheButtonAndClicksIt) {
    SceneObject& form = AddFixtureForm();
    Bind(form);
    Guides().Init({Guide(6, 0, {UiTouch("Static", "UIButton", "UIFixture", "/BtnA", 0, "", "引导提示1"), DialogStep()})});
    Guides().TriggerFunctionGuide(GuideId::Repair);
    ASSERT_TRUE(UntilStepReady());
    // The cut-out sits exactly on the button.
    const UiRect button = UiSystem::ScreenRect(*form.Find("BtnA")->GetComponent<RectTransform>());
    const UiRect dig = UiSystem::ScreenRect(*Guides().Dig()->Rect());
    EXPECT_NEAR(dig.x, button.x, 0.5f);
    EXPECT_NEAR(dig.y, button.y, 0.5f);
    EXPECT_NEAR(dig.width, button.width, 0.5f);
    EXPECT_NEAR(dig.height, button.height, 0.5f);
    EXPECT_NEAR(Guides().Bg()->GetColor().a, 0.7f, 1e-4);
    EXPECT_TRUE(Shown("SafeArea/Dialog")) << "the step's text";

    // rfind with position 0 tests for a prefix: the result must start with not_possible_now,
    // whatever detail follows.
    EXPECT_EQ(ScriptPlayer::Click("UIFixture/BtnB").rfind("not_possible_now", 0), 0u) << "the overlay covers the game";
    // The named click above only reports what is possible; this raw tap sends a press at BtnB's
    // centre, to see that it neither advances the step nor leaks through to the button.
    Tap(UiSystem::ScreenCenter(*form.Find("BtnB")->GetComponent<RectTransform>()));
    EXPECT_EQ(Guides().StepIndex(), 0) << "a tap beside the button is ignored";
    EXPECT_EQ(clicksB, 0);

    EXPECT_EQ(Click("UITop_Guide/UnmaskedPanel/Dig"), "done");
    EXPECT_EQ(clicksA, 1) << "the step clicks the button; the press itself stays on the overlay";
    EXPECT_EQ(Guides().StepIndex(), 1);
    EXPECT_FALSE(Shown("UnmaskedPanel/Dig"));
    EXPECT_FALSE(Shown("Finger"));
}

TEST_F(GuideFlow, UiTouchWithDefaultTakesATapAnywhereAndClicksNothing) {
    SceneObject& form = AddFixtureForm();
    Bind(form);
    Guides().Init({Guide(6, 0, {UiTouch("Static", "Default", "UIFixture", "/BtnA"), DialogStep()})});
    Guides().TriggerFunctionGuide(GuideId::Repair);
    ASSERT_TRUE(UntilStepReady());
    Tap({40, 40});
    EXPECT_EQ(Guides().StepIndex(), 1);
    EXPECT_EQ(clicksA, 0);
}

TEST_F(GuideFlow, TapsBeforeTheFingerArrivesAreIgnored) {
    SceneObject& form = AddFixtureForm();
    Bind(form);
    Guides().Init({Guide(6, 0, {UiTouch("Static", "UIButton", "UIFixture", "/BtnA"), DialogStep()})});
    Guides().TriggerFunctionGuide(GuideId::Repair);
    // Waits for IsActive and not for UntilStepReady, because the window under test lies between
    // the two: the step is active but has no pointed position yet.
    ASSERT_TRUE(Until([&] { return Guides().CurrentStep() && Guides().CurrentStep()->IsActive; }, 3));
    ASSERT_FALSE(Guides().CurrentStep()->PointedScreenPos().has_value()) << "the finger is still on its way";
    Tap(UiSystem::ScreenCenter(*form.Find("BtnA")->GetComponent<RectTransform>()));
    EXPECT_EQ(Guides().StepIndex(), 0);
    EXPECT_EQ(clicksA, 0);
}

TEST_F(GuideFlow, TouchTimesClicksOnEveryTapAndAdvancesOnTheThird) {
    SceneObject& form = AddFixtureForm();
    Bind(form);
    GuideStepConfig times = UiTouch("Static", "UIButton", "UIFixture", "/BtnA");
    times.guideType = "Touch";
    // The tag selects the multi-tap class, and the appended "3" is the number of taps it asks for.
    times.data[0] = "UITouchTimes";
    times.data.push_back("3");
    Guides().Init({Guide(6, 1, {times, DialogStep()})});
    Guides().TriggerFunctionGuide(GuideId::Repair);
    ASSERT_TRUE(UntilStepReady());
    // Taps 1 and 2 each click the button but leave the step at 0; tap 3 clicks once more and
    // advances, so the last tap both clicks and completes.
    for (int i = 1; i <= 2; ++i) {
        Click("UITop_Guide/UnmaskedPanel/Dig");
        EXPECT_EQ(clicksA, i);
        EXPECT_EQ(Guides().StepIndex(), 0);
    }
    Click("UITop_Guide/UnmaskedPanel/Dig");
    EXPECT_EQ(clicksA, 3);
    EXPECT_EQ(Guides().StepIndex(), 1);
}

TEST_F(GuideFlow, ADynamicPathToAMissingChildRetriesWithoutCountingAndTakesTheChildOnceItExists) {
    SceneObject& form = AddFixtureForm(1);
    // Index 1 asks for List/Item1, while the form was made with one entry, Item0. The last value,
    // Btn, is looked up inside the entry.
    Guides().Init({Guide(6, 0, {UiTouch("Dynamic", "UIButton", "UIFixture", "/List", 1, "Btn"), DialogStep()})});
    Guides().TriggerFunctionGuide(GuideId::Repair);
    Seconds(5); // past 30 polls of 0.1 s
    EXPECT_EQ(Guides().StepIndex(), 0) << "a missing list entry is no miss";
    EXPECT_FALSE(capture.Contains("Dynamic targetUI没找到"));
    // The list gets its second entry.
    SceneObject& fresh = AddFixtureForm(2);
    // The second form serves only as the donor of an Item1. The entry is moved into the first
    // form's list before the donor is destroyed, otherwise it would be destroyed with it.
    SceneObject* item = fresh.Find("List/Item1");
    item->SetParent(form.Find("List"), false);
    fresh.Destroy();
    int clicks = 0;
    item->Find("Btn")->GetComponent<Button>()->OnClick.Add(this, [&] { ++clicks; });
    ASSERT_TRUE(UntilStepReady());
    Click("UITop_Guide/UnmaskedPanel/Dig");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Guides().StepIndex(), 1);
}

TEST_F(GuideFlow, AStepWhoseFormNeverShowsGivesUpAndTheGuideEndsCompletedWithOneWarning) {
    // Completion is set at step 2, which is not reached, so the record checked below can only come
    // from giving up. Two steps name the same absent form, yet the error may be logged just once.
    Guides().Init({Guide(6, 2,
                         {UiTouch("Static", "UIButton", "UIPopup_NotThere", "/Content/Btn"),
                          UiTouch("Static", "UIButton", "UIPopup_NotThere", "/Content/Other"), DialogStep()})});
    Guides().TriggerFunctionGuide(GuideId::Repair);
    // Thirty polls take 3 s. At 2.5 s the guide must still run; the next wait allows until 4 s.
    Seconds(2.5f);
    EXPECT_TRUE(Guides().IsGuideRunning()) << "30 polls of 0.1 s before giving up";
    ASSERT_TRUE(Until([&] { return !Guides().IsGuideRunning(); }, 1.5f));
    EXPECT_EQ(capture.Count(log::Level::Error, "Static parentUI没找到:UIPopup_NotThere"), 1);
    EXPECT_EQ(capture.Count(log::Level::Warning, "Guide 6 cannot find"), 1);
    EXPECT_TRUE(Record().IsCompletedGuide(6));
    Frames(2);
    EXPECT_FALSE(OverlayOpen());
    EXPECT_EQ(UiSystem::Current().RaycastTop({640, 360}), nullptr) << "the game takes taps again";
}

TEST_F(GuideFlow, BuildingTouchWithoutCanTouchShowsNoFingerAndAdvancesOnTheFirstTapWithoutAPanel) {
    Guides().Init({Guide(6, 0, {Step("Touch", {"Building", "Security", "false"}), DialogStep()})});
    Guides().TriggerFunctionGuide(GuideId::Repair);
    ASSERT_TRUE(UntilStepReady());
    EXPECT_FALSE(Shown("Finger"));
    // Counted before the tap and again three frames after it, so a panel that opens a frame or two
    // late is caught too.
    const int forms = FormLines();
    Tap({100, 100});
    EXPECT_EQ(Guides().StepIndex(), 1);
    Frames(3);
    EXPECT_EQ(FormLines(), forms) << "no panel opens";
}

TEST_F(GuideFlow, AConditionStepThatLocksDraggingKeepsItLockedUntilItFinishes) {
    SceneObject& form = AddFixtureForm();
    (void)form;
    Guides().Init({Guide(
        6, 0,
        {Step("Condition", {"UI", "Static", "Default", "UIFixture", "/BtnA", "0", "0", "", "", "", "true", "false"}), DialogStep()})});
    Guides().TriggerFunctionGuide(GuideId::Repair);
    ASSERT_TRUE(Until([&] { return Guides().CurrentStep() && Guides().CurrentStep()->IsActive; }, 3));
    ASSERT_NE(CameraManager::GetInstance(), nullptr);
    MyDragCamera* cameras = CameraManager::GetInstance()->DragCamera();
    ASSERT_NE(cameras, nullptr);
    EXPECT_FALSE(cameras->canDrag);
    Tap({100, 100});
    EXPECT_EQ(Guides().StepIndex(), 0) << "taps do not complete a condition";
    EXPECT_FALSE(cameras->canDrag);
    // Taps leave the condition open; MeetCondition is the outside signal that finishes the step,
    // and the same call must release the camera.
    Guides().MeetCondition();
    EXPECT_EQ(Guides().StepIndex(), 1);
    EXPECT_TRUE(cameras->canDrag);
}

TEST_F(GuideFlow, ADragStepWithoutATargetShowsBothEndsAndWaitsForItsCondition) {
    SceneObject& form = AddFixtureForm();
    // The path after the form name is empty, so there is no single target; the last two values
    // name the ends of the drag. Dig is laid on the first, BtnA, and Dig2 on the second, BtnB.
    Guides().Init({Guide(
        6, 0, {Step("TouchMove", {"UI", "Static", "UIButton", "UIFixture", "", "0", "0", "", "", "", "/BtnA", "/BtnB"}), DialogStep()})});
    Guides().TriggerFunctionGuide(GuideId::Repair);
    ASSERT_TRUE(Until([&] { return Guides().CurrentStep() && Guides().CurrentStep()->IsActive; }, 3));
    auto screen = [&](const char* path) { return UiSystem::ScreenRect(*form.Find(path)->GetComponent<RectTransform>()); };
    const UiRect dig = UiSystem::ScreenRect(*Guides().Dig()->Rect()), dig2 = UiSystem::ScreenRect(*Guides().Dig2()->Rect());
    EXPECT_TRUE(Shown("UnmaskedPanel/Dig2"));
    EXPECT_NEAR(dig.Center().x, screen("BtnA").Center().x, 0.5f);
    EXPECT_NEAR(dig2.Center().x, screen("BtnB").Center().x, 0.5f);
    EXPECT_NEAR(dig2.width, screen("BtnB").width, 0.5f);
    // The topmost hit at BtnB must be its own image: if the overlay stayed in front, the drag
    // could not end on the control.
    EXPECT_EQ(UiSystem::Current().RaycastTop(screen("BtnB").Center()), form.Find("BtnB")->GetComponent<Image>())
        << "the player drags on the real controls";
    Tap({40, 40});
    EXPECT_EQ(Guides().StepIndex(), 0) << "taps do not complete a drag step";
    Guides().MeetCondition();
    EXPECT_EQ(Guides().StepIndex(), 1);
    EXPECT_FALSE(Shown("UnmaskedPanel/Dig"));
    EXPECT_FALSE(Shown("UnmaskedPanel/Dig2"));
}

TEST_F(GuideFlow, TheCutOutSitsOnItsControlInPortraitAndLandscape) {
    SceneObject& form = AddFixtureForm();
    for (const Vec2& size : {Vec2{720, 1280}, Vec2{1280, 720}, Vec2{2560, 1440}}) {
        SCOPED_TRACE(::testing::PrintToString(size.x) + "x" + ::testing::PrintToString(size.y));
        // Changed before the guide starts, so the cut-out is placed for this size. The form stays
        // the same one through all three passes.
        Screen::Current().SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
        // Clears the previous pass: its guide still stands at step 0 and is skipped, and the
        // completion record is emptied so that guide 6 can start again.
        Guides().SkipTutorial();
        Record().GuideCompleted.clear();
        Guides().Init({Guide(6, 0, {UiTouch("Static", "UIButton", "UIFixture", "/BtnB"), DialogStep()})});
        Guides().TriggerFunctionGuide(GuideId::Repair);
        ASSERT_TRUE(UntilStepReady());
        const UiRect button = UiSystem::ScreenRect(*form.Find("BtnB")->GetComponent<RectTransform>());
        const UiRect dig = UiSystem::ScreenRect(*Guides().Dig()->Rect());
        EXPECT_NEAR(dig.x, button.x, 0.5f);
        EXPECT_NEAR(dig.y, button.y, 0.5f);
        EXPECT_NEAR(dig.width, button.width, 0.5f);
        EXPECT_NEAR(dig.height, button.height, 0.5f);
        // Dereferenced without a check because the step was waited for; a step whose finger is
        // still moving has no position, as the early tap test shows.
        const Vec2 pointed = *Guides().CurrentStep()->PointedScreenPos();
        EXPECT_TRUE(button.Contains(pointed)) << "the finger points at the control";
    }
}

TEST_F(GuideFlow, ARepairStepWhoseVehicleIsAlreadyRepairedCountsAsMet) {
    // Precondition: with nothing to repair, no repair can come along to finish the step, so it has
    // to complete by itself.
    ASSERT_EQ(BuildingUtils::GetRepairItemCount(), 0);
    Guides().Init({Guide(
        6, 0,
        {Step("Condition", {"UI", "Static", "HUDRepairTip", "", "", "0", "0", "", "引导提示8", "", "false", "false"}), DialogStep()})});
    Guides().TriggerFunctionGuide(GuideId::Repair);
    ASSERT_TRUE(Until([&] { return Guides().StepIndex() == 1; }, 2)) << "it never waits for a repair that happened";
    EXPECT_TRUE(Record().IsCompletedGuide(6));
    ASSERT_NE(CameraManager::GetInstance(), nullptr);
    EXPECT_TRUE(CameraManager::GetInstance()->DragCamera()->canDrag) << "the drag lock ends with the step";
}

TEST_F(GuideFlow, ADynamicListThatNeverGetsItsEntryGivesUpInTheEnd) {
    AddFixtureForm(1);
    Guides().Init({Guide(6, 0, {UiTouch("Dynamic", "UIButton", "UIFixture", "/List", 4, "Btn"), DialogStep()})});
    Guides().TriggerFunctionGuide(GuideId::Repair);
    // Together the two waits bracket the limit: still running one second before kDynamicGiveUp,
    // over at the latest about one second after it.
    Seconds(UiTargetFinder::kDynamicGiveUp - 1);
    EXPECT_TRUE(Guides().IsGuideRunning());
    ASSERT_TRUE(Until([&] { return !Guides().IsGuideRunning(); }, 2));
    EXPECT_EQ(capture.Count(log::Level::Warning, "cannot find the target"), 1);
    Frames(2);
    EXPECT_FALSE(OverlayOpen());
}

TEST_F(GuideFlow, TheHintGoesToTheOtherEndOfTheScreenFromTheControl) {
    SceneObject& form = AddFixtureForm();
    auto rectOf = [](SceneObject* o) { return UiSystem::ScreenRect(*o->GetComponent<RectTransform>()); };
    // The comparisons are strict, so rects that merely touch do not overlap: with a from 0 to 10
    // and b from 10 to 20, b.x < a.x + a.width is 10 < 10, false.
    auto overlaps = [](const UiRect& a, const UiRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    // BtnA sits low, the list entries high.
    for (const char* target : {"/BtnA", "/List/Item0/Btn"}) {
        SCOPED_TRACE(target);
        Guides().SkipTutorial();
        Record().GuideCompleted.clear();
        Guides().Init({Guide(6, 0, {UiTouch("Static", "UIButton", "UIFixture", target, 0, "", "引导提示1"), DialogStep()})});
        Guides().TriggerFunctionGuide(GuideId::Repair);
        ASSERT_TRUE(UntilStepReady());
        // The rects below are read outside a frame, so the layout is brought up to date first.
        UiSystem::Current().UpdateLayout();
        // substr(1) drops the leading slash, since Find takes a path relative to the form.
        const UiRect control = rectOf(form.Find(std::string(target).substr(1)));
        const UiRect dialog = rectOf(Guides().Dialog()), face = rectOf(Guides().Character());
        EXPECT_FALSE(overlaps(dialog, control));
        EXPECT_FALSE(overlaps(face, control));
        // The height shared by host and text: the smaller Max minus the larger y, negative when
        // they are apart. With the dialog from 100 to 300 and the face from 290 to 400 it is 300 -
        // 290 = 10, which passes; 12 or more fails.
        EXPECT_LT(std::min(face.Max().y, dialog.Max().y) - std::max(face.y, dialog.y), 12.0f) << "the host does not cover the text";
        EXPECT_FALSE(Shown("SafeArea/Dialog/Continue")) << "a hint is no tap-to-continue";
    }
}

} // namespace
} // namespace terminus::testing
