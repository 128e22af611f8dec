/*
 * Exercises the ready-made widgets through taps, typed text and elapsed time: dropdown, input
 * field, panels, safe area, toasts, data-built forms and the pop and counter animations. Buttons
 * and panel events write into one shared log, so its contents show both what happened and in what
 * order, and an unexpected tap or event shows up as an extra entry. Tests act, run enough frames
 * for a transition to finish, then compare state, screen rectangles and log. Several clear the log
 * between stages to keep the expected lists short.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Panels.h"
#include "platform/ui/SafeArea.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiAnimation.h"

using namespace terminus;
using namespace terminus::uitest;

namespace {

struct WidgetsTest : UiFixture {
    SceneObject& canvas = MakeCanvas();
    std::vector<std::string> log;

    // The button reports its clicks by adding its name to the log, so a test can see which button
    // a tap reached.
    Button& MakeButton(SceneObject& parent, const std::string& name, const Vec2& pos) {
        SceneObject& o = Box(parent, name, pos, {100, 50});
        auto& b = o.AddComponent<Button>();
        // name is captured by copy because the handler outlives this call, while the parameter is
        // just a reference.
        b.OnClick.Add(this, [this, name] { log.push_back(name); });
        return b;
    }
    // A full-screen child of the canvas.
    SceneObject& Screenful(SceneObject& parent, const std::string& name) {
        SceneObject& o = world.CreateObject(name, &parent);
        auto& rt = o.AddComponent<RectTransform>();
        // Anchors on opposite corners with a zero sizeDelta make it exactly as large as its
        // parent, and it follows when the parent changes size. No Image is added, so by itself it
        // brings no graphic that could take hits.
        rt.SetAnchors({0, 0}, {1, 1});
        rt.SetSizeDelta({0, 0});
        return o;
    }
    static void ExpectRect(const UiRect& got, const UiRect& want) {
        EXPECT_NEAR(got.x, want.x, 1e-3f);
        EXPECT_NEAR(got.y, want.y, 1e-3f);
        EXPECT_NEAR(got.width, want.width, 1e-3f);
        EXPECT_NEAR(got.height, want.height, 1e-3f);
    }
    // Puts a panel's four events into the same log as the button clicks, which lets a test check
    // their order against each other.
    void Watch(UiPanel& p) {
        p.OnShowStarted.Add(this, [this] { log.push_back("show started"); });
        p.OnShowFinished.Add(this, [this] { log.push_back("show finished"); });
        p.OnHideStarted.Add(this, [this] { log.push_back("hide started"); });
        p.OnHideFinished.Add(this, [this] { log.push_back("hide finished"); });
    }
};

TEST_F(WidgetsTest, DropdownOpensAListAndTakesTheChoice) {
    SceneObject& o = Box(canvas, "Currency", {100, 400}, {200, 50});
    SceneObject& label = Box(o, "Label", {0, 0}, {200, 50}, false);
    auto& dd = o.AddComponent<Dropdown>();
    // The dropdown writes the chosen option into this Text; with nothing chosen yet it shows the
    // first one, Coin.
    dd.SetCaptionText(&label.AddComponent<Text>());
    dd.SetOptions({"Coin", "Diamond", "Gem"});
    std::vector<int> chosen;
    dd.OnValueChanged.Add(this, [&](int v) { chosen.push_back(v); });
    // Covers (650, 50) to (750, 100), so the taps at (700, 75) below land on its centre whenever
    // nothing is above it.
    MakeButton(canvas, "Behind", {650, 50});
    EXPECT_EQ(label.GetComponent<Text>()->GetText(), "Coin");

    Tap(Center(o));
    // ASSERT because the items are used next, and they are there for an open list.
    ASSERT_TRUE(dd.IsExpanded());
    ASSERT_NE(dd.Item(1), nullptr);
    EXPECT_EQ(dd.Item(1)->Name(), "Item 1: Diamond");
    // The dropdown's lower edge is at 400, and the first item's lower edge lies 60 under it.
    EXPECT_NEAR(ScreenRect(*dd.Item(0)).y + 60, 400, 1e-3f) << "the list opens below";
    Tap(Center(*dd.Item(1)));
    EXPECT_FALSE(dd.IsExpanded());
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_EQ(dd.Value(), 1);
    EXPECT_EQ(label.GetComponent<Text>()->GetText(), "Diamond");

    // A tap beside the open list closes it and reaches nothing under it.
    Tap(Center(o));
    ASSERT_TRUE(dd.IsExpanded());
    Tap({700, 75});
    EXPECT_FALSE(dd.IsExpanded());
    EXPECT_TRUE(log.empty()) << "the blocker took the tap";
    EXPECT_EQ(chosen.size(), 1u);
    // The same tap once more, now with the list closed: it reaches the button, so the blocker went
    // away with the list.
    Tap({700, 75});
    EXPECT_EQ(log, std::vector<std::string>{"Behind"});

    // Near the bottom of the screen the list opens upwards; choosing the same option tells nothing.
    o.GetComponent<RectTransform>()->SetAnchoredPosition({100, 20});
    // The dropdown now spans y 20 to 70. With just 20 pixels beneath it the list goes above, its
    // lower edge on the dropdown's top at 70.
    Tap(Center(o));
    ASSERT_TRUE(dd.IsExpanded());
    EXPECT_NEAR(ScreenRect(*dd.List()).y, 70, 1e-3f);
    Tap(Center(*dd.Item(1)));
    // Diamond was already the value, so the list closes without another OnValueChanged.
    EXPECT_EQ(chosen.size(), 1u);
    dd.SetValue(9);
    // There are three options, so the last index is 2.
    EXPECT_EQ(dd.Value(), 2) << "clamped to the options";
}

TEST_F(WidgetsTest, InputFieldTakesKeyboardTextWithinItsRules) {
    SceneObject& o = Box(canvas, "Amount", {100, 400}, {200, 50});
    SceneObject& textObj = Box(o, "Text", {0, 0}, {200, 50}, false);
    SceneObject& placeholder = Box(o, "Placeholder", {0, 0}, {200, 50}, false);
    auto& field = o.AddComponent<InputField>();
    field.SetTextComponent(&textObj.AddComponent<Text>());
    field.SetPlaceholder(&placeholder);
    field.SetContentType(InputField::ContentType::IntegerNumber);
    field.SetCharacterLimit(5);
    std::vector<std::string> host;
    // The handler is how the host learns when to start and stop text input. The test records each
    // call, so repeated or missing ones would show.
    ui.SetTextInputHandler([&](bool active, const UiRect& r) { host.push_back(active ? "start" : "stop"); });
    field.OnSubmit.Add(this, [this](const std::string& s) { log.push_back("submit " + s); });
    field.OnEndEdit.Add(this, [this](const std::string& s) { log.push_back("end " + s); });
    EXPECT_TRUE(placeholder.ActiveSelf());

    // Text goes to the focused field, and there is none before the first tap.
    ui.SendText("1");
    EXPECT_EQ(field.GetText(), "") << "no focus, no text";
    Tap(Center(o));
    EXPECT_TRUE(field.IsFocused());
    EXPECT_EQ(host, std::vector<std::string>{"start"});
    ui.SendText("-1a2");
    // The field holds -12 after the first call, as the letter was dropped. Here the sign is
    // refused because it would not come first, 3 and 4 fill the limit of five, and the rest is
    // dropped.
    ui.SendText("-34567");
    EXPECT_EQ(field.GetText(), "-1234") << "digits only, a sign only first, five characters";
    EXPECT_EQ(textObj.GetComponent<Text>()->GetText(), "-1234");
    EXPECT_FALSE(placeholder.ActiveSelf());
    ui.SendKey(TextKey::Backspace);
    // Enter submits first and ends the edit second, and the focus goes with it.
    ui.SendKey(TextKey::Enter);
    EXPECT_EQ(log, (std::vector<std::string>{"submit -123", "end -123"}));
    EXPECT_FALSE(field.IsFocused());
    EXPECT_EQ(host, (std::vector<std::string>{"start", "stop"}));

    // Escape restores the text the edit began with; a press elsewhere ends the edit.
    log.clear();
    Tap(Center(o));
    // Makes the text differ from the one the edit began with, so that Escape has something to
    // undo.
    ui.SendText("9");
    ui.SendKey(TextKey::Escape);
    EXPECT_EQ(field.GetText(), "-123");
    Tap(Center(o));
    Tap({700, 100});
    EXPECT_FALSE(field.IsFocused());
    // One end from Escape and one from the press elsewhere. Neither counts as a submit.
    EXPECT_EQ(log, (std::vector<std::string>{"end -123", "end -123"}));

    // Code goes through the same rules; standard text counts characters, not bytes.
    field.SetText("12-34x567");
    // The sign after 12 and the x are dropped, then the limit of five cuts off 6 and 7.
    EXPECT_EQ(field.GetText(), "12345");
    field.SetContentType(InputField::ContentType::Standard);
    field.SetCharacterLimit(3);
    field.SetText("你好吗呀\n");
    // Each of these characters takes three bytes in UTF-8, so a limit of 3 counted in bytes would
    // leave just the first. The line break is not kept either.
    EXPECT_EQ(field.GetText(), "你好吗");
    Tap(Center(o));
    // Backspace has to take off one whole character, three bytes here; removing one byte would
    // leave broken UTF-8.
    ui.SendKey(TextKey::Backspace);
    EXPECT_EQ(field.GetText(), "你好");
}

TEST_F(WidgetsTest, PopupOverADimBlocksWhatIsUnderItUntilHidden) {
    Button& under = MakeButton(canvas, "Under", {100, 100});
    // The order of 10 puts the popup's canvas above the one holding Under.
    SceneObject& popups = MakeCanvas("Popups", 10);
    SceneObject& root = Screenful(popups, "UIPopup_Test");
    // Built before the panel is added, under the name Content; the panel treats the child of that
    // name as its window.
    SceneObject& content = Box(root, "Content", {300, 250}, {200, 100});
    MakeButton(content, "Ok", {50, 25});
    auto& popup = root.AddComponent<PopupPanel>();
    Watch(popup);
    // The test never creates the dim: the panel makes it when it is added.
    ASSERT_NE(popup.Dim(), nullptr);
    EXPECT_EQ(popup.Dim()->Object().Name(), "Dim");
    EXPECT_FALSE(ui.IsCovered(under)) << "a hidden popup blocks nothing";

    popup.Show();
    EXPECT_TRUE(popup.IsVisible());
    EXPECT_TRUE(ui.IsCovered(under)) << "the dim blocks from the start of the show";
    // Longer than the show takes, so the state, the dim and the scale can be checked at their
    // final values.
    Run(0.3f);
    EXPECT_EQ(popup.GetState(), UiPanel::State::Shown);
    EXPECT_NEAR(popup.Dim()->Alpha(), 0.6f, 1e-5f);
    EXPECT_EQ(content.LocalScale(), Vec3(1, 1, 1));
    Tap(Center(under.Object()));
    // No Under entry was added, and without SetCloseOnDimClick the tap does not start a hide
    // either.
    EXPECT_TRUE(log == (std::vector<std::string>{"show started", "show finished"})) << "the tap hit the dim";
    Tap(Center(*content.FindChild("Ok")));
    EXPECT_EQ(log.back(), "Ok");

    // Asked to, a tap on the dim closes it; while it hides it no longer blocks; hidden, it is switched off.
    log.clear();
    popup.SetCloseOnDimClick(true);
    // Outside the content, which covers (300, 250) to (500, 350), so the tap lands on the dim.
    Tap({50, 550});
    EXPECT_EQ(popup.GetState(), UiPanel::State::Hiding);
    // Checked with the hide still running: Under is free at once, not when the fade ends.
    EXPECT_FALSE(ui.IsCovered(under));
    Run(0.3f);
    EXPECT_EQ(log, (std::vector<std::string>{"hide started", "hide finished"}));
    EXPECT_FALSE(root.ActiveSelf());
    Tap(Center(under.Object()));
    EXPECT_EQ(log.back(), "Under");

    // Shown again, a hide half way turns back on Show.
    log.clear();
    popup.Show();
    Run(0.3f);
    popup.Hide();
    // One frame gets the hide under way without letting it finish.
    Frame();
    popup.Show();
    Run(0.3f);
    // The broken-off hide leaves a start without a finish, so code that waits for OnHideFinished
    // must not count on one for each OnHideStarted.
    EXPECT_EQ(log, (std::vector<std::string>{"show started", "show finished", "hide started", "show started", "show finished"}));
    // The finish of the dropped hide must not come through later and switch the popup off.
    EXPECT_TRUE(root.ActiveSelf());
}

TEST_F(WidgetsTest, DrawerSlidesInAndItsOverlayCanCloseIt) {
    SceneObject& root = Screenful(canvas, "Drawer");
    // 300 wide at the left edge; closed, the drawer shifts it by its own width to x = -300.
    SceneObject& content = Box(root, "Content", {0, 0}, {300, 600});
    auto& drawer = root.AddComponent<DrawerPanel>();
    drawer.SetSide(DrawerPanel::Side::Left);
    Watch(drawer);
    int overlayTaps = 0;
    drawer.OnOverlayClicked.Add(this, [&] { ++overlayTaps; });
    ASSERT_NE(drawer.Overlay(), nullptr);
    EXPECT_NEAR(ScreenRect(content).x, -300, 1e-3f) << "closed: off the left edge";

    drawer.Open();
    // After a single frame the content must be on its way, neither still closed nor already open.
    Frame();
    EXPECT_GT(ScreenRect(content).x, -300);
    EXPECT_LT(ScreenRect(content).x, 0);
    Run(0.3f);
    EXPECT_TRUE(drawer.IsOpen());
    EXPECT_NEAR(ScreenRect(content).x, 0, 1e-3f);

    // To the right of the 300 wide content, so it is the overlay that takes the tap.
    Tap({600, 300});
    EXPECT_EQ(overlayTaps, 1);
    EXPECT_TRUE(drawer.IsOpen()) << "the overlay closes it only when asked to";
    drawer.SetCloseOnOverlayClick(true);
    Tap({600, 300});
    EXPECT_TRUE(drawer.IsClosing());
    Run(0.3f);
    EXPECT_TRUE(drawer.IsClosed());
    // The first overlay tap left nothing in the log, since it raised OnOverlayClicked without
    // starting a hide.
    EXPECT_EQ(log, (std::vector<std::string>{"show started", "show finished", "hide started", "hide finished"}));

    // Instant panels finish within the call.
    log.clear();
    SceneObject& v = Screenful(canvas, "View");
    auto& view = v.AddComponent<ViewPanel>();
    Watch(view);
    // Zero durations leave nothing to animate, so both events have to fire inside Show, with no
    // frame run in between.
    view.SetDurations(0, 0);
    view.Show();
    EXPECT_EQ(log, (std::vector<std::string>{"show started", "show finished"}));
    // The test adds no CanvasGroup itself; the panel brings one along and sets its alpha.
    EXPECT_FLOAT_EQ(v.GetComponent<CanvasGroup>()->Alpha(), 1);
}

TEST_F(WidgetsTest, SafeAreaFollowsTheScreen) {
    SceneObject& panel = Screenful(canvas, "SafeArea");
    auto& safe = panel.AddComponent<SafeArea>();
    ExpectRect(ScreenRect(panel), UiRect{0, 0, 800, 600}); // the whole window on a desktop

    // Leaves 60 free at the bottom and 600 - 560 = 40 at the top.
    Screen::Current().SetSafeArea({0, 60, 800, 500});
    Frame();
    ExpectRect(ScreenRect(panel), UiRect{0, 60, 800, 500});
    // Turned: applied again within the frame.
    Screen::Current().SetSize(600, 800);
    // Size and safe area change separately, but both before the next frame, so the panel is
    // compared with the pair that belongs together.
    Screen::Current().SetSafeArea({0, 0, 600, 740});
    Frame();
    ExpectRect(ScreenRect(panel), UiRect{0, 0, 600, 740});
    // With the vertical axis left out the panel takes the full height of 800 again. The change
    // applies within the call, without a frame.
    safe.SetConform(true, false);
    ExpectRect(ScreenRect(panel), UiRect{0, 0, 600, 800});
    safe.SetConform(true, true);
    safe.SetSimulatedInsets(10, 0, 10, 40);
    // The simulated insets come on top of the real safe area: 600 - 10 - 10 = 580 wide and 740 -
    // 40 = 700 high.
    ExpectRect(ScreenRect(panel), UiRect{10, 0, 580, 700});

    // With a layout group the offset goes to its top padding, replacing the last one.
    Screen::Current().SetSafeArea({0, 30, 600, 740});
    SceneObject& column = Screenful(canvas, "Column");
    auto& group = column.AddComponent<VerticalLayoutGroup>();
    // Set before SafeArea is added, so that 8 is the base the offset is added to: 8 + 30 = 38.
    group.SetPadding({0, 0, 8, 0});
    column.AddComponent<SafeArea>();
    EXPECT_FLOAT_EQ(group.GetPadding().top, 38);
    Screen::Current().SetSafeArea({0, 44, 600, 700});
    Frame();
    // 8 + 44 = 52. Adding to the earlier 38 would give 82, and the padding would grow with each
    // change.
    EXPECT_FLOAT_EQ(group.GetPadding().top, 52);
    ExpectRect(ScreenRect(column), UiRect{0, 0, 600, 800}); // anchors left alone
}

TEST_F(WidgetsTest, ToastsRiseRestAndFadeSeveralAtOnce) {
    SceneObject& layer = Screenful(canvas, "UITop_Toast");
    auto& pool = layer.AddComponent<ToastPool>();
    // The template is given as a field, the way a layout would give it. The result is 1 for the
    // one field applied.
    ASSERT_TRUE(ComponentRegistry::Current().ApplyFields("ToastPool", pool, json::Value::parse(R"({"template":
        {"name": "Tip", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [400, 80]}},
                                        {"type": "Image", "fields": {"color": [0, 0, 0, 0.8]}}],
         "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}})")) == 1);

    SceneObject* first = pool.Show("Not enough diamonds", 95);
    ASSERT_NE(first, nullptr);
    auto* rt = first->GetComponent<RectTransform>();
    // The toast is anchored at the centre of the screen: half the screen, 300, plus half its own
    // height, 40, puts it 340 below.
    EXPECT_FLOAT_EQ(rt->AnchoredPosition().y, -340) << "starts just below the screen";
    Run(0.5f);
    EXPECT_NEAR(rt->AnchoredPosition().y, 95, 1e-3f);
    // The fade ends at the template's own alpha of 0.8, not at 1.
    EXPECT_NEAR(first->GetComponent<Image>()->Alpha(), 0.8f, 1e-5f);
    EXPECT_EQ(first->FindChild("Text")->GetComponent<Text>()->GetText(), "Not enough diamonds");
    SceneObject* second = pool.Show("Saved");
    // The first toast is still on show, so the second needs its own object and must not take over
    // its text.
    EXPECT_NE(second, first);
    EXPECT_EQ(pool.ActiveCount(), 2u);
    // The first has now lived 2.1 seconds and is over, while the second is at 1.6 and stays.
    Run(1.6f);
    EXPECT_FALSE(first->ActiveSelf()) << "a toast lives two seconds";
    EXPECT_EQ(pool.ActiveCount(), 1u);
    EXPECT_EQ(pool.Show("Again"), first) << "idle toasts are reused";
    Run(2.1f);
    EXPECT_EQ(pool.ActiveCount(), 0u);
    // Three toasts were shown with two objects, and both stay in the pool once idle.
    EXPECT_EQ(pool.PooledCount(), 2u);
}

// A form written in data: the toolkit's components take their fields and references from the layout.
constexpr const char* kForm = R"({"name": "UIPopup_Form", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
    {"type": "PopupPanel", "fields": {"closeOnDimClick": true, "showDuration": 0.1}}],
  "children": [{"name": "Content", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [600, 500]}}],
    "children": [
      {"name": "NormalBtn", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [100, 50]}}, {"type": "Image"},
        {"type": "Button", "fields": {"holdRepeat": true, "repeatDelay": 0.5, "targetGraphic": {"ref": "Face"}}}],
       "children": [{"name": "Face", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"cornerRadius": 12,
                                                      "outline": true, "outlineColor": "#3070F6"}}]}]},
      {"name": "Goods", "components": [{"type": "RectTransform"}, {"type": "ToggleGroup", "fields": {"allowSwitchOff": true}}],
       "children": [{"name": "Item", "components": [{"type": "RectTransform"}, {"type": "Image"},
         {"type": "Toggle", "fields": {"isOn": true, "group": {"ref": ".."}, "graphic": {"ref": "Mark"}}}],
         "children": [{"name": "Mark", "components": [{"type": "RectTransform"}]}]}]},
      {"name": "Slider", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "Slider", "fields": {"minValue": 1, "maxValue": 8, "value": 20, "wholeNumbers": true, "fillRect": {"ref": "Fill"}}}],
       "children": [{"name": "Fill", "components": [{"type": "RectTransform"}]}]},
      {"name": "List", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "ScrollView", "fields": {"horizontal": true, "vertical": false, "movementType": "Clamped", "content": {"ref": "Items"}}}],
       "children": [{"name": "Items", "components": [{"type": "RectTransform"}]}]},
      {"name": "Amount", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "InputField", "fields": {"contentType": "IntegerNumber", "characterLimit": 4, "text": "12a345",
                                          "textComponent": {"ref": "Text"}}}],
       "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
      {"name": "Currency", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "Dropdown", "fields": {"options": ["Coin", "Diamond"], "value": 1, "captionText": {"ref": "Label"}}}],
       "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]}]})";

TEST_F(WidgetsTest, FormsAreWrittenInData) {
    auto tmpl = SceneTemplate::FromJson(json::Value::parse(kForm));
    ASSERT_TRUE(tmpl);
    // Created under the canvas, which the popup's stretched anchors then fill.
    SceneObject& form = world.Instantiate(*tmpl, &canvas);
    auto* popup = form.GetComponent<PopupPanel>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->CloseOnDimClick());
    EXPECT_FLOAT_EQ(popup->ShowDuration(), 0.1f);
    // The data names no content for the panel; it picks up the child called Content by itself.
    EXPECT_EQ(popup->Content(), form.Find("Content"));

    auto* button = FindWidget<Button>(form, "Content/NormalBtn");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->HoldRepeat());
    EXPECT_FLOAT_EQ(button->RepeatDelay(), 0.5f);
    // A ref is a path from the object that holds the component, so Face is a child of the button's
    // own object.
    EXPECT_EQ(button->TargetGraphic(), FindWidget<Image>(form, "Content/NormalBtn/Face"));
    EXPECT_TRUE(FindWidget<Image>(form, "Content/NormalBtn/Face")->Outline());
    // A path that leads nowhere gives null, so callers can check for a widget that a layout leaves
    // out.
    EXPECT_EQ(FindWidget<Button>(form, "Content/Missing"), nullptr);

    auto* toggle = FindWidget<Toggle>(form, "Content/Goods/Item");
    ASSERT_NE(toggle, nullptr);
    // The item's ref is .. and leads up to Goods, its parent.
    EXPECT_EQ(toggle->Group(), FindWidget<ToggleGroup>(form, "Content/Goods"));
    EXPECT_TRUE(toggle->Group()->AllowSwitchOff());
    // isOn in the data has to reach the group as well, or the group would not know which toggle is
    // on.
    EXPECT_EQ(toggle->Group()->ActiveToggle(), toggle);
    EXPECT_TRUE(form.Find("Content/Goods/Item/Mark")->ActiveSelf());
    // The group allows this because the data sets allowSwitchOff; the mark goes off together with
    // the toggle.
    toggle->SetIsOn(false);
    EXPECT_FALSE(form.Find("Content/Goods/Item/Mark")->ActiveSelf());

    auto* slider = FindWidget<Slider>(form, "Content/Slider");
    EXPECT_FLOAT_EQ(slider->Value(), 8) << "the value clamps into the range once every field is in";
    EXPECT_EQ(slider->FillRect(), form.Find("Content/Slider/Fill")->GetComponent<RectTransform>());

    auto* scroll = FindWidget<ScrollView>(form, "Content/List");
    EXPECT_TRUE(scroll->Horizontal());
    EXPECT_EQ(scroll->Movement(), ScrollView::MovementType::Clamped);
    EXPECT_EQ(scroll->Content(), form.Find("Content/List/Items")->GetComponent<RectTransform>());

    // The text from the data passes the same rules as typed text: 12a345 loses the letter and is
    // cut at four characters.
    EXPECT_EQ(FindWidget<InputField>(form, "Content/Amount")->GetText(), "1234");
    EXPECT_EQ(FindWidget<Text>(form, "Content/Amount/Text")->GetText(), "1234");
    // A value of 1 is the second option, and the caption shows it without any tap.
    EXPECT_EQ(FindWidget<Text>(form, "Content/Currency/Label")->GetText(), "Diamond");
}

TEST_F(WidgetsTest, PopsAndCountersRunOnTheTweens) {
    SceneObject& card = Box(canvas, "Card", {0, 0}, {100, 100});
    bool popped = false;
    PopIn(card, 0.25f, [&] { popped = true; });
    // The starting scale is set within the call, before any frame runs, so the card is not seen at
    // full size first. z stays at 1.
    EXPECT_EQ(card.LocalScale(), Vec3(0.8f, 0.8f, 1));
    Run(0.3f);
    EXPECT_TRUE(popped);
    EXPECT_EQ(card.LocalScale(), Vec3(1, 1, 1));
    // PopIn fades as well as scales, and gives the card the CanvasGroup it needs for that.
    EXPECT_FLOAT_EQ(card.GetComponent<CanvasGroup>()->Alpha(), 1);
    bool gone = false;
    PopOut(card, 0.2f, [&] { gone = true; });
    Run(0.25f);
    EXPECT_TRUE(gone);
    EXPECT_FLOAT_EQ(card.GetComponent<CanvasGroup>()->Alpha(), 0);

    Text& count = card.AddComponent<Text>();
    // CountTo returns its tween, so the ease can still be changed before the first frame. Linear
    // makes the halfway value exactly 500.
    CountTo(count, 1000, 0, 1.0f)->SetEase(Ease::Linear);
    // The starting number is written at once, not at the first frame.
    EXPECT_EQ(count.GetText(), "1000");
    Run(0.5f);
    EXPECT_EQ(count.GetText(), "500");
    Run(0.6f);
    EXPECT_EQ(count.GetText(), "0");
    // The formatter gets the value as a double with its fraction: 2.5 * 10 = 25. Rounded to a
    // whole number first, it could not end at 25.
    CountTo(count, 0, 2.5, 0.5f, [](double v) { return std::to_string(static_cast<int>(v * 10)); });
    Run(0.6f);
    EXPECT_EQ(count.GetText(), "25");
}

} // namespace
