// Every form template under assets/UI/Forms, opened in the running station in each language, at a
// portrait and a landscape window, at UI scale 100 % and 200 %: each text fits its rectangle measured
// with the real font, no widget leaves the window, and no control the player can use is covered.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../game/RunningStation.h"
#include "agents/EntityCustomer.h"
#include "agents/EntityGroups.h"
#include "config/TextManager.h"
#include "core/Global.h"
#include "core/UIComponent.h"
#include "platform/render/Fonts.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiHooks.h"
#include "platform/ui/UiSystem.h"
#include "ui/main/MainForms.h"

namespace terminus::testing {
namespace {

namespace fs = std::filesystem;

// Forms that need user data to show anything, with what their callers pass.
UserData DefaultUserData(const std::string& form) {
    // Each entry is a function run on every lookup, so a request object or a passenger handle is
    // made fresh for each opening and never shared between two forms.
    static const std::map<std::string, std::function<UserData()>> table = {
        {"UITop_Toast", [] { return UserData(std::string("Not enough diamonds!")); }},
        {"UIPopup_ExchangeMoney",
         [] {
             return UserData(std::vector<int>{20, 12000});
         }},
        {"UIView_ManagerAssign", [] { return UserData(2); }},
        {"UIPopup_TransportBuilding", [] { return UserData(2); }},
        {"UIPopup_ShopBuild", [] { return UserData(std::string("14")); }},
        {"UIPopup_ShopUpgrade", [] { return UserData(std::string("15")); }},
        {"UIPopup_ManagerGetNew", [] { return UserData(1); }},
        {"UIPopup_ManagerInfo", [] { return UserData(1); }},
        {"UIPopup_ManagerSpeedUp", [] { return UserData(1); }},
        {"UIPopup_GetMoney", [] { return UserData(false); }},
        {"UITop_PassengerCard",
         [] {
             for (EntityObjBase* e : EntityGroupService::Current().GetEntities("Customer"))
                 if (auto* c = dynamic_cast<EntityCustomer*>(e)) return UserData(ObjectHandle<EntityCustomer>(c));
             return UserData{};
         }},
        {"UIPopup_Confirm",
         [] {
             auto r = std::make_shared<UIPopup_Confirm::Request>();
             r->content1 = "Finish the build now?";
             r->price = 120;
             r->currency = 2;
             r->content2 = "The build completes at once.";
             return UserData(r);
         }},
    };
    // A form without an entry gets empty user data, so a new template is opened by the test
    // without being added here; only a form that shows nothing without data needs an entry.
    auto it = table.find(form);
    return it == table.end() ? UserData{} : it->second();
}

// Forms only their owner can show (it opens and closes them with its own state): not opened alone.
const std::map<std::string, std::string> kShownByTheirOwner = {
    {"UITop_Guide", "the tutorial shows it while a guide step runs"},
    {"UITop_PassengerCard", "a click on a passenger shows it over that passenger (the card's own test checks it stays in the window)"},
};

// The file name without ".json" serves as the form's name for opening it, so a template has to be
// named after its form. Subfolders are searched too, which lets a new template join the test by
// being there.
std::vector<std::string> FormNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(TERMINUS_SOURCE_ASSETS) / "UI" / "Forms"))
        if (e.is_regular_file() && e.path().extension() == ".json" && !kShownByTheirOwner.count(e.path().stem().string()))
            names.push_back(e.path().stem().string());
    // Directory iteration has no fixed order; sorting makes the forms open in the same order on
    // every machine.
    std::sort(names.begin(), names.end());
    return names;
}

// The search starts at the parent and stops before the root, so a mask on the object itself or on
// the form's root does not count. Check uses the result to let off content that a mask clips, such
// as rows scrolled out of a list.
bool UnderMask(const SceneObject& o, const SceneObject& root) {
    for (const SceneObject* p = o.Parent(); p && p != &root; p = p->Parent())
        if (p->GetComponent<RectMask>()) return true;
    return false;
}

// Visits a parent before its children. An inactive object ends its whole branch, and because the
// ancestors were tested on the way down, ActiveSelf is enough for each child.
void Walk(SceneObject& o, const std::function<void(SceneObject&)>& fn) {
    if (!o.ActiveSelf()) return;
    fn(o);
    for (SceneObject* c : o.Children()) Walk(*c, fn);
}

// A line that starts inside a Latin word (the box is narrower than the word).
bool BreaksAWord(const Text& text, const TextLayout& layout) {
    // Only ASCII letters and digits count. Chinese may break between any two characters, and the
    // bytes of its UTF-8 text lie outside these ranges, so such a break is no fault.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    // Starts at the second line, since the first cannot continue a word from a line above.
    for (size_t i = 1; i < layout.lines.size(); ++i) {
        const TextLine& line = layout.lines[i];
        // An empty line has no span of its own, so its firstSpan must not be used as an index.
        if (line.spanCount == 0) continue;
        const TextSpan& span = layout.spans[line.firstSpan];
        const std::string& run = text.Runs()[span.run].text;
        // "Upgrade" split after "Upgr" gives a second line with begin 4: bytes 3 and 4 are 'r' and
        // 'a', both letters, so it is a broken word. "Buy now" split after the space also has
        // begin 4, but byte 3 is a space, so it is fine. A span at the start of its run has no
        // byte before it and is passed over.
        if (span.begin > 0 && span.begin < run.size() && letter(run[span.begin - 1]) && letter(run[span.begin])) return true;
    }
    return false;
}

struct FormLayoutTest : RunningStation {
    // The text measurer is made from this library. As a member it outlives the test body and
    // TearDown, which takes the measurer out before the library is destroyed.
    render::FontLibrary fonts;
    // Counts the texts measured over all forms and settings, so that the test can tell a clean
    // result from one where nothing was looked at.
    int textsChecked = 0;

    void SetUp() override {
        RunningStation::SetUp();
        std::string error;
        // A failed assertion here leaves SetUp, and GoogleTest then skips the test body but still
        // calls TearDown.
        ASSERT_TRUE(fonts.Open(render::DefaultFontPaths(), error)) << error;
        UiHooks::Current().SetTextMeasurer(render::MakeTextMeasurer(fonts));
        Global::Get().IsDebug = true; // the debug popup shows
        // A passenger to show on the passenger card.
        ASSERT_TRUE(Until([] { return !EntityGroupService::Current().GetEntities("Customer").empty(); }, 30));
    }
    void TearDown() override {
        // The scope can be null when the start failed, and then there is no measurer to take out.
        // This comes before the base TearDown, while the station the hooks belong to still exists.
        if (scope) UiHooks::Current().SetTextMeasurer(nullptr);
        RunningStation::TearDown();
    }

    // What is wrong with the open form, one line each.
    std::vector<std::string> Check(UIForm& form, float width, float height) {
        std::vector<std::string> faults;
        UiSystem& ui = UiSystem::Current();
        // Sizes and screen rectangles are read below, so the layout has to be brought up to date
        // first.
        ui.UpdateLayout();
        SceneObject& root = form.Object();
        Walk(root, [&](SceneObject& o) {
            const std::string path = o.Path();
            auto* rt = o.GetComponent<RectTransform>();
            if (!rt) return;
            const bool masked = UnderMask(o, root);
            // Texts under a mask are measured as well: a mask may hide a row, but the row's text
            // must still fit its own box.
            if (auto* text = o.GetComponent<Text>(); text && text->Enabled() && !text->DisplayedText().empty()) {
                const TextLayout& l = text->Layout();
                const Vec2 box = rt->Size();
                ++textsChecked;
                // One line may be a little taller than its box (the font's leading is no ink); more is cut off.
                const float tallest = l.lines.size() <= 1 ? box.y * 1.15f + 1 : box.y + 1;
                // For a box 40 high, one line may be 40 × 1.15 + 1 = 47 high, while two lines may
                // be only 41. The width has one unit of slack for rounding.
                if (l.size.x > box.x + 1 || l.size.y > tallest)
                    faults.push_back(fmt::format("text '{}' needs {:.0f}x{:.0f} in {:.0f}x{:.0f}: {}", text->DisplayedText(), l.size.x,
                                                 l.size.y, box.x, box.y, path));
                if (BreaksAWord(*text, l)) faults.push_back(fmt::format("text '{}' breaks a word: {}", text->DisplayedText(), path));
            }
            auto* graphic = o.GetComponent<Graphic>();
            // A graphic that is almost fully transparent may reach past the window, since the
            // player sees nothing of it.
            if (graphic && graphic->Enabled() && graphic->Alpha() > 0.01f && !masked) {
                const UiRect r = UiSystem::ScreenRect(*rt);
                // Rectangles without area are ignored, and each side has one pixel of slack: in a
                // window 720 wide a right edge at 721 passes and one at 722 is reported.
                if (r.width > 0.5f && r.height > 0.5f && (r.x < -1 || r.y < -1 || r.x + r.width > width + 1 || r.y + r.height > height + 1))
                    faults.push_back(fmt::format("leaves the window ({:.0f},{:.0f} {:.0f}x{:.0f}): {}", r.x, r.y, r.width, r.height, path));
            }
            // Takes the first control type found on the object; the checks below need only the
            // common base.
            UiControl* control = o.GetComponent<Button>();
            if (!control) control = o.GetComponent<Toggle>();
            if (!control) control = o.GetComponent<Slider>();
            if (!control) control = o.GetComponent<InputField>();
            if (!control) control = o.GetComponent<Dropdown>();
            // Disabled or greyed-out controls may be covered, as the player cannot use them.
            // Masked ones are let off because they may be scrolled out of view.
            if (control && control->Enabled() && control->IsInteractable() && !masked && ui.IsCovered(*control))
                faults.push_back(fmt::format("covered: {}", path));
        });
        return faults;
    }
};

// Each accessibility choice changes what the forms show (the marks of grey controls, the popups'
// animation), so the whole check runs once with none and once with each of them.
enum class Access { None, ColorBlind, ReducedMotion };

// Each Access value runs as a test of its own with its own SetUp, so every choice begins with a
// newly started station.
struct FormLayoutAccessTest : FormLayoutTest, ::testing::WithParamInterface<Access> {};

TEST_P(FormLayoutAccessTest, EveryFormFitsEveryWindowLanguageAndScale) {
    UiAccess& access = UiAccess::Current();
    access.SetColorBlind(GetParam() == Access::ColorBlind, &SceneWorld::Current());
    access.SetReducedMotion(GetParam() == Access::ReducedMotion);
    const std::vector<std::string> forms = FormNames();
    // Without this, a wrong asset folder would leave nothing to loop over.
    ASSERT_FALSE(forms.empty());
    struct Window {
        int w, h;
    };
    // Two windows, two scales and three languages make 12 settings for each form.
    const Window windows[] = {{720, 1280}, {1280, 720}};
    const float scales[] = {1.0f, 2.0f};
    const LanguageType languages[] = {LanguageType::English, LanguageType::ChineseSimplified, LanguageType::ChineseTraditional};
    UIComponent& ui = MyGameEntry::UI();
    auto* scaler = ui.Helper().MasterCanvas().GetComponent<CanvasScaler>();
    ASSERT_NE(scaler, nullptr);

    std::map<std::string, std::set<std::string>> faults; // form → distinct faults (with the setting)
    for (const std::string& name : forms) {
        // These two forms belong to the running station, so they are checked where they stand and
        // neither opened nor closed. A change of language, window or scale must therefore reach
        // them while they are open.
        const bool alwaysOpen = name == "UIView_Main" || name == "UITop_TopCurrency";
        for (LanguageType language : languages) {
            TextManager::instance().ChangeCurLanguageType(language);
            for (const Window& w : windows)
                for (float scale : scales) {
                    Screen::Current().SetSize(w.w, w.h);
                    scaler->SetUserScale(scale);
                    if (!alwaysOpen) ui.OpenUIForm(name, false, DefaultUserData(name));
                    // Measuring waits until the form has loaded and its opening animation has
                    // ended; in mid-animation the rectangles would be those of a moving form.
                    Seconds(0.6f);
                    UIForm* form = ui.GetUIForm(name);
                    const std::string setting = fmt::format("{} {}x{} at {:.0f} %", LanguageTypeName(language), w.w, w.h, scale * 100);
                    // Recorded as a fault instead of asserted, so that the remaining settings and
                    // forms are still checked.
                    if (!form || !form->Object().ActiveInHierarchy()) {
                        faults[name].insert("does not open (" + setting + ")");
                        continue;
                    }
                    for (const std::string& f : Check(*form, static_cast<float>(w.w), static_cast<float>(w.h)))
                        faults[name].insert(f + " (" + setting + ")");
                    if (!alwaysOpen) {
                        ui.CloseUIForm(name);
                        // Gives the closing form time to go before the next setting opens it
                        // again.
                        Seconds(0.4f);
                    }
                }
        }
    }
    scaler->SetUserScale(1);
    // Demands more texts than there are forms, so a walk that finds hardly any text cannot pass as
    // fault-free.
    EXPECT_GT(textsChecked, static_cast<int>(forms.size()));
    std::string report;
    for (const auto& [form, list] : faults) {
        if (list.empty()) continue;
        report += fmt::format("{} ({} faults):\n", form, list.size());
        size_t shown = 0;
        // Prints at most 12 faults for a form, while the heading above gives the full number.
        for (const std::string& f : list)
            if (shown++ < 12) report += "  " + f + "\n";
    }
    EXPECT_TRUE(report.empty()) << report;
    access.SetColorBlind(false, &SceneWorld::Current());
    access.SetReducedMotion(false);
}

INSTANTIATE_TEST_SUITE_P(Access, FormLayoutAccessTest, ::testing::Values(Access::None, Access::ColorBlind, Access::ReducedMotion),
                         [](const ::testing::TestParamInfo<Access>& param) {
                             // GoogleTest appends this to the test's name, so each value needs a
                             // distinct one made of letters, digits or underscores; None becomes
                             // "Default".
                             switch (param.param) {
                             case Access::ColorBlind: return std::string("ColorBlind");
                             case Access::ReducedMotion: return std::string("ReducedMotion");
                             default: return std::string("Default");
                             }
                         });

} // namespace
} // namespace terminus::testing
