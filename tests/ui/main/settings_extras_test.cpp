// The settings popup's additions: the statistics button opens the charts, the skip button counts
// every guide as completed, pays nothing and then hides, and the accessibility switches take effect at
// once and stay across a restart.
#include "game/RunningStation.h"

#include "core/Events.h"
#include "game/Script.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiSystem.h"
#include "tutorial/GuideManager.h"
#include "ui/main/MainForms.h"
#include "util/GlobalTools.h"

namespace terminus::testing {
namespace {

struct SettingsExtrasTest : RunningStation {
    bool Open(const char* form) { return MyGameEntry::UI().Manager().GetUIFormByShortName(form) != nullptr; }
    void OpenSettings() {
        MyGameEntry::UI().OpenUIForm("UIPopup_Setting");
        ASSERT_TRUE(Until([&] { return Open("UIPopup_Setting"); }, 2));
        Seconds(0.5f);
    }
    bool Shown(const char* path) {
        SceneObject* o = MyGameEntry::UI().Manager().GetUIFormByShortName("UIPopup_Setting")->Object().Find(path);
        return o && o->ActiveInHierarchy();
    }
};

TEST_F(SettingsExtrasTest, SkippingTheTutorialCompletesEveryGuideAndPaysNothing) {
    GuideManager& guides = GuideManager::Get();
    ASSERT_FALSE(guides.IsCompletedFirstGuide());
    const FrequentSaveData& wallet = SaveComponent::Get().GetSaveData<FrequentSaveData>();
    const float coins = wallet.GetCurrency(EnumCurrency::Coin), diamonds = wallet.GetCurrency(EnumCurrency::Diamond);
    OpenSettings();
    ASSERT_TRUE(Shown("Content/Body/BtnSkipTutorial"));
    capture.Clear();
    ASSERT_EQ(ScriptPlayer::Click("UIPopup_Setting/Content/Body/BtnSkipTutorial"), "done");
    Frames(2);
    for (int id = 1; id <= static_cast<int>(GuideId::Manager); ++id) EXPECT_TRUE(guides.IsCompletedGuide(static_cast<GuideId>(id))) << id;
    EXPECT_FALSE(guides.IsGuideRunning());
    EXPECT_EQ(capture.Count(log::Level::Info, "Toast: Tutorial skipped"), 1);
    EXPECT_FALSE(Shown("Content/Body/BtnSkipTutorial")) << "nothing left to skip";
    EXPECT_FLOAT_EQ(wallet.GetCurrency(EnumCurrency::Coin), coins);
    EXPECT_FLOAT_EQ(wallet.GetCurrency(EnumCurrency::Diamond), diamonds);
    // A new guide moment starts nothing any more.
    guides.TriggerGuideInGame(GuideId::ShortDistanceBusBuild);
    EXPECT_FALSE(guides.IsGuideRunning());
}

TEST_F(SettingsExtrasTest, TheAccessibilitySwitchesActAtOnceAndStayAcrossARestart) {
    OpenSettings();
    UIForm& popup = *MyGameEntry::UI().Manager().GetUIFormByShortName("UIPopup_Setting");
    // A control of the open popup in its grey look takes its mark as soon as the palette changes.
    Button* notation = popup.Object().Find("Content/Body/Notation/BtnNotation")->GetComponent<Button>();
    notation->SetGray(true);
    ASSERT_EQ(ScriptPlayer::Click("UIPopup_Setting/Content/Body/ColorBlind/BtnColorBlind"), "done");
    ASSERT_EQ(ScriptPlayer::Click("UIPopup_Setting/Content/Body/ReducedMotion/BtnReducedMotion"), "done");
    Frames(1);
    EXPECT_TRUE(UiAccess::ColorBlind());
    EXPECT_TRUE(UiAccess::ReducedMotion());
    EXPECT_TRUE(Shown("Content/Body/ColorBlind/BtnColorBlind/On"));
    EXPECT_TRUE(Shown("Content/Body/ReducedMotion/BtnReducedMotion/On"));
    EXPECT_TRUE(Shown("Content/Body/Notation/BtnNotation/StateMark"));
    notation->SetGray(false);

    // Reduced motion: a reward flies no icon and the balance shows its new value at once.
    auto* bar = dynamic_cast<UITop_TopCurrency*>(MyGameEntry::UI().GetUIForm("UITop_TopCurrency"));
    ASSERT_NE(bar, nullptr);
    MyGameEntry::Event().Fire(nullptr, Event::CurrencyEffectEventArgs::Create({400, 300, 80, 40}, static_cast<int>(EnumCurrency::Coin)));
    SaveComponent::Get().GetSaveData<FrequentSaveData>().AddCurrency(EnumCurrency::Coin, 5000);
    Frames(2);
    EXPECT_EQ(bar->FlyingCount(), 0u);
    const Text* coins = bar->Object().Find("SafeArea/TopPanel/Row1/Coin/TxtMoneyNum")->GetComponent<Text>();
    EXPECT_EQ(coins->GetText(),
              GlobalTools::serializeNumber(SaveComponent::Get().GetSaveData<FrequentSaveData>().GetCurrency(EnumCurrency::Coin), 0));

    game->Quit();
    scope.reset();
    game.reset();
    Start();
    EXPECT_TRUE(UiAccess::ColorBlind());
    EXPECT_TRUE(UiAccess::ReducedMotion());
    OpenSettings();
    EXPECT_TRUE(Shown("Content/Body/ColorBlind/BtnColorBlind/On"));
    ASSERT_EQ(ScriptPlayer::Click("UIPopup_Setting/Content/Body/ColorBlind/BtnColorBlind"), "done");
    Frames(1);
    EXPECT_FALSE(UiAccess::ColorBlind());
    EXPECT_TRUE(Shown("Content/Body/ColorBlind/BtnColorBlind/Off"));
}

// Esc during a guide: the settings show over the guide, whose overlay steps aside so that the popup's
// buttons take presses; closing the popup brings the overlay back, and skipping from it ends the guide.
TEST_F(SettingsExtrasTest, TheSettingsOpenedDuringAGuideTakePressesAndCanSkipIt) {
    GuideManager& guides = GuideManager::Get();
    guides.TriggerFunctionGuide(GuideId::ShortDistanceBusBuild);
    ASSERT_TRUE(Until([&] { return guides.IsGuideRunning() && guides.IsOverlayShown(); }, 3));
    Seconds(0.5f);
    const size_t step = static_cast<size_t>(guides.StepIndex());

    ASSERT_TRUE(game->HandleKey("Escape"));
    ASSERT_TRUE(Until([&] { return Open("UIPopup_Setting"); }, 2));
    Seconds(0.6f);
    EXPECT_TRUE(guides.IsSteppedAside());
    ASSERT_EQ(ScriptPlayer::Click("UIPopup_Setting/Content/Body/Notation/BtnNotation"), "done") << "not covered by the guide";
    EXPECT_EQ(static_cast<size_t>(guides.StepIndex()), step) << "a press on the popup is not the guide's";
    ASSERT_EQ(ScriptPlayer::Click("UIPopup_Setting/Content/BtnClose"), "done");
    ASSERT_TRUE(Until([&] { return !Open("UIPopup_Setting"); }, 2));
    EXPECT_FALSE(guides.IsSteppedAside());
    EXPECT_TRUE(guides.IsGuideRunning());
    const std::string blocked = ScriptPlayer::Click("UITop_TopCurrency/SafeArea/TopPanel/Row1/BtnSetting");
    EXPECT_NE(blocked.find("covered"), std::string::npos) << blocked << ": the overlay holds the presses again";

    ASSERT_TRUE(game->HandleKey("Escape"));
    ASSERT_TRUE(Until([&] { return Open("UIPopup_Setting"); }, 2));
    Seconds(0.6f);
    ASSERT_EQ(ScriptPlayer::Click("UIPopup_Setting/Content/Body/BtnSkipTutorial"), "done");
    Frames(2);
    EXPECT_FALSE(guides.IsGuideRunning());
    EXPECT_TRUE(guides.IsCompletedGuide(GuideId::ShortDistanceBusBuild));
}

TEST_F(SettingsExtrasTest, TheStatisticsButtonOpensTheCharts) {
    OpenSettings();
    ASSERT_EQ(ScriptPlayer::Click("UIPopup_Setting/Content/Body/BtnStatistics"), "done");
    EXPECT_TRUE(Until([&] { return Open("UIPopup_Statistics"); }, 2));
}

} // namespace
} // namespace terminus::testing

namespace terminus::testing {
namespace {

// Keyboard play: Esc opens the settings, Tab walks only the popup's controls (the main view lies under
// its dim), Enter on the close button closes it.
TEST_F(SettingsExtrasTest, TheKeyboardWalksThePopupOnTopAndPressesWithEnter) {
    ASSERT_TRUE(game->HandleKey("Escape"));
    ASSERT_TRUE(Until([&] { return Open("UIPopup_Setting"); }, 2));
    Seconds(0.6f);
    SceneObject& popup = MyGameEntry::UI().Manager().GetUIFormByShortName("UIPopup_Setting")->Object();
    auto inPopup = [&](const Widget* w) {
        for (const SceneObject* o = w ? &w->Object() : nullptr; o; o = o->Parent())
            if (o == &popup) return true;
        return false;
    };
    SceneObject* close = popup.Find("Content/BtnClose");
    ASSERT_NE(close, nullptr);
    bool reached = false;
    for (int i = 0; i < 40 && !reached; ++i) {
        ASSERT_TRUE(game->HandleKey("Tab"));
        const Widget* focus = UiSystem::Current().KeyboardFocus();
        ASSERT_TRUE(inPopup(focus)) << "only the popup on top takes the focus";
        reached = &focus->Object() == close;
    }
    ASSERT_TRUE(reached) << "Tab reaches the close button";
    ASSERT_TRUE(game->HandleKey("Return"));
    EXPECT_TRUE(Until([&] { return !Open("UIPopup_Setting"); }, 2));
}

} // namespace
} // namespace terminus::testing
