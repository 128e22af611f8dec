// The settings popup (switches, languages, our volume, scale and notation choices, kept across a
// restart), the loading view, the debug popup's input checks and popups closed by the toolkit.
#include <gtest/gtest.h>

#include <string>

#include "../../game/RunningStation.h"
#include "config/TextManager.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "game/Script.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/SettingSaveDate.h"
#include "platform/audio/Audio.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Panels.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiSystem.h"
#include "ui/main/MainForms.h"
#include "util/GlobalTools.h"

namespace terminus::testing {
namespace {

// Each test gets the running station of RunningStation and reaches forms by name. References to
// forms belong to the game that made them, so after Restart a form has to be fetched again with
// OpenForm.
struct SettingPopupTest : RunningStation {
    // The form manager lists open forms by asset path, while opening, closing and fetching take
    // the bare name, hence the conversion here.
    static bool IsOpen(const char* form) { return MyGameEntry::UI().HasUIForm(UIComponent::GetUIFormAssetPath(form)); }
    // An open form is used as it is. Otherwise it is opened and given up to one second to appear
    // both in the manager's list and as an object. T must be the form's real class or a base of
    // it, since the cast answers null for another.
    template <class T = UIForm> T& OpenForm(const char* form) {
        if (!IsOpen(form)) MyGameEntry::UI().OpenUIForm(form);
        EXPECT_TRUE(Until([&] { return IsOpen(form) && MyGameEntry::UI().GetUIForm(form); }, 1)) << form;
        Seconds(0.4f); // shown
        return *dynamic_cast<T*>(MyGameEntry::UI().GetUIForm(form));
    }
    // The pause lets the close run its course, so that a following OpenForm opens the form anew
    // and does not take the closing one for open.
    void CloseForm(const char* form) {
        MyGameEntry::UI().CloseUIForm(form);
        Seconds(0.4f);
    }
    static SceneObject& Obj(UIForm& f, const std::string& path) {
        SceneObject* o = f.Object().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    static std::string TextOf(UIForm& f, const std::string& path) { return Obj(f, path).GetComponent<Text>()->GetText(); }
    // The order matters: Quit runs while the game's context is still the current one, the scope
    // goes before the game whose context it refers to, and only then does Start build a new game
    // that has to rely on what was stored.
    void Restart() {
        game->Quit();
        scope.reset();
        game.reset();
        Start();
    }
    // A parameter the mixer does not have reads as 999, a value that none of the checks expects,
    // so a wrong name fails and does not pass for silence or full volume.
    static float Mixer(const char* p) { return AudioSystem::Current().GetMixerFloat(p).value_or(999); }
};

TEST_F(SettingPopupTest, MusicOffStaysOffWhenReopenedAndAfterARestart) {
    UIPopup_Setting& s = OpenForm<UIPopup_Setting>("UIPopup_Setting");
    EXPECT_TRUE(Obj(s, "Content/Body/Music/BtnMusic/On").ActiveSelf());
    EXPECT_EQ(ScriptPlayer::Click("UIPopup_Setting/Content/Body/Music/BtnMusic"), "done");
    Frames(1);
    EXPECT_FALSE(Obj(s, "Content/Body/Music/BtnMusic/On").ActiveSelf());
    EXPECT_TRUE(Obj(s, "Content/Body/Music/BtnMusic/Off").ActiveSelf());
    // Switching music off puts its mixer value at -100 and leaves the sound at 0: the two channels
    // are separate.
    EXPECT_EQ(Mixer("MusicVolume"), -100);
    EXPECT_EQ(Mixer("SoundVolume"), 0);

    // Our additions: a quieter sound, a larger UI, scientific numbers.
    Obj(s, "Content/Body/SoundVolume/Slider").GetComponent<Slider>()->SetValue(10);
    // The slider counts in percent and the mixer in decibels: 10% is a factor of 0.1, and 20 *
    // log10(0.1) = -20.
    EXPECT_FLOAT_EQ(Mixer("SoundVolume"), -20);
    EXPECT_EQ(TextOf(s, "Content/Body/SoundVolume/TxtValue"), "10%");
    Obj(s, "Content/Body/UiScale/Slider").GetComponent<Slider>()->SetValue(150);
    // The scale is read from the canvas scaler, where it takes effect, and not from the slider:
    // 150 percent arrives there as the factor 1.5.
    auto* scaler = MyGameEntry::UI().Helper().MasterCanvas().GetComponent<CanvasScaler>();
    EXPECT_FLOAT_EQ(scaler->UserScale(), 1.5f);
    EXPECT_EQ(ScriptPlayer::Click("UIPopup_Setting/Content/Body/Notation/BtnNotation"), "done");
    Frames(1);
    EXPECT_EQ(Global::Get().NumberNotation, 1);

    CloseForm("UIPopup_Setting");
    UIPopup_Setting& again = OpenForm<UIPopup_Setting>("UIPopup_Setting");
    EXPECT_TRUE(Obj(again, "Content/Body/Music/BtnMusic/Off").ActiveSelf());

    Restart();
    // The record is read before the popup is opened again, so the value comes from the restart and
    // not from anything the popup might write.
    EXPECT_FALSE(SaveComponent::Get().FindSaveData<SettingSaveDate>()->GetMusicState());
    UIPopup_Setting& after = OpenForm<UIPopup_Setting>("UIPopup_Setting");
    EXPECT_TRUE(Obj(after, "Content/Body/Music/BtnMusic/Off").ActiveSelf());
    EXPECT_EQ(Mixer("MusicVolume"), -100);
    EXPECT_FLOAT_EQ(Mixer("SoundVolume"), -20);
    EXPECT_FLOAT_EQ(MyGameEntry::UI().Helper().MasterCanvas().GetComponent<CanvasScaler>()->UserScale(), 1.5f);
    EXPECT_EQ(Obj(after, "Content/Body/UiScale/Slider").GetComponent<Slider>()->Value(), 150);
    EXPECT_EQ(Global::Get().NumberNotation, 1);
    EXPECT_EQ(GlobalTools::serializeNumber(12345, 0), "1.23E+4");
}

TEST_F(SettingPopupTest, TheScientificNotationKeepsThreeDigitsAndSmallAmountsAsTheyAre) {
    Global::Get().NumberNotation = 1;
    struct Case {
        float num;
        const char* text;
    };
    // Below 10000 the number stays plain. From there the mantissa has at most three digits without
    // trailing zeros: 12345 is 1.2345E+4 and gives 1.23E+4. 99999 rounds from 9.9999 up to 10,
    // which must carry into the exponent as 1E+5 and not print as 10E+4. The last case lies close
    // to the largest float.
    for (Case c : {Case{9999, "9999"}, Case{10000, "1E+4"}, Case{12345, "1.23E+4"}, Case{99999, "1E+5"}, Case{2.5e9f, "2.5E+9"},
                   Case{3.4e38f, "3.4E+38"}})
        EXPECT_EQ(GlobalTools::serializeNumber(c.num, 0), c.text) << c.num;
    Global::Get().NumberNotation = 0;
    EXPECT_EQ(GlobalTools::serializeNumber(12345, 0), "12.3K");
}

TEST_F(SettingPopupTest, ChoosingALanguageRewritesOpenLabelsAtOnceAndCollapsesTheList) {
    // The language is set first because the texts expected below are English, whatever language
    // the station started in.
    TextManager::instance().ChangeCurLanguageType(LanguageType::English);
    UIPopup_Setting& s = OpenForm<UIPopup_Setting>("UIPopup_Setting");
    const std::string version = "Content/Body/TxtVersion";
    EXPECT_EQ(TextOf(s, version), "Version: " + Global::Get().Version);
    EXPECT_EQ(ScriptPlayer::Click("UIPopup_Setting/Content/Body/Language/BtnLanguage"), "done");
    Frames(1);
    ASSERT_TRUE(s.IsLanguageShow());
    SceneObject& rows = Obj(s, "Content/Body/Languages/Rows");
    // The rows are addressed by position further down: 0 is English, the current language, and 2
    // is traditional Chinese.
    ASSERT_EQ(rows.ChildCount(), 3u);
    // The current language again: nothing changes, the list stays open.
    EXPECT_EQ(ScriptPlayer::Click("UIPopup_Setting/Content/Body/Languages/Rows/" + rows.Child(0)->Name()), "done");
    Frames(1);
    EXPECT_TRUE(s.IsLanguageShow());
    EXPECT_EQ(TextManager::instance().CurLanguageType(), LanguageType::English);

    // The button is pressed directly and no frame runs before the checks, so they hold only if the
    // click handler itself rewrites the open labels.
    rows.Child(2)->GetComponent<Button>()->Click();
    EXPECT_EQ(TextManager::instance().CurLanguageType(), LanguageType::ChineseTraditional);
    EXPECT_EQ(TextOf(s, version), "版本號：" + Global::Get().Version); // the same frame
    EXPECT_EQ(TextOf(s, "Content/Title/Text"), "設定");
    EXPECT_EQ(TextOf(s, "Content/Body/Language/BtnLanguage/TxtCurLanguage"), "中文繁體");
    EXPECT_FALSE(s.IsLanguageShow());
    EXPECT_TRUE(rows.Child(2)->Find("Select")->ActiveSelf());
    EXPECT_FALSE(rows.Child(0)->Find("Select")->ActiveSelf());
    // The record holds the language's own number, 3, and not the row's position, 2.
    EXPECT_EQ(SaveComponent::Get().FindSaveData<SettingSaveDate>()->CurLanguageType, 3);
}

TEST_F(SettingPopupTest, LoadingViewFollowsTheLanguageAndIsFullAfterTwoSeconds) {
    struct Case {
        int language, index;
    };
    // Languages 1 to 3 map to the indexes 0 to 2; numbers outside that range, such as 0, 4 and 9,
    // fall back to index 0.
    for (Case c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{0, 0}, Case{4, 0}, Case{9, 0}})
        EXPECT_EQ(UIView_Loading::LanguageIndex(c.language), c.index) << c.language;

    TextManager::instance().ChangeCurLanguageType(LanguageType::ChineseTraditional);
    // The view may still be open from the start. Closing it first makes OpenForm open it anew,
    // with texts in the new language and the bar at its beginning.
    if (IsOpen("UIView_Loading")) CloseForm("UIView_Loading");
    auto& loading = OpenForm<UIView_Loading>("UIView_Loading");
    EXPECT_EQ(TextOf(loading, "SafeArea/TxtTip"), "遊戲加載中......");
    EXPECT_EQ(TextOf(loading, "SafeArea/TxtVersion"), "版本號：" + Global::Get().Version);
    // The logo follows the language index, counted from 1 in the object names: traditional Chinese
    // has index 2 and shows Name3.
    EXPECT_TRUE(Obj(loading, "SafeArea/Logo/Name3").ActiveSelf());
    EXPECT_FALSE(Obj(loading, "SafeArea/Logo/Name1").ActiveSelf());
    // Opened 0.4 s ago: the bar grows by half per second, whatever the loading does, and stays full.
    Seconds(0.6f);
    // OpenForm has already used 0.4 s, so one second has passed, and at half per second the bar
    // stands at 0.5. The tolerance of 0.05 allows for 0.1 s of extra frames.
    EXPECT_NEAR(loading.Progress(), 0.5f, 0.05f);
    Seconds(1.0f);
    EXPECT_NEAR(loading.Progress(), 1.0f, 1e-4f);
    // Ten seconds at half per second would come to 5 without a limit; the fill has to stay at 1.
    Seconds(8.0f);
    EXPECT_FLOAT_EQ(Obj(loading, "SafeArea/Progress/Fill").GetComponent<Image>()->FillAmount(), 1.0f);
}

TEST_F(SettingPopupTest, DebugCurrencyActionsCheckTheirInput) {
    // The flag must be set before the popup is opened, since without it the popup does not stay
    // open, as the end of this test shows.
    Global::Get().IsDebug = true;
    auto& debug = OpenForm<UIPopup_Debug>("UIPopup_Debug");
    FrequentSaveData& wallet = *SaveComponent::Get().FindSaveData<FrequentSaveData>();
    auto* dropdown = Obj(debug, "Content/Body/CurrencyDropdown").GetComponent<Dropdown>();
    auto* input = Obj(debug, "Content/Body/CurrencyInput").GetComponent<InputField>();
    EXPECT_EQ(dropdown->Options().front(), "Coin");
    EXPECT_EQ(input->GetText(), "100000000");
    dropdown->SetValue(1); // Diamond
    // The balance is taken before the first action, and the expected values build on it, so the
    // amount the station starts with does not matter.
    const float diamonds = wallet.GetCurrency(EnumCurrency::Diamond);
    // Kind 0 adds, 1 takes away and 2 clears. The cases share one wallet and depend on their
    // order: 25 added, then 5 taken away, leaves 20 more than at the start. The refused inputs are
    // text, a negative number and 2147483648, one more than a signed 32-bit integer holds.
    struct Case {
        const char* input;
        int kind;
        float expected;
    };
    const Case cases[] = {
        {"abc", 0, diamonds},     {"-5", 0, diamonds},     {"0", 1, diamonds}, {"2147483648", 0, diamonds},
        {"25", 0, diamonds + 25}, {"5", 1, diamonds + 20}, {"abc", 2, 0}, // clear takes no input
    };
    for (const Case& c : cases) {
        input->SetText(c.input);
        debug.CurrencyAction(c.kind);
        EXPECT_FLOAT_EQ(wallet.GetCurrency(EnumCurrency::Diamond), c.expected) << c.input << " kind " << c.kind;
    }
    // Saving off and on: exactly one of the two buttons can be pressed.
    EXPECT_EQ(ScriptPlayer::Click("UIPopup_Debug/Content/Body/Buttons/BtnSaveOff"), "done");
    Frames(1);
    EXPECT_FALSE(Global::Get().IsSaveDate);
    EXPECT_FALSE(Obj(debug, "Content/Body/Buttons/BtnSaveOff").GetComponent<Button>()->IsInteractable());
    EXPECT_TRUE(Obj(debug, "Content/Body/Buttons/BtnSaveOn").GetComponent<Button>()->IsInteractable());
    // Saving is switched on again through the popup while it is still open.
    debug.SetSave(true);

    // Outside debug builds the popup does not stay open.
    CloseForm("UIPopup_Debug");
    Global::Get().IsDebug = false;
    MyGameEntry::UI().OpenUIForm("UIPopup_Debug");
    Seconds(0.6f);
    EXPECT_FALSE(IsOpen("UIPopup_Debug"));
}

TEST_F(SettingPopupTest, APopupTheToolkitClosesLeavesTheFormManagerToo) {
    UIForm& map = OpenForm("UIPopup_Map");
    auto* panel = map.Object().GetComponent<PopupPanel>();
    ASSERT_NE(panel, nullptr);
    // Set here so that the test does not depend on how the map popup is configured.
    panel->SetCloseOnDimClick(true);
    Tap({5, 5}); // on the dim, outside the card
    // The tap closes the panel without a call to CloseUIForm. If the manager kept the form in its
    // list, IsOpen would stay true and the OpenForm below would skip the opening.
    EXPECT_TRUE(Until([] { return !IsOpen("UIPopup_Map"); }, 1));
    // Closing hides the object and keeps it, which is why the reference may still be read here and
    // compared below.
    EXPECT_FALSE(map.Object().ActiveSelf());
    // Opened again, it is the same object and shows.
    UIForm& again = OpenForm("UIPopup_Map");
    EXPECT_EQ(&again, &map);
    EXPECT_TRUE(again.Object().ActiveInHierarchy());
}

} // namespace
} // namespace terminus::testing
