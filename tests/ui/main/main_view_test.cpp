// The main view, the currency bar and the toasts in the running station, driven as a player would.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../game/RunningStation.h"
#include "core/GameEvents.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "game/Script.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "persistence/TimerSaveData.h"
#include "platform/audio/Audio.h"
#include "platform/ui/Graphic.h"
#include "ui/main/MainForms.h"
#include "util/GlobalTools.h"

namespace terminus::testing {
namespace {

// Counts the clips the game starts.
class CountingBackend : public SilentAudioBackend {
public:
    // Keyed by clip name. Reading a clip that has not started yet creates its entry with 0, so
    // tests can take a count beforehand without a check.
    std::map<std::string, int> started;
    Voice Start(const std::string& clip, float fromSeconds, bool loop, float gain, float pan) override {
        // Counts first, then lets the silent backend make the voice, so the game gets a usable
        // voice and nothing is heard.
        ++started[clip];
        return SilentAudioBackend::Start(clip, fromSeconds, loop, gain, pan);
    }
};

struct MainViewTest : RunningStation {
    // Needs the main view to be open, as it is in the running station; the same holds for the bar
    // below.
    UIView_Main& Main() { return *dynamic_cast<UIView_Main*>(MyGameEntry::UI().GetUIForm("UIView_Main")); }
    UITop_TopCurrency& Bar() { return *dynamic_cast<UITop_TopCurrency*>(MyGameEntry::UI().GetUIForm("UITop_TopCurrency")); }
    SceneObject& Obj(UIForm& form, const char* path) {
        SceneObject* o = form.Object().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    std::string TextOf(UIForm& form, const char* path) { return Obj(form, path).GetComponent<Text>()->GetText(); }
    // This is the live save data the game itself reads, so a test moves a timer, or the wallet
    // below, by writing to it.
    TimerSaveData& Timer() { return *SaveComponent::Get().FindSaveData<TimerSaveData>(); }
    FrequentSaveData& Wallet() { return *SaveComponent::Get().FindSaveData<FrequentSaveData>(); }
    // The audio system takes ownership of the backend; the returned reference is valid only while
    // that backend stays set. Clips started before this call are not counted.
    CountingBackend& CountSounds() {
        auto backend = std::make_unique<CountingBackend>();
        CountingBackend& b = *backend;
        AudioSystem::Current().SetBackend(std::move(backend));
        return b;
    }
};

TEST_F(MainViewTest, BoostCountdownRoundsUpAndTheButtonWaitsOutTheCooldown) {
    // Member pointers let the same steps run on both boosts, although their timers and cooldowns
    // are different fields.
    struct Boost {
        float TimerSaveData::*remaining;
        float Global::*cooldown;
        const char* slot;
        const char* running;
        const char* text;
        const char* button;
    };
    const Boost boosts[] = {
        {&TimerSaveData::QueueTimeAddTime, &Global::AdQueueTimeAddCd, "SafeArea/LeftBar/QueueTimeAdd",
         "SafeArea/LeftBar/QueueTimeAdd/QueueTimeAddTime", "SafeArea/LeftBar/QueueTimeAdd/QueueTimeAddTime/Pill/TxtQueueTimeAddTime",
         "SafeArea/LeftBar/QueueTimeAdd/BtnQueueTimeAdd"},
        {&TimerSaveData::CustomerAddTime, &Global::AdCustomerAddCd, "SafeArea/LeftBar/CustomerAdd",
         "SafeArea/LeftBar/CustomerAdd/CustomerAddTime", "SafeArea/LeftBar/CustomerAdd/CustomerAddTime/Pill/TxtCustomerAddTime",
         "SafeArea/LeftBar/CustomerAdd/BtnCustomerAdd"},
    };
    for (const Boost& b : boosts) {
        SCOPED_TRACE(b.slot);
        Timer().*b.remaining = 0.4f;
        Frames(1);
        EXPECT_EQ(TextOf(Main(), b.text), "00:01"); // 0.4 s left shows a whole second
        EXPECT_TRUE(Obj(Main(), b.running).ActiveSelf());
        EXPECT_FALSE(Obj(Main(), b.button).ActiveSelf());

        // Ended: the countdown hides and the button stays away for the cooldown.
        Timer().*b.remaining = 0;
        // The cooldown is set in the same step as the timer runs out. With both at 0 for a frame,
        // the button would come back at once.
        Global::Get().*b.cooldown = 180;
        Frames(2);
        EXPECT_FALSE(Obj(Main(), b.running).ActiveSelf());
        EXPECT_FALSE(Obj(Main(), b.button).ActiveSelf());
        Global::Get().*b.cooldown = 0;
        Frames(1);
        EXPECT_TRUE(Obj(Main(), b.button).ActiveSelf());
        EXPECT_TRUE(Obj(Main(), b.slot).ActiveSelf());
    }
    // 3661.2 s rounds up to 3662 = 3600 + 60 + 2, hence 01:01:02. The single frame takes off too
    // little to reach 3661. From an hour on the text has an hours part, unlike the 00:01 above.
    Timer().DoubleIncomeTime = 3661.2f;
    Frames(1);
    EXPECT_EQ(TextOf(Main(), "SafeArea/LeftBar/DoubleIncome/DoubleIncomeTime/TxtDoubleIncomeTime"), "01:01:02");
}

TEST_F(MainViewTest, UpgradeSoundPlaysWhenTheMarkerTurnsOnNotWhileItStaysOn) {
    CountingBackend& sounds = CountSounds();
    SceneObject& marker = Obj(Main(), "SafeArea/BottomBar/BtnAdministration/Btn/RedPoint");
    // Adding the negative balance brings the coins to 0.
    Wallet().AddCurrency(EnumCurrency::Coin, -Wallet().GetCurrency(EnumCurrency::Coin)); // nothing affordable
    // The marker is refreshed about once a second, so 1.1 s covers at least one refresh.
    Seconds(1.1f);
    ASSERT_FALSE(marker.ActiveSelf());
    // The clip may have played before this point, so only the difference from here on is compared.
    const int before = sounds.started["TransportStationUpgradeTip"];
    Wallet().AddCurrency(EnumCurrency::Coin, 1e12f); // every upgrade is affordable: the marker turns on
    Seconds(1.1f);
    ASSERT_TRUE(marker.ActiveSelf());
    EXPECT_EQ(sounds.started["TransportStationUpgradeTip"], before + 1);
    Seconds(3.1f); // three more refreshes with the marker on
    EXPECT_EQ(sounds.started["TransportStationUpgradeTip"], before + 1);
}

TEST_F(MainViewTest, EveryRewardFliesEightIconsAndResearchAndDiamondsPlayTheSound) {
    CountingBackend& sounds = CountSounds();
    const Event::UIRect from{400, 300, 80, 40};
    struct Case {
        EnumCurrency currency;
        int sounds;
    };
    for (Case c : {Case{EnumCurrency::Coin, 0}, Case{EnumCurrency::Diamond, 1}, Case{EnumCurrency::AirfreightResearch, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.currency));
        const int before = sounds.started["DiamondEffect"];
        // Fires only the effect event and leaves the wallet alone, so the icons and the sound come
        // from the bar's reaction to the event.
        MyGameEntry::Event().Fire(nullptr, Event::CurrencyEffectEventArgs::Create(from, static_cast<int>(c.currency)));
        Frames(2);
        EXPECT_EQ(Bar().FlyingCount(), 8u);
        EXPECT_EQ(sounds.started["DiamondEffect"], before + c.sounds);
        // The sum is 1.31 s, so 1.5 s leaves a small margin, and the next currency starts with no
        // icon in flight.
        Seconds(1.5f); // 0.3 + 7 × 0.03 + 0.8 s: every icon has arrived and gone
        EXPECT_EQ(Bar().FlyingCount(), 0u);
    }
}

TEST_F(MainViewTest, BalancesCountToTheirNewValueAndTicketsChangeNoText) {
    const char* coins = "SafeArea/TopPanel/Row1/Coin/TxtMoneyNum";
    const char* paths[] = {coins, "SafeArea/TopPanel/Row1/Diamond/TxtDiamondNum", "SafeArea/TopPanel/Row2/LandResearch/TxtLandResearchNum",
                           "SafeArea/TopPanel/Row2/MaritimeResearch/TxtMaritimeResearchNum",
                           "SafeArea/TopPanel/Row2/AirfreightResearch/TxtAirfreightResearchNum"};
    // Lets a count that is still running finish, so that the texts noted next are final ones.
    Seconds(1);
    std::vector<std::string> before;
    for (const char* p : paths) before.push_back(TextOf(Bar(), p));
    Wallet().AddCurrency(EnumCurrency::VideoTicket, 5);
    MyGameEntry::Event().Fire(nullptr, Event::CurrencyChangeEventArgs::Create(10, 5));
    Seconds(1);
    for (size_t i = 0; i < std::size(paths); ++i) EXPECT_EQ(TextOf(Bar(), paths[i]), before[i]) << paths[i];

    const float start = Wallet().GetCurrency(EnumCurrency::Coin);
    Wallet().AddCurrency(EnumCurrency::Coin, 250000);
    Seconds(0.4f); // half way: between the two values
    // The value in between depends on the frame times, so the test asks only that it is neither
    // the old nor the new one.
    const std::string half = TextOf(Bar(), coins);
    EXPECT_NE(half, GlobalTools::serializeNumber(start, 0));
    EXPECT_NE(half, GlobalTools::serializeNumber(start + 250000, 0));
    Seconds(0.6f);
    // Compares with the wallet as it is now, not with start + 250000, because the station keeps
    // running and may earn coins meanwhile.
    EXPECT_EQ(TextOf(Bar(), coins), GlobalTools::serializeNumber(Wallet().GetCurrency(EnumCurrency::Coin), 0));

    // The scientific notation reaches the bar at once.
    UiPrefs::SetNotation(1);
    // One frame is enough here, as a change of notation rewrites the text without counting up.
    Frames(1);
    EXPECT_EQ(TextOf(Bar(), coins), GlobalTools::serializeNumber(Wallet().GetCurrency(EnumCurrency::Coin), 0));
    // The line above formats both sides with the same function and would also pass if the notation
    // had not changed; the "E+" proves that it did.
    EXPECT_NE(TextOf(Bar(), coins).find("E+"), std::string::npos);
    UiPrefs::SetNotation(0);
}

TEST_F(MainViewTest, ToastsRiseSeveralAtOnceAndLeaveAfterTwoSeconds) {
    MyGameEntry::UI().ShowToast("first");
    Frames(1);
    MyGameEntry::UI().ShowToast("second", 120);
    Frames(2);
    auto* toast = dynamic_cast<UITop_Toast*>(MyGameEntry::UI().GetUIForm("UITop_Toast"));
    ASSERT_NE(toast, nullptr);
    // Both messages live in the one toast form, and the second does not replace the first.
    EXPECT_EQ(toast->ActiveCount(), 2u);
    // The second toast started only a frame after the first, so 2.2 s is past the two seconds of
    // both.
    Seconds(2.2f);
    EXPECT_EQ(toast->ActiveCount(), 0u);
}

TEST_F(MainViewTest, EntryButtonsOpenTheirFormOrSayWhichTheyWouldOpen) {
    Seconds(1.2f); // the touch block of the start is gone
    // Asks the form manager by asset path, so it tells whether the form is open there and not what
    // is drawn.
    auto open = [](const char* form) { return MyGameEntry::UI().HasUIForm(UIComponent::GetUIFormAssetPath(form)); };
    // Click answers "done" when the press went through and otherwise a text with the reason, which
    // the failure message then shows.
    EXPECT_EQ(ScriptPlayer::Click("UIView_Main/SafeArea/RightBar/BtnMap/Btn"), "done");
    EXPECT_TRUE(Until([&] { return open("UIPopup_Map"); }, 1));
    MyGameEntry::UI().CloseUIForm("UIPopup_Map");
    // The closing popup needs time to leave, or it could still cover the next button.
    Seconds(0.5f);
    EXPECT_EQ(ScriptPlayer::Click("UIView_Main/SafeArea/RightBar/BtnLogin/Btn"), "done");
    EXPECT_TRUE(Until([&] { return open("UIPopup_Login"); }, 1));
    MyGameEntry::UI().CloseUIForm("UIPopup_Login");
    Seconds(0.5f);

    // Esc: settings when no popup shows; Esc again closes them.
    game->Back();
    // Esc leads to the settings only because both popups above were closed first.
    EXPECT_TRUE(Until([&] { return open("UIPopup_Setting"); }, 1));
    Seconds(0.5f);
    // The same key now finds a popup open and closes it instead of opening the settings again.
    game->Back();
    EXPECT_TRUE(Until([&] { return !open("UIPopup_Setting"); }, 1));
}

} // namespace
} // namespace terminus::testing
